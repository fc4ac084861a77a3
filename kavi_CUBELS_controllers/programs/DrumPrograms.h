#pragma once

// The programs that make a unit play the drums: a touch pad as a 4 x 4 grid,
// a key strip as a row of 16 keys, and a keyboard kept in step with the
// plug-in's MIDI settings.

#include "kavi_CUBELS_controllers/programs/BaseProgram.h"
#include "kavi_CUBELS_controllers/scripts/CubelOstrelConfigSynchroniser.h"
#include "kavi_CUBELS_controllers/scripts/QuilletLibrary.h"
#include "kavi_CUBELS_controllers/scripts/ScriptLoader.h"
#include "kavi_ostrel_plugin_core/hooks/MidiHooks.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"

namespace kavi
{
/** The base of touch-pad grid programs: the mode button and the unit's MIDI
    settings, configured once the unit runs the script. */
class PelloranGridProgram : public BaseProgram
{
public:
    PelloranGridProgram (KHWDClient& client,
                         KeyboardState& keyboardState,
                         MPEConfigurationState& mpeState,
                         params::Global& globalParameters,
                         CubelsAssignmentState& assignmentState,
                         unsigned long long uid,
                         bool configureAfterUpload);

    bool isConfigured() const noexcept { return configured; }

protected:
    void onScriptUploaded() override;
    void onReceivedFullConfig (const std::vector<ConfigMetaData>&) override;
    void onControlButtonChanged (const KHWDProtocol::ControlCubelEvent& event) override;

    void configure();

    CycleButtonManager cycleButtonManager;
    CubelOstrelConfigSynchroniser synchroniser;
    bool configureAfterUpload;
    bool configured = false;
};

/** A touch-pad unit as the 4 x 4 drum grid: the script plays notes 36 to 51
    on the unit; the plug-in colours the cells by drum part, the selected pad
    in white. */
class DrumGridProgram : public PelloranGridProgram
{
public:
    static constexpr int heapSize = 185;
    static constexpr int coloursOffset = 121;

    DrumGridProgram (KHWDClient& client,
                     KeyboardState& keyboardState,
                     MPEConfigurationState& mpeState,
                     params::Global& globalParameters,
                     CubelsAssignmentState& assignmentState,
                     DrumPad::State& padState,
                     Analytics& analytics,
                     unsigned long long uid,
                     bool configureAfterUpload);

    /** The script, library pieces included. */
    static juce::String getQuilletProgram();

protected:
    void pushToHeap() override;

private:
    DrumPad::State& padState;
    ScopedConnection selectedPadConnection, padPresetConnection;
};

/** A key-strip unit as 16 drum keys (note 36 + key). The plug-in sends each
    key's colour and, by program events, which notes pass through its MIDI. */
class BrisantDrumProgram : public BaseProgram
{
public:
    enum EventId
    {
        updateKeyColourId = 1,
        keyHighlightOnId = 2,
        keyHighlightOffId = 3,
        noteOnId = 4,
        noteOffId = 5
    };

    static constexpr int rootKey = 36;
    static constexpr int numKeys = 16;

    BrisantDrumProgram (KHWDClient& client, MidiHooks& midiHooks, DrumPad::State& padState, Analytics& analytics, unsigned long long uid, bool);

    static juce::String getQuilletProgram();

    /** Bit (note - 36) is set while that note sounds in the plug-in's MIDI. */
    juce::uint64 getHeldNotes() const noexcept { return heldNotes; }

protected:
    void pushToHeap() override;
    void onScriptUploaded() override;

private:
    void midiMessage (const juce::MidiMessage& message);
    void midiInputMessage (const juce::MidiMessage& message);

    MidiHooks& midiHooks;
    DrumPad::State& padState;
    ScopedConnection selectedPadConnection, padPresetConnection, midiConnection, midiInputConnection;
    bool flag = true;
    juce::uint64 heldNotes = 0;
};

/** A keyboard unit: no script, only its MIDI settings kept in line. */
class GranvellProgram : public BaseProgram
{
public:
    GranvellProgram (KHWDClient& client,
                     KeyboardState& keyboardState,
                     MPEConfigurationState& mpeState,
                     params::Global& globalParameters,
                     unsigned long long uid);

    bool isConfigured() const noexcept { return configured; }

protected:
    void onScriptUploaded() override;

private:
    void configure();

    CubelOstrelConfigSynchroniser synchroniser;
    bool configured = false;
};
} // namespace kavi
