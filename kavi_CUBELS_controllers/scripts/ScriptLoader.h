#pragma once

// Writes a device script to its file and asks the hardware-driver service to
// load that file onto a unit.

#include "kavi_khwd_client/KHWDClient.h"

namespace kavi
{
struct ScriptLoader
{
    /** Writes `source` (CR LF line ends, UTF-8 without a byte-order mark) to
        the file of `name` in the script folder, then, when the unit is
        granted to this instance, asks the service to load it, and records the
        file in the unit's config node. Returns false, sending and recording
        nothing, for a name that is not one of the known scripts or a file
        that cannot be written (both logged). */
    static bool load (unsigned long long uid, KHWDClient& client, const juce::String& name, const juce::String& source);

    /** The text with every line ending in CR LF. */
    static juce::String withCrLf (const juce::String& source);
};
} // namespace kavi
