# The effect rack: one stereo block through a rack with modulated effects.
if(TARGET kavi_vodiv_core)
    add_executable(kavi_vodiv_rack_bench "${CMAKE_CURRENT_LIST_DIR}/VodivRackBench.cpp")
    kavi_target_defaults(kavi_vodiv_rack_bench)
    target_link_libraries(kavi_vodiv_rack_bench PRIVATE kavi_vodiv_core benchmark::benchmark)
    kavi_links_juce(kavi_vodiv_rack_bench)
endif()
