# The compressor, rhythm gate, beat repeat and tape stop effects, per block.
if(TARGET kavi_audio_effects)
    add_executable(kavi_audio_effects_core_bench "${CMAKE_CURRENT_LIST_DIR}/AudioEffectsCoreBench.cpp")
    kavi_target_defaults(kavi_audio_effects_core_bench)
    target_link_libraries(kavi_audio_effects_core_bench PRIVATE kavi_audio_effects benchmark::benchmark)
    kavi_links_juce(kavi_audio_effects_core_bench)
endif()
