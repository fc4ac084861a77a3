# The Velmar and Quorin engines' sources: the oscillators VOscVelmar2 and
# VOscQuorin2 (ports, voice records and per-block voice preparation) and the
# LFOs VLFOVelmar2 and VLFOQuorin2.
kavi_add_library(kavi_dsp_velmar_quorin_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VelmarQuorinLibrary.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VLFOVelmar2.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VLFOQuorin2.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VOscVelmar2.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VOscQuorin2.cpp
    DEPS
        kavi_dsp_eq_band
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_gtest(kavi_dsp_velmar_quorin_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/VelmarQuorinLFOTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/VelmarQuorinOscTests.cpp
    LIBS
        kavi_dsp_velmar_quorin_nodes)
