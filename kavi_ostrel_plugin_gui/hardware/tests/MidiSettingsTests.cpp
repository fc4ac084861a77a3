#include <gtest/gtest.h>

#include "kavi_ostrel_plugin_cards/tests/CardsTestSupport.h"
#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_ostrel_plugin_gui/mainview/CardHelpers.h"
#include "kavi_ostrel_plugin_gui/hardware/CubelMidiNoteSettingsController.h"
#include "kavi_ostrel_plugin_gui/hardware/HardwareAssignmentView.h"
#include "tests/support/BareProcessor.h"

#include <cmath>

using namespace kavi;
using Role = CubelsAssignmentState::AssignmentType;
using cards_test::RecordingAnalytics;

namespace
{
struct FakeClient : KHWDClient
{
    void addUnit (unsigned long long uid, Cubel::Type type)
    {
        juce::ValueTree unit ("Cubel");
        unit.setProperty (KHWDProtocol::IDs::uid, (juce::int64) uid, nullptr).setProperty ("type", KHWDProtocol::getTypeString (type), nullptr);
        getDeviceList().appendChild (unit, nullptr);
    }

protected:
    void sendToService (const juce::ValueTree&) override {}
};

struct SizeCounter : gui::DesiredSize::SizeListener
{
    void desiredSizeChanged (gui::DesiredSize&) override { ++count; }
    int count = 0;
};

float comboRowHeight (const CubelMidiNoteSettingsView& v) { return v.midiSettings.globalChannel.getDesiredSize().getHeight(); }

/** The real state objects the page binds to. */
struct HardwareFixture : testing::Test
{
    static constexpr unsigned long long pad = 11, keys = 22;

    test::BareProcessor processor;
    juce::UndoManager undoManager;
    OstrelPluginParameters parameters { processor, undoManager };
    FakeClient client;
    CubelsAssignmentState assignment { client, parameters };
    OstrelMPEConfigurationState mpe { parameters.global };
    DeviceManager deviceManager;
    KeyboardState keyboard { deviceManager };
    RecordingAnalytics analytics;

    void SetUp() override
    {
        client.addUnit (pad, Cubel::Type::pelloranCubel);
        client.addUnit (keys, Cubel::Type::granvellCubel);
    }

    /** Lets the state's asynchronous change signal arrive. */
    void settle() { cards_test::runLoop (30); }
};
} // namespace

//==============================================================================
TEST (CubelMidiNoteSettingsView, RowsAndHeightsFollowTheMode)
{
    CubelMidiNoteSettingsView view;
    SizeCounter listener;
    view.addSizeListener (&listener);
    view.setBounds (0, 0, 300, 400);

    const float button = view.mpeButton.getDesiredSize().getHeight();
    const float row = comboRowHeight (view);
    EXPECT_FLOAT_EQ (row, view.globalChannelBox.getDesiredSize().getHeight() + 16.0f);
    EXPECT_FLOAT_EQ (view.getDesiredSize().getHeight(), 8.0f + 8.0f + button + 2.0f * row);
    EXPECT_FLOAT_EQ (view.getDesiredSize().getWidth(), -1.0f);
    EXPECT_TRUE (view.midiSettings.globalChannel.isVisible());
    EXPECT_TRUE (view.midiSettings.numChannels.isVisible());
    EXPECT_FALSE (view.midiSettings.channel.isVisible());

    view.singleChannelButton.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (view.mpeButton.getToggleState()) << "one radio group";
    view.updateVisibleItems();
    EXPECT_EQ (listener.count, 1);
    EXPECT_FLOAT_EQ (view.getDesiredSize().getHeight(), 8.0f + 8.0f + button + row);
    EXPECT_TRUE (view.midiSettings.channel.isVisible());
    EXPECT_FALSE (view.midiSettings.globalChannel.isVisible());
    EXPECT_EQ (view.midiSettings.channel.getY(), 4 + (int) std::ceil (button) - 0) << "laid out again below the buttons";

    for (juce::Component* hidden : std::initializer_list<juce::Component*> { &view.midiSettings.perNotePitchbend, &view.midiSettings.masterPitchbend,
                                                                            &view.midiSettings.pitchbend, &view.midiSettings.resetButton })
        EXPECT_FALSE (hidden->isVisible());
    EXPECT_EQ (view.hideModeSwitch.getParentComponent()->getParentComponent(), nullptr) << "the hide-mode row is never shown";
    view.removeSizeListener (&listener);
}

