#include "kavi_patterns/MidiMessageScheduler.h"

#include <cmath>

namespace kavi
{
namespace
{
const juce::MidiMessage& freeMessage()
{
    static const juce::MidiMessage endOfTrack = juce::MidiMessage::endOfTrack();
    return endOfTrack;
}

juce::MPEZoneLayout::Zone defaultLowerZone()
{
    return juce::MPEZoneLayout::Zone (juce::MPEZone::Type::lower, 15, 48, 2);
}
} // namespace

MidiMessageScheduler::MidiMessageScheduler (int initialSlots)
    : slots ((size_t) juce::jmax (1, initialSlots), MessageWithMetadata { freeMessage(), {} }),
      channelAssigner (std::make_unique<juce::MPEChannelAssigner> (defaultLowerZone()))
{
    for (auto& s : slots)
        s.message.setTimeStamp (0.0);
}

MidiMessageScheduler::~MidiMessageScheduler() = default;

bool MidiMessageScheduler::isFree (const MessageWithMetadata& slot) noexcept
{
    const auto* data = slot.message.getRawData();
    return slot.message.getRawDataSize() >= 2 && data[0] == 0xff && data[1] == 0x2f;
}

void MidiMessageScheduler::add (double beatTime, juce::MidiMessage message, ExpressiveNote::MetaData metadata)
{
    message.setTimeStamp (beatTime);
    for (size_t i = 0; i < slots.size(); ++i)
        if (isFree (slots[i]))
        {
            slots[i].message = message;
            slots[i].metaData = metadata;
            highestUsedIndex = juce::jmax (highestUsedIndex, i);
            return;
        }

    if (slots.capacity() < slots.size() * 2)
        slots.reserve (slots.size() * 2);
    slots.push_back ({ message, metadata });
    highestUsedIndex = slots.size() - 1;
    while (slots.size() < slots.capacity())
        slots.push_back ({ freeMessage(), {} });
}

void MidiMessageScheduler::process (juce::MidiBuffer& buffer, int numSamples, double blockLengthInBeats, double beatsToShift)
{
    takeNewAssignerIfReady();

    size_t lastPending = 0;
    const size_t last = juce::jmin (highestUsedIndex, slots.size() - 1);
    for (size_t i = 0; i <= last; ++i)
    {
        auto& slot = slots[i];
        if (isFree (slot))
            continue;

        const double time = slot.message.getTimeStamp();
        if (time < blockLengthInBeats)
        {
            if (messageCallback)
                messageCallback (slot.message, slot.metaData);

            int position = 0;
            if (numSamples > 0 && blockLengthInBeats > 0.0)
                position = (int) std::nearbyint (time / blockLengthInBeats * numSamples);
            position = juce::jlimit (0, juce::jmax (0, numSamples - 1), position);

            const auto& m = slot.message;
            if (m.isNoteOff (true))
                channelAssigner->noteOff (m.getNoteNumber(), m.getChannel());

            buffer.addEvent (m, position);
            slot.message = freeMessage();
            slot.metaData = {};
        }
        else
        {
            slot.message.setTimeStamp (time - beatsToShift);
            lastPending = i;
        }
    }
    highestUsedIndex = lastPending;
}

void MidiMessageScheduler::setIncoming (std::unique_ptr<juce::MPEChannelAssigner> assigner)
{
    std::unique_ptr<juce::MPEChannelAssigner> retired;
    {
        const juce::SpinLock::ScopedLockType sl (assignerLock);
        retired = std::move (incomingAssigner);
        incomingAssigner = std::move (assigner);
        hasIncomingAssigner.store (true);
    }
    // `retired` (an assigner the audio side swapped out, or one it never
    // took) is freed here, outside the lock.
}

void MidiMessageScheduler::setMPEZone (juce::MPEZoneLayout::Zone zone)
{
    setIncoming (std::make_unique<juce::MPEChannelAssigner> (zone));
}

void MidiMessageScheduler::setMPELegacyMode (juce::Range<int> channelRange)
{
    setIncoming (std::make_unique<juce::MPEChannelAssigner> (channelRange));
}

void MidiMessageScheduler::takeNewAssignerIfReady() noexcept
{
    if (! hasIncomingAssigner.load())
        return;
    const juce::SpinLock::ScopedTryLockType sl (assignerLock);
    if (! sl.isLocked())
        return;
    std::swap (channelAssigner, incomingAssigner);
    hasIncomingAssigner.store (false);
}
} // namespace kavi
