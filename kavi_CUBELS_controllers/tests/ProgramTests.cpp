#include "kavi_CUBELS_controllers/programs/DrumPartMacrosScript.h"
#include "kavi_CUBELS_controllers/programs/DrumPrograms.h"
#include "kavi_CUBELS_controllers/programs/LiveCubelProgram.h"
#include "kavi_CUBELS_controllers/programs/MultiXyPadProgram.h"
#include "kavi_CUBELS_controllers/scripts/QuilletRuntime.h"
#include "kavi_CUBELS_controllers/tests/ControllerTestFixture.h"

using namespace kavi;

namespace
{
constexpr unsigned long long padUid = 101, stripUid = 202, keysUid = 303, liveUid = 404;
using Role = CubelsAssignmentState::AssignmentType;

juce::Colour partColour (DrumPad::PartKind kind) { return CubelPadColours::getPartColour (kind); }

struct ProgramFixture : testing::Test
{
    ProgramFixture()
    {
        client.addUnit (padUid, "pelloran");
        client.addUnit (stripUid, "brisant");
        client.addUnit (keysUid, "granvell");
        client.addUnit (liveUid, "liveCubel");
        for (auto uid : { padUid, stripUid, keysUid, liveUid })
            client.grant (uid);
        core.padState.pads[3].kind = DrumPad::PartKind::snare;
    }

    /** The script last loaded for the unit, as its config node records it. */
    juce::String loadedScript (unsigned long long uid) { return test::loadedScript (client, uid); }

    void flush (BaseProgram& program) { program.handleUpdateNowIfNeeded(); }

    test::CoreObjects core;
    test::FakeClient& client = core.client;
};

//==============================================================================
TEST_F (ProgramFixture, DrumGridWritesNothingBeforeItsScriptRunsThenColoursTheCells)
{
    DrumGridProgram grid (client, core.state.keyboardState, core.state.mpeConfigurationState, core.parameters.global,
                          core.state.assignmentState, core.padState, core.analytics, padUid, true);
    EXPECT_EQ (loadedScript (padUid), "KelvaneDrumGridScript");
    EXPECT_TRUE (quillet::getUnresolvedCalls (DrumGridProgram::getQuilletProgram()).isEmpty())
        << quillet::getUnresolvedCalls (DrumGridProgram::getQuilletProgram()).joinIntoString (" ");
    EXPECT_EQ (quillet::getDeclaredHeapSize (DrumGridProgram::getQuilletProgram()), 185);

    grid.triggerAsyncUpdate();
    flush (grid);
    EXPECT_EQ (client.countHeapWrites (padUid), 0);
    EXPECT_TRUE (client.configItems (padUid).empty()) << "the unit's MIDI settings wait for its script";

    client.scriptLoaded (padUid);
    flush (grid);
    auto& heap = client.heap (padUid);
    // Pad 0 is the bottom-left cell (12), pad 15 the top-right (3); pad 0 is selected.
    EXPECT_EQ ((juce::uint32) heap.getHeapInt (121 + 4 * 12), DrumColours::selectedPad.getARGB());
    EXPECT_EQ ((juce::uint32) heap.getHeapInt (121 + 4 * 15), partColour (DrumPad::PartKind::snare).getARGB());
    EXPECT_EQ ((juce::uint32) heap.getHeapInt (121 + 4 * 3), partColour (DrumPad::PartKind::none).getARGB());
    EXPECT_FALSE (client.configItems (padUid).empty());
    EXPECT_TRUE (grid.isConfigured());

    core.padState.selectPad (3);
    flush (grid);
    EXPECT_EQ ((juce::uint32) heap.getHeapInt (121 + 4 * 15), DrumColours::selectedPad.getARGB());
    EXPECT_EQ ((juce::uint32) heap.getHeapInt (121 + 4 * 12), partColour (DrumPad::PartKind::none).getARGB());

    // Another unit's report changes nothing here.
    const auto writes = client.countHeapWrites (padUid);
    client.scriptLoaded (stripUid);
    flush (grid);
    EXPECT_EQ (client.countHeapWrites (padUid), writes);
}

TEST_F (ProgramFixture, TheModeButtonMovesATouchPadToItsNextRole)
{
    std::vector<Role> roles;
    ScopedConnection c = core.state.assignmentState.onAssignmentChanged.connect ([&] (unsigned long long, Role r) { roles.push_back (r); });
    core.state.assignmentState.setCubelAssignment (padUid, Role::synthPlayer);

    DrumGridProgram grid (client, core.state.keyboardState, core.state.mpeConfigurationState, core.parameters.global,
                          core.state.assignmentState, core.padState, core.analytics, padUid, true);
    client.button (padUid, 0, true);
    client.button (padUid, 1, false);
    test::pumpFor (20);
    EXPECT_EQ (roles, (std::vector<Role> { Role::synthPlayer }));

    client.button (padUid, 0, false);
    test::pumpUntil ([&] { return roles.size() > 1; });
    EXPECT_EQ (roles, (std::vector<Role> { Role::synthPlayer, Role::synthMacroControl }));

    EXPECT_EQ (CycleButtonManager::getNextRole (core.state.assignmentState, padUid), Role::vodivMacroControl);
}

//==============================================================================
struct StripFixture : ProgramFixture
{
    StripFixture()
    {
        core.padState.pads[4].kind = DrumPad::PartKind::kick;
    }

