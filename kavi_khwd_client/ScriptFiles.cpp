#include "kavi_khwd_client/ScriptFiles.h"

namespace kavi::ScriptFiles
{
juce::File getFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("KAVI").getChildFile ("Kavi Kelvane Rodev");
}

const juce::StringArray& getKnownNames()
{
    static const juce::StringArray names { "KelvaneDrumGridScript", "KelvaneDrumsBrisantScript", "KelvaneLiveCubelScript",
                                           "KelvaneDrumPartMacroScript", "KelvaneMultiXyPadScript" };
    return names;
}

bool isKnownName (const juce::String& name)
{
    return getKnownNames().contains (name);
}

juce::File getFile (const juce::String& name)
{
    return getFolder().getChildFile (name + ".quillet");
}

bool isAcceptedPath (const juce::String& fullPath)
{
    if (! juce::File::isAbsolutePath (fullPath))
        return false;
    const juce::File file (fullPath);
    if (! isKnownName (file.getFileNameWithoutExtension()) || file != getFile (file.getFileNameWithoutExtension()))
        return false;
    // A link in the folder could point anywhere.
    return ! file.isSymbolicLink();
}
} // namespace kavi::ScriptFiles
