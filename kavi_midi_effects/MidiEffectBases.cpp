#include "kavi_midi_effects/MidiEffectBases.h"

namespace kavi
{
void BroadcastsMidiMetaData::broadcastMidi (const juce::MidiMessage& message, const ExpressiveNote::MetaData& metaData)
{
    const int w = writePos.load (std::memory_order_relaxed);
    const int next = (w + 1) % fifoCapacity;
    if (next == readPos.load (std::memory_order_acquire))
        return; // full: the message thread is behind
    items[(size_t) w].message = message;
    items[(size_t) w].metaData = metaData;
    writePos.store (next, std::memory_order_release);
    triggerAsyncUpdate();
}

void BroadcastsMidiMetaData::handleAsyncUpdate()
{
    for (;;)
    {
        const int r = readPos.load (std::memory_order_relaxed);
        if (r == writePos.load (std::memory_order_acquire))
            break;
        const auto item = items[(size_t) r];
        readPos.store ((r + 1) % fifoCapacity, std::memory_order_release);
        onMidiGenerated (item.message, item.metaData);
    }
}

ValueTreeStateChangeBroadcaster::ValueTreeStateChangeBroadcaster (juce::ValueTree t, Filter f)
    : tree (std::move (t)), filter (std::move (f))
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
} // namespace kavi
