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

kavi_add_gtest(kavi_dsp_filter_quorin_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/FilterQuorinTests.cpp
    LIBS
        kavi_dsp_filter_quorin_nodes)
