# Curve and function nodes: the spline curve VControlCurveSpline and the
# curve map VControlCurveMap (both fed by the graph root's auxiliary
# modulation frames), the formula nodes VControlFunc1 and VControlFunc2 and
# the two-dimensional follower VControlEuclid.
kavi_add_library(kavi_dsp_curve_nodes
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/VControlCurves.cpp
        ${CMAKE_CURRENT_LIST_DIR}/VControlFunc.cpp
    DEPS
        kavi_dsp_voices
        kavi_dsp_framework
        kavi_dsp_support
        kavi_foundation)

kavi_add_gtest(kavi_dsp_curve_nodes_tests
    SOURCES
        ${CMAKE_CURRENT_LIST_DIR}/tests/CurveNodeTests.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tests/FormulaNodeTests.cpp
    LIBS
        kavi_dsp_curve_nodes)
