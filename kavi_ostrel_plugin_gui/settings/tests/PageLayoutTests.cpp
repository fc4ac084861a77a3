#include <gtest/gtest.h>

#include "kavi_ostrel_plugin_gui/settings/HardwareSettings.h"
#include "kavi_ostrel_plugin_gui/settings/SettingsViews.h"

#include <cmath>

using namespace kavi;

namespace
{
struct SizeCounter : gui::DesiredSize::SizeListener
{
    void desiredSizeChanged (gui::DesiredSize&) override { ++count; }
    int count = 0;
};

juce::Rectangle<int> boundsOf (juce::Component& c) { return c.getBounds(); }
} // namespace

TEST (AdvancedSettingsPage, VisibleRowsEachTakeTheirHeightAndALineAbove)
{
    AdvancedSettingsView page;
    for (auto* item : page.getItems())
        item->setVisible (false);
    EXPECT_TRUE (page.getDesiredSize().isEmpty());

    page.hostSyncItem.setVisible (true);
    const auto row = page.hostSyncItem.getDesiredSize();
    EXPECT_EQ (row.getWidth(), 260.0f);
    EXPECT_EQ (page.getDesiredSize(), juce::Rectangle<float> (0, 0, 260.0f, row.getHeight() + 1.0f));

    page.setBounds (0, 0, 260, 400);
    EXPECT_EQ (boundsOf (page.dividers[1]), juce::Rectangle<int> (0, 0, 260, 1));
    EXPECT_EQ (page.hostSyncItem.getY(), 1);

    // Showing the first row puts its line at the top and pushes the second down.
    page.synthEnabledItem.setVisible (true);
    page.resized();
    const auto first = page.synthEnabledItem.getDesiredSize().getHeight();
    EXPECT_EQ (page.dividers[0].getY(), 0);
    EXPECT_EQ (page.synthEnabledItem.getY(), 1);
    EXPECT_EQ (page.dividers[1].getY(), 1 + (int) first);
    EXPECT_FLOAT_EQ (page.getDesiredSize().getHeight(), first + 1.0f + row.getHeight() + 1.0f);
}

TEST (AdvancedSettingsPage, LongerDescriptionWrapsIntoATallerRow)
{
    AdvancedSettingsView::Item shortRow ("CAPTION", "Short");
    AdvancedSettingsView::Item longRow ("CAPTION", juce::String::repeatedString ("A much longer explanation that cannot fit on one line. ", 4));
    EXPECT_EQ (longRow.getDesiredSize().getWidth(), 260.0f);
    EXPECT_GT (longRow.getDesiredSize().getHeight(), shortRow.getDesiredSize().getHeight());

    const auto captionHeight = shortRow.title.getDesiredSize().getHeight();
    const auto lineHeight = shortRow.description.getRequiredHeightForLines (1);
    EXPECT_FLOAT_EQ (shortRow.getDesiredSize().getHeight(), captionHeight + lineHeight + 30.0f);
}

TEST (AdvancedSettingsPage, RowLayoutKeepsTheCaptionOnTopAndCentresTheSwitchBelowIt)
{
    AdvancedSettingsView::Item row ("HOST SYNC", "Sync the tempo");
    row.setBounds (0, 0, 260, 100);
    const auto caption = (int) std::ceil (row.title.getDesiredSize().getHeight());
    EXPECT_EQ (row.title.getBounds(), juce::Rectangle<int> (12, 12, 236, caption));

    const auto below = juce::Rectangle<int> (12, 12 + caption + 6, 236, 100 - 24 - caption - 6);
    EXPECT_EQ (row.toggle.getBounds().getCentreY(), below.getCentreY());
    EXPECT_EQ (row.toggle.getRight(), 248);
    EXPECT_EQ (row.description.getRight(), row.toggle.getX() - 6);
    EXPECT_EQ (row.description.getY(), below.getY());

    // Too short: the caption keeps the top, the description gets nothing,
    // the switch keeps its size.
    row.setBounds (0, 0, 260, 30);
    EXPECT_EQ (row.title.getHeight(), 6);
    EXPECT_EQ (row.description.getHeight(), 0);
    EXPECT_EQ (row.toggle.getHeight(), 18);
}

