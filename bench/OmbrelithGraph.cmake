# The engines' voice graphs: one block of a drum part ("Ombrelith") and of
# the synth parts ("Quorin2", "Velmar2") per processor level and voice bucket.
if(TARGET kavi_dsp_engines)
    add_executable(kavi_dsp_engines_bench "${CMAKE_CURRENT_LIST_DIR}/OmbrelithGraphBench.cpp"
                                          "${CMAKE_CURRENT_LIST_DIR}/QuorinGraphBench.cpp"
                                          "${CMAKE_CURRENT_LIST_DIR}/VelmarGraphBench.cpp")
    kavi_target_defaults(kavi_dsp_engines_bench)
    target_link_libraries(kavi_dsp_engines_bench PRIVATE kavi_dsp_engines benchmark::benchmark)
    kavi_links_juce(kavi_dsp_engines_bench)
endif()
