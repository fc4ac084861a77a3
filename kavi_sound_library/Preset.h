#pragma once

#include "kavi_internal_plugins/PluginTypes.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace kavi
{
/** One loadable sound: a preset file with the metadata the library, the
    browser, the cards and the processor core need without opening the file
    again. A plain value, copied freely between threads. */
struct Preset
{
    /** No preset: type None, everything empty, both uid keys -1. */
    Preset();

    /** A preset known only by uid and name (entries of user collections). */
    Preset (const juce::String& uid, const juce::String& name);

    Preset (const PluginType& type,
            const juce::String& name,
            const juce::String& uid,
            const juce::String& soundpackId,
            const juce::File& file,
            const juce::File& learnFile,
            const juce::File& coloursFile,
            const juce::StringArray& tags,
            const juce::Range<int>& range,
            const juce::String& description,
            juce::Array<juce::Colour> colours);

    /** The name without one trailing " 2x2", " 3x3", " 4x4" or " 5x5". */
    static juce::String getCleanPresetName (const juce::String& name);

    /** An Ombrelith preset of a single drum part (".Ombrelith_single") rather than a kit. */
    bool isDrumPart() const;

    /** Ordered by the uid's numeric keys, then by the uid text itself, so that
        two different uids never compare equal. */
    bool operator< (const Preset& other) const noexcept;
    /** Same uid (exact); no other field takes part. */
    bool operator== (const Preset& other) const noexcept;
    bool operator!= (const Preset& other) const noexcept { return ! (*this == other); }

    PluginType type = PluginType::None;
    juce::String name;
    juce::String uid;
    juce::String soundpackId;
    juce::String description;
    juce::File file;
    juce::File learnFile;
    juce::File coloursFile;
    juce::StringArray tags;
    juce::Range<int> range;
    /** Hexadecimal value of the uid's first sixteen characters and of the rest. */
    juce::int64 uidHigh = -1;
    juce::int64 uidLow = -1;
    /** 0: found in a factory folder, 1: in a user folder. */
    int location = 0;
    juce::Array<juce::Colour> colours;
    /** Pads per row of a drum kit; -1 for everything else. */
    int gridSize = -1;
    juce::ColourGradient gradient;

private:
    void setUidKeys();
};

/** A named group of presets: a soundpack, the legacy collection of loose
    presets, or a user collection. */
struct PresetCollection
{
    enum class Kind : int32_t
    {
        legacy = 0,
        soundpack = 1,
        user = 2
    };

    static PresetCollection getLegacyCollection();

    /** By name, case-sensitive. */
    bool operator< (const PresetCollection& other) const noexcept { return name.compare (other.name) < 0; }

    Kind kind = Kind::soundpack;
    juce::String publicId;
    juce::String name;
    juce::File file;
    juce::String version;
    juce::String description;
    juce::StringArray authors;
    std::vector<Preset> presets;
    juce::Colour colour1 { 0xffffffff };
    juce::Colour colour2 { 0x00000000 };
    /** 0 not stated, 1 "2D", 2 "5D". */
    int dimension = 0;
    bool canBeRemoved = true;
    bool usesDefaultCoverArt = false;
};

namespace PresetHelpers
{
/** The preset file extensions of a plug-in type, with their dots. */
juce::StringArray getFileExtensions (PluginType type);

/** Type set, name and uid not empty, and its file exists and is not a folder. */
bool isUsable (const Preset& preset);
} // namespace PresetHelpers

/** publicId of the legacy collection. */
extern const char* const legacyCollectionId;
} // namespace kavi
