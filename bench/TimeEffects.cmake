# Per-block cost of the time-based effect nodes (reverbs, delays, modulation
# effects), one mono insert-slot instance each.
if(TARGET kavi_dsp_time_effects)
    add_executable(kavi_dsp_time_effects_bench "${CMAKE_CURRENT_LIST_DIR}/TimeEffectsBench.cpp")
    kavi_target_defaults(kavi_dsp_time_effects_bench)
    target_link_libraries(kavi_dsp_time_effects_bench PRIVATE kavi_dsp_time_effects benchmark::benchmark)
    kavi_links_juce(kavi_dsp_time_effects_bench)
endif()
