# JUCE set-up shared by every target.
#
# JUCE's modules are compiled twice in the whole build: once inside the plug-in
# (juce_add_plugin builds its own copy with the plug-in's settings) and once in
# the static library `kavi_juce`, which every test and tool links. Our own
# static libraries only see JUCE's headers and the same configuration through
# the interface target `kavi_juce_headers`, so that they link into either.

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KAVI_SYSLIBS REQUIRED IMPORTED_TARGET zlib libpng libjpeg)

set(KAVI_JUCE_MODULES
    juce_core
    juce_events
    juce_data_structures
    juce_audio_basics
    juce_audio_devices
    juce_audio_formats
    juce_audio_processors
    juce_audio_utils
    juce_dsp
    juce_graphics
    juce_gui_basics
    juce_gui_extra
    juce_cryptography)

# One configuration for every copy of JUCE in the build: the headers our
# libraries are compiled against must match the compiled modules exactly.
set(KAVI_JUCE_DEFINITIONS
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_PLUGINHOST_VST=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_PLUGINHOST_AU=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)

set(KAVI_VST2_SHIM_DIR "${CMAKE_SOURCE_DIR}/platform/vst2_shim")

# JUCE's headers and configuration, shared by every copy.
add_library(kavi_juce_config INTERFACE)
target_include_directories(kavi_juce_config SYSTEM INTERFACE
    "${JUCE_MODULES_DIR}"
    "${KAVI_VST2_SHIM_DIR}")
target_compile_definitions(kavi_juce_config INTERFACE
    ${KAVI_JUCE_DEFINITIONS}
    NDEBUG=1)
# The FST headers behind the VST2 shim carry #warning notes of their own.
target_compile_options(kavi_juce_config INTERFACE -Wno-cpp)
foreach(module IN LISTS KAVI_JUCE_MODULES)
    target_compile_definitions(kavi_juce_config INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

# What our static libraries link: JUCE's headers, and the compiled modules
# of `kavi_juce` for executables that set KAVI_LINKS_JUCE (tests and tools).
# Coming in as a dependency of each library, the modules land after every
# library that calls into them on the link line. The plug-in does not set the
# property: it has its own copy of the modules.
add_library(kavi_juce_headers INTERFACE)
target_link_libraries(kavi_juce_headers INTERFACE
    kavi_juce_config
    "$<$<BOOL:$<TARGET_PROPERTY:KAVI_LINKS_JUCE>>:kavi_juce>")

# The compiled modules for tests and tools.
add_library(kavi_juce STATIC)
set_target_properties(kavi_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
foreach(module IN LISTS KAVI_JUCE_MODULES)
    target_link_libraries(kavi_juce PRIVATE juce::${module})
endforeach()
target_include_directories(kavi_juce PRIVATE "${KAVI_VST2_SHIM_DIR}")
target_compile_definitions(kavi_juce PRIVATE
    ${KAVI_JUCE_DEFINITIONS}
    JUCE_STANDALONE_APPLICATION=1
    NDEBUG=1)
target_compile_options(kavi_juce PRIVATE -w)
target_link_libraries(kavi_juce PUBLIC kavi_juce_config PkgConfig::KAVI_SYSLIBS)

# Adds the plug-in's JUCE configuration to a juce_add_plugin target.
function(kavi_configure_juce_plugin target)
    target_include_directories(${target} PRIVATE "${KAVI_VST2_SHIM_DIR}")
    target_compile_definitions(${target} PUBLIC ${KAVI_JUCE_DEFINITIONS} NDEBUG=1)
    target_link_libraries(${target} PRIVATE PkgConfig::KAVI_SYSLIBS)
    # JUCE's VST2 hosting code warns about the speaker constants it maps.
    target_compile_options(${target} PRIVATE -Wno-deprecated-declarations -Wno-cpp)
    foreach(module IN LISTS KAVI_JUCE_MODULES)
        target_link_libraries(${target} PRIVATE juce::${module})
    endforeach()
endfunction()