TEST (CubelMidiNoteSettingsView, ItemLayoutAndSeparator)
{
    CubelMidiNoteSettingsView::Item<gui::ComboBox> item ("Channel", "tip", true);
    const int desired = (int) item.getDesiredSize().getHeight();
    item.setBounds (0, 0, 200, desired);
    EXPECT_EQ (item.widget.getY(), 8) << "4 of row inset, 4 of margin";
    EXPECT_EQ (item.widget.getHeight(), (int) item.widget.getDesiredSize().getHeight());
    EXPECT_EQ (item.widget.getRight(), 196);
    EXPECT_EQ (item.getTooltip(), "tip");
    EXPECT_EQ (item.widget.getTooltip(), "tip");

    item.setSize (200, 40);
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g (image);
        item.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (10, 39).getAlpha(), 0x19);
    EXPECT_EQ (image.getPixelAt (10, 38).getAlpha(), 0);

    item.setSize (200, 0);
    juce::Image empty (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (empty);
    item.paint (g); // nothing to paint, nothing to break
}

//==============================================================================
TEST_F (HardwareFixture, OpeningShowsTheCurrentConfigurationQuietly)
{
    CubelMidiNoteSettingsView view;
    CubelMidiNoteSettingsController controller (mpe, keyboard, assignment, analytics, view);

    EXPECT_TRUE (analytics.events.empty());
    EXPECT_TRUE (view.mpeButton.getToggleState());
    EXPECT_FALSE (view.singleChannelButton.getToggleState());
    EXPECT_EQ (view.globalChannelBox.getText(), "1");
    EXPECT_EQ (view.numChannelsBox.getText(), "15");
    EXPECT_EQ (view.channelBox.getText(), "1");
    for (auto* box : { &view.perNotePitchbendBox, &view.masterPitchbendBox, &view.pitchbendBox })
        EXPECT_EQ (box->getText(), "48");
    EXPECT_EQ (view.numChannelsBox.getNumItems(), 15);
    EXPECT_EQ (view.channelBox.getNumItems(), 16);
    EXPECT_EQ (view.pitchbendBox.getItemText (8), "96");
}

