#pragma once

// What the MIDI effects share with the processor core: the interfaces of
// processors that follow the instance's MPE settings or global key, the
// publisher of generated MIDI with its metadata, and the state-change
// broadcaster.

#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_harmony/Scales.h"
#include "kavi_patterns/ExpressiveNote.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>

namespace kavi
{
class WantsMPEConfigurationInformation
{
public:
    virtual ~WantsMPEConfigurationInformation() = default;
    virtual void setMPEZoneLayout (juce::MPEZoneLayout layout) = 0;
    virtual void setMPELegacyMode (int pitchBendRange, juce::Range<int> channelRange) = 0;
};

class WantsGlobalKeyInformation
{
public:
    virtual ~WantsGlobalKeyInformation() = default;
    virtual void setKeyInformation (Scales::Type type, Scales::Root root) = 0;
};

/** The audio thread hands each generated message to broadcastMidi; the
    message thread then fires onMidiGenerated once per message, in order. */
class BroadcastsMidiMetaData : public juce::AsyncUpdater
{
public:
    static constexpr int fifoCapacity = 512;

    BroadcastsMidiMetaData() = default;
    ~BroadcastsMidiMetaData() override { cancelPendingUpdate(); }

    PolicyMulticallback<detail::NoLockingPolicy, const juce::MidiMessage&, const ExpressiveNote::MetaData&> onMidiGenerated;

    /** One producer: queues the pair without waiting or allocating; a full
        queue drops it. */
    void broadcastMidi (const juce::MidiMessage& message, const ExpressiveNote::MetaData& metaData);
    void handleAsyncUpdate() override;

private:
    struct Item
    {
        juce::MidiMessage message;
        ExpressiveNote::MetaData metaData;
    };
    std::array<Item, fifoCapacity> items;
    std::atomic<int> readPos { 0 }, writePos { 0 };

    JUCE_DECLARE_NON_COPYABLE (BroadcastsMidiMetaData)
};

/** Announces each change of a tree that the filter accepts: onStateChanged
    at once, onStateChangedAsync later on the message thread. */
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
};
} // namespace kavi
