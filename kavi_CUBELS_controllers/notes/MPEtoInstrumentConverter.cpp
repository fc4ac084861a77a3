#include "kavi_CUBELS_controllers/notes/MPEtoInstrumentConverter.h"

namespace kavi
{
namespace
{
float toUnit (juce::MPEValue value) { return (float) value.as14BitInt() / 16383.0f; }
} // namespace

MPEtoInstrumentConverter::MPEtoInstrumentConverter()
{
    instrument.addListener (this);
}

MPEtoInstrumentConverter::~MPEtoInstrumentConverter()
{
    cancelPendingUpdate();
    instrument.removeListener (this);
}

void MPEtoInstrumentConverter::addInstrument (Instrument* newInstrument)
{
    if (newInstrument != nullptr)
        instruments.addIfNotAlreadyThere (newInstrument);
}

void MPEtoInstrumentConverter::removeInstrument (Instrument* oldInstrument)
{
    instruments.removeAllInstancesOf (oldInstrument);
}

void MPEtoInstrumentConverter::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        queue.push_back (message);
    }
    triggerAsyncUpdate();
}

void MPEtoInstrumentConverter::handleAsyncUpdate()
{
    std::vector<juce::MidiMessage> messages;
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        messages.swap (queue);
    }

    for (const auto& message : messages)
    {
        // All-notes-off alone does not end notes held in a zone: a reset on
        // both possible master channels releases them first.
        if (message.isControllerOfType (123))
        {
            instrument.processNextMidiEvent (juce::MidiMessage::controllerEvent (1, 121, 0));
            instrument.processNextMidiEvent (juce::MidiMessage::controllerEvent (16, 121, 0));
        }
        instrument.processNextMidiEvent (message);
    }
}

template <typename Call>
void MPEtoInstrumentConverter::callInstruments (Call&& call)
{
    for (int i = instruments.size(); --i >= 0;)
        if (i < instruments.size())
            call (*instruments.getUnchecked (i));
}

void MPEtoInstrumentConverter::noteAdded (juce::MPENote note)
{
    NoteState state;
    state.noteId = (int) note.noteID;
    state.noteNumber = (int) note.initialNote;
    state.velocity = toUnit (note.noteOnVelocity);
    state.pressure = toUnit (note.pressure);
    state.pitchbend = (float) note.totalPitchbendInSemitones;
    state.timbre = toUnit (note.timbre);
    state.releaseVelocity = toUnit (note.noteOffVelocity);
    callInstruments ([&] (Instrument& i) { i.startNote (state); });
}

void MPEtoInstrumentConverter::notePressureChanged (juce::MPENote note)
{
    callInstruments ([&] (Instrument& i) { i.modulatePressure ((int) note.noteID, toUnit (note.pressure)); });
}

void MPEtoInstrumentConverter::notePitchbendChanged (juce::MPENote note)
{
    callInstruments ([&] (Instrument& i) { i.modulatePitchbend ((int) note.noteID, (float) note.totalPitchbendInSemitones); });
}

void MPEtoInstrumentConverter::noteTimbreChanged (juce::MPENote note)
{
    callInstruments ([&] (Instrument& i) { i.modulateTimbre ((int) note.noteID, toUnit (note.timbre)); });
}

void MPEtoInstrumentConverter::noteReleased (juce::MPENote note)
{
    callInstruments ([&] (Instrument& i) { i.stopNote ((int) note.noteID, toUnit (note.noteOffVelocity)); });
}
} // namespace kavi
