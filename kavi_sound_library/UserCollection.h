#pragma once

#include "kavi_sound_library/Preset.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <optional>

namespace kavi
{
/** The user's own collections: small XML files naming a collection and
    listing its presets by uid and name. The system only reads them. */
struct UserCollectionState
{
    static const juce::String fileExtension;

    struct IDs
    {
        static const juce::Identifier collection;
        static const juce::Identifier preset;
        static const juce::Identifier name;
        static const juce::Identifier uid;
    };

    /** One collection file; nothing when it does not parse or lacks a uid or a name. */
    static std::optional<PresetCollection> readCollection (const juce::File& file);

    /** Every collection file below the folder (any depth), in the order found;
        stops between files when shouldStop returns true. */
    static std::vector<PresetCollection> readCollections (const juce::File& directory,
                                                          const std::function<bool()>& shouldStop = {});
};
} // namespace kavi
