#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>

namespace kavi
{
/** Queues all-notes-off, all-sound-off and reset-controllers on every channel
    for the next audio block. */
class MidiPanic
{
public:
    explicit MidiPanic (juce::MidiMessageCollector& collector) : collector (collector) {}

    /** Drops what the collector still holds, then queues the 48 messages. */
    void sendMidiPanic();

    /** Channel 1 to 16, each with controllers 123, 120 and 121 at value 0, stamped with the time. */
    static void forEachMidiPanicMessage (double timeStampSeconds, const std::function<void (const juce::MidiMessage&)>& callback);

    double sampleRate = 44100.0;

private:
    juce::MidiMessageCollector& collector;
};
} // namespace kavi
