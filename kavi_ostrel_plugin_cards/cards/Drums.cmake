# The drums card: view, controllers and on-screen input.
target_sources(kavi_ostrel_plugin_cards PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/drums/LandscapeDrumsSynthView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/drums/DrumsSynthCardController.cpp)
target_sources(kavi_ostrel_plugin_cards_tests PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/drums/tests/DrumsCardTests.cpp)
