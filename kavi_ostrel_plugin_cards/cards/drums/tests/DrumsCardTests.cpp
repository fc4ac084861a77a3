#include "kavi_ostrel_plugin_cards/DrumsSynthCardController.h"
#include "kavi_ostrel_plugin_cards/tests/CardsTestSupport.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"

#include <gtest/gtest.h>

namespace kavi
{
namespace
{
Preset makePartPreset (juce::int64 uid, const juce::String& name, const juce::String& tag)
{
    Preset preset;
    preset.uidHigh = uid;
    preset.uidLow = uid;
    preset.name = name;
    preset.tags.add (tag);
    return preset;
}

juce::Point<float> centreOf (const juce::Component& c)
{
    return c.getBoundsInParent().getCentre().toFloat();
}

std::vector<juce::MidiMessage> drain (juce::MidiMessageCollector& collector)
{
    juce::MidiBuffer buffer;
    collector.removeNextBlockOfMessages (buffer, 4096);
    std::vector<juce::MidiMessage> messages;
    for (const auto metadata : buffer)
        messages.push_back (metadata.getMessage());
    return messages;
}
} // namespace

TEST (LandscapeDrumsSynthView, GridGapAndSquarePadAreaAtTheMainViewsSizes)
{
    LandscapeDrumsSynthView view;
    EXPECT_EQ (view.gridGap, 0.0f);

    // Drums card sizes of the main view at its small, default and wide sizes.
    for (auto size : { juce::Point<int> (560, 300), juce::Point<int> (800, 430), juce::Point<int> (1300, 520), juce::Point<int> (400, 700) })
    {
        SCOPED_TRACE (size.toString());
        for (float gap : { 0.0f, 6.0f })
        {
            view.gridGap = gap;
            view.setBounds (0, 0, size.x, size.y);
            view.resized();
            const int g = (int) gap;

            EXPECT_EQ (view.partPresetToggler.getX() - view.kitPresetToggler.getRight(), g);
            EXPECT_EQ (view.drumpadCard.getY() - view.kitPresetToggler.getBottom(), g);
            EXPECT_NEAR (view.macroCard.getY() - view.partEditor.getBottom(), g, 1); // fractional rows round
            EXPECT_EQ (view.partEditor.getX() - view.drumpadCard.getRight(), g);
            EXPECT_EQ (view.drumpadCard.getBottom(), size.y);
            EXPECT_EQ (view.macroCard.getRight(), size.x);

            auto& pads = view.getDrumpadView();
            auto& frame = view.drumpadCard.frame;
            EXPECT_GT (pads.getWidth(), 0);
            EXPECT_EQ (pads.getWidth(), pads.getHeight());
            EXPECT_EQ (pads.getWidth(), juce::jmin (frame.getWidth(), frame.getHeight()));
            EXPECT_NEAR (pads.getBounds().getCentreX(), frame.getWidth() / 2, 1);
            EXPECT_NEAR (pads.getBounds().getCentreY(), frame.getHeight() / 2, 1);
        }
    }

    // An empty size lays nothing out.
    const auto before = view.drumpadCard.getBounds();
    view.setBounds (0, 0, 0, 300);
    EXPECT_EQ (view.drumpadCard.getBounds(), before);
}

struct DrumsCardFixture : testing::Test
{
    DrumsCardFixture()
    {
        core.midiMessageCollector.reset (44100.0);
        view.setBounds (0, 0, 800, 430);
        view.gridGap = 6.0f;
        view.resized();
        cards_test::runLoop (20);
    }

    std::unique_ptr<DrumsSynthCardController> makeController()
    {
        return std::make_unique<DrumsSynthCardController> (
            state.synthState, padState, core.padPresetScroller, core.synthPresetScroller,
            state.modeMembers.presetBrowserGUIState, state.assignmentState, state.mpeConfigurationState,
            core.midiMessageCollector, core.midiHooks, core.midiPanic, core.analytics,
            state.liveCubelModes, view.partEditor, view.drumpadCard, view.kitPresetToggler, view.partPresetToggler,
            view.macroCard);
    }

