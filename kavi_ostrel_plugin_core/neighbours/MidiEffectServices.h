#pragma once

// What the processor core uses of the pattern engine and the MIDI effects.
// ExpressiveNote::MetaData, BroadcastsMidiMetaData and
// ValueTreeStateChangeBroadcaster are complete; KelvaneArpeggiator and
// KelvaneChordGenerator stand in for the MIDI effects, which are not built
// yet: they have their final bases and generate nothing by themselves. The
// MIDI effects library replaces them here.

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_core_framework/fifo/BridgeMessageFifo.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_ostrel_plugin_core/neighbours/NeighbourServices.h"

#include <functional>
#include <utility>

namespace kavi
{
//==============================================================================
namespace ExpressiveNote
{
/** What travels with a generated MIDI message: note index, layer index, MPE
    expression id and loop index id, each as an identifier and a value. A
    default record has all four empty: no identifier, a void value. */
struct MetaData
{
    using Entry = std::pair<juce::Identifier, juce::var>;

    Entry noteIndex, layerIndex, mpeExpressionId, loopIndexId;

    /** All four identifiers missing and all four values void. */
    bool isEmpty() const noexcept
    {
        for (const auto* entry : { &noteIndex, &layerIndex, &mpeExpressionId, &loopIndexId })
            if (entry->first.isValid() || ! entry->second.isVoid())
                return false;
        return true;
    }
};
} // namespace ExpressiveNote

//==============================================================================
/** Base of MIDI effects that publish the messages they generate. The audio
    thread hands each message to broadcastMidi; the message thread then fires
    onMidiGenerated once per message, in the order they were handed over. */
class BroadcastsMidiMetaData : public juce::AsyncUpdater
{
public:
    static constexpr int fifoCapacity = 512;

    BroadcastsMidiMetaData();
    ~BroadcastsMidiMetaData() override;

    /** Message thread: each generated message with its metadata. */
    PolicyMulticallback<detail::NoLockingPolicy, const juce::MidiMessage&, const ExpressiveNote::MetaData&> onMidiGenerated;

    /** Audio thread (one producer): queues the pair without waiting or
        allocating; when the queue is full the pair is dropped. */
    void broadcastMidi (const juce::MidiMessage& message, const ExpressiveNote::MetaData& metaData);

    void handleAsyncUpdate() override;

private:
    struct Item
    {
        juce::MidiMessage message;
        ExpressiveNote::MetaData metaData;
    };
    using Message = BridgeMessage<unsigned long, Item>;

    BridgeMessageFifo<unsigned long, Item> fifo { fifoCapacity };
    juce::Array<Message> writeBuffer, readBuffer;

    JUCE_DECLARE_NON_COPYABLE (BroadcastsMidiMetaData)
};

//==============================================================================
/** Watches a value tree and announces each change that the filter accepts
    (every change without a filter): onStateChanged at once, inside the
    change, and onStateChangedAsync later on the message thread. Property
    changes hand the filter the tree whose property changed; added, removed
    and reordered children hand it the parent. */
class ValueTreeStateChangeBroadcaster : private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    using Filter = std::function<bool (const juce::ValueTree&)>;

    ValueTreeStateChangeBroadcaster (juce::ValueTree tree, Filter filter = {});
    ~ValueTreeStateChangeBroadcaster() override;

    PolicyMulticallback<detail::NoLockingPolicy> onStateChanged;
    PolicyMulticallback<detail::NoLockingPolicy> onStateChangedAsync;

private:
    void changed (const juce::ValueTree& tree);

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override { changed (tree); }
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree&) override { changed (parent); }
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree&, int) override { changed (parent); }
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override { changed (parent); }
    void handleAsyncUpdate() override { onStateChangedAsync(); }

    juce::ValueTree tree;
    Filter filter;

    JUCE_DECLARE_NON_COPYABLE (ValueTreeStateChangeBroadcaster)
};

//==============================================================================
/** What the stand-ins for the MIDI effects share: a MIDI effect with no audio
    buses that passes its MIDI through unchanged and keeps the MPE settings it
    is handed. */
class StandInMidiEffect : public juce::AudioProcessor,
                          public WantsMPEConfigurationInformation
{
public:
    explicit StandInMidiEffect (const juce::String& name);
    ~StandInMidiEffect() override;

    void setMPEZoneLayout (juce::MPEZoneLayout layout) override { zoneLayout = layout; }
    void setMPELegacyMode (int pitchBendRange, juce::Range<int> channelRange) override;

    const juce::String getName() const override { return effectName; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::MPEZoneLayout zoneLayout;
    int legacyPitchBendRange = 48;
    juce::Range<int> legacyChannelRange { 1, 17 };

private:
    const juce::String effectName;
};

/** Stand-in for the MIDI effects' arpeggiator. Its state tree is changed on
    the message thread only; stateBroadcaster announces every change of it. */
class KelvaneArpeggiator : public StandInMidiEffect,
                           public BroadcastsMidiMetaData
{
public:
    KelvaneArpeggiator();
    ~KelvaneArpeggiator() override;

    juce::ValueTree state { "KelvaneArpeggiator" };
    ValueTreeStateChangeBroadcaster stateBroadcaster { state };
};

/** Stand-in for the MIDI effects' chord generator; keeps the global key it
    is handed. */
class KelvaneChordGenerator : public StandInMidiEffect,
                              public juce::MPEInstrument::Listener,
                              public WantsGlobalKeyInformation,
                              public BroadcastsMidiMetaData
{
public:
    KelvaneChordGenerator();
    ~KelvaneChordGenerator() override;

    void setKeyInformation (Scales::Type type, Scales::Root root) override
    {
        scaleType = type;
        scaleRoot = root;
    }

    Scales::Type scaleType {};
    Scales::Root scaleRoot {};
};
} // namespace kavi
