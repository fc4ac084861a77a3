# The oscillator nodes: the drum wave oscillator VOscDrum, the CS80-model
# oscillator VOscCS80 (both with vector workers built once per processor
# level in OscillatorsLevel.cpp) and the two partial-array oscillators
# VOscFMArray and VOscMultiD.
kavi_add_library(kavi_dsp_oscillator_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/OscillatorsLibrary.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VOscArrayCommon.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VOscDrum.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VOscCS80.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VOscFMArray.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VOscMultiD.cpp
    DEPS
        kavi_dsp_eq_band
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_simd_levels(kavi_dsp_oscillator_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/OscillatorsLevel.cpp)

kavi_add_gtest(kavi_dsp_oscillator_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/OscDrumTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/OscDrumLanesTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/OscCS80Tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/OscArrayTests.cpp
    LIBS
        kavi_dsp_oscillator_nodes)

# The drum oscillator's worker at a row width of 4 voices, per level, for the tests.
kavi_add_simd_levels(kavi_dsp_oscillator_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/OscDrumRow4Level.cpp)

# No level's object may define a global or weak symbol another level's object defines.
add_test(NAME kavi_dsp_oscillator_nodes_level_symbols
         COMMAND sh ${CMAKE_SOURCE_DIR}/dsp/voices/tests/check_level_symbols.sh
                 ${CMAKE_NM} $<TARGET_FILE:kavi_dsp_oscillator_nodes>)
