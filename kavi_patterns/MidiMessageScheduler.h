#pragma once

// Holds generated MIDI timed in beats relative to the current block and
// writes each message into the block it falls in. Owns the MPE channel
// assignment of generated notes.

#include "kavi_patterns/ExpressiveNote.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>

namespace kavi
{
class MidiMessageScheduler
{
public:
    struct MessageWithMetadata
    {
        juce::MidiMessage message;
        ExpressiveNote::MetaData metaData;
    };

    explicit MidiMessageScheduler (int initialSlots);
    ~MidiMessageScheduler();

    void add (double beatTime, juce::MidiMessage message, ExpressiveNote::MetaData metadata);
    void process (juce::MidiBuffer& buffer, int numSamples, double blockLengthInBeats, double beatsToShift);

    /** Message thread: a new assigner for the zone (or legacy range). The
        audio side takes it at its next process call without waiting; the
        replaced one is freed here, on the message thread, later. */
    void setMPEZone (juce::MPEZoneLayout::Zone zone);
    void setMPELegacyMode (juce::Range<int> channelRange);

    /** The assigner in use (audio thread). */
    juce::MPEChannelAssigner& getChannelAssigner() noexcept { return *channelAssigner; }
    /** Audio thread: takes a newly set assigner when one waits. */
    void takeNewAssignerIfReady() noexcept;

    static bool isFree (const MessageWithMetadata& slot) noexcept;

    std::function<void (juce::MidiMessage, ExpressiveNote::MetaData)> messageCallback;
    std::vector<MessageWithMetadata> slots;
    size_t highestUsedIndex = 0;

private:
    void setIncoming (std::unique_ptr<juce::MPEChannelAssigner> assigner);

    std::unique_ptr<juce::MPEChannelAssigner> channelAssigner, incomingAssigner;
    juce::SpinLock assignerLock;
    std::atomic<bool> hasIncomingAssigner { false };
};
} // namespace kavi
