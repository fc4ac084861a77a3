#pragma once

// The drums card's controllers: the drum pads following the pad presets and
// selection, the played-note overlay, the macro sliders of the selected part,
// the preset togglers and the pads' on-screen input.

#include "kavi_ostrel_plugin_cards/LandscapeDrumsSynthView.h"
#include "kavi_ostrel_plugin_cards/NoteOverlayController.h"
#include "kavi_sound_library/PresetScroller.h"
#include "kavi_cubels_gui/VirtualPadCubel.h"
#include "kavi_CUBELS_controllers/notes/NoteMap.h"
#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_ostrel_plugin_core/hooks/MidiHooks.h"
#include "kavi_ostrel_plugin_core/hooks/MidiPanic.h"
#include "kavi_ostrel_plugin_core/state/CubelsStates.h"
#include "kavi_ostrel_plugin_core/state/SharedStates.h"
#include "kavi_ostrel_plugin_core/state/SynthAndPadStates.h"
#include "kavi_nexlo_api/Analytics.h"

#include <memory>

namespace kavi
{
/** Keeps the drum pad view's pads in step with the pads' state and feeds the
    played-note overlay. */
class DrumpadController
{
public:
    DrumpadController (DrumPad::State& padState, MPEConfigurationState& mpeState, MidiHooks& midiHooks,
                       DrumpadView& view);
    ~DrumpadController();

    /** The colour of a playing note: that of the first pad with its note number. */
    juce::Colour getColourForNote (int noteNumber) const;

private:
    void updatePad (int index);

    DrumPad::State& padState;
    DrumpadView& view;
    std::unique_ptr<NoteComponentOverlayController> overlayController;
    ScopedConnection presetConnection, selectionConnection, clickConnection;
};

/** Mouse input on the drum pads: presses, drags and releases inside the pad
    square become touches of a virtual pad unit whose notes go to the instance's
    MIDI collector. */
class InstrumentOnscreenInputController : public juce::MouseListener,
                                          private juce::ComponentListener
{
public:
    InstrumentOnscreenInputController (DrumpadView& view, juce::MidiMessageCollector& collector);
    ~InstrumentOnscreenInputController() override;

    /** The top-left corner of the pad square in the view. */
    juce::Point<float> getSquareOrigin() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void updateNoteMap();

    DrumpadView& view;
    std::shared_ptr<OmbrelithNoteMap> noteMap;
    VirtualPadCubel pads;
};

class DrumsSynthCardController
{
public:
    DrumsSynthCardController (SynthState& synthState,
                              DrumPad::State& padState,
                              PresetList::PresetScroller& padPresetScroller,
                              PresetList::PresetScroller& synthPresetScroller,
                              PresetBrowserGUIState& presetBrowserGUIState,
                              CubelsAssignmentState& assignmentState,
                              MPEConfigurationState& mpeState,
                              juce::MidiMessageCollector& midiCollector,
                              MidiHooks& midiHooks,
                              MidiPanic& midiPanic,
                              Analytics& analytics,
                              CubelStateManager<LiveCubelMode>& liveModes,
                              PartEditorView& partEditor,
                              DrumpadCard& drumpadLayout,
                              PresetBrowser::PresetTogglerView& kitPresetToggler,
                              PresetBrowser::PresetTogglerView& partPresetToggler,
                              MacroCard& macroCard);
    ~DrumsSynthCardController();

private:
    void selectedPadChanged();

    DrumPad::State& padState;
    PartEditorView& partEditor;
    PresetBrowser::PresetTogglerView& kitPresetToggler;
    PresetBrowser::PresetTogglerView& partPresetToggler;
    MacroCard& macroCard;

    DrumpadController drumpadController;
    InstrumentOnscreenInputController onscreenInput;
    std::vector<std::unique_ptr<PluginSliderAttachment>> macroAttachments;
    std::vector<ScopedConnection> connections;
};
} // namespace kavi
