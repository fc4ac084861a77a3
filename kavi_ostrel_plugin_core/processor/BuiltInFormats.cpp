#include "kavi_ostrel_plugin_core/processor/BuiltInFormats.h"

#include "kavi_internal_plugins/InternalPluginCatalogue.h"
#include "kavi_sound_library/PresetLocations.h"

namespace kavi
{
namespace
{
constexpr juce::int32 vendorSpecificOpcode = 50;
constexpr juce::int32 fourCharCode (const char (&text)[5])
{
    return (juce::int32) (((juce::uint32) (juce::uint8) text[0] << 24) | ((juce::uint32) (juce::uint8) text[1] << 16)
                          | ((juce::uint32) (juce::uint8) text[2] << 8) | (juce::uint32) (juce::uint8) text[3]);
}
} // namespace

BrimselAPI::BrimselSynth* getBrimselSynthInterface (juce::AudioPluginInstance* instance)
{
    if (instance == nullptr)
        return nullptr;
    // Answers 0 for anything not hosted through the VST2 hosting code.
    const auto address = juce::VSTPluginFormat::dispatcher (instance, vendorSpecificOpcode, fourCharCode ("KRVZ"), fourCharCode ("BRMS"), nullptr, 0.0f);
    if (address == 0)
        return nullptr;
    juce::PluginDescription description;
    instance->fillInPluginDescription (description);
    if (description.descriptiveName != PluginTypeHelpers::getFromType (PluginType::Ombrelith).name)
        return nullptr;
    return reinterpret_cast<BrimselAPI::BrimselSynth*> (address);
}

void registerSampleFolders (BrimselAPI::BrimselSynth& synth, const std::vector<juce::File>& factoryFolders, const juce::File& soundpackFolder)
{
    auto candidates = factoryFolders;
    for (const auto& entry : juce::RangedDirectoryIterator (soundpackFolder, true, "*" + Soundpack::manifestFileExtension, juce::File::findFiles))
        candidates.push_back (entry.getFile().getSiblingFile ("Ombrelith"));

    for (const auto& candidate : candidates)
    {
        const auto samples = candidate.getChildFile ("Samples");
        if (! samples.isDirectory())
            continue;
        for (const auto& entry : juce::RangedDirectoryIterator (samples, true, "*", juce::File::findDirectories))
            synth.AddSamplePathToDatabase (entry.getFile().getFullPathName().toStdString(), false);
    }
    synth.RescanSamplePaths();
}

juce::Array<juce::AudioPluginFormat*> createBuiltInPluginFormats()
{
    auto format = std::make_unique<InternalPluginFormat>();
    for (auto [type, entry] : getListOfInternalPluginTypes())
    {
        if (type == PluginType::Ombrelith)
        {
            entry.factory = [engineFactory = entry.factory]() -> std::unique_ptr<juce::AudioProcessor> {
                auto processor = engineFactory();
                if (auto* instance = dynamic_cast<juce::AudioPluginInstance*> (processor.get()))
                    if (auto* synth = getBrimselSynthInterface (instance))
                        registerSampleFolders (*synth, PresetLocations::get2019FactoryLocations (PluginType::Ombrelith),
                                               PresetLocations::getSoundpackLocation());
                return processor;
            };
        }
        format->addType (entry);
    }
    juce::Array<juce::AudioPluginFormat*> formats;
    formats.add (format.release());
    return formats;
}
} // namespace kavi

extern "C" __attribute__ ((visibility ("hidden"))) const char* QUIBB_Soundpacks_GetFilePathFromUID_VST (void*, const char*)
{
    return nullptr;
}
