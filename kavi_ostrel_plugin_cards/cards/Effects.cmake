# The effects card: the multi and single rack views, and its controller.
target_sources(kavi_ostrel_plugin_cards PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/effects/VodivCard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effects/VodivViewController.cpp)

target_sources(kavi_ostrel_plugin_cards_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/effects/tests/XYPadTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/effects/tests/VodivCardTests.cpp)
