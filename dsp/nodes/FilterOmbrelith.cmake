# The drum filter node VFilterOmbrelith: node class, mode list and the vector
# worker, whose per-level builds come from VFilterOmbrelithLevel.cpp.
kavi_add_library(kavi_dsp_filter_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VFilterOmbrelith.cpp
    DEPS
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_foundation)

kavi_add_simd_levels(kavi_dsp_filter_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VFilterOmbrelithLevel.cpp)

kavi_add_gtest(kavi_dsp_filter_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/FilterOmbrelithTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/FilterOmbrelithLevelTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/FilterOmbrelithLadderLanesTests.cpp
    LIBS
        kavi_dsp_filter_nodes)

# The worker at a row width of 4 voices, per level, for the tests.
kavi_add_simd_levels(kavi_dsp_filter_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/FilterOmbrelithRow4Level.cpp)

# No level's object may define a global or weak symbol another level's object defines.
add_test(NAME kavi_dsp_filter_nodes_level_symbols
         COMMAND sh ${CMAKE_SOURCE_DIR}/dsp/voices/tests/check_level_symbols.sh
                 ${CMAKE_NM} $<TARGET_FILE:kavi_dsp_filter_nodes>)
