#include "kavi_ostrel_plugin_core/hooks/MidiHooks.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_internal_plugins/MidiMessageTransmitter.h"
#include "kavi_internal_plugins/PluginWrapper.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_internal_plugins/PluginTypes.h"
#include "kavi_ostrel_plugin_core/hooks/MidiPanic.h"

#include <climits>

namespace kavi
{
MidiHooks::MidiHooks (KaviPluginChain& c, KadiZeruvChainArranger& a, MPEConfigurationState& m)
    : chain (c), arranger (a), mpeState (m)
{
    mpeConnection = mpeState.configurationChanged.connect ([this] (MPEConfiguration configuration) { mpeConfigurationChanged (configuration); });
    chain.addListener (this);
}

MidiHooks::~MidiHooks()
{
    chain.removeListener (this);
}

void MidiHooks::pluginChainWasRebuilt (PluginChain&)
{
    arranger.addPluginIfNotAlreadyThere (PluginType::MidiInspector, -1);
    arranger.addPluginIfNotAlreadyThere (PluginType::MidiInspector, INT_MAX);
    mpeConfigurationChanged (mpeState.getCurrentConfig());
    reattachMidiListeners();
}

void MidiHooks::mpeConfigurationChanged (const MPEConfiguration& configuration)
{
    for (auto* node : chain.getGraph().getNodes())
    {
        auto* processor = node->getProcessor();
        if (auto* wrapper = dynamic_cast<PluginWrapper*> (processor))
            processor = wrapper->getWrappedProcessor();
        auto* follower = dynamic_cast<WantsMPEConfigurationInformation*> (processor);
        if (follower == nullptr)
            continue;

        if (configuration.mpeEnabled)
        {
            juce::MPEZoneLayout layout;
            if (configuration.zoneType == MPEConfiguration::ZoneType::lower)
                layout.setLowerZone (configuration.mpeNumNoteChannels, configuration.mpePerNotePitchBendRange, configuration.mpeMasterPitchBendRange);
            else
                layout.setUpperZone (configuration.mpeNumNoteChannels, configuration.mpePerNotePitchBendRange, configuration.mpeMasterPitchBendRange);
            follower->setMPEZoneLayout (layout);
        }
        else
        {
            follower->setMPELegacyMode (configuration.legacyPitchBendRange, configuration.legacyChannelRange);
        }
    }
}

void MidiHooks::reattachMidiListeners()
{
    if (auto* arpeggiator = chain.getProcessorOfType<KelvaneArpeggiator>())
        arpeggiatorConnection = arpeggiator->onMidiGenerated.connect (
            [this] (const juce::MidiMessage& m, const ExpressiveNote::MetaData& metaData) { onArpeggiatorMidi (m, metaData); });

    if (auto* chordGenerator = chain.getProcessorOfType<KelvaneChordGenerator>())
        chordGeneratorConnection = chordGenerator->onMidiGenerated.connect (
            [this] (const juce::MidiMessage& m, const ExpressiveNote::MetaData& metaData) { onChordGeneratorMidi (m, metaData); });

    auto* inspector = chain.getProcessorOfType<MidiMessageTransmitter>();
    if (inspector == nullptr)
        return;

    midiMessageConnection = inspector->onMidiMessage.connect ([this] (juce::MidiInput*, const juce::MidiMessage& m) { onMidiMessage (m); });
    midiInputConnection = inspector->onMidiMessage.connect ([this] (juce::MidiInput* input, const juce::MidiMessage& m) { onMidiInputMessage (input, m); });
    midiBufferConnection = inspector->onMidiBuffer.connect ([this] (const juce::MidiBuffer& buffer) { onMidiBuffer (buffer); });
}

void MidiHooks::detachMidiListeners()
{
    // Listeners let go of every note they show as held; nothing of this
    // reaches the audio path.
    const ExpressiveNote::MetaData noMetaData;
    MidiPanic::forEachMidiPanicMessage (juce::Time::getMillisecondCounterHiRes() * 0.001,
                                        [this, &noMetaData] (const juce::MidiMessage& m) {
                                            onArpeggiatorMidi (m, noMetaData);
                                            onChordGeneratorMidi (m, noMetaData);
                                            onMidiInputMessage (nullptr, m);
                                        });
    arpeggiatorConnection = Connection {};
    chordGeneratorConnection = Connection {};
    midiBufferConnection = Connection {};
    midiInputConnection = Connection {};
}
} // namespace kavi
