# Per-block cost of the delay, distortion, filter, XY filter and reverb effects.
if(TARGET kavi_audio_effects)
    add_executable(kavi_audio_effects_time_tone_bench "${CMAKE_CURRENT_LIST_DIR}/AudioEffectsTimeToneBench.cpp")
    kavi_target_defaults(kavi_audio_effects_time_tone_bench)
    target_link_libraries(kavi_audio_effects_time_tone_bench PRIVATE kavi_audio_effects benchmark::benchmark)
    kavi_links_juce(kavi_audio_effects_time_tone_bench)
endif()
