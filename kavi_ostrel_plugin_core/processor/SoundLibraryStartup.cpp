#include "kavi_ostrel_plugin_core/processor/SoundLibraryStartup.h"

#include "kavi_ostrel_plugin_core/ProductFolders.h"
#include "synth_engine/SynthWendrimMulti.h"

#include <algorithm>

namespace kavi
{
namespace
{
void addFolders (PluginType type, std::vector<juce::File>& factory, std::vector<juce::File>& user)
{
    const auto sharedKavi = ProductFolders::getSharedDocumentsFolder().getChildFile ("KAVI");
    const auto userKavi = ProductFolders::getUserDocumentsFolder().getChildFile ("KAVI");
    const auto systemMorvantix = ProductFolders::getSystemDataFolder().getChildFile ("Application Support/Morvantix");
    const auto userMorvantix = ProductFolders::getUserDocumentsFolder().getChildFile ("Morvantix");

    auto both = [&] (const char* name) {
        factory.push_back (sharedKavi.getChildFile (name));
        user.push_back (userKavi.getChildFile (name));
    };

    const auto value = static_cast<int> (type);
    switch (type)
    {
        case PluginType::Halvern:
        case PluginType::Halvern2:
            factory.push_back (sharedKavi.getChildFile ("Halvern/Factory Library/Presets"));
            factory.push_back (sharedKavi.getChildFile ("Halvern/Downloaded Library/Presets"));
            user.push_back (userKavi.getChildFile ("Halvern/Presets"));
            user.push_back (userKavi.getChildFile ("Halvern for DREVO/Presets"));
            return;
        case PluginType::Ombrelith: both ("Ombrelith"); return;
        case PluginType::KelvaneArpeggiator: both ("Kelvane Arp"); return;
        case PluginType::KelvaneChordGenerator: both ("Kelvane Chords"); return;
        case PluginType::KelvaneGrooveGen: both ("Kelvane Groove Gen"); return;
        case PluginType::Vodiv: both ("Vodiv"); return;
        case PluginType::Velmar2:
        case PluginType::Quorin2:
        {
            const juce::String name = type == PluginType::Velmar2 ? "Velmar2" : "Quorin2";
            factory.push_back (systemMorvantix.getChildFile (name + "/Collections"));
            factory.push_back (systemMorvantix.getChildFile (name + "/Presets"));
            user.push_back (userMorvantix.getChildFile (name + "/Presets"));
            user.push_back (userMorvantix.getChildFile (name + "/Collections"));
            return;
        }
        default:
            if (value >= 19 && value <= 36)
                both ("TAVEM");
            return;
    }
}
} // namespace

SoundLibraryLocations getSoundLibraryLocations (const PluginsConfig& config)
{
    SoundLibraryLocations result;
    std::vector<PluginType> types;
    for (const auto* list : { &config.synthTypes, &config.midiEffectTypes, &config.audioEffectTypes })
        for (auto type : *list)
            if (type != PluginType::Volume)
                types.push_back (type);

    for (auto type : types)
    {
        addFolders (type, result.factoryLocations, result.userLocations);
        if (type != PluginType::MidiInspector)
            for (const auto& folder : PresetLocations::get2019FactoryLocations (type))
                result.factoryLocations.push_back (folder);
    }
    result.factoryLocations.push_back (PresetLocations::getSoundpackLocation());

    std::sort (types.begin(), types.end());
    types.erase (std::unique (types.begin(), types.end()), types.end());
    result.types = types;
    result.collectionsFolder = ProductFolders::getUserDocumentsFolder().getChildFile ("KAVI/Collections/Kavi Kelvane Rodev");
    return result;
}

void initialiseSoundLibrary (const PluginsConfig& config, SoundLibrary& library)
{
    auto locations = getSoundLibraryLocations (config);
    // The engine opens kit and pad files that a chunk names only inside its
    // own folders and these: the library's presets are ours to load.
    for (const auto* list : { &locations.factoryLocations, &locations.userLocations })
        for (const auto& folder : *list)
            SynthEngine::SynthWendrimMulti::AddTrustedPresetFolder (folder.getFullPathName().toStdString());
    library.setLocations (locations.types, { locations.factoryLocations, locations.userLocations }, locations.collectionsFolder);
    library.launchLoadingThread();
}
} // namespace kavi
