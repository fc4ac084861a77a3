#include "kavi_ostrel_plugin_core/processor/AnalyticsSession.h"

#include "kavi_ostrel_plugin_core/ProductFolders.h"

namespace kavi
{
juce::File AnalyticsSession::getMachineIdFile()
{
    return ProductFolders::getMachineDataFolder().getChildFile ("machine.id");
}

juce::String AnalyticsSession::readOrCreateMachineId (const juce::File& file)
{
    if (! file.existsAsFile())
    {
        if (! file.create().wasOk())
            return {};

        const auto uuid = juce::Uuid().toDashedString().toLowerCase();
        if (! file.replaceWithText (uuid, false, false, nullptr))
            return {};
    }

    const auto text = file.loadFileAsString();
    return text.upToFirstOccurrenceOf ("\n", false, false).upToFirstOccurrenceOf ("\r", false, false);
}

juce::String AnalyticsSession::getWrapperTypeText (juce::AudioProcessor::WrapperType type)
{
    switch (type)
    {
        case juce::AudioProcessor::wrapperType_VST: return "VST";
        case juce::AudioProcessor::wrapperType_VST3: return "VST3";
        case juce::AudioProcessor::wrapperType_AudioUnit: return "AudioUnit";
        case juce::AudioProcessor::wrapperType_AudioUnitv3: return "AudioUnitv3";
        case juce::AudioProcessor::wrapperType_AAX: return "AAX";
        case juce::AudioProcessor::wrapperType_Standalone: return "Standalone";
        case juce::AudioProcessor::wrapperType_Unity: return "Unity";
        default: break;
    }
    return "Unknown";
}

void AnalyticsSession::start (Analytics& analytics, const juce::File& machineIdFile, juce::AudioProcessor::WrapperType wrapperType,
                              int instanceIndex, const nexlo::ProfileSource& profiles)
{
    const auto profile = profiles.getProfile();
    const auto userId = profile.isValid ? profile.id : readOrCreateMachineId (machineIdFile);
    if (userId.isNotEmpty())
        analytics.setUserId (userId);

    if (analytics.sessionStarted)
        return;

    juce::StringPairArray properties;
    properties.set ("format", getWrapperTypeText (wrapperType));
    properties.set ("instance_index", juce::String (instanceIndex));
    analytics.setSessionProperties (properties);
    analytics.startSession();

    const auto text = [] (const char* name, const juce::String& value)
    {
        AnalyticsImpl::NameValuePair pair;
        pair.name = name;
        pair.value.text = value;
        return pair;
    };
    juce::PluginHostType host;
    const auto hostName = host.type == juce::PluginHostType::UnknownHost ? juce::String ("Unknown") : juce::String (host.getHostDescription());
    analytics.logEvent ("session_initialised",
                        { text ("plugin_host", hostName),
                          text ("os", "Mac OSX " + juce::SystemStats::getOperatingSystemName()),
                          text ("device_manufacturer", "Apple"),
                          text ("device_model", juce::SystemStats::getDeviceDescription()) },
                        {});
}

bool AnalyticsSession::comparePresetsByFirstTagThenName (const Preset& a, const Preset& b)
{
    const auto firstTag = [] (const Preset& p) { return p.tags.isEmpty() ? juce::String() : p.tags[0]; };
    const auto tagA = firstTag (a), tagB = firstTag (b);
    if (juce::CharacterFunctions::compare (tagA.getCharPointer(), tagB.getCharPointer()) < 0)
        return true;
    if (juce::CharacterFunctions::compare (tagB.getCharPointer(), tagA.getCharPointer()) < 0)
        return false;
    return juce::CharacterFunctions::compare (a.name.getCharPointer(), b.name.getCharPointer()) < 0;
}
} // namespace kavi
