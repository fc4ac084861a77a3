#include <gtest/gtest.h>

#include "CardsTestSupport.h"

#include "kavi_ostrel_plugin_cards/DrumpadView.h"
#include "kavi_ostrel_plugin_cards/NoteOverlayController.h"
#include "tests/support/FixedMPEConfigurationState.h"

using namespace kavi;

namespace
{
/** Moves the animation clock by hand. */
struct ManualClock
{
    ManualClock() { EasedValue::clock = [this] { return now; }; }
    ~ManualClock() { EasedValue::clock = [] { return juce::Time::getMillisecondCounter(); }; }
    juce::uint32 now = 10000;
};

NoteComponent::Data note (int id, int number, float velocity = 0.8f, float pressure = 0.5f)
{
    NoteComponent::Data d;
    d.note.noteId = id;
    d.note.noteNumber = number;
    d.note.velocity = velocity;
    d.note.pressure = pressure;
    d.colour = juce::Colours::red;
    return d;
}

struct FakeHooks
{
    PolicyMulticallback<detail::NoLockingPolicy, juce::MidiInput*, const juce::MidiMessage&> onMidiInputMessage;
};

struct RecordingView : NoteComponentOverlayInterface
{
    void updateNoteComponents (const std::vector<NoteComponent::Data>& n) override { lists.push_back (n); }
    bool isNoteOverlayShowing() const override { return showing; }
    std::vector<std::vector<NoteComponent::Data>> lists;
    bool showing = true;
};
} // namespace

//==============================================================================
TEST (EasedValue, ReportsFinishedOneStepAfterReachingTheTarget)
{
    ManualClock clock;
    EasedValue v;
    v.easing = gui::easing::linear;
    v.animateTo (1.0f, 100);
    EXPECT_FALSE (v.finished);
    clock.now += 50;
    v.step();
    EXPECT_FLOAT_EQ (v.current, 0.5f);
    clock.now += 60;
    v.step();
    EXPECT_FLOAT_EQ (v.current, 1.0f);
    EXPECT_FALSE (v.finished);
    v.step();
    EXPECT_TRUE (v.finished);

    v.animateTo (1.0f, 500);
    EXPECT_TRUE (v.finished) << "same start and target";

    v.animateTo (0.0f, 0);
    v.step();
    EXPECT_FLOAT_EQ (v.current, 0.0f) << "duration 0 jumps at the next step";
}

//==============================================================================
TEST (NoteComponentOverlay, CreatesReleasesRevivesAndRemovesComponents)
{
    ManualClock clock;
    NoteComponentOverlay overlay;
    overlay.setBounds (0, 0, 200, 200);

    overlay.updateNoteComponents ({ note (1, 36), note (1, 40, 0.8f, 0.9f) });
    ASSERT_EQ (overlay.noteComponents.size(), 1u) << "one component per note id";
    auto* c = overlay.noteComponents.at (1).get();
    EXPECT_EQ (c->data.note.noteNumber, 40) << "ends with the later element's data";
    EXPECT_EQ (c->state, NoteComponent::State::active);
    EXPECT_TRUE (overlay.isTimerRunning());
    EXPECT_EQ (c->getParentComponent(), &overlay);

    // A note released before its first tick is still at opacity 0: it goes at once.
    overlay.updateNoteComponents ({});
    EXPECT_TRUE (overlay.noteComponents.empty());

    overlay.updateNoteComponents ({ note (1, 40, 0.8f, 0.9f) });
    c = overlay.noteComponents.at (1).get();
    clock.now += 16;
    overlay.timerCallback();
    EXPECT_FLOAT_EQ (c->alpha.current, 1.0f);

    // Release: fades over 200 ms.
    overlay.updateNoteComponents ({});
    EXPECT_EQ (c->state, NoteComponent::State::releasing);
    EXPECT_FLOAT_EQ (c->alpha.target, 0.0f);
    EXPECT_FLOAT_EQ (c->velocitySize.target, 0.0f);
    EXPECT_FLOAT_EQ (c->pressureSize.target, 0.9f) << "pressure is not touched";

    // Revive within the fade.
    clock.now += 100;
    overlay.timerCallback();
    overlay.updateNoteComponents ({ note (1, 40, 0.2f, 0.3f) });
    ASSERT_EQ (overlay.noteComponents.at (1).get(), c);
    EXPECT_EQ (c->state, NoteComponent::State::active);
    EXPECT_FLOAT_EQ (c->alpha.target, 1.0f);
    EXPECT_FLOAT_EQ (c->velocitySize.current, 0.8f) << "the halo jumps back to the held velocity";

    // Release and let it fade out; removed at the next idle check.
    overlay.updateNoteComponents ({});
    for (int i = 0; i < 30 && overlay.isTimerRunning(); ++i)
    {
        clock.now += 16;
        overlay.timerCallback();
    }
    EXPECT_TRUE (overlay.noteComponents.empty());
    EXPECT_FALSE (overlay.isTimerRunning());
}

