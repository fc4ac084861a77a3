# The tone and dynamics effect nodes of the DSP library, per stereo block.
if(TARGET kavi_dsp_tone_effects AND TARGET kavi_dsp_dynamics_effects)
    add_executable(kavi_dsp_tone_dynamics_effects_bench "${CMAKE_CURRENT_LIST_DIR}/ToneDynamicsEffectsBench.cpp")
    kavi_target_defaults(kavi_dsp_tone_dynamics_effects_bench)
    target_link_libraries(kavi_dsp_tone_dynamics_effects_bench PRIVATE kavi_dsp_tone_effects kavi_dsp_dynamics_effects
                                                                       benchmark::benchmark)
    kavi_links_juce(kavi_dsp_tone_dynamics_effects_bench)
endif()
