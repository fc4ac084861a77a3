# The loop player VLoopPlayer: step-patterned and tempo-locked playback of the
# resource folder's waves, with the stopper and the freezer. Plain per-voice
# code, compiled once.
kavi_add_library(kavi_dsp_loopplayer_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VLoopPlayer.cpp
    DEPS
        kavi_dsp_steppattern_nodes
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_gtest(kavi_dsp_loopplayer_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/SamplePlayersTestSupport.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/LoopPlayerTests.cpp
    LIBS
        kavi_dsp_loopplayer_nodes)
