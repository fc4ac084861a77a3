# The envelopes: SHADSR (audio- and control-rate), multi-shape and the ramp
# envelopes. The SHADSR and multi-shape block loops are built per level from
# EnvelopesLevel.cpp.
kavi_add_library(kavi_dsp_envelope_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VEnvelopes.cpp
    DEPS
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_simd_levels(kavi_dsp_envelope_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/EnvelopesLevel.cpp)

kavi_add_gtest(kavi_dsp_envelope_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/EnvelopeTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/EnvelopeVoiceLanesTests.cpp
    LIBS
        kavi_dsp_envelope_nodes)

# The audio envelope's block loop at a row width of 4 voices, per level, for the tests.
kavi_add_simd_levels(kavi_dsp_envelope_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/EnvelopesRow4Level.cpp)

# No level's object may define a global or weak symbol another level's object defines.
add_test(NAME kavi_dsp_envelope_nodes_level_symbols
         COMMAND sh ${CMAKE_SOURCE_DIR}/dsp/voices/tests/check_level_symbols.sh
                 ${CMAKE_NM} $<TARGET_FILE:kavi_dsp_envelope_nodes>)
