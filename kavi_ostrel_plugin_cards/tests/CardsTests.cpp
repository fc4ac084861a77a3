#include <gtest/gtest.h>

#include "CardsTestSupport.h"

#include "kavi_ostrel_gui_framework/AnalyticsTrackers.h"
#include "kavi_ostrel_gui_framework/CardAttachments.h"
#include "kavi_ostrel_plugin_cards/CardFrames.h"
#include "kavi_ostrel_gui_framework/OverlayView.h"

using namespace kavi;
using cards_test::RecordingAnalytics;

//==============================================================================
TEST (AnalyticsTrackers, ComboBoxTrackerLogsConfigurationPairsThenShownText)
{
    RecordingAnalytics analytics;
    juce::ComboBox box;
    box.addItem ("16", 16);
    box.addItem ("1", 1);
    {
        AnalyticsTrackers::Bundle bundle ({ analytics, { { "view", "hardware" } } });
        bundle.trackComboBoxChanged (box, "global_changed", "global_channel");

        box.setSelectedId (16, juce::dontSendNotification);
        EXPECT_TRUE (analytics.events.empty());

        box.setSelectedId (1, juce::sendNotificationSync);
        ASSERT_EQ (analytics.events.size(), 1u);
        EXPECT_EQ (analytics.events[0].name, "global_changed");
        const std::vector<std::pair<juce::String, juce::String>> expected { { "view", "hardware" }, { "global_channel", "1" } };
        EXPECT_EQ (analytics.events[0].pairs, expected);
    }
    // The bundle's trackers leave with it.
    box.setSelectedId (16, juce::sendNotificationSync);
    EXPECT_EQ (analytics.events.size(), 1u);
}

TEST (AnalyticsTrackers, ClickGestureNeedsEnabledAncestorsAndAShortMove)
{
    juce::Component parent;
    juce::TextButton button;
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 100, 100);

    struct Case { float dx; float dy; bool parentEnabled; bool expected; };
    const Case cases[] = {
        { 0.0f, 0.0f, true, true },
        { 14.0f, 0.0f, true, true },
        { 10.0f, 10.4f, true, true },   // 14.43 rounds to 14
        { 15.0f, 0.0f, true, false },
        { 10.0f, 11.0f, true, false },  // 14.87 rounds to 15
        { 0.0f, 0.0f, false, false },
    };
    for (const auto& c : cases)
    {
        parent.setEnabled (c.parentEnabled);
        const auto e = cards_test::mouseEventOn (button, { 20.0f + c.dx, 20.0f + c.dy }, { 20.0f, 20.0f });
        EXPECT_EQ (AnalyticsTrackers::isClickGesture (button, e), c.expected) << c.dx << "," << c.dy;
    }
}

TEST (AnalyticsTrackers, ValueChangeTrackerAppendsItsValue)
{
    RecordingAnalytics analytics;
    ValueChangeTracker tracker ({ analytics, { { "a", "b" } } }, "tempo_changed", "bpm");
    tracker.logValueChange ("120");
    ASSERT_EQ (analytics.events.size(), 1u);
    const std::vector<std::pair<juce::String, juce::String>> expected { { "a", "b" }, { "bpm", "120" } };
    EXPECT_EQ (analytics.events[0].pairs, expected);
}

//==============================================================================
TEST (CardAttachments, ToggleAttachmentFollowsParameterBothWays)
{
    juce::AudioParameterBool param (juce::ParameterID { "on", 1 }, "On", true);
    juce::ToggleButton button;
    int clicks = 0;
    button.onClick = [&] { ++clicks; };

    {
        PluginToggleAttachment attachment (param, button, nullptr, false);
        EXPECT_TRUE (button.getToggleState()) << "takes the parameter's state at once";

        param.setValueNotifyingHost (0.0f);
        EXPECT_FALSE (button.getToggleState());
        EXPECT_EQ (clicks, 0) << "parameter changes do not notify";

        button.setToggleState (true, juce::sendNotificationSync);
        EXPECT_TRUE (param.get());
    }

    // Inverted.
    PluginToggleAttachment inverted (param, button, nullptr, true);
    EXPECT_FALSE (button.getToggleState());
    button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FALSE (param.get());
}

