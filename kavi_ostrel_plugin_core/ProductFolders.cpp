#include "kavi_ostrel_plugin_core/ProductFolders.h"

namespace kavi
{
namespace
{
const char* const productName = "Kavi Kelvane Rodev";

juce::File special (juce::File::SpecialLocationType type)
{
    return juce::File::getSpecialLocation (type);
}
} // namespace

juce::File ProductFolders::getSharedDocumentsFolder() { return special (juce::File::commonDocumentsDirectory); }
juce::File ProductFolders::getSystemDataFolder() { return special (juce::File::commonApplicationDataDirectory); }
juce::File ProductFolders::getUserDocumentsFolder() { return special (juce::File::userDocumentsDirectory); }

juce::File ProductFolders::getMachineDataFolder()
{
    return special (juce::File::userApplicationDataDirectory).getChildFile ("KAVI").getChildFile ("Shared");
}

juce::File ProductFolders::getUserProductFolder()
{
    return special (juce::File::userApplicationDataDirectory).getChildFile ("KAVI").getChildFile (productName);
}

juce::File ProductFolders::getSharedSettingsFile()
{
    return getUserProductFolder().getChildFile (juce::String (productName) + ".shared");
}
} // namespace kavi
