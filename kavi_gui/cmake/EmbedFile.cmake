# Writes a C++ source holding a file's bytes as a constant array.
#   cmake -DINPUT=<file> -DOUTPUT=<cpp> -DNAME=<array> -DNAMESPACE=<ns> -P EmbedFile.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n\nnamespace ${NAMESPACE}\n{\n"
"extern const unsigned char ${NAME}[];\nextern const std::size_t ${NAME}Size;\n"
"const unsigned char ${NAME}[] = { ${bytes} };\nconst std::size_t ${NAME}Size = ${size};\n}\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
