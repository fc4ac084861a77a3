#pragma once

#include "kavi_core_framework/mpe/MPEConfigurationState.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_midi_effects/MidiEffects.h"
#include "kavi_plugin_chain/SynthChainArranger.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace kavi
{
/** The long-lived MIDI signals of an instance, relayed from whatever MIDI
    inspector, arpeggiator and chord generator the chain holds after each
    rebuild. Keeps an inspector as the first and last MIDI effect of the chain. */
class MidiHooks : private PluginChain::Listener
{
public:
    MidiHooks (KaviPluginChain& chain, KadiZeruvChainArranger& arranger, MPEConfigurationState& mpeState);

    /** Hands the configuration to every chained processor that follows MPE settings. */
    void mpeConfigurationChanged (const MPEConfiguration& configuration);
    ~MidiHooks() override;

    /** Message thread: each message the inspector passed on. */
    PolicyMulticallback<detail::NoLockingPolicy, const juce::MidiMessage&> onMidiMessage;
    /** Audio thread: each non-empty block of MIDI the inspector passed on. */
    PolicyMulticallback<detail::NoLockingPolicy, const juce::MidiBuffer&> onMidiBuffer;
    /** Message thread: the inspector's messages with their input (null), and panic messages. */
    PolicyMulticallback<detail::NoLockingPolicy, juce::MidiInput*, const juce::MidiMessage&> onMidiInputMessage;
    /** Message thread: each message the chain's arpeggiator generated, with its metadata. */
    PolicyMulticallback<detail::NoLockingPolicy, const juce::MidiMessage&, const ExpressiveNote::MetaData&> onArpeggiatorMidi;
    /** Message thread: each message the chain's chord generator generated, with its metadata. */
    PolicyMulticallback<detail::NoLockingPolicy, const juce::MidiMessage&, const ExpressiveNote::MetaData&> onChordGeneratorMidi;

private:
    void pluginChainWillDeleteNode (const juce::PluginDescription&) override { detachMidiListeners(); }
    void pluginChainWillBeRebuilt (juce::ValueTree) override { detachMidiListeners(); }
    void pluginChainWasRebuilt (PluginChain&) override;

    void reattachMidiListeners();
    void detachMidiListeners();

    KaviPluginChain& chain;
    KadiZeruvChainArranger& arranger;
    MPEConfigurationState& mpeState;
    ScopedConnection mpeConnection;
    ScopedConnection midiMessageConnection, midiBufferConnection, midiInputConnection;
    ScopedConnection arpeggiatorConnection, chordGeneratorConnection;
};
} // namespace kavi
