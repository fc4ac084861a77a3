#include "kavi_ostrel_plugin_core/neighbours/MidiEffectServices.h"

namespace kavi
{
BroadcastsMidiMetaData::BroadcastsMidiMetaData()
{
    // One pair at a time goes in through this one-element array, so that the
    // audio thread never grows it.
    writeBuffer.add (Message {});
    readBuffer.ensureStorageAllocated (1);
}

BroadcastsMidiMetaData::~BroadcastsMidiMetaData()
{
    cancelPendingUpdate();
}

void BroadcastsMidiMetaData::broadcastMidi (const juce::MidiMessage& message, const ExpressiveNote::MetaData& metaData)
{
    if (fifo.getFreeSpace() < 1)
        return; // full: the message thread is behind

    auto& slot = writeBuffer.getReference (0);
    slot.item.message = message;
    slot.item.metaData = metaData;
    fifo.addToFifo (writeBuffer, 1);
    triggerAsyncUpdate();
}

void BroadcastsMidiMetaData::handleAsyncUpdate()
{
    while (fifo.getNumReady() > 0)
    {
        readBuffer.clearQuick();
        if (fifo.readFromFifo (readBuffer, 1) < 1)
            break;
        const auto item = readBuffer.getReference (0).item;
        onMidiGenerated (item.message, item.metaData);
    }
}

//==============================================================================
ValueTreeStateChangeBroadcaster::ValueTreeStateChangeBroadcaster (juce::ValueTree treeToWatch, Filter filterToUse)
    : tree (std::move (treeToWatch)), filter (std::move (filterToUse))
{
    tree.addListener (this);
}

ValueTreeStateChangeBroadcaster::~ValueTreeStateChangeBroadcaster()
{
    tree.removeListener (this);
    cancelPendingUpdate();
}

void ValueTreeStateChangeBroadcaster::changed (const juce::ValueTree& changedTree)
{
    if (filter && ! filter (changedTree))
        return;

    onStateChanged();
    triggerAsyncUpdate();
}

//==============================================================================
StandInMidiEffect::StandInMidiEffect (const juce::String& name)
    : juce::AudioProcessor (BusesProperties()), effectName (name)
{
}

StandInMidiEffect::~StandInMidiEffect() = default;

void StandInMidiEffect::setMPELegacyMode (int pitchBendRange, juce::Range<int> channelRange)
{
    legacyPitchBendRange = pitchBendRange;
    legacyChannelRange = channelRange;
}

KelvaneArpeggiator::KelvaneArpeggiator() : StandInMidiEffect ("KelvaneArpeggiator") {}
KelvaneArpeggiator::~KelvaneArpeggiator() = default;

KelvaneChordGenerator::KelvaneChordGenerator() : StandInMidiEffect ("KelvaneChordGenerator") {}
KelvaneChordGenerator::~KelvaneChordGenerator() = default;
} // namespace kavi
