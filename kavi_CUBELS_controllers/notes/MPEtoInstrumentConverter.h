#pragma once

// Turns MIDI (MPE or plain) into calls on Instruments, on the message thread.

#include "kavi_CUBELS_controllers/notes/Instrument.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <mutex>
#include <vector>

namespace kavi
{
/** Receives MIDI from any thread, queues it, and on the message thread feeds
    it to an MPEInstrument whose note events go to the registered
    instruments, the last registered first. An instrument adds itself once
    and removes itself before it is destroyed. */
class MPEtoInstrumentConverter : public juce::MidiInputCallback,
                                 public juce::MPEInstrument::Listener,
                                 public juce::AsyncUpdater
{
public:
    MPEtoInstrumentConverter();
    ~MPEtoInstrumentConverter() override;

    void addInstrument (Instrument* instrument);
    void removeInstrument (Instrument* instrument);

    /** Any thread: queues a copy of the message. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Message thread: feeds the queued messages to the MPEInstrument. */
    void handleAsyncUpdate() override;

    juce::MPEInstrument instrument;

protected:
    void noteAdded (juce::MPENote newNote) override;
    void notePressureChanged (juce::MPENote changedNote) override;
    void notePitchbendChanged (juce::MPENote changedNote) override;
    void noteTimbreChanged (juce::MPENote changedNote) override;
    void noteKeyStateChanged (juce::MPENote) override {}
    void noteReleased (juce::MPENote finishedNote) override;

private:
    template <typename Call>
    void callInstruments (Call&& call);

    std::mutex queueMutex;
    std::vector<juce::MidiMessage> queue;
    juce::Array<Instrument*> instruments;
};
} // namespace kavi
