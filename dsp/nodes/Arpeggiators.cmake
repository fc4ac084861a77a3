# The arpeggiator nodes of an engine part's arpeggiator slot: VArpeggiator2
# with its note lists, mode list and step-value state, and VArpeggiator3 with
# its step sequencer, sub-sequencers, scale processor and pattern memories.
kavi_add_library(kavi_dsp_arpeggiator_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/ArpeggiatorCore.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VArpeggiator2.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VArpeggiator3.cpp
    DEPS
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_gtest(kavi_dsp_arpeggiator_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/Arpeggiator2Tests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/Arpeggiator3Tests.cpp
    LIBS
        kavi_dsp_arpeggiator_nodes)