TEST (NoteComponentOverlay, ComponentSizeAndClamping)
{
    NoteComponentOverlay overlay;
    NoteComponent c (note (1, 36));

    overlay.setBounds (0, 0, 200, 50);
    overlay.setNoteComponentBounds (c, { 100.0f, 25.0f });
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (85, 10, 30, 30)) << "size 30 at the lower bound";

    overlay.maxNoteSize = 20.0f;
    overlay.setNoteComponentBounds (c, { 100.0f, 25.0f });
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (90, 15, 20, 20));

    overlay.maxNoteSize.reset();
    overlay.setNoteComponentBounds (c, { 100.0f, 2.0f });
    EXPECT_EQ (c.getY(), 0) << "kept inside vertically";
    overlay.setNoteComponentBounds (c, { 2.0f, 25.0f });
    EXPECT_EQ (c.getX(), -13) << "not kept inside horizontally by default";
    overlay.keepInsideHorizontally = true;
    overlay.setNoteComponentBounds (c, { 199.0f, 25.0f });
    EXPECT_EQ (c.getX(), 170);

    overlay.setBounds (0, 0, 20, 10);
    overlay.setNoteComponentBounds (c, { 10.0f, 5.0f });
    EXPECT_EQ (c.getBounds(), juce::Rectangle<int> (0, 0, 20, 10)) << "never larger than the overlay";
}

TEST (NoteComponentOverlay, NotesOffTheMapGetNoBounds)
{
    struct OneNoteMap : NoteMap
    {
        std::optional<juce::Point<float>> getNotePosition (int n, float, float, bool) const override
        {
            if (n == 36)
                return juce::Point<float> { 50.0f, 50.0f };
            return std::nullopt;
        }
        std::optional<int> getNoteAt (juce::Point<float>) const override { return {}; }
        juce::Rectangle<float> getCellAt (juce::Point<float>) const override { return {}; }
    };

    NoteComponentOverlay overlay;
    overlay.setBounds (0, 0, 100, 100);
    overlay.setNoteMap (std::make_shared<OneNoteMap>());
    overlay.updateNoteComponents ({ note (1, 36), note (2, 99) });
    EXPECT_EQ (overlay.noteComponents.at (1)->getBounds(), juce::Rectangle<int> (30, 30, 40, 40)) << "side 0.4 h";
    EXPECT_TRUE (overlay.noteComponents.at (2)->getBounds().isEmpty());
    EXPECT_TRUE (overlay.positionsChanged);
}

