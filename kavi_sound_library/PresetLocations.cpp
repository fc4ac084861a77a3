#include "kavi_sound_library/PresetLocations.h"

namespace kavi
{
namespace
{
juce::File sharedKavi() { return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory).getChildFile ("KAVI"); }
juce::File userKavi() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("KAVI"); }
juce::File systemMorvantix()
{
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory).getChildFile ("Application Support/Morvantix");
}
juce::File userMorvantix() { return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Morvantix"); }

bool isTavem (PluginType type)
{
    const auto value = static_cast<int> (type);
    return value >= 19 && value <= 36;
}

/** The folder name of a type's own factory and user folders, for the types
    that have one folder each. */
const char* singleFolderName (PluginType type)
{
    switch (type)
    {
        case PluginType::Ombrelith: return "Ombrelith";
        case PluginType::KelvaneArpeggiator: return "Kelvane Arp";
        case PluginType::KelvaneChordGenerator: return "Kelvane Chords";
        case PluginType::KelvaneGrooveGen: return "Kelvane Groove Gen";
        case PluginType::Vodiv: return "Vodiv";
        default: return isTavem (type) ? "TAVEM" : nullptr;
    }
}
} // namespace

std::vector<juce::File> PresetLocations::get2019FactoryLocations (PluginType type)
{
    const char* word = nullptr;
    switch (type)
    {
        case PluginType::Halvern:
        case PluginType::Halvern2: word = "Halvern"; break;
        case PluginType::Ombrelith: word = "Ombrelith"; break;
        case PluginType::KelvaneArpeggiator: word = "Arpeggiator"; break;
        case PluginType::Vodiv: word = "Effects"; break;
        case PluginType::Velmar2: word = "Velmar2"; break;
        case PluginType::Quorin2: word = "Quorin2"; break;
        default: return {};
    }
    return { sharedKavi().getChildFile (word).getChildFile ("Presets") };
}

juce::File PresetLocations::getSoundpackLocation()
{
    return sharedKavi().getChildFile ("Soundpacks");
}

std::vector<juce::File> PresetLocations::getLegacyFactoryLocations (PluginType type)
{
    switch (type)
    {
        case PluginType::Halvern:
        case PluginType::Halvern2:
            return { sharedKavi().getChildFile ("Halvern/Factory Library/Presets"),
                     sharedKavi().getChildFile ("Halvern/Downloaded Library/Presets") };
        case PluginType::Velmar2:
            return { systemMorvantix().getChildFile ("Velmar2/Collections"), systemMorvantix().getChildFile ("Velmar2/Presets") };
        case PluginType::Quorin2:
            return { systemMorvantix().getChildFile ("Quorin2/Collections"), systemMorvantix().getChildFile ("Quorin2/Presets") };
        default: break;
    }
    if (const auto* name = singleFolderName (type))
        return { sharedKavi().getChildFile (name) };
    return {};
}

std::vector<juce::File> PresetLocations::getUserLocations (PluginType type)
{
    switch (type)
    {
        case PluginType::Halvern:
        case PluginType::Halvern2:
            return { userKavi().getChildFile ("Halvern/Presets"), userKavi().getChildFile ("Halvern for DREVO/Presets") };
        case PluginType::Velmar2:
            return { userMorvantix().getChildFile ("Velmar2/Presets"), userMorvantix().getChildFile ("Velmar2/Collections") };
        case PluginType::Quorin2:
            return { userMorvantix().getChildFile ("Quorin2/Presets"), userMorvantix().getChildFile ("Quorin2/Collections") };
        default: break;
    }
    if (const auto* name = singleFolderName (type))
        return { userKavi().getChildFile (name) };
    return {};
}

juce::File PresetLocations::getUserCollectionDirectory()
{
    return userKavi().getChildFile ("Collections").getChildFile ("Kavi Kelvane Rodev");
}
} // namespace kavi
