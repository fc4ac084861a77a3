# The dual state-variable filter and the string resonator, one block of a
# dynamic graph's voices.
if(TARGET kavi_dsp_filtercs80_nodes AND TARGET kavi_dsp_resonator_nodes)
    add_executable(kavi_dsp_filtercs80_string_bench "${CMAKE_CURRENT_LIST_DIR}/FilterCS80StringBench.cpp")
    kavi_target_defaults(kavi_dsp_filtercs80_string_bench)
    target_link_libraries(kavi_dsp_filtercs80_string_bench PRIVATE kavi_dsp_filtercs80_nodes kavi_dsp_resonator_nodes
                                                                   benchmark::benchmark)
    kavi_links_juce(kavi_dsp_filtercs80_string_bench)
endif()
