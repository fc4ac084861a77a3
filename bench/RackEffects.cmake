# The start-up racks' effects with their factory settings, per block.
if(TARGET kavi_audio_effects)
    add_executable(kavi_rack_effects_bench "${CMAKE_CURRENT_LIST_DIR}/RackEffectsBench.cpp")
    kavi_target_defaults(kavi_rack_effects_bench)
    target_link_libraries(kavi_rack_effects_bench PRIVATE kavi_audio_effects benchmark::benchmark)
    kavi_links_juce(kavi_rack_effects_bench)
endif()
