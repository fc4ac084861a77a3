# The pitch processor node VControlPitchProc and its vector worker, whose
# per-level builds come from PitchProcLevel.cpp.
kavi_add_library(kavi_dsp_pitchproc_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VControlPitchProc.cpp
    DEPS
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_simd_levels(kavi_dsp_pitchproc_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/PitchProcLevel.cpp)

kavi_add_gtest(kavi_dsp_pitchproc_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/PitchProcTests.cpp
    LIBS
        kavi_dsp_pitchproc_nodes)

# No level's object may define a global or weak symbol another level's object defines.
add_test(NAME kavi_dsp_pitchproc_nodes_level_symbols
         COMMAND sh ${CMAKE_SOURCE_DIR}/dsp/voices/tests/check_level_symbols.sh
                 ${CMAKE_NM} $<TARGET_FILE:kavi_dsp_pitchproc_nodes>)
