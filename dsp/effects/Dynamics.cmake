# Dynamics effects: the drum transient shaper core (DrumDynamics,
# EnvelopeFollower, EnvelopeFollower2) and its node VDSPDrumDynamics; the
# 1176-style compressor core (Urei1176Comp) and its nodes
# (VCompressorUrei1176, VCompressorUrei1176S); the fast compressors
# (VCompressorFast, VCompressorFastS); the bus compressor core (MixbusComp)
# and its nodes (VCompressorSSLMixbus, VCompressorSSLMixbusS); the noise
# gates (VNoiseGate, VNoiseGateS). Scalar code, compiled once.
kavi_add_library(kavi_dsp_dynamics_effects
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/DrumDynamics.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VDSPDrumDynamics.cpp
        ${CMAKE_CURRENT_LIST_DIR}/Urei1176Comp.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VCompressorUrei1176.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VCompressorFast.cpp
        ${CMAKE_CURRENT_LIST_DIR}/MixbusComp.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VCompressorSSLMixbus.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VNoiseGate.cpp
    DEPS
        kavi_dsp_framework
        kavi_foundation)

kavi_add_gtest(kavi_dsp_dynamics_effects_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/DrumDynamicsTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/Urei1176Tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/FastCompressorTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/MixbusCompressorTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/NoiseGateTests.cpp
    LIBS
        kavi_dsp_dynamics_effects)

# Every tone and dynamics effect class: creation by name and bounded renders.
kavi_add_gtest(kavi_dsp_effects_stress_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/EffectStressTests.cpp
    LIBS
        kavi_dsp_tone_effects
        kavi_dsp_dynamics_effects)
