# The dual state-variable filter node VFilterCS80 of dynamic graphs: node class
# and the vector worker, whose per-level builds come from FilterCS80Level.cpp.
kavi_add_library(kavi_dsp_filtercs80_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VFilterCS80.cpp
    DEPS
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_simd_levels(kavi_dsp_filtercs80_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/FilterCS80Level.cpp)

kavi_add_gtest(kavi_dsp_filtercs80_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/FilterCS80Tests.cpp
    LIBS
        kavi_dsp_filtercs80_nodes)

# No level's object may define a global or weak symbol another level's object defines.
add_test(NAME kavi_dsp_filtercs80_nodes_level_symbols
         COMMAND sh ${CMAKE_SOURCE_DIR}/dsp/voices/tests/check_level_symbols.sh
                 ${CMAKE_NM} $<TARGET_FILE:kavi_dsp_filtercs80_nodes>)

# The scalar model runs under the engine's rounding mode: keep the compiler
# from folding its arithmetic at round-to-nearest.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/tests/FilterCS80Tests.cpp
                            PROPERTIES COMPILE_OPTIONS "-frounding-math")
