# Tone effects: the console EQ designs, biquad section and converters
# (VSSLEqCommon, VFilterEQCommon, VConvertSSLDecibel, VConvertSSLQ) and the
# console E-series EQ nodes (VEQSSLESeries, VEQSSLESeriesS), the console
# channel filters (VFiltersSSLChan, VFiltersSSLChanS) and the six-band EQ
# (VEQ6FS), the band shapers (VAudioShaper, VAudioShaperS) and the bit
# crushers (VBitCrusher, VBitCrusherS), the dirty converter (VDirtyDAC) and
# the enhancer (VEnhancer), the pitch-tracking EQ (VPitchEQ), the ring
# modulators (VRingMod, VRingModS) with their carrier (VOscSingle), the
# frequency shifters (VFreqShifter, VFreqShifterS) with their half-band
# filters (VHalfBand.h), the non-linear ring modulator (VRingModAnalogS) and
# the auto-filters (VFilterAuto, VFilterAutoS). Scalar code, compiled once.
kavi_add_library(kavi_dsp_tone_effects
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VSSLEqCommon.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VEQSSLESeries.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VFiltersSSLChan.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VEQ6FS.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VAudioShaper.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VBitCrusher.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VDirtyDAC.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VEnhancer.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VPitchEQ.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VOscSingle.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VRingMod.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VFreqShifter.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VRingModAnalogS.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VFilterAuto.cpp
    DEPS
        kavi_dsp_dynamics_effects
        kavi_dsp_eq_band
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_gtest(kavi_dsp_tone_effects_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/ConsoleEQDesignTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/ConsoleEQNodeTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/ChannelFilterTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/SixBandEQTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/BandShaperTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/BitCrusherTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/DirtyDACTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/EnhancerTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/PitchEQTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/RingModTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/FreqShifterTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/RingModAnalogTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/AutoFilterTests.cpp
    LIBS
        kavi_dsp_tone_effects)
