# Time-based effects: the building blocks (delay lines, all-passes, shelves,
# ramps), the reverbs (VDSPMorvantixReverb, VReverbS), the tempo delays
# (VDelayStereo, VDelayMono, VDelayStereoDirty), the pattern delay, the comb
# array, the choruses (VChorus, VChorusS, VChorusLirenth), the flangers
# (VFlanger, VFlangerS), the phaser and the phase array. Scalar code,
# compiled once.
kavi_add_library(kavi_dsp_time_effects
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/TimeEffectBlocks.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VMorvantixReverb.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VDelayTempo.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VReverbS.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VChorus.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VFlanger.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VPhaser12.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VPhaseArray.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VChorusLirenth.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VPatternDelay.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VCombArray.cpp
        ${CMAKE_CURRENT_LIST_DIR}/TimeEffectsLibrary.cpp
    DEPS
        kavi_dsp_framework
        kavi_dsp_support
        kavi_dsp_eq_band
        kavi_foundation)

kavi_add_gtest(kavi_dsp_time_effects_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/TimeBlocksTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/ReverbNodeTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/DelayNodeTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/ModulationNodeTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/CombArrayTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/TimeEffectsStressTests.cpp
    LIBS
        kavi_dsp_time_effects)
