#include "kavi_internal_plugins/InternalPluginCatalogue.h"

#include "kavi_internal_plugins/BasicPluginInstance.h"
#include "kavi_internal_plugins/LimiterAudioProcessor.h"
#include "kavi_internal_plugins/MidiMessageTransmitter.h"
#include "kavi_internal_plugins/PendingFactories.h"
#include "kavi_internal_plugins/UtilityStages.h"

namespace kavi
{
juce::PluginDescription makeInternalPluginDescription (PluginType type,
                                                       const juce::String& fileOrIdentifier,
                                                       const juce::String& category,
                                                       bool isInstrument,
                                                       int numInputChannels,
                                                       int numOutputChannels)
{
    const auto row = PluginTypeHelpers::getFromType (type);

    juce::PluginDescription description;
    description.name = row.name;
    description.descriptiveName = row.name;
    description.pluginFormatName = InternalPluginFormat::getFormatName();
    description.category = category;
    description.manufacturerName = "KAVI";
    description.version = {};
    description.fileOrIdentifier = fileOrIdentifier;
    description.lastFileModTime = {};
    description.lastInfoUpdateTime = {};
    description.uniqueId = static_cast<int> (row.uid);
    description.deprecatedUid = static_cast<int> (row.uid);
    description.isInstrument = isInstrument;
    description.numInputChannels = numInputChannels;
    description.numOutputChannels = numOutputChannels;
    description.hasSharedContainer = false;
    return description;
}

std::unique_ptr<juce::AudioProcessor> createHostedVstFromMainFunction (void* mainFunction,
                                                                       double initialSampleRate,
                                                                       int initialBlockSize)
{
    if (mainFunction == nullptr)
        return nullptr;

    return std::unique_ptr<juce::AudioProcessor> (
        juce::VSTPluginFormat::createCustomVSTFromMainCall (mainFunction, initialSampleRate, initialBlockSize));
}

namespace
{
template <typename Processor>
InternalPluginFormat::Type makeStageEntry (const juce::PluginDescription& description)
{
    return { description, [description] { return std::unique_ptr<juce::AudioProcessor> (std::make_unique<Processor> (description)); } };
}
} // namespace

InternalPluginFormat::Type getOmbrelithPluginType()
{
    return { makeInternalPluginDescription (PluginType::Ombrelith, "internal:ombrelith", "Synthesiser", true, 0, 2),
             [] {
                 return createHostedVstFromMainFunction (reinterpret_cast<void*> (pending::getOmbrelithEntryFunction()),
                                                         44100.0,
                                                         256);
             } };
}

InternalPluginFormat::Type getVodivPluginType()
{
    return { makeInternalPluginDescription (PluginType::Vodiv, "internal:vodiv", "Effect", false, 2, 2),
             &pending::createVodivInstance };
}

InternalPluginFormat::Type getVolumePluginType()
{
    return makeStageEntry<VolumePlugin> (
        makeInternalPluginDescription (PluginType::Volume, "internal:volume", "Utility", false, 2, 2));
}

InternalPluginFormat::Type getStereoPanPluginType()
{
    return makeStageEntry<StereoPanPlugin> (
        makeInternalPluginDescription (PluginType::StereoPan, "internal:stereo_pan", "Utility", false, 2, 2));
}

InternalPluginFormat::Type getLimiterPluginType()
{
    return makeStageEntry<LimiterAudioProcessor> (
        makeInternalPluginDescription (PluginType::Limiter, "internal:limiter", "Dynamics", false, 2, 2));
}

InternalPluginFormat::Type getKelvaneArpeggiatorPluginType()
{
    return { makeInternalPluginDescription (PluginType::KelvaneArpeggiator, "internal:kelvanearp", "MIDI", false, 0, 0),
             &pending::createKelvaneArpeggiator };
}

InternalPluginFormat::Type getKelvaneChordGeneratorPluginType()
{
    return { makeInternalPluginDescription (PluginType::KelvaneChordGenerator, "internal:kelvanechordgen", "MIDI", false, 0, 0),
             &pending::createKelvaneChordGenerator };
}

InternalPluginFormat::Type getKelvaneGrooveGenPluginType()
{
    return { makeInternalPluginDescription (PluginType::KelvaneGrooveGen, "internal:kelvanegroovegen", "MIDI", false, 0, 0),
             &pending::createKelvaneGrooveGen };
}

InternalPluginFormat::Type getTransposerPluginType()
{
    return { makeInternalPluginDescription (PluginType::Transposer, "internal:transposer", "MIDI", false, 0, 0),
             &pending::createTransposer };
}

InternalPluginFormat::Type getMidiInspectorType()
{
    // Lets audio and MIDI through untouched and publishes the MIDI of every block.
    class MidiInspector final : public BasicPluginInstance, public MidiMessageTransmitter
    {
    public:
        explicit MidiInspector (const juce::PluginDescription& d) : BasicPluginInstance (d) {}

        const juce::String getName() const override { return "MidiInspector"; }
        void prepareToPlay (double, int) override {}
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return true; }
        bool isMidiEffect() const override { return true; }
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer& midi) override { transmit (midi); }
    };

    const auto description = makeInternalPluginDescription (PluginType::MidiInspector, "internal:midiinspector", "MIDI", false, 0, 0);
    return { description, [description] { return std::unique_ptr<juce::AudioProcessor> (std::make_unique<MidiInspector> (description)); } };
}

std::map<PluginType, InternalPluginFormat::Type> getListOfInternalPluginTypes()
{
    std::map<PluginType, InternalPluginFormat::Type> types;
    types[PluginType::Ombrelith] = getOmbrelithPluginType();
    types[PluginType::Volume] = getVolumePluginType();
    types[PluginType::StereoPan] = getStereoPanPluginType();
    types[PluginType::Limiter] = getLimiterPluginType();
    types[PluginType::QuibbArpeggiator] = pending::getQuibbArpeggiatorPluginType();
    types[PluginType::QuibbChordGenerator] = pending::getQuibbChordGeneratorPluginType();
    types[PluginType::KelvaneArpeggiator] = getKelvaneArpeggiatorPluginType();
    types[PluginType::KelvaneChordGenerator] = getKelvaneChordGeneratorPluginType();
    types[PluginType::KelvaneGrooveGen] = getKelvaneGrooveGenPluginType();
    types[PluginType::Transposer] = getTransposerPluginType();
    types[PluginType::MidiInspector] = getMidiInspectorType();
    types[PluginType::Vodiv] = getVodivPluginType();
    return types;
}

InternalPluginFormat::Type getPluginFormatType (PluginType type)
{
    if (type == PluginType::None)
        return {};

    const auto types = getListOfInternalPluginTypes();
    const auto it = types.find (type);
    return it != types.end() ? it->second : InternalPluginFormat::Type {};
}
} // namespace kavi
