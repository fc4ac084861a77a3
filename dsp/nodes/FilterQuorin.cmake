# The Quorin engine's dual filter VFilterQuorin2: ports, choice lists, the
# composite mode converter, the comb delay memories and the voices' per-block
# set-up.
kavi_add_library(kavi_dsp_filter_quorin_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VFilterQuorin2.cpp
    DEPS
        kavi_dsp_eq_band
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

# The VFilterQuorin2 worker at every level, for the node in a dynamic graph.
kavi_add_simd_levels(kavi_dsp_filter_quorin_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VFilterQuorin2Level.cpp)

kavi_add_gtest(kavi_dsp_filter_quorin_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/FilterQuorinTests.cpp
    LIBS
        kavi_dsp_filter_quorin_nodes)

# No level's object may define a global or weak symbol another level's object defines.
add_test(NAME kavi_dsp_filter_quorin_nodes_level_symbols
         COMMAND sh ${CMAKE_SOURCE_DIR}/dsp/voices/tests/check_level_symbols.sh
                 ${CMAKE_NM} $<TARGET_FILE:kavi_dsp_filter_quorin_nodes>)
