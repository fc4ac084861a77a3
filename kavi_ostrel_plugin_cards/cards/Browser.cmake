# The preset-browser card and its controller.
target_sources(kavi_ostrel_plugin_cards PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/browser/PresetBrowserCard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/browser/PresetBrowserCardController.cpp)
target_sources(kavi_ostrel_plugin_cards_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/browser/tests/PresetBrowserCardTests.cpp)
