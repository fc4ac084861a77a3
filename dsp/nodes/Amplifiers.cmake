# Amplifiers and panners (VAmpM, VAmpS, VAmpGainS, VAmpOTAD, VAmpOTADS), the
# drum voice mixers (VAudioMixDSyn, VAudioMixDPost) and the shared source maths
# (VSourceMath.h). The OTA amplifiers' workers and the voice mixer's batch of
# four lanes (SSE2) are built per level from AmplifiersLevel.cpp.
kavi_add_library(kavi_dsp_amplifier_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VAmp.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VAudioMix.cpp
    DEPS
        kavi_dsp_eq_band
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_simd_levels(kavi_dsp_amplifier_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/AmplifiersLevel.cpp)

kavi_add_gtest(kavi_dsp_amplifier_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/SourceMathTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/AmplifierTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/VoiceMixerTests.cpp
    LIBS
        kavi_dsp_amplifier_nodes
        kavi_dsp_envelope_nodes)

# The source maths' vector forms, the workers at rows of four voices and the
# voice mixer's batches per level, for the tests.
kavi_add_simd_levels(kavi_dsp_amplifier_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/SourceMathLevel.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/AmplifiersRow4Level.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/VoiceMixerLanesLevel.cpp)

# No level's object may define a global or weak symbol another level's object defines.
add_test(NAME kavi_dsp_amplifier_nodes_level_symbols
         COMMAND sh ${CMAKE_SOURCE_DIR}/dsp/voices/tests/check_level_symbols.sh
                 ${CMAKE_NM} $<TARGET_FILE:kavi_dsp_amplifier_nodes>)
