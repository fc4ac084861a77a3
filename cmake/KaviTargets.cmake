# Helpers that give every target of ours the same shape.
#
#   kavi_add_library(name SOURCES ... [DEPS ...])
#       A static library of our own code. DEPS are other libraries of ours (or
#       imported targets); JUCE's headers come with kavi_juce_headers. The
#       library is recorded so that the JUCE unit-test runner links all of
#       them whole.
#
#   kavi_add_gtest(name SOURCES ... [LIBS ...])
#       A GoogleTest executable linked with the shared JUCE modules and a main
#       that starts JUCE and points HOME at a temporary folder.

set(KAVI_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter)

function(kavi_target_defaults target)
    target_compile_options(${target} PRIVATE ${KAVI_WARNING_FLAGS})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
endfunction()

function(kavi_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    kavi_target_defaults(${name})
    target_link_libraries(${name} PUBLIC kavi_juce_headers ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY KAVI_LIBRARIES ${name})
endfunction()

# An executable of ours that runs on the shared JUCE modules.
function(kavi_links_juce target)
    set_target_properties(${target} PROPERTIES KAVI_LINKS_JUCE ON)
    target_link_libraries(${target} PRIVATE kavi_juce)
endfunction()

function(kavi_add_gtest name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    kavi_target_defaults(${name})
    kavi_links_juce(${name})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} kavi_test_main kavi_juce GTest::gtest GTest::gmock)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()
