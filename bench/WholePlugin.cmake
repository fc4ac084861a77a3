# The whole plug-in (chain, engine, racks, volume) rendering a dense
# sixteen-pad pattern and a silent stretch, as real-time factor and time per
# voice-sample.
if(TARGET kavi_ostrel_plugin_core)
    add_executable(kavi_whole_plugin_bench "${CMAKE_CURRENT_LIST_DIR}/WholePluginBench.cpp")
    kavi_target_defaults(kavi_whole_plugin_bench)
    target_link_libraries(kavi_whole_plugin_bench PRIVATE kavi_ostrel_plugin_core kavi_plugin_factories_installed benchmark::benchmark)
    kavi_links_juce(kavi_whole_plugin_bench)
endif()
