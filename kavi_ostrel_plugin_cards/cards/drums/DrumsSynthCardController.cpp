#include "kavi_ostrel_plugin_cards/DrumsSynthCardController.h"

namespace kavi
{
//==============================================================================
DrumpadController::DrumpadController (DrumPad::State& state, MPEConfigurationState& mpeState, MidiHooks& midiHooks,
                                      DrumpadView& drumpadView)
    : padState (state), view (drumpadView)
{
    overlayController = std::make_unique<NoteComponentOverlayController> (
        mpeState, midiHooks, view, [this] (const NoteState& note) { return getColourForNote (note.noteNumber); });

    for (int i = 0; i < (int) view.pads.size(); ++i)
        updatePad (i);
    view.selectPad (padState.selectedPad);

    presetConnection = padState.onPadPresetChanged.connect ([this] (int pad, const Preset&) { updatePad (pad); });
    selectionConnection = padState.onSelectedPadChanged.connect ([this] { view.selectPad (padState.selectedPad); });
    clickConnection = view.padClicked.connect ([this] (const Drumpad& pad)
    {
        const int index = pad.getIndex();
        if (index >= 0 && index < 16 && index != padState.selectedPad)
            padState.selectPad (index); // stores the index and fires the selection signal
    });
}

DrumpadController::~DrumpadController()
{
    clickConnection = ScopedConnection();
    selectionConnection = ScopedConnection();
    presetConnection = ScopedConnection();
    overlayController.reset();
}

juce::Colour DrumpadController::getColourForNote (int noteNumber) const
{
    for (const auto& pad : padState.pads)
        if (pad.noteNumber == noteNumber)
            return DrumPad::getColour (pad.kind);
    return juce::Colours::grey;
}

void DrumpadController::updatePad (int index)
{
    if (index < 0 || index >= (int) view.pads.size() || index >= (int) padState.pads.size())
        return;
    const auto& data = padState.pads[(size_t) index];
    view.pads[(size_t) index].setKind (data.kind);
    view.pads[(size_t) index].setNoteNumber (data.noteNumber);
}

//==============================================================================
InstrumentOnscreenInputController::InstrumentOnscreenInputController (DrumpadView& drumpadView,
                                                                      juce::MidiMessageCollector& collector)
    : view (drumpadView),
      noteMap (std::make_shared<OmbrelithNoteMap> (drumpadView.lowestNote)),
      pads (noteMap, [&collector] (const juce::MidiMessage& message)
            {
                auto stamped = message;
                stamped.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);
                collector.addMessageToQueue (stamped);
            })
{
    view.addMouseListener (this, true);
    view.addComponentListener (this);
    updateNoteMap();
}

InstrumentOnscreenInputController::~InstrumentOnscreenInputController()
{
    pads.endAllTouches();
    view.removeComponentListener (this);
    view.removeMouseListener (this);
}

juce::Point<float> InstrumentOnscreenInputController::getSquareOrigin() const
{
    const int w = view.getWidth(), h = view.getHeight();
    const int m = juce::jmin (w, h);
    return { (float) ((w - m) / 2 + 3), (float) ((h - m) / 2 + 3) };
}

void InstrumentOnscreenInputController::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (&view).position - getSquareOrigin();
    pads.touchStarted (e.source.getIndex(), position, 1.0f);
}

void InstrumentOnscreenInputController::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (&view).position - getSquareOrigin();
    pads.touchMoved (e.source.getIndex(), position, e.isPressureValid() ? e.pressure : 1.0f);
}

void InstrumentOnscreenInputController::mouseUp (const juce::MouseEvent& e)
{
    pads.touchEnded (e.source.getIndex());
}

void InstrumentOnscreenInputController::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        updateNoteMap();
}

void InstrumentOnscreenInputController::updateNoteMap()
{
    const float side = (float) juce::jmax (0, juce::jmin (view.getWidth(), view.getHeight()) - 6);
    noteMap->setSize (side, side);
    view.setNoteMap (noteMap);
}

//==============================================================================
DrumsSynthCardController::DrumsSynthCardController (SynthState& synthState,
                                                    DrumPad::State& state,
                                                    PresetList::PresetScroller& padPresetScroller,
                                                    PresetList::PresetScroller& synthPresetScroller,
                                                    PresetBrowserGUIState&,
                                                    CubelsAssignmentState&,
                                                    MPEConfigurationState& mpeState,
                                                    juce::MidiMessageCollector& midiCollector,
                                                    MidiHooks& midiHooks,
                                                    MidiPanic&,
                                                    Analytics&,
                                                    CubelStateManager<LiveCubelMode>&,
                                                    PartEditorView& editor,
                                                    DrumpadCard& drumpadLayout,
                                                    PresetBrowser::PresetTogglerView& kitToggler,
                                                    PresetBrowser::PresetTogglerView& partToggler,
                                                    MacroCard& macros)
    : padState (state),
      partEditor (editor),
      kitPresetToggler (kitToggler),
      partPresetToggler (partToggler),
      macroCard (macros),
      drumpadController (state, mpeState, midiHooks, drumpadLayout.drumpadView),
      onscreenInput (drumpadLayout.drumpadView, midiCollector)
{
    kitPresetToggler.previousButton.onClick = [&synthPresetScroller] { synthPresetScroller.setNextOrPreviousPreset (false); };
    kitPresetToggler.nextButton.onClick = [&synthPresetScroller] { synthPresetScroller.setNextOrPreviousPreset (true); };
    partPresetToggler.previousButton.onClick = [&padPresetScroller] { padPresetScroller.setNextOrPreviousPreset (false); };
    partPresetToggler.nextButton.onClick = [&padPresetScroller] { padPresetScroller.setNextOrPreviousPreset (true); };

    connections.emplace_back (synthState.onPresetChanged.connect ([this] (const Preset& preset)
                                                                  { kitPresetToggler.nameLabel.setText (preset.name); }));
    // A card built after the kit was loaded shows it at once.
    kitPresetToggler.nameLabel.setText (synthState.getSynthPreset().name);
    connections.emplace_back (padState.onSelectedPadChanged.connect ([this] { selectedPadChanged(); }));
    connections.emplace_back (padState.onPadPresetChanged.connect ([this] (int pad, const Preset&)
                                                                   {
                                                                       if (pad == padState.selectedPad)
                                                                           selectedPadChanged();
                                                                   }));
    selectedPadChanged();
}

DrumsSynthCardController::~DrumsSynthCardController()
{
    connections.clear();
    macroAttachments.clear();
    for (auto* button : { &kitPresetToggler.previousButton, &kitPresetToggler.nextButton,
                          &partPresetToggler.previousButton, &partPresetToggler.nextButton })
        button->onClick = nullptr;
}

void DrumsSynthCardController::selectedPadChanged()
{
    const int selected = padState.selectedPad;
    if (selected < 0 || selected >= (int) padState.pads.size())
        return;

    const auto& data = padState.pads[(size_t) selected];
    partEditor.header.drumpad.setKind (data.kind);
    partEditor.header.drumpad.setNoteNumber (data.noteNumber);
    partEditor.header.partName.setText (data.preset.name);
    partPresetToggler.nameLabel.setText (data.preset.name);

    macroAttachments.clear();
    for (size_t i = 0; i < data.macros.macros.size() && i < macroCard.macroSliders.size(); ++i)
        if (auto* parameter = data.macros.macros[i])
            macroAttachments.push_back (std::make_unique<PluginSliderAttachment> (*parameter, macroCard.macroSliders[i], nullptr));
}
} // namespace kavi