TEST_F (HardwareFixture, ChoicesGoToTheStateAndComeBackThroughItsSignal)
{
    CubelMidiNoteSettingsView view;
    CubelMidiNoteSettingsController controller (mpe, keyboard, assignment, analytics, view);

    view.globalChannelBox.setSelectedId (16, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (mpe.getCurrentConfig().zoneType, MPEConfiguration::ZoneType::upper);
    EXPECT_EQ (view.globalChannelBox.getSelectedId(), 16);
    ASSERT_EQ (analytics.events.size(), 1u);
    EXPECT_EQ (analytics.events[0].name, "hardware_mpe_global_channel_changed");
    EXPECT_EQ (analytics.events[0].pairs, (std::vector<std::pair<juce::String, juce::String>> { { "global_channel", "16" } }));

    view.singleChannelButton.triggerClick();
    settle();
    EXPECT_FALSE (mpe.getCurrentConfig().mpeEnabled);
    EXPECT_TRUE (view.channelBox.isShowing() || view.midiSettings.channel.isVisible());
    EXPECT_FALSE (view.midiSettings.globalChannel.isVisible());

    view.channelBox.setSelectedId (5, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (mpe.getCurrentConfig().legacyChannelRange, juce::Range<int> (5, 6));
    EXPECT_EQ (view.channelBox.getSelectedId(), 5);
    EXPECT_EQ (analytics.events.back().name, "hardware_single_channel_changed");

    view.pitchbendBox.setSelectedId (12, juce::sendNotificationSync);
    settle();
    EXPECT_EQ (mpe.getCurrentConfig().legacyPitchBendRange, 12);

    mpe.setPitchBendRange (MPEConfigurationState::PitchBendRangeType::mpePerNote, 3);
    settle();
    EXPECT_EQ (view.perNotePitchbendBox.getSelectedId(), 0) << "a value that is no item shows no selection";

    view.resetButton.triggerClick();
    settle();
    const auto config = mpe.getCurrentConfig();
    EXPECT_TRUE (config.mpeEnabled);
    EXPECT_EQ (config.zoneType, MPEConfiguration::ZoneType::lower);
    EXPECT_EQ (config.mpeNumNoteChannels, 15);
    EXPECT_EQ (config.legacyChannelRange, juce::Range<int> (1, 17));
    EXPECT_EQ (config.mpePerNotePitchBendRange, 48);
    EXPECT_TRUE (view.mpeButton.getToggleState());
    EXPECT_EQ (view.globalChannelBox.getSelectedId(), 1);
}

TEST_F (HardwareFixture, HideModeFollowsAPelloranPlayingTheSynth)
{
    CubelMidiNoteSettingsView view;
    {
        CubelMidiNoteSettingsController controller (mpe, keyboard, assignment, analytics, view);
        EXPECT_FALSE (view.hideModeSwitch.isEnabled());

        assignment.setCubelAssignment (keys, Role::synthPlayer);
        EXPECT_FALSE (view.hideModeSwitch.isEnabled()) << "only a Pelloran counts";
        assignment.setCubelAssignment (pad, Role::synthPlayer);
        EXPECT_TRUE (view.hideModeSwitch.isEnabled());
        EXPECT_TRUE (view.hideModeLabel.isEnabled());
        assignment.setCubelAssignment (pad, Role::none);
        EXPECT_FALSE (view.hideModeSwitch.isEnabled());

        keyboard.hideMode = true;
        settle();
        EXPECT_TRUE (view.hideModeSwitch.getToggleState());
        view.hideModeSwitch.setToggleState (false, juce::sendNotificationSync);
        EXPECT_FALSE ((bool) keyboard.hideMode.getValue());
    }
    // Unbound with the controller.
    keyboard.hideMode = true;
    settle();
    EXPECT_FALSE (view.hideModeSwitch.getToggleState());
    EXPECT_FALSE ((bool) view.mpeButton.onClick);
}

//==============================================================================
TEST (HardwareAssignmentView, DesiredSizeAndResizingWithTheMidiPage)
{
    HardwareAssignmentView view;
    EXPECT_EQ (view.getDesiredSize(), juce::Rectangle<float> (0, 0, 300, 270));
    EXPECT_EQ (view.title.getText(), "Assign your hardware");
    EXPECT_FALSE (view.midiSettings.isVisible());

    view.type = HardwareAssignmentView::Type::withMidiSettings;
    view.midiSettings.setVisible (true);
    EXPECT_FLOAT_EQ (view.getDesiredSize().getHeight(), 270.0f + view.midiSettings.getDesiredSize().getHeight());

    SizeCounter listener;
    view.addSizeListener (&listener);
    view.midiSettings.updateVisibleItems();
    EXPECT_EQ (listener.count, 1) << "the page's change reaches the overlay";
    view.removeSizeListener (&listener);

    juce::Component selector;
    view.selectorSlot = &selector;
    view.addAndMakeVisible (selector);
    view.setBounds (0, 0, 300, 270 + (int) view.midiSettings.getDesiredSize().getHeight());
    EXPECT_GT (selector.getHeight(), 0);
    EXPECT_EQ (view.midiSettings.getBottom(), view.getHeight() - 12);
    EXPECT_EQ (view.title.getX(), 12);
}

//==============================================================================
TEST_F (HardwareFixture, BorderPulsesWhileAUnitIsOverTheCard)
{
    struct Card : CubelDragBroadcaster {} card;
    AssignableBorderAnimations animations (card);
    ComponentWithBorder border;
    ScopedConnection c = connectBorder (animations, border);

    KHWDProtocol::Info info;
    info.uid = pad;
    info.type = Cubel::Type::pelloranCubel;
    card.cubelDragEntered (card, info);
    EXPECT_TRUE (animations.isTimerRunning());
    float lowest = 1.0f, highest = 0.0f;
    for (int i = 0; i < 70; ++i)
    {
        animations.timerCallback();
        lowest = juce::jmin (lowest, border.borderLevel);
        highest = juce::jmax (highest, border.borderLevel);
    }
    EXPECT_NEAR (lowest, 0.3f, 0.01f);
    EXPECT_NEAR (highest, 0.7f, 0.01f);

    card.cubelDragExited (card, info);
    EXPECT_FALSE (animations.isTimerRunning());
    EXPECT_FLOAT_EQ (border.borderLevel, 0.0f);

    // A type the card does not take reaches no listener.
    card.acceptedTypes = { Cubel::Type::pelloranCubel };
    animations.acceptedTypes = { Cubel::Type::pelloranCubel };
    info.type = Cubel::Type::granvellCubel;
    card.cubelDragEntered (card, info);
    EXPECT_FALSE (animations.isTimerRunning());
}

TEST_F (HardwareFixture, DropsGlowAndFlashFollowTheRole)
{
    struct Card : CubelDragBroadcaster {} broadcaster;
    AssignableBorderAnimations animations (broadcaster);
    CubelDropAttachment drop (broadcaster, getDropAttachment (assignment, Role::vodivMacroControl));
    ComponentWithBorder border;
    std::vector<ScopedConnection> connections;
    connections.emplace_back (connectBorder (animations, border));
    CardHelpers::detail::FlashAttachment<CubelsAssignmentState, Role, AssignableBorderAnimations> flash { &assignment, Role::vodivMacroControl, &animations, 0 };
    flash.syncWithoutFlash();
    connections.emplace_back (assignment.onAssignmentChanged.connect (flash));

    KHWDProtocol::Info info;
    info.uid = pad;
    info.type = Cubel::Type::pelloranCubel;
    broadcaster.cubelDragDropped (broadcaster, info);
    EXPECT_EQ (assignment.getAssignedUids (Role::vodivMacroControl), juce::Array<unsigned long long> { pad });
    EXPECT_TRUE (animations.animations.flash.isTimerRunning());
    EXPECT_FLOAT_EQ (animations.animations.flash.startValue, 1.0f);
    EXPECT_EQ (animations.animations.flash.duration, 1500u);
    EXPECT_FLOAT_EQ (animations.animations.assignedLevel.endValue, 0.3f);
    EXPECT_EQ (animations.animations.assignedLevel.duration, 200u);
    animations.animations.flash.stopTimer();

    // The same unit again: no signal, no flash.
    broadcaster.cubelDragDropped (broadcaster, info);
    EXPECT_FALSE (animations.animations.flash.isTimerRunning());

    // Clearing the role fades the glow out without a flash.
    animations.animations.assignedLevel.currentValue = 0.3f;
    assignment.setCubelAssignment (pad, Role::synthPlayer);
    EXPECT_FLOAT_EQ (animations.animations.assignedLevel.endValue, 0.0f);
    EXPECT_FALSE (animations.animations.flash.isTimerRunning());
    animations.animations.assignedLevel.stopTimer();
}

TEST_F (HardwareFixture, GlowShowsAnExistingAssignmentWhenBuilt)
{
    assignment.setCubelAssignment (pad, Role::vodivMacroControl);

    struct Card : CubelDragBroadcaster {} broadcaster;
    AssignableBorderAnimations animations (broadcaster);
    ComponentWithBorder border;
    ScopedConnection c = connectBorder (animations, border);
    CardHelpers::detail::FlashAttachment<CubelsAssignmentState, Role, AssignableBorderAnimations> flash { &assignment, Role::vodivMacroControl, &animations, 0 };
    flash.syncWithoutFlash();

    EXPECT_FLOAT_EQ (border.borderLevel, 0.3f) << "glowing at once";
    EXPECT_EQ (flash.lastCount, 1);
    flash (keys, Role::synthPlayer);
    EXPECT_FALSE (animations.animations.flash.isTimerRunning()) << "an unrelated signal does not flash";
}

TEST (CardHelpers, AssignButtonColours)
{
    OstrelGUIColours colours;
    colours.main.first = juce::Colour (0xff112233);
    colours.main.second = juce::Colour (0xff445566);
    EXPECT_EQ (CardHelpers::getAssignButtonColour (colours, Role::synthMacroControl), juce::Colour (0xff112233));
    EXPECT_EQ (CardHelpers::getAssignButtonColour (colours, Role::vodivMacroControl), juce::Colour (0xffff673c));
    EXPECT_EQ (CardHelpers::getAssignButtonColour (colours, Role::argeggiatorControl), juce::Colour (0xffffb41e));
    EXPECT_EQ (CardHelpers::getAssignButtonColour (colours, Role::chordControl), juce::Colour (0xfff65fe7));
    EXPECT_EQ (CardHelpers::getAssignButtonColour (colours, Role::grooveGenControl), juce::Colour (0xffa18dff));
    EXPECT_EQ (CardHelpers::getAssignButtonColour (colours, Role::general), juce::Colour());
    EXPECT_EQ (CardHelpers::getAssignButtonColour (colours, Role::synthPlayer), juce::Colour());
}