//==============================================================================
TEST (NoteComponentOverlayController, KeepsTheNoteListAndHandsItOver)
{
    test::FixedMPEConfigurationState mpe;
    FakeHooks hooks;
    RecordingView view;
    NoteComponentOverlayController controller (mpe, hooks, view, {});

    NoteState n;
    n.noteId = 7;
    n.noteNumber = 38;
    controller.startNote (n);
    ASSERT_EQ (controller.notes.size(), 1u);
    EXPECT_EQ (controller.notes[0].colour, juce::Colour()) << "no colour function: transparent black";
    EXPECT_TRUE (controller.isTimerRunning());

    controller.modulatePressure (7, 0.6f);
    controller.modulatePitchbend (7, 2.0f);
    controller.modulateTimbre (7, 0.25f);
    EXPECT_FLOAT_EQ (controller.notes[0].note.pressure, 0.6f);
    EXPECT_FLOAT_EQ (controller.notes[0].note.pitchbend, 2.0f);
    EXPECT_FLOAT_EQ (controller.notes[0].note.timbre, 0.25f);

    controller.timerCallback();
    ASSERT_EQ (view.lists.size(), 1u);
    EXPECT_TRUE (controller.isTimerRunning());

    controller.stopTimer();
    controller.stopNote (99, 0.0f);
    EXPECT_FALSE (controller.isTimerRunning()) << "an unknown id changes nothing";
    controller.modulatePressure (99, 0.1f);
    EXPECT_FALSE (controller.isTimerRunning());

    view.showing = false;
    controller.stopNote (7, 0.0f);
    EXPECT_TRUE (controller.isTimerRunning());
    controller.timerCallback();
    EXPECT_EQ (view.lists.size(), 1u) << "nothing handed over while hidden";
    EXPECT_FALSE (controller.isTimerRunning());

    view.showing = true;
    controller.stopAllNotes();
    EXPECT_TRUE (controller.isTimerRunning());
    controller.timerCallback();
    ASSERT_EQ (view.lists.size(), 2u);
    EXPECT_TRUE (view.lists.back().empty());
}

TEST (NoteComponentOverlayController, MidiFromTheHooksReachesTheList)
{
    test::FixedMPEConfigurationState mpe;
    mpe.config.mpeEnabled = false;
    mpe.config.legacyChannelRange = { 1, 17 };
    FakeHooks hooks;
    RecordingView view;
    NoteComponentOverlayController controller (mpe, hooks, view, [] (const NoteState&) { return juce::Colours::blue; });

    hooks.onMidiInputMessage (nullptr, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100));
    cards_test::runLoop (50);
    ASSERT_EQ (controller.notes.size(), 1u);
    EXPECT_EQ (controller.notes[0].note.noteNumber, 40);
    EXPECT_EQ (controller.notes[0].colour, juce::Colours::blue);

    hooks.onMidiInputMessage (nullptr, juce::MidiMessage::noteOff (1, 40));
    cards_test::runLoop (50);
    EXPECT_TRUE (controller.notes.empty());
}

//==============================================================================
TEST (DrumPad, ColoursOfTheKinds)
{
    EXPECT_EQ (DrumPad::getColour (DrumPad::PartKind::kick), juce::Colour (0xffe557da));
    EXPECT_EQ (DrumPad::getColour (DrumPad::PartKind::hiHat), juce::Colour (0xffeb7d42));
    EXPECT_EQ (DrumPad::getColour (DrumPad::PartKind::fx), juce::Colour (0xff1ccf39));
    EXPECT_EQ (DrumPad::getColour (DrumPad::PartKind::none), juce::Colour (0xff4a5063));
    EXPECT_EQ (DrumPad::getColour ((DrumPad::PartKind) 12), juce::Colour (0xff4a5063));
}

TEST (Drumpad, NoteNamesAndDisplayModes)
{
    EXPECT_EQ (Drumpad::getNoteName (36), "C1");
    EXPECT_EQ (Drumpad::getNoteName (61), "C#3");
    EXPECT_EQ (Drumpad::getNoteName (0), "C-2");

    Drumpad pad;
    pad.setNoteNumber (36);
    EXPECT_EQ (pad.noteLabel.getText(), "C1");
    pad.setDisplayMode (DisplayMode::partIcon);
    EXPECT_TRUE (pad.noteLabel.getText().isEmpty());
    pad.setNoteNumber (40);
    EXPECT_TRUE (pad.noteLabel.getText().isEmpty());

    pad.setKind (DrumPad::PartKind::none);
    EXPECT_TRUE (pad.icon.path.isEmpty()) << "kind none has no icon";
    pad.setKind (DrumPad::PartKind::snare);
    EXPECT_FALSE (pad.icon.path.isEmpty());
    EXPECT_EQ (pad.colour, juce::Colour (0xff9951e8));
}