TEST (CardAttachments, NormalisedAttachmentSendsInitialAndLaterValues)
{
    juce::AudioParameterFloat param (juce::ParameterID { "x", 1 }, "X", juce::NormalisableRange<float> (0.0f, 200.0f), 50.0f);
    std::vector<float> seen;
    auto attachment = makeAttachmentNormalised (param, [&] (float v) { seen.push_back (v); }, SendInitialUpdate::yes);
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_FLOAT_EQ (seen[0], 0.25f);
    param.setValueNotifyingHost (0.75f);
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_FLOAT_EQ (seen[1], 0.75f);

    attachment.reset();
    param.setValueNotifyingHost (0.1f);
    EXPECT_EQ (seen.size(), 2u);

    auto silent = makeAttachmentNormalised (param, [&] (float v) { seen.push_back (v); }, SendInitialUpdate::no);
    EXPECT_EQ (seen.size(), 2u);
}

//==============================================================================
TEST (CardFrames, BorderColourRunsAlongTheGradientAndClamps)
{
    ComponentWithBorder c;
    auto scheme = c.getScheme<gui::ColourScheme>();
    ASSERT_NE (scheme, nullptr);
    EXPECT_TRUE (c.getBorderColour (0.0f).isTransparent());
    EXPECT_TRUE (c.getBorderColour (-3.0f).isTransparent());
    EXPECT_EQ (c.getBorderColour (1.0f), scheme->get (gui::ColourKind::accent));
    EXPECT_EQ (c.getBorderColour (2.5f), scheme->get (gui::ColourKind::accent));
    const auto half = c.getBorderColour (0.5f);
    EXPECT_EQ (half.getAlpha(), 0x66);
}

TEST (CardFrames, ConnectBorderStoresTheSummedLevel)
{
    BorderAnimations animations;
    ComponentWithBorder card;
    ScopedConnection connection = connectBorder (animations, card);

    animations.assignedLevel.currentValue = 0.3f;
    animations.flash.currentValue = 0.5f;
    animations.onChange();
    EXPECT_FLOAT_EQ (card.borderLevel, 0.8f);

    // Timelines use quadratic ease-out and report through onChange.
    juce::uint32 now = 1000;
    animations.flash.clock = [&] { return now; };
    BorderAnimations::animate (animations.flash, 1.0f, 0.0f, 1500);
    now += 750;
    animations.flash.timerCallback();
    EXPECT_NEAR (animations.flash.currentValue, 1.0f - 0.75f, 1e-5f); // p = 0.5: 1 - 1 * 0.5 * 1.5
    EXPECT_NEAR (card.borderLevel, 0.3f + 0.25f, 1e-5f);
    animations.flash.stopTimer();
}

TEST (CardFrames, CardContainerLayout)
{
    GenericCardContainer<> card (gui::BackgroundKind::card);
    juce::Component content;
    card.setContent (&content);

    card.setBounds (0, 0, 200, 100);
    EXPECT_EQ (card.contentSlot.getBounds(), juce::Rectangle<int> (6, 6, 188, 88)) << "a top showing nothing takes no room";
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 188, 88));

    card.top.setTitle ("Audio Effects");
    card.resized();
    EXPECT_EQ (card.top.getBounds(), juce::Rectangle<int> (0, 0, 200, 36));
    EXPECT_EQ (card.contentSlot.getBounds(), juce::Rectangle<int> (6, 42, 188, 52));

    card.setBounds (0, 0, 8, 8);
    EXPECT_GE (card.contentSlot.getWidth(), 0);
    EXPECT_GE (card.contentSlot.getHeight(), 0);
}

TEST (CardFrames, AssignButtonMarkReportsChanges)
{
    CubelsAssignButton button;
    EXPECT_FALSE (button.setAssigned (false));
    EXPECT_TRUE (button.setAssigned (true));
    EXPECT_FALSE (button.setAssigned (true));
    button.setEnabled (false);
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    button.setEnabled (true);
    EXPECT_EQ (button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

//==============================================================================
namespace
{
struct SizedContent : gui::OverlayContentView
{
    juce::Rectangle<float> getDesiredSize() const override { return { 0.0f, 0.0f, 100.4f, 50.0f }; }
    juce::Rectangle<int> getShadowBounds() const override { return { 0, 10, getWidth(), getHeight() - 10 }; }
};
} // namespace

TEST (OverlayView, CentresContentAtItsPreferredSize)
{
    gui::OverlayView view;
    view.setBounds (0, 0, 400, 300);
    EXPECT_EQ (view.getContentBounds(), juce::Rectangle<int>());
    bool self = true, children = false;
    view.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_TRUE (children);

    SizedContent content;
    view.contentSlot.setContent (&content, false, true, false);
    view.resized();
    EXPECT_EQ (view.contentSlot.getBounds(), juce::Rectangle<int> (149, 125, 101, 50));
    EXPECT_EQ (view.shadowRect, juce::Rectangle<int> (149, 135, 101, 40));
    view.contentSlot.setContent (nullptr, false, true, false);
}