    OstrelPluginProcessor processor;
    CoreDependencyManager& core = processor.getCoreDependencies();
    OstrelState& state = core.state;
    DrumPad::State& padState = state.modeMembers.padState;
    LandscapeDrumsSynthView view;
};

TEST_F (DrumsCardFixture, PadsFollowTheStateAndSelectionGoesBothWays)
{
    padState.setPadPreset (2, makePartPreset (11, "Deep Kick", "Kick"));
    padState.pads[5].noteNumber = 60;
    padState.selectPad (4);

    auto controller = makeController();
    auto& pads = view.getDrumpadView().pads;
    for (size_t i = 0; i < pads.size(); ++i)
    {
        EXPECT_EQ (pads[i].kind, padState.pads[i].kind) << i;
        EXPECT_EQ (pads[i].noteNumber, padState.pads[i].noteNumber) << i;
        EXPECT_EQ (pads[i].selected, i == 4) << i;
    }
    EXPECT_EQ (pads[2].kind, DrumPad::PartKind::kick);

    // A pad's new preset reaches its pad; the selected pad's reaches the header.
    padState.setPadPreset (4, makePartPreset (12, "Tight Snare", "snare"));
    EXPECT_EQ (pads[4].kind, DrumPad::PartKind::snare);
    EXPECT_EQ (view.partEditor.header.drumpad.kind, DrumPad::PartKind::snare);

    // Selection from the state.
    padState.selectPad (2);
    EXPECT_TRUE (pads[2].selected);
    EXPECT_FALSE (pads[4].selected);
    EXPECT_EQ (view.partEditor.header.drumpad.kind, DrumPad::PartKind::kick);

    // Selection from a click: stored and signalled once; a click on the
    // selected pad changes nothing.
    int signalled = 0;
    ScopedConnection c = padState.onSelectedPadChanged.connect ([&] { ++signalled; });
    auto& drumpadView = view.getDrumpadView();
    drumpadView.mouseDown (cards_test::mouseEventOn (drumpadView, centreOf (pads[9]), centreOf (pads[9])));
    EXPECT_EQ (padState.selectedPad, 9);
    EXPECT_EQ (signalled, 1);
    EXPECT_TRUE (pads[9].selected);
    drumpadView.mouseDown (cards_test::mouseEventOn (drumpadView, centreOf (pads[9]), centreOf (pads[9])));
    EXPECT_EQ (signalled, 1);

    // The macro sliders drive the selected part's macros.
    auto* macro = padState.pads[9].macros.macros[1];
    ASSERT_NE (macro, nullptr);
    view.macroCard.macroSliders[1].setValue (view.macroCard.macroSliders[1].getMaximum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter*> (macro)->getValue(), 1.0f);
}

TEST_F (DrumsCardFixture, OverlayColoursComeFromTheFirstPadWithTheNote)
{
    padState.setPadPreset (3, makePartPreset (21, "Tom", "tom"));
    padState.pads[7].noteNumber = padState.pads[3].noteNumber;
    DrumpadController controller (padState, state.mpeConfigurationState, core.midiHooks, view.getDrumpadView());
    EXPECT_EQ (controller.getColourForNote (padState.pads[3].noteNumber), DrumPad::getColour (DrumPad::PartKind::tom));
    EXPECT_EQ (controller.getColourForNote (20), juce::Colours::grey);
}

TEST_F (DrumsCardFixture, OnscreenPressesPlayNotesIntoTheCollector)
{
    auto& drumpadView = view.getDrumpadView();
    InstrumentOnscreenInputController input (drumpadView, core.midiMessageCollector);
    const auto& pads = drumpadView.pads;

    struct Case { size_t pad; int note; };
    for (auto [pad, note] : { Case { 0, 36 }, Case { 3, 39 }, Case { 4, 40 }, Case { 15, 51 } })
    {
        SCOPED_TRACE ((int) pad);
        const auto at = centreOf (pads[pad]);
        input.mouseDown (cards_test::mouseEventOn (drumpadView, at, at));
        input.mouseDrag (cards_test::mouseEventOn (drumpadView, at + juce::Point<float> (2.0f, 1.0f), at));
        input.mouseUp (cards_test::mouseEventOn (drumpadView, at, at));

        int ons = 0, offs = 0;
        for (const auto& m : drain (core.midiMessageCollector))
        {
            if (m.isNoteOn()) { ++ons; EXPECT_EQ (m.getNoteNumber(), note); }
            if (m.isNoteOff()) { ++offs; EXPECT_EQ (m.getNoteNumber(), note); }
        }
        EXPECT_EQ (ons, 1);
        EXPECT_EQ (offs, 1);
    }

    // A press outside the pad square plays nothing.
    const juce::Point<float> outside (1.0f, 1.0f);
    drumpadView.setSize (300, 200);
    input.mouseDown (cards_test::mouseEventOn (drumpadView, outside, outside));
    input.mouseUp (cards_test::mouseEventOn (drumpadView, outside, outside));
    EXPECT_TRUE (drain (core.midiMessageCollector).empty());
}
} // namespace kavi
