# The biquad EQ band VFilterEQCommonSingle, run by oscillators, mixers,
# filters and effects inside their own sample loops.
kavi_add_library(kavi_dsp_eq_band
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VFilterEQCommonSingle.cpp
    DEPS
        kavi_foundation)

kavi_add_gtest(kavi_dsp_eq_band_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/EQBandTests.cpp
    LIBS
        kavi_dsp_eq_band)
