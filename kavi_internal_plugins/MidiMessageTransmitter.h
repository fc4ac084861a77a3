#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include "kavi_core_framework/fifo/BridgeMessageFifo.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"

namespace kavi
{
/** Publishes the MIDI of every processed block: the whole buffer on the audio
    thread (onMidiBuffer), and each message once more on the message thread
    (onMidiMessage), carried over by a lock-free FIFO. */
class MidiMessageTransmitter : private juce::AsyncUpdater
{
public:
    using Message = BridgeMessage<unsigned long, juce::MidiMessage>;

    static constexpr int fifoCapacity = 512;

    MidiMessageTransmitter();
    ~MidiMessageTransmitter() override;

    /** Fired on the message thread once per queued message, with a null input. */
    PolicyMulticallback<detail::NoLockingPolicy, juce::MidiInput*, juce::MidiMessage const&> onMidiMessage;

    /** Fired on the audio thread, under the signal's spin lock, with each
        block's MIDI when the block holds any. */
    PolicyMulticallback<detail::SpinLockPolicy, juce::MidiBuffer const&> onMidiBuffer;

protected:
    /** Audio thread: fires onMidiBuffer, queues every event (dropping what does
        not fit) and asks the message thread to deliver them. */
    void transmit (const juce::MidiBuffer& midi);

private:
    void handleAsyncUpdate() override;

    BridgeMessageFifo<unsigned long, juce::MidiMessage> fifo { fifoCapacity };
    juce::Array<Message> readBuffer;
    juce::Array<Message> writeBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiMessageTransmitter)
};
} // namespace kavi
