#include "kavi_ostrel_plugin_cards/NoteOverlayController.h"

namespace kavi
{
//==============================================================================
MidiInputController::~MidiInputController()
{
    midiConnection = Connection {};
    configurationConnection = Connection {};
    cancelPendingUpdate();
}

void MidiInputController::setUp (MPEConfigurationState& mpeState)
{
    instrument.setPressureTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    instrument.setPitchbendTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    instrument.setTimbreTrackingMode (juce::MPEInstrument::allNotesOnChannel);
    configurationConnection = mpeState.configurationChanged.connect ([this] (MPEConfiguration c) { applyConfiguration (c); });
    applyConfiguration (mpeState.getCurrentConfig());
}

void MidiInputController::applyConfiguration (const MPEConfiguration& config)
{
    if (! config.mpeEnabled)
    {
        const auto first = juce::jlimit (1, 16, config.legacyChannelRange.getStart());
        const auto end = juce::jlimit (first + 1, 17, config.legacyChannelRange.getEnd());
        instrument.enableLegacyMode (config.legacyPitchBendRange, { first, end });
        return;
    }

    instrument.releaseAllNotes();
    juce::MPEZoneLayout layout;
    if (config.zoneType == MPEConfiguration::ZoneType::lower)
        layout.setLowerZone (config.mpeNumNoteChannels, config.mpePerNotePitchBendRange, config.mpeMasterPitchBendRange);
    else
        layout.setUpperZone (config.mpeNumNoteChannels, config.mpePerNotePitchBendRange, config.mpeMasterPitchBendRange);
    instrument.setZoneLayout (layout);
}

//==============================================================================
void NoteComponentOverlayController::init (ColourForNote colourFunction)
{
    colourForNote = colourFunction ? std::move (colourFunction) : ColourForNote ([] (const NoteState&) { return juce::Colour(); });
    midiInput.addInstrument (this);
}

NoteComponentOverlayController::~NoteComponentOverlayController()
{
    stopTimer();
    midiInput.removeInstrument (this);
}

void NoteComponentOverlayController::startTimerIfStopped()
{
    if (! isTimerRunning())
        startTimer (16);
}

void NoteComponentOverlayController::startNote (NoteState note)
{
    const auto colour = colourForNote (note);
    notes.push_back ({ note, colour });
    startTimerIfStopped();
}

namespace
{
template <typename Fn>
bool modifyFirst (std::vector<NoteComponent::Data>& notes, int noteId, Fn&& fn)
{
    for (auto& d : notes)
        if (d.note.noteId == noteId)
        {
            fn (d.note);
            return true;
        }
    return false;
}
} // namespace

void NoteComponentOverlayController::modulatePressure (int noteId, float value)
{
    if (modifyFirst (notes, noteId, [value] (NoteState& n) { n.pressure = value; }))
        startTimerIfStopped();
}

void NoteComponentOverlayController::modulatePitchbend (int noteId, float value)
{
    if (modifyFirst (notes, noteId, [value] (NoteState& n) { n.pitchbend = value; }))
        startTimerIfStopped();
}

void NoteComponentOverlayController::modulateTimbre (int noteId, float value)
{
    if (modifyFirst (notes, noteId, [value] (NoteState& n) { n.timbre = value; }))
        startTimerIfStopped();
}

void NoteComponentOverlayController::stopNote (int noteId, float)
{
    for (auto it = notes.begin(); it != notes.end(); ++it)
        if (it->note.noteId == noteId)
        {
            notes.erase (it);
            startTimerIfStopped();
            return;
        }
}

void NoteComponentOverlayController::stopAllNotes()
{
    notes.clear();
    startTimerIfStopped();
}

void NoteComponentOverlayController::timerCallback()
{
    if (overlayInterface.isNoteOverlayShowing())
        overlayInterface.updateNoteComponents (notes);
    if (notes.empty())
        stopTimer();
}
} // namespace kavi