TEST (SettingsMainPage, DividersFollowButtonPositionsAndHiddenButtonsAddNoHeight)
{
    SettingsMainView page;
    const auto all = page.getDesiredSize();
    page.deviceSettingsButton.setVisible (false);
    const auto withoutDevice = page.getDesiredSize();

    EXPECT_EQ (withoutDevice.getWidth(), all.getWidth());
    EXPECT_FLOAT_EQ (all.getHeight() - withoutDevice.getHeight(), page.deviceSettingsButton.getDesiredSize().getHeight() + 16.0f);

    page.setBounds (0, 0, (int) withoutDevice.getWidth(), (int) withoutDevice.getHeight() + 20);
    const auto accountBottom = page.accountInfo.getBottom();
    EXPECT_EQ (page.accountInfo.getHeight(), 82);
    // Hidden first button: the forum row starts right below the box and keeps its divider above it.
    EXPECT_EQ (page.dividers[0].getY(), accountBottom);
    EXPECT_EQ (page.forumButton.getY(), accountBottom + 1);
    const std::array<juce::Component*, 8> order { &page.forumButton, &page.dividers[1], &page.storeButton, &page.dividers[2],
                                                  &page.advancedSettingsButton, &page.dividers[3], &page.welcomeScreensButton, nullptr };
    for (size_t i = 0; i + 2 < order.size(); ++i)
        EXPECT_EQ (order[i]->getBottom(), order[i + 1]->getY()) << i;

    page.deviceSettingsButton.setVisible (true);
    page.resized();
    EXPECT_EQ (page.deviceSettingsButton.getY(), accountBottom);
    EXPECT_EQ (page.dividers[0].getY(), page.deviceSettingsButton.getBottom());
    EXPECT_EQ (page.dividers[0].getHeight(), 1);
    EXPECT_EQ (page.forumButton.getHeight(), (int) (page.forumButton.getDesiredSize().getHeight() + 16.0f));
}

TEST (SettingsMainPage, AvatarSitsAtTheLeftOrCentresInANarrowBoxAndIsClippedToACircle)
{
    SettingsMainView::AccountInfo box;
    box.setBounds (0, 0, 200, 82);
    EXPECT_EQ (box.getAvatarBounds(), juce::Rectangle<int> (16, 16, 50, 50));
    box.setBounds (0, 0, 81, 60);
    EXPECT_EQ (box.getAvatarBounds(), juce::Rectangle<int> (15, 5, 50, 50));
    box.setBounds (0, 0, 40, 40);
    EXPECT_EQ (box.getAvatarBounds(), juce::Rectangle<int> (-5, -5, 50, 50));

    // A wide red avatar covers the circle and is cropped; corners of its square stay clear.
    box.setBounds (0, 0, 200, 82);
    box.avatar = juce::Image (juce::Image::ARGB, 100, 50, true);
    box.avatar.clear (box.avatar.getBounds(), juce::Colours::red);
    juce::Image canvas (juce::Image::ARGB, 200, 82, true);
    {
        juce::Graphics g (canvas);
        box.paintOverChildren (g);
    }
    EXPECT_EQ (canvas.getPixelAt (41, 41), juce::Colours::red);
    EXPECT_EQ (canvas.getPixelAt (18, 18).getAlpha(), 0);
    EXPECT_EQ (canvas.getPixelAt (120, 41).getAlpha(), 0);

    juce::Image empty (juce::Image::ARGB, 200, 82, true);
    box.avatar = {};
    {
        juce::Graphics g (empty);
        box.paintOverChildren (g);
    }
    EXPECT_EQ (empty.getPixelAt (41, 41).getAlpha(), 0);
}

