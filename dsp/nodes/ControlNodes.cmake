# The control nodes of the DSP graph: constant, adders, multipliers and the
# control switches, with their vector workers built once per processor level.
kavi_add_library(kavi_dsp_control_nodes
    SOURCES
        VControlNodes.cpp
    DEPS
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_foundation)

kavi_add_simd_levels(kavi_dsp_control_nodes
    SOURCES
        VControlNodesLevel.cpp)

kavi_add_gtest(kavi_dsp_control_nodes_tests
    SOURCES
        tests/ControlNodeTests.cpp
    LIBS
        kavi_dsp_control_nodes)

# No level's object may define a global or weak symbol that another level's
# object also defines.
add_test(NAME kavi_dsp_control_nodes_level_symbols
         COMMAND sh ${CMAKE_SOURCE_DIR}/dsp/voices/tests/check_level_symbols.sh
                 ${CMAKE_NM} $<TARGET_FILE:kavi_dsp_control_nodes>)
