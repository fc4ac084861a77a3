# The oscillator nodes, one block of a dynamic graph's voices.
if(TARGET kavi_dsp_oscillator_nodes)
    add_executable(kavi_dsp_oscillator_nodes_bench "${CMAKE_CURRENT_LIST_DIR}/OscillatorsBench.cpp")
    kavi_target_defaults(kavi_dsp_oscillator_nodes_bench)
    target_link_libraries(kavi_dsp_oscillator_nodes_bench PRIVATE kavi_dsp_oscillator_nodes benchmark::benchmark)
    kavi_links_juce(kavi_dsp_oscillator_nodes_bench)
endif()
