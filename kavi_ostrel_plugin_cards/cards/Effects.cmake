# The effects card: XY pads, the multi and single rack views, and its controller.
target_sources(kavi_ostrel_plugin_cards PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/effects/XYPad.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effects/VodivCard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effects/VodivViewController.cpp)

target_sources(kavi_ostrel_plugin_cards_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/effects/tests/XYPadTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effects/tests/VodivCardTests.cpp)

# The controller binds the pads through the main view's XY-pad attachment,
# which lives in the editor library (linked together with ours in the
# plug-in); the test program builds that one file rather than linking the
# whole editor.
target_sources(kavi_ostrel_plugin_cards_tests PRIVATE
    ${CMAKE_SOURCE_DIR}/kavi_ostrel_plugin_gui/mainview/MainViewAttachments.cpp)
