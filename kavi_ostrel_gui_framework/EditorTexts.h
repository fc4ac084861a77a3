#pragma once

// The editor's version and build texts (the state identifiers, tooltip texts
// and feature colours it shares with the core are in
// kavi_ostrel_plugin_core/Identifiers.h).

#include <juce_core/juce_core.h>

namespace kavi::VersionInfo
{
/** "Version 1.2.2". */
extern const juce::String versionString;
/** "Build " + the build's date and time (YYYYMMDDhhmmss), a hyphen and the
    10-digit hexadecimal source revision. */
extern const juce::String buildString;
} // namespace kavi::VersionInfo
