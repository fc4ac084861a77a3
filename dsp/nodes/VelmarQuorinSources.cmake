# The Velmar and Quorin engines' sources: the oscillators VOscVelmar2 and
# VOscQuorin2 (ports, voice records and per-block voice preparation) and the
# LFOs VLFOVelmar2 and VLFOQuorin2; both oscillators' workers and dispatch
# paths are built once per processor level.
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

# The Quorin and Velmar oscillators' workers at every level, for the nodes in a dynamic graph.
kavi_add_simd_levels(kavi_dsp_velmar_quorin_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VOscQuorin2Level.cpp
        ${CMAKE_CURRENT_LIST_DIR}/OscVelmarLevel.cpp)

kavi_add_gtest(kavi_dsp_velmar_quorin_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/VelmarQuorinLFOTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/VelmarQuorinOscTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/VelmarOscDynamicTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/CountingAllocator.cpp
    LIBS
        kavi_dsp_velmar_quorin_nodes)

# The Velmar oscillator's worker loop as the voice graph runs it, per level, for the tests.
kavi_add_simd_levels(kavi_dsp_velmar_quorin_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/OscVelmarGraphLevel.cpp)

# No level's object may define a global or weak symbol another level's object defines.
add_test(NAME kavi_dsp_velmar_quorin_nodes_level_symbols
         COMMAND sh ${CMAKE_SOURCE_DIR}/dsp/voices/tests/check_level_symbols.sh
                 ${CMAKE_NM} $<TARGET_FILE:kavi_dsp_velmar_quorin_nodes>)