TEST (DrumpadView, GridLayoutFromTheBottomRow)
{
    DrumpadView view;
    view.setBounds (0, 0, 246, 206);
    // m = 206, s = 200, p = 44, x0 = 20 + 3, y0 = 3.
    EXPECT_EQ (view.noteOverlay.getBounds(), juce::Rectangle<int> (23, 3, 200, 200));
    EXPECT_EQ (view.noteOverlay.maxNoteSize, 44.0f);
    EXPECT_EQ (view.pads[0].getBounds(), juce::Rectangle<int> (26, 156, 44, 44));
    EXPECT_EQ (view.pads[3].getBounds(), juce::Rectangle<int> (176, 156, 44, 44));
    EXPECT_EQ (view.pads[4].getBounds(), juce::Rectangle<int> (26, 106, 44, 44));
    EXPECT_EQ (view.pads[15].getBounds(), juce::Rectangle<int> (176, 6, 44, 44));

    view.setBounds (0, 0, 30, 30);
    EXPECT_EQ (view.pads[0].getWidth(), 0);
}

TEST (DrumpadView, SelectionAndClicks)
{
    DrumpadView view;
    view.setBounds (0, 0, 206, 206);

    view.selectPad (5);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ (view.pads[(size_t) i].selected, i == 5);
        EXPECT_EQ (view.pads[(size_t) i].displayMode, i == 5 ? DisplayMode::partIcon : DisplayMode::nothing);
    }
    for (int outside : { -1, 16 })
    {
        view.selectPad (outside);
        for (auto& pad : view.pads)
            EXPECT_FALSE (pad.selected);
    }

    std::vector<int> clicked;
    ScopedConnection c = view.padClicked.connect ([&] (const Drumpad& p) { clicked.push_back (p.getIndex()); });
    const auto centreOf = [&] (int i) { return view.pads[(size_t) i].getBounds().getCentre().toFloat(); };
    for (int i : { 0, 6, 15 })
        view.mouseDown (cards_test::mouseEventOn (view, centreOf (i), centreOf (i)));
    const juce::Point<float> gap (view.pads[0].getRight() + 3.0f, (float) view.pads[0].getBounds().getCentreY());
    view.mouseDown (cards_test::mouseEventOn (view, gap, gap));
    EXPECT_EQ (clicked, (std::vector<int> { 0, 6, 15 }));
}

TEST (DrumpadView, PlayingNotesLightTheirPadsAndDimTheRest)
{
    ManualClock clock;
    DrumpadView view;
    view.setBounds (0, 0, 206, 206);
    EXPECT_TRUE (view.isTimerRunning()) << "a new view starts its restore";

    for (auto& pad : view.pads)
        pad.setNoteNumber (50);
    view.pads[2].setNoteNumber (36);
    view.pads[9].setNoteNumber (36);

    view.updateNoteComponents ({ note (1, 36, 1.0f, 0.7f), note (2, 36, 1.0f, 0.2f) });
    EXPECT_FALSE (view.isTimerRunning());
    for (int i : { 2, 9 })
    {
        EXPECT_FLOAT_EQ (view.pads[(size_t) i].hit.target, 0.7f) << "takes the first matching note's pressure";
        EXPECT_FLOAT_EQ (view.pads[(size_t) i].activity.target, 1.0f);
    }
    EXPECT_FLOAT_EQ (view.pads[0].activity.target, 0.0f);
    EXPECT_FLOAT_EQ (view.pads[0].hit.target, 0.0f);

    view.updateNoteComponents ({});
    EXPECT_TRUE (view.isTimerRunning());
    view.updateNoteComponents ({});
    EXPECT_FALSE (view.isTimerRunning()) << "an empty list while the restore runs stops it";

    view.timerCallback();
    for (auto& pad : view.pads)
        EXPECT_FLOAT_EQ (pad.activity.target, 1.0f);
}
