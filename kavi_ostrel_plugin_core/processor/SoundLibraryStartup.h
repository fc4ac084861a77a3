#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_internal_plugins/PluginTypes.h"
#include "kavi_sound_library/PresetLocations.h"
#include "kavi_sound_library/SoundLibrary.h"
#include "kavi_ostrel_plugin_core/processor/ChainLayout.h"

namespace kavi
{
/** The preset types and folders the library scans for this product. */
struct SoundLibraryLocations
{
    std::vector<PluginType> types;
    std::vector<juce::File> factoryLocations, userLocations;
    juce::File collectionsFolder;
};

SoundLibraryLocations getSoundLibraryLocations (const PluginsConfig& config);

/** Stores the types and folders in the library, creates the collections
    folder and starts the library's loading thread. */
void initialiseSoundLibrary (const PluginsConfig& config, SoundLibrary& library);
} // namespace kavi
