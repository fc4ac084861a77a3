# The engines' voice graphs: one block of a drum part ("Ombrelith") and of
# the synth parts ("Quorin2", "Velmar2") per processor level and voice bucket;
# the drum filter of four one-voice pads, one by one and as one batch; the
# drum oscillator of eight such pads, the drum envelope of N of them and the
# voice mixer of N of them, likewise.
if(TARGET kavi_dsp_engines)
    add_executable(kavi_dsp_engines_bench "${CMAKE_CURRENT_LIST_DIR}/OmbrelithGraphBench.cpp"
                                          "${CMAKE_CURRENT_LIST_DIR}/OmbrelithOscPadsBench.cpp"
                                          "${CMAKE_CURRENT_LIST_DIR}/QuorinGraphBench.cpp"
                                          "${CMAKE_CURRENT_LIST_DIR}/VelmarGraphBench.cpp"
                                          "${CMAKE_CURRENT_LIST_DIR}/OmbrelithEnvelopePadsBench.cpp")
    kavi_target_defaults(kavi_dsp_engines_bench)
    target_link_libraries(kavi_dsp_engines_bench PRIVATE kavi_dsp_engines benchmark::benchmark)
    kavi_links_juce(kavi_dsp_engines_bench)
    # The drum filter's one-voice pads alone and batched, per level.
    kavi_add_simd_levels(kavi_dsp_engines_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/OmbrelithFilterPadsLevel.cpp")
    # The drum oscillator's, envelope's and voice mixer's one-voice pads alone and batched, per level.
    kavi_add_simd_levels(kavi_dsp_engines_bench SOURCES "${CMAKE_CURRENT_LIST_DIR}/OmbrelithOscPadsLevel.cpp"
                                                        "${CMAKE_CURRENT_LIST_DIR}/OmbrelithEnvelopePadsLevel.cpp"
                                                        "${CMAKE_CURRENT_LIST_DIR}/OmbrelithMixerPadsLevel.cpp")
endif()
