# Rate and voice converters: audio and control poly-to-mono, audio to
# control and control to audio.
kavi_add_library(kavi_dsp_converter_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VConverters.cpp
    DEPS
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_foundation)

kavi_add_gtest(kavi_dsp_converter_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/ConverterNodeTests.cpp
    LIBS
        kavi_dsp_converter_nodes)
