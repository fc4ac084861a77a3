#include "kavi_ostrel_plugin_core/hooks/MidiPanic.h"

namespace kavi
{
void MidiPanic::forEachMidiPanicMessage (double timeStampSeconds, const std::function<void (const juce::MidiMessage&)>& callback)
{
    for (int channel = 1; channel <= 16; ++channel)
        for (int controller : { 123, 120, 121 })
        {
            auto message = juce::MidiMessage::controllerEvent (channel, controller, 0);
            message.setTimeStamp (timeStampSeconds);
            callback (message);
        }
}

void MidiPanic::sendMidiPanic()
{
    collector.reset (sampleRate);
    forEachMidiPanicMessage (juce::Time::getMillisecondCounterHiRes() * 0.001,
                             [this] (const juce::MidiMessage& m) { collector.addMessageToQueue (m); });
}
} // namespace kavi
