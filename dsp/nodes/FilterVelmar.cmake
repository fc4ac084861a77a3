# The Velmar engine's filter node VFilterVelmar2: node class, mode list and the
# vector worker (on the drum filter's ladder), whose per-level builds come
# from FilterVelmarLevel.cpp.
kavi_add_library(kavi_dsp_filter_velmar_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VFilterVelmar2.cpp
    DEPS
        kavi_dsp_filter_nodes
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_simd_levels(kavi_dsp_filter_velmar_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/FilterVelmarLevel.cpp)

kavi_add_gtest(kavi_dsp_filter_velmar_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/FilterVelmarTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/CountingAllocator.cpp
    LIBS
        kavi_dsp_filter_velmar_nodes)

# The filter's worker loop as the Velmar voice graph runs it, per level, for the tests.
kavi_add_simd_levels(kavi_dsp_filter_velmar_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/FilterVelmarGraphLevel.cpp)

# No level's object may define a global or weak symbol another level's object defines.
add_test(NAME kavi_dsp_filter_velmar_nodes_level_symbols
         COMMAND sh ${CMAKE_SOURCE_DIR}/dsp/voices/tests/check_level_symbols.sh
                 ${CMAKE_NM} $<TARGET_FILE:kavi_dsp_filter_velmar_nodes>)
