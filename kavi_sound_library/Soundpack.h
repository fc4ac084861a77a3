#pragma once

#include "kavi_sound_library/Preset.h"

#include <functional>
#include <optional>

namespace kavi
{
namespace Soundpack
{
extern const juce::String manifestFileExtension;
} // namespace Soundpack

namespace SoundpackParser
{
extern const juce::String soundpackTagName;
extern const juce::String soundpackNameAttribute;
extern const juce::String soundpackIdAttribute;

/** The pack's authors; "KAVI" when the manifest has no cover art or names nobody. */
juce::StringArray getAuthorsFromPackXml (const juce::XmlElement& root);
} // namespace SoundpackParser

namespace SoundpackLoader
{
/** Every soundpack manifest below the folder (any depth) as a collection with
    its presets of the accepted types, in the order found. Paths in a manifest
    stay inside the manifest's folder: absolute paths and paths that climb out
    of it are refused with a log line. */
std::vector<PresetCollection> loadFromDirectory (const std::vector<PluginType>& acceptedTypes, const juce::File& folder);

/** The same, stopping between manifests when shouldStop returns true. */
std::vector<PresetCollection> loadFromDirectory (const std::vector<PluginType>& acceptedTypes,
                                                 const juce::File& folder,
                                                 const std::function<bool()>& shouldStop);
} // namespace SoundpackLoader
} // namespace kavi
