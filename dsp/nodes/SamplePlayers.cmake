# The sample-playing sources: the drum sample player VOscDrumRomple with its
# sample database, and the multisample grain player VOscMultisample. Both
# run plain per-voice code, compiled once.
kavi_add_library(kavi_dsp_sampleplayer_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VOscDrumRomple.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VOscMultisample.cpp
        ${CMAKE_CURRENT_LIST_DIR}/SamplePlayersLibrary.cpp
    DEPS
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_gtest(kavi_dsp_sampleplayer_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/SamplePlayersTestSupport.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/DrumSamplePlayerTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/GrainPlayerTests.cpp
    LIBS
        kavi_dsp_sampleplayer_nodes)
