# The whole plug-in (chain, engine, racks, volume) rendering four patterns at
# blocks 64 and 512: real-time factor and time per voice-sample, with the
# factory content installed into a temporary HOME. A plain render timing
# (not Google Benchmark), so that it ends by itself.
if(TARGET kavi_ostrel_plugin_core AND TARGET kavi_factory_content AND TARGET kavi_render_host_lib)
    add_executable(kavi_whole_plugin_bench "${CMAKE_CURRENT_LIST_DIR}/WholePluginBench.cpp")
    kavi_target_defaults(kavi_whole_plugin_bench)
    target_link_libraries(kavi_whole_plugin_bench PRIVATE kavi_ostrel_plugin_core kavi_plugin_factories_installed kavi_factory_content kavi_render_host_lib)
    kavi_links_juce(kavi_whole_plugin_bench)
endif()
