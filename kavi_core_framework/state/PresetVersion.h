#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <string>
#include <string_view>

namespace kavi
{
/** Three-part version number stamped on stored documents (saved states,
    arpeggiator and effect-rack presets). Ordered by major, minor, patch. */
struct PresetVersion
{
    int major = 0;
    int minor = 0;
    int patch = 0;

    /** The whole text must be three runs of ASCII digits separated by single
        dots; anything else (or a component too large for 32 bits) gives
        nothing. Safe to call from any thread. */
    static std::optional<PresetVersion> fromString (std::string_view text);

    /** Nothing when the tree is not of the expected type; 0.0.0 when it is but
        lacks the property; otherwise fromString of the property's text. */
    static std::optional<PresetVersion> fromTree (const juce::ValueTree& tree,
                                                  const juce::Identifier& type,
                                                  const juce::Identifier& property);

    friend bool operator< (const PresetVersion& a, const PresetVersion& b) noexcept
    {
        if (a.major != b.major) return a.major < b.major;
        if (a.minor != b.minor) return a.minor < b.minor;
        return a.patch < b.patch;
    }
    friend bool operator== (const PresetVersion& a, const PresetVersion& b) noexcept
    {
        return a.major == b.major && a.minor == b.minor && a.patch == b.patch;
    }
    friend bool operator!= (const PresetVersion& a, const PresetVersion& b) noexcept { return ! (a == b); }
    friend bool operator> (const PresetVersion& a, const PresetVersion& b) noexcept { return b < a; }
    friend bool operator<= (const PresetVersion& a, const PresetVersion& b) noexcept { return ! (b < a); }
    friend bool operator>= (const PresetVersion& a, const PresetVersion& b) noexcept { return ! (a < b); }
};

/** "major.minor.patch" in decimal, e.g. "1.2.0". */
std::string toString (const PresetVersion& version);
} // namespace kavi