TEST (SettingsOverlayView, SwitchesBetweenTheMainPageAndTheSubPages)
{
    SettingsView view;
    SizeCounter sizes;
    view.addSizeListener (&sizes);
    view.setBounds (0, 0, 300, 500);

    EXPECT_TRUE (view.mainView.isVisible());
    EXPECT_EQ (view.subView.getParentComponent(), &view);
    EXPECT_FALSE (view.subView.isVisible());
    EXPECT_EQ (view.deviceSettingsView.getParentComponent(), nullptr);
    EXPECT_EQ (view.advancedSettingsView.getParentComponent(), nullptr);
    EXPECT_EQ (view.getDesiredSize(), view.mainView.getDesiredSize());

    view.setViewType (SettingsView::ViewType::audioAndMidi);
    EXPECT_EQ (sizes.count, 1);
    EXPECT_FALSE (view.mainView.isVisible());
    EXPECT_TRUE (view.subView.isVisible());
    EXPECT_EQ (view.deviceSettingsView.getParentComponent(), &view.subView.content);
    EXPECT_EQ (view.subView.header.title.getText(), "Audio & MIDI Settings");
    const auto header = view.subView.header.getDesiredSize().getHeight();
    EXPECT_FLOAT_EQ (view.getDesiredSize().getHeight(), view.deviceSettingsView.getDesiredSize().getHeight() + header);
    EXPECT_EQ (view.subView.content.getY(), (int) std::ceil (header));

    view.setViewType (SettingsView::ViewType::main);
    EXPECT_EQ (view.deviceSettingsView.getParentComponent(), &view.subView.content);
    EXPECT_FALSE (view.subView.isVisible());

    view.setViewType (SettingsView::ViewType::advanced);
    view.setViewType (SettingsView::ViewType::advanced);
    EXPECT_EQ (sizes.count, 4);
    EXPECT_EQ (view.deviceSettingsView.getParentComponent(), nullptr);
    EXPECT_EQ (view.advancedSettingsView.getParentComponent(), &view.subView.content);
    EXPECT_EQ (view.subView.header.title.getText(), "Advanced Settings");
    EXPECT_EQ (view.subView.content.getNumChildComponents(), 1);

    // The audio page's size changes reach the overlay.
    view.deviceSettingsView.audioSettingsView.audioDeviceSettingsView.announceDesiredSizeChanged();
    EXPECT_EQ (sizes.count, 5);
    view.removeSizeListener (&sizes);
}

TEST (DevicePageBody, AudioAboveALineAboveMidi)
{
    DeviceSettingsView body;
    const auto audio = body.audioSettingsView.getDesiredSize();
    EXPECT_EQ (body.getDesiredSize(), juce::Rectangle<float> (0, 0, juce::jmax (audio.getWidth(), 280.0f), audio.getHeight() + 160.0f));
    EXPECT_EQ (body.midiSettingsView.getDesiredSize(), juce::Rectangle<float> (0, 0, 280.0f, 160.0f));

    const auto audioHeight = (int) std::ceil (audio.getHeight());
    body.setBounds (0, 0, 300, audioHeight + 100);
    EXPECT_EQ (body.audioSettingsView.getBounds(), juce::Rectangle<int> (0, 0, 300, audioHeight));
    EXPECT_EQ (body.divider.getBounds(), juce::Rectangle<int> (0, audioHeight, 300, 1));
    EXPECT_EQ (body.midiSettingsView.getBounds(), juce::Rectangle<int> (0, audioHeight + 1, 300, 99));

    body.setBounds (0, 0, 300, audioHeight + 1);
    EXPECT_EQ (body.divider.getHeight(), 1);
    EXPECT_EQ (body.midiSettingsView.getHeight(), 0);
}

TEST (NoteConfigurationOverlay, FixedWidthHeightFollowsTheNoteSettingsAndASmallCloseButton)
{
    HardwareSettingsView view;
    SizeCounter sizes;
    view.addSizeListener (&sizes);

    const auto title = view.title.getDesiredSize().getHeight();
    EXPECT_EQ (view.getDesiredSize(), juce::Rectangle<float> (0, 0, 300.0f, view.noteSettingsView.getDesiredSize().getHeight() + title + 24.0f));

    view.setBounds (0, 0, 300, 400);
    const auto s = 0.6f * title;
    EXPECT_NEAR (view.closeButton.getWidth(), s, 1.0f);
    EXPECT_NEAR (view.closeButton.getHeight(), s, 1.0f);
    EXPECT_EQ (view.closeButton.getRight(), 288);
    EXPECT_EQ (view.title.getPosition(), juce::Point<int> (12, 12));

    view.noteSettingsView.updateVisibleItems();
    EXPECT_GE (sizes.count, 1);
    view.removeSizeListener (&sizes);
}
