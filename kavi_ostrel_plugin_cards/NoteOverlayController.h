#pragma once

// The controller of the played-note overlay: the instance's MIDI, through an
// MPE instrument, becomes the list of playing notes that the view shows.

#include "kavi_CUBELS_controllers/notes/MPEtoInstrumentConverter.h"
#include "kavi_core_framework/mpe/MPEConfigurationState.h"
#include "kavi_ostrel_plugin_cards/NoteOverlay.h"

namespace kavi
{
/** Feeds an MPEtoInstrumentConverter from the instance's MIDI hooks and keeps
    its MPE instrument set up from the instance's MPE configuration. */
class MidiInputController : public MPEtoInstrumentConverter
{
public:
    template <typename Hooks>
    MidiInputController (MPEConfigurationState& mpeState, Hooks& hooks)
    {
        midiConnection = hooks.onMidiInputMessage.connect (
            [this] (juce::MidiInput* source, const juce::MidiMessage& m) { handleIncomingMidiMessage (source, m); });
        setUp (mpeState);
    }
    ~MidiInputController() override;

    /** Applies a configuration to the MPE instrument. */
    void applyConfiguration (const MPEConfiguration& config);

private:
    void setUp (MPEConfigurationState& mpeState);

    ScopedConnection midiConnection;
    ScopedConnection configurationConnection;
};

/** Keeps the list of playing notes and hands it to the view every 16 ms while
    it changes. */
class NoteComponentOverlayController : public Instrument,
                                       public juce::Timer
{
public:
    using ColourForNote = std::function<juce::Colour (const NoteState&)>;

    template <typename Hooks>
    NoteComponentOverlayController (MPEConfigurationState& mpeState, Hooks& hooks,
                                    NoteComponentOverlayInterface& overlay, ColourForNote colourFunction)
        : overlayInterface (overlay), midiInput (mpeState, hooks)
    {
        init (std::move (colourFunction));
    }
    ~NoteComponentOverlayController() override;

    void startNote (NoteState note) override;
    void modulatePressure (int noteId, float value) override;
    void modulatePitchbend (int noteId, float value) override;
    void modulateTimbre (int noteId, float value) override;
    void stopNote (int noteId, float releaseVelocity) override;
    void stopAllNotes() override;
    void timerCallback() override;

    NoteComponentOverlayInterface& overlayInterface;
    std::vector<NoteComponent::Data> notes;
    MidiInputController midiInput;
    ColourForNote colourForNote;

private:
    void init (ColourForNote colourFunction);
    void startTimerIfStopped();
};
} // namespace kavi
