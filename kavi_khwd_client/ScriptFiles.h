#pragma once

// Where device scripts are written and which script files the plug-in will
// ever ask the service to load: only the known scripts, only in the product's
// own folder. A path that comes from elsewhere (a saved state) is checked here
// before it reaches the service.

#include <juce_core/juce_core.h>

namespace kavi::ScriptFiles
{
/** "KAVI"/"Kavi Kelvane Rodev" in the user's application-data folder. */
juce::File getFolder();
/** The names of the device scripts the programs load. */
const juce::StringArray& getKnownNames();
bool isKnownName (const juce::String& name);
/** The file of a script name: the name followed by ".quillet" in the folder. */
juce::File getFile (const juce::String& name);
/** True only for the file of a known script name, directly in the folder
    (no other folder, no link out of it). */
bool isAcceptedPath (const juce::String& fullPath);
} // namespace kavi::ScriptFiles
