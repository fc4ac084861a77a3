#pragma once

#include "kavi_internal_plugins/PluginTypes.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace kavi
{
/** Where presets of each plug-in type live. Pure functions of the type and
    the machine's standard folders; nothing is created here. */
namespace PresetLocations
{
/** Shared documents / "KAVI" / word / "Presets" for the types that have one. */
std::vector<juce::File> get2019FactoryLocations (PluginType type);
/** Shared documents / "KAVI" / "Soundpacks". */
juce::File getSoundpackLocation();
std::vector<juce::File> getLegacyFactoryLocations (PluginType type);
std::vector<juce::File> getUserLocations (PluginType type);
/** User documents / "KAVI" / "Collections" / the product's name. */
juce::File getUserCollectionDirectory();
} // namespace PresetLocations
} // namespace kavi