    void midi (const juce::MidiMessage& m) { hooks.onMidiMessage (m); }
    void input (const juce::MidiMessage& m) { hooks.onMidiInputMessage (nullptr, m); }

    test::FixedMPEConfigurationState mpe;
    MidiHooks hooks { core.chain, core.arranger, mpe };
    BrisantDrumProgram strip { client, hooks, core.padState, core.analytics, stripUid, true };
};

TEST_F (StripFixture, ScriptAndKeyColours)
{
    EXPECT_EQ (loadedScript (stripUid), "KelvaneDrumsBrisantScript");
    EXPECT_TRUE (quillet::getUnresolvedCalls (BrisantDrumProgram::getQuilletProgram()).isEmpty())
        << quillet::getUnresolvedCalls (BrisantDrumProgram::getQuilletProgram()).joinIntoString (" ");
    EXPECT_TRUE (BrisantDrumProgram::getQuilletProgram().contains ("dimmingScaleFactor = 0.58"));

    client.scriptLoaded (stripUid);
    flush (strip);
    EXPECT_EQ (client.configItems (stripUid), (std::vector<std::pair<int, int>> { { 32, 1 } }));
    const auto events = client.programEvents (stripUid);
    ASSERT_EQ (events.size(), 16u);
    EXPECT_EQ (events[0], (std::array<int, 3> { 1, 36, 0xffffff }));
    EXPECT_EQ (events[4], (std::array<int, 3> { 1, 40, (int) (partColour (DrumPad::PartKind::kick).getARGB() & 0xffffff) }));
}

TEST_F (StripFixture, NotesSoundingInThePluginAreNotHighlightedFromInput)
{
    midi (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100));
    EXPECT_EQ (strip.getHeldNotes(), juce::uint64 { 1 } << 4);
    input (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100));
    input (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)); // not on the strip
    EXPECT_EQ (client.programEvents (stripUid), (std::vector<std::array<int, 3>> { { 4, 40, 0 } }));

    midi (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 0)); // velocity 0 ends it
    EXPECT_EQ (strip.getHeldNotes(), 0u);
    input (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90));
    input (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 0));
    const auto kick = (int) (partColour (DrumPad::PartKind::kick).getARGB() & 0xffffff);
    EXPECT_EQ (client.programEvents (stripUid),
               (std::vector<std::array<int, 3>> { { 4, 40, 0 }, { 5, 40, 0 }, { 2, 40, kick }, { 3, 40, kick } }));
}

