# Step patterns (Step, Track, StepPattern and their pattern-file form) and the
# gate LFO node VLFOGate, which plays them.
kavi_add_library(kavi_dsp_steppattern_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VStepPattern.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VLFOGate.cpp
    DEPS
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_gtest(kavi_dsp_steppattern_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/StepPatternTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/LFOGateTests.cpp
    LIBS
        kavi_dsp_steppattern_nodes)
