# The string-resonator filter node VFilterString (formant bank or notch chain
# of four nonlinear resonators), also run by insert slots as a stereo pair.
kavi_add_library(kavi_dsp_resonator_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VFilterString.cpp
    DEPS
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_gtest(kavi_dsp_resonator_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/FilterStringTests.cpp
    LIBS
        kavi_dsp_resonator_nodes)