TEST_F (StripFixture, OnlyTheStripsNotesAreTracked)
{
    // Notes off the strip, above and below, are passed on but never tracked.
    for (int note : { 20, 35, 52, 99, 100, 127 })
        midi (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
    EXPECT_EQ (strip.getHeldNotes(), 0u);
    EXPECT_EQ (client.programEvents (stripUid).size(), 6u);

    midi (juce::MidiMessage::noteOn (1, 51, (juce::uint8) 100));
    EXPECT_EQ (strip.getHeldNotes(), juce::uint64 { 1 } << 15);
}

//==============================================================================
TEST_F (ProgramFixture, AKeyboardGetsItsMidiSettingsAtOnceWithoutAScript)
{
    GranvellProgram keys (client, core.state.keyboardState, core.state.mpeConfigurationState, core.parameters.global, keysUid);
    EXPECT_TRUE (keys.isConfigured());
    EXPECT_EQ (loadedScript (keysUid), "");
    EXPECT_EQ (client.countHeapWrites (keysUid), 0);

    std::set<int> items;
    for (const auto& [item, value] : client.configItems (keysUid))
        items.insert (item);
    EXPECT_EQ (items, (std::set<int> { 0, 1, 2, 3, 4, 9, 23, 40 })) << "no transpose or scale for a keyboard";

    const auto sent = client.sent.size();
    client.scriptLoaded (keysUid);
    EXPECT_EQ (client.sent.size(), sent) << "configured once";
}
//==============================================================================
struct MacrosFixture : ProgramFixture
{
    MacrosFixture()
    {
        core.watchAllParameters();
        core.state.assignmentState.setCubelAssignment (padUid, Role::synthMacroControl);
    }

    FloatParameter& macro (int pad, int k) { return *core.padState.pads[(size_t) pad].macros.macros[(size_t) k]; }
    BoolParameter& synthEnabled() { return *core.parameters.drumsSynth.synthEnabled; }

    DrumPartMacrosScript macros { core.state.assignmentState, core.state.modeMembers.presetBrowserGUIState, client, core.analytics,
                                  padUid, *core.parameters.drumsSynth.synthEnabled, core.padState };
};

TEST_F (MacrosFixture, ScriptAndHeapLayout)
{
    EXPECT_EQ (loadedScript (padUid), "KelvaneDrumPartMacroScript");
    const auto& script = DrumPartMacrosScript::getQuilletScript();
    EXPECT_TRUE (quillet::getUnresolvedCalls (script).isEmpty()) << quillet::getUnresolvedCalls (script).joinIntoString (" ");
    EXPECT_EQ (quillet::getDeclaredHeapSize (script), 80);
    EXPECT_EQ (&script, &DrumPartMacrosScript::getQuilletScript());

    macro (0, 1).setValueNotifyingHost (1.0f);
    flush (macros);
    EXPECT_EQ (client.countHeapWrites (padUid), 0);

    client.scriptLoaded (padUid);
    flush (macros);
    auto& heap = client.heap (padUid);
    EXPECT_EQ (heap.getHeapByte (13), 127);
    EXPECT_EQ (heap.getHeapByte (79), 0);
    EXPECT_EQ ((juce::uint32) heap.getHeapInt (0), partColour (DrumPad::PartKind::none).getARGB());
    EXPECT_EQ ((juce::uint32) heap.getHeapInt (15 + 4 * 12), DrumColours::selectedPad.getARGB());

    synthEnabled().setValueNotifyingHost (0.0f);
    flush (macros);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ ((juce::uint32) heap.getHeapInt (4 * k), ScriptColours::disabled.getARGB());

    const auto before = macro (0, 0).get();
    client.touch (padUid, 1, 0.3f, 1.0f, true, false);
    EXPECT_EQ (macro (0, 0).get(), before) << "touches do nothing while the synth is off";
    EXPECT_EQ (core.gestures.allOpen(), 0);
}

TEST_F (MacrosFixture, FaderTouchesMoveTheSelectedPadsMacroInsideOneGesture)
{
    client.touch (padUid, 1, 0.9f, 0.4f, true, false);  // top of fader 1 (macro 2)
    EXPECT_TRUE (core.gestures.isOpen (macro (0, 1)));
    EXPECT_NEAR (macro (0, 1).convertTo0to1 (macro (0, 1).get()), 1.0f, 0.02f);
    ASSERT_EQ (core.analytics.count ("hardware_macro_interaction"), 1);
    EXPECT_EQ (core.analytics.events[0].properties["parameter_name"], "macro_2");

    client.touch (padUid, 1, 0.9f, 1.9f, false, true);
    EXPECT_FALSE (core.gestures.isOpen (macro (0, 1)));
    EXPECT_EQ (core.gestures.unbalanced, 0);
}

TEST_F (MacrosFixture, AHeldFaderLetsGoBeforeTheFadersMoveToAnotherPad)
{
    client.touch (padUid, 1, 0.3f, 1.0f, true, false);
    ASSERT_TRUE (core.gestures.isOpen (macro (0, 0)));

    core.padState.selectPad (5); // chosen in the editor while the finger rests
    EXPECT_FALSE (core.gestures.isOpen (macro (0, 0)));
    EXPECT_EQ (&macros.getSliders()[0].getParameter(), &static_cast<juce::RangedAudioParameter&> (macro (5, 0)));

    // The resting finger is taken up by the new pad's fader at its next move.
    client.touch (padUid, 1, 0.3f, 1.2f, false, false, 0.5f, juce::Point<float> (0.3f, 1.0f));
    EXPECT_TRUE (core.gestures.isOpen (macro (5, 0)));
    client.touch (padUid, 1, 0.3f, 1.2f, false, true);
    EXPECT_EQ (core.gestures.allOpen(), 0);
    EXPECT_EQ (core.gestures.unbalanced, 0);
}

TEST_F (MacrosFixture, TabsAndThePadPage)
{
    auto& browser = core.state.modeMembers.presetBrowserGUIState;
    const juce::Identifier showing ("drumsMacroFaderViewShowing");

    browser.setTab (2);
    EXPECT_EQ (client.getOrCreateConfigNodeForUid (padUid)[showing].toString(), "0");
    client.touch (padUid, 1, 1.5f, 0.1f, true, true); // right tab
    EXPECT_EQ (browser.getTab(), 1);
    client.touch (padUid, 2, 0.5f, 0.1f, true, true); // left tab
    EXPECT_EQ (browser.getTab(), 0);
    EXPECT_EQ (client.getOrCreateConfigNodeForUid (padUid)[showing].toString(), "1");

    browser.setTab (1);
    client.scriptLoaded (padUid);
    flush (macros);
    EXPECT_EQ (client.heap (padUid).getHeapByte (79), 1);

    const struct { float x, y; int pad; } cases[] = {
        { 0.1f, 0.4f, 12 },  // top-left square
        { 1.9f, 0.4f, 15 },
        { 0.1f, 1.9f, 0 },   // bottom-left
        { 1.99f, 2.0f, 3 },  // the very corner stays on the last row
    };
    for (const auto& c : cases)
    {
        client.touch (padUid, 3, c.x, c.y, true, false);
        EXPECT_EQ (core.padState.selectedPad, c.pad) << c.x << "," << c.y;
        client.touch (padUid, 3, c.x, c.y, false, true);
    }
}

//==============================================================================
struct XyPadFixture : ProgramFixture
{
    XyPadFixture()
    {
        core.watchAllParameters();
        core.parameters.vodiv.vodivEnabled->setValueNotifyingHost (1.0f);
    }

    params::Vodiv::Instance& slot (int k) { return core.parameters.vodiv.instances[(size_t) k]; }
    bool isActive (int k) { return slot (k).active->isOn(); }

    MultiXyPadProgram program { client, padUid, core.analytics, core.parameters.vodiv, core.state.assignmentState };
};

TEST_F (XyPadFixture, ScriptOnceAndNoHeapBeforeTheUpload)
{
    EXPECT_EQ (loadedScript (padUid), "KelvaneMultiXyPadScript");
    program.triggerAsyncUpdate();
    flush (program);
    EXPECT_EQ (client.countHeapWrites (padUid), 0);

    slot (1).x->setValueNotifyingHost (1.0f);
    slot (1).y->setValueNotifyingHost (1.0f);
    program.setColours (1, { juce::Colour (0xffff0000), juce::Colour (0xff0000ff) });
    client.scriptLoaded (padUid);
    flush (program);
    auto& heap = client.heap (padUid);
    EXPECT_EQ (heap.getHeapByte (19), 127);
    EXPECT_EQ (heap.getHeapByte (23), 0) << "y is counted downwards on the unit";
    EXPECT_EQ (heap.getHeapBits (16, 16), MultiXyPadScript::toHeapColour (0xffff0000));
    EXPECT_EQ (heap.getHeapBits (64 + 16, 16), MultiXyPadScript::toHeapColour (0xff0000ff));
    EXPECT_EQ (heap.getHeapBits (128, 16), MultiXyPadScript::toHeapColour (0xffffffff));

    core.parameters.vodiv.vodivEnabled->setValueNotifyingHost (0.0f);
    flush (program);
    EXPECT_EQ (heap.getHeapBits (16, 16), MultiXyPadScript::toHeapColour (ScriptColours::disabled.getARGB()));
    EXPECT_EQ (heap.getHeapBits (128, 16), MultiXyPadScript::toHeapColour (ScriptColours::disabled.getARGB()));
}

TEST_F (XyPadFixture, TouchingAPadHoldsItsSlotActiveInOneGesture)
{
    client.touch (padUid, 1, 0.5f, 1.5f, true, false); // pad 2, bottom left
    EXPECT_TRUE (isActive (2));
    EXPECT_TRUE (core.gestures.isOpen (*slot (2).active));
    ASSERT_EQ (core.analytics.count ("hardware_fx_interaction"), 1);
    EXPECT_EQ (core.analytics.events[0].properties["effect_index"], "3");

    client.touch (padUid, 2, 0.4f, 1.4f, true, false); // a second finger
    EXPECT_EQ (core.analytics.count ("hardware_fx_interaction"), 1);

    client.touch (padUid, 1, 0.5f, 1.5f, false, true);
    EXPECT_TRUE (isActive (2));
    client.touch (padUid, 2, 0.4f, 1.4f, false, true);
    EXPECT_FALSE (isActive (2));
    EXPECT_EQ (core.gestures.allOpen(), 0);
    EXPECT_EQ (core.gestures.unbalanced, 0);
}

TEST_F (XyPadFixture, TheEditorsLatchKeepsTheSlotOn)
{
    slot (0).setLatchActive (true);
    client.touch (padUid, 1, 0.5f, 0.5f, true, false);
    client.touch (padUid, 1, 0.5f, 0.5f, false, true);
    EXPECT_TRUE (isActive (0));
    EXPECT_EQ (core.gestures.allOpen(), 0);
}

TEST_F (XyPadFixture, SlotButtonsInTheCloseUpView)
{
    std::vector<int> pressed;
    program.slotButtonPressed.connect ([&] (int s) { pressed.push_back (s); });
    program.setMultiPadView (false);

    client.touch (padUid, 1, 1.2f, 0.4f, true, true);
    client.touch (padUid, 2, 2.0f, 0.1f, true, true); // the strip's far edge is still the last slot
    EXPECT_EQ (pressed, (std::vector<int> { 2, 3 }));

    client.touch (padUid, 3, 1.0f, 1.5f, true, false); // a finger on the close-up pad
    client.touch (padUid, 4, 0.2f, 0.2f, true, true);
    EXPECT_EQ (pressed.size(), 2u);
    client.touch (padUid, 3, 1.0f, 1.5f, false, true);
}

TEST_F (XyPadFixture, ChangingSlotOrViewReleasesWhatThePadsHold)
{
    program.setMultiPadView (false);
    client.touch (padUid, 1, 1.0f, 1.5f, true, false);
    EXPECT_TRUE (isActive (0));

    program.setSelectedPadIndex (2);
    EXPECT_FALSE (isActive (0)) << "the old slot is released";
    EXPECT_EQ (core.gestures.allOpen(), 0);
    client.touch (padUid, 1, 1.1f, 1.5f, false, false, 0.5f, juce::Point<float> (1.0f, 1.5f));
    EXPECT_TRUE (isActive (2)) << "the resting finger moves the new slot";

    program.setMultiPadView (true);
    EXPECT_FALSE (isActive (2));
    EXPECT_EQ (core.gestures.allOpen(), 0);
    EXPECT_EQ (core.gestures.unbalanced, 0);

    // Indices beyond the racks stay on the racks.
    program.setSelectedPadIndex (7);
    EXPECT_EQ (program.getSelectedPadIndex(), 3);
    program.setSelectedPadIndex (-1);
    EXPECT_EQ (program.getSelectedPadIndex(), 0);
}

//==============================================================================
struct LiveFixture : ProgramFixture
{
    LiveFixture() { core.watchAllParameters(); }

    std::optional<LiveCubelMode> mode() const
    {
        const auto it = core.state.liveCubelModes.states.find (liveUid);
        return it != core.state.liveCubelModes.states.end() ? it->second : std::nullopt;
    }

    PresetList::DataSource partSource { core.soundLibrary, { PluginType::Ombrelith } };
    PresetList::PresetScroller partScroller { partSource, [] (const Preset&) {}, [] { return Preset(); } };
    std::unique_ptr<LiveCubelProgram> live = std::make_unique<LiveCubelProgram> (
        client, core.state.liveCubelModes, liveUid, core.parameters, core.state.keyboardState, core.state.mpeConfigurationState,
        core.soundLibrary.getFavourites(), core.state.synthState, partScroller,
        LiveCubelProgram::ModeRefs { core.state.modeMembers.presetBrowserGUIState, partScroller }, core.analytics);
};

TEST_F (LiveFixture, BrowserTabChoosesTheBrowsingModeAndUnassigningClearsIt)
{
    EXPECT_EQ (loadedScript (liveUid), "KelvaneLiveCubelScript");
    EXPECT_TRUE (quillet::getUnresolvedCalls (LiveCubelProgram::getQuilletProgram()).isEmpty())
        << quillet::getUnresolvedCalls (LiveCubelProgram::getQuilletProgram()).joinIntoString (" ");
    EXPECT_EQ (mode(), LiveCubelMode::kitBrowsing);

    core.state.modeMembers.presetBrowserGUIState.setTab (1);
    EXPECT_EQ (mode(), LiveCubelMode::partBrowsing);
    core.state.modeMembers.presetBrowserGUIState.setTab (2);
    EXPECT_EQ (mode(), LiveCubelMode::kitBrowsing);

    int changes = 0;
    ScopedConnection c = core.state.liveCubelModes.onStatesChanged.connect ([&] { ++changes; });
    live.reset();
    EXPECT_FALSE (mode().has_value());
    EXPECT_EQ (changes, 1);
}

TEST_F (LiveFixture, ButtonsStepVolumeAndOctaveInBalancedGestures)
{
    auto& volume = *core.parameters.global.volume;
    volume.setValueNotifyingHost (LiveCubelProgram::volumeLevels[5]);

    client.button (liveUid, LiveCubelProgram::volumeButton, true);
    EXPECT_EQ (mode(), LiveCubelMode::volume);
    client.button (liveUid, LiveCubelProgram::upButton, true);
    client.button (liveUid, LiveCubelProgram::upButton, false);
    EXPECT_FLOAT_EQ (volume.convertTo0to1 (volume.get()), LiveCubelProgram::volumeLevels[6]);
    EXPECT_EQ (core.gestures.begins[volume.getParameterIndex()], 1);
    EXPECT_EQ (core.gestures.unbalanced, 0);
    EXPECT_GE (core.analytics.count ("live_cubel_interaction"), 2);

    client.button (liveUid, LiveCubelProgram::octaveButton, true);
    client.button (liveUid, LiveCubelProgram::downButton, true);
    client.button (liveUid, LiveCubelProgram::downButton, false);
    EXPECT_EQ ((int) core.state.keyboardState.hardwareOctave.getValue(), 3);
}

TEST_F (LiveFixture, HeapShowsTheModeAndGatesSustain)
{
    client.scriptLoaded (liveUid);
    flush (*live);
    auto& heap = client.heap (liveUid);
    EXPECT_NE (heap.getHeapInt (50), 0) << "browsing paints every light in one colour";
    EXPECT_NE (heap.getHeapBits (16 * 5, 16), 0u);

    core.parameters.drumsSynth.synthEnabled->setValueNotifyingHost (0.0f);
    client.button (liveUid, LiveCubelProgram::volumeButton, true);
    flush (*live);
    EXPECT_EQ (heap.getHeapBits (16 * 5, 16), 0u) << "a black sustain button does not toggle";
    EXPECT_EQ (heap.getHeapInt (50), 0);
}
} // namespace
