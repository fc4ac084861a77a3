#include "Fixture.h"

#include "kavi_gui/Icons.h"
#include "kavi_preset_browser/FilterControllers.h"

#include <gtest/gtest.h>

namespace kavi::PresetBrowser
{
using browsertest::RecordingAnalytics;
using Names = std::vector<juce::String>;

namespace
{
/** An item that counts its selection notices. */
struct CountingItem : CustomFilterItems::Text
{
    explicit CountingItem (const juce::String& n) : Text (n, {}, std::nullopt) {}
    void selectionChanged() override { ++changes; }
    int changes = 0;
};

std::vector<FilterData::Item> items (std::initializer_list<const char*> names)
{
    std::vector<FilterData::Item> result;
    for (auto* n : names)
        result.emplace_back (n, juce::String ("tip ") + n);
    return result;
}

juce::Colour pixelAtCentre (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image.getPixelAt (c.getWidth() / 2, 2);
}
} // namespace

TEST (FilterTagData, LooksTagsUpIgnoringCase)
{
    struct Case
    {
        const char* tag;
        const char* name;
        juce::uint32 colour;
        bool hasIcon;
    };
    const Case cases[] = {
        { "kick", "Kick", 0xffe557da, true },       { "HI HAT", "Hi Hat", 0xffeb7d42, true }, { "hi hat", "Hi Hat", 0xffeb7d42, true },
        { "HiHat", "HiHat", 0xff4a5063, false },    { "", "", 0xff4a5063, false },            { "Chorus", "Chorus", 0xfff498ad, false },
        { "Standard", "Standard", 0xfffb8a4d, true }, { "mpe", "MPE", 0xff4288f7, true },     { "Groove", "Groove", 0xff353e83, true },
        { "Loop", "Loop", 0xff353e83, true },       { "woodwind", "Woodwind", 0xff8c5208, true },
    };
    for (auto& c : cases)
    {
        const auto data = FilterTagData::getDataForTag (c.tag);
        EXPECT_EQ (data.name, c.name) << c.tag;
        EXPECT_EQ (data.colour, juce::Colour (c.colour)) << c.tag;
        EXPECT_EQ (! data.icon.path.isEmpty(), c.hasIcon) << c.tag;
        EXPECT_FALSE (data.icon.stroke);
    }

    // Every sound tag has a drawing of its own.
    for (auto* tag : { "Acoustic", "Analog", "Arpeggiated", "Bass", "Bells", "Brass", "Chord", "Digital", "Effect", "Electric",
                       "Elec Piano", "Groove", "Hybrid", "Keys", "Lead", "Loop", "Mallet", "Pad", "Percussion", "Pluck",
                       "Orchestral", "Organ", "Sequence", "Strings", "Synth", "Texture", "Unison", "Vocal", "Woodwind" })
        EXPECT_FALSE (FilterTagData::getDataForTag (tag).icon.path.getBounds().isEmpty()) << tag;
}

TEST (FilterView, ChipCountsOnlyShownNamesAndItemsRepaintOnChange)
{
    SimpleFilterView view ("Instruments", 1);
    auto* kick = new CountingItem ("Kick");
    auto* snare = new CountingItem ("Snare");
    view.addItem (std::unique_ptr<FilterItem> (kick));
    view.addItem (std::unique_ptr<FilterItem> (snare));
    view.setBounds (0, 0, 300, 120);

    view.setSelected ({ "Kick", "Gone" }); // a filter value no item shows
    EXPECT_EQ (view.summaryChip.countLabel.getText(), "1");
    EXPECT_TRUE (view.summaryChip.isVisible());
    EXPECT_TRUE (kick->selected);
    EXPECT_EQ (kick->changes, 1);
    EXPECT_EQ (snare->changes, 0);

    view.setSelected ({ "Gone" });
    EXPECT_EQ (view.summaryChip.countLabel.getText(), "0");
    EXPECT_FALSE (view.summaryChip.isVisible());

    view.setSelected ({});
    EXPECT_FALSE (kick->selected);
    EXPECT_EQ (kick->changes, 2);
    EXPECT_EQ (snare->changes, 0);

    view.showsHeader = false;
    view.setSelected ({ "Snare" });
    EXPECT_FALSE (view.summaryChip.isVisible());

    SimpleFilterView untitled ({}, 1);
    EXPECT_EQ (untitled.titleLabel.getParentComponent(), nullptr);
}

TEST (FilterView, SimpleGridAndDesiredHeight)
{
    SimpleFilterView view ("Instruments", 4);
    std::vector<FilterItem*> added;
    for (auto* n : { "A", "B", "C", "D", "E" })
    {
        auto item = CustomFilterItems::makeTagItem ({ n, {} });
        added.push_back (item.get());
        view.addItem (std::move (item));
    }
    view.padding = 3;
    view.margin = 3.0f;
    view.setBounds (0, 0, 200, 400);
    // Two columns of four rows, filled row by row.
    EXPECT_EQ (added[0]->getY(), added[1]->getY());
    EXPECT_LT (added[0]->getX(), added[1]->getX());
    EXPECT_GT (added[2]->getY(), added[0]->getY());
    EXPECT_EQ (added[4]->getX(), added[0]->getX());

    const auto header = (float) (int) (6.0f + juce::jmax (view.titleLabel.getDesiredSize().getHeight(), view.summaryChip.getDesiredSize().getHeight(),
                                                          view.headerButton.getDesiredSize().getHeight()));
    EXPECT_EQ (view.getDesiredSize().getHeight(), 6.0f + 6.0f + header + 74.0f);
    view.showsHeader = false;
    EXPECT_EQ (view.getDesiredSize().getHeight(), 6.0f + 6.0f + 74.0f);
}

TEST (FilterView, ScrollableStripLayout)
{
    ScrollableFilterView strip ({}, FilterViewType::chipOnly);
    strip.setBounds (0, 0, 400, 140);
    strip.addItem (CustomFilterItems::makeSoundpackItem ({ "Pack", "by A", juce::File(), "tip" }));
    auto* wrapper = strip.listPanel.getContent().items[0];
    EXPECT_EQ (wrapper->getWidth(), 0); // no height yet, so no width

    strip.resized();
    strip.refreshLayout();
    EXPECT_EQ (strip.listPanel.getY(), 0);
    const float expectedHeight = (float) (140 - strip.listPanel.getViewport().getScrollBarThickness() - 6);
    EXPECT_EQ (wrapper->itemHeight, expectedHeight);
    EXPECT_GT (wrapper->getWidth(), 0);
    EXPECT_LE ((float) wrapper->getWidth(), 0.7f * expectedHeight);
    EXPECT_EQ (wrapper->item->getBounds(), wrapper->getLocalBounds());
    strip.setSelected ({ "Pack" });
    // The chip's area starts 3 x margin in; the chip keeps its own margins inside it.
    EXPECT_EQ (strip.summaryChip.getX(), 9 + 3);
    EXPECT_EQ (strip.summaryChip.getY(), 9 + 2);
    EXPECT_EQ (strip.getDesiredSize().getHeight(), 6.0f + 6.0f + 122.0f);
}

TEST (FilterView, DiscardButtonClearsOnlyOnAClick)
{
    SimpleFilterView view ("Sources", 1);
    view.addItem (CustomFilterItems::makeTagItem ({ "Analog", {} }));
    view.setSelected ({ "Analog" });
    int clears = 0;
    ScopedConnection c = view.clearClicked.connect ([&] { ++clears; });
    view.setBounds (0, 0, 300, 120);
    auto& chip = view.summaryChip;

    chip.mouseUp (browsertest::mouseUpOn (chip.discardButton, { 0.0f, 15.0f }));
    EXPECT_EQ (clears, 0);
    chip.mouseUp (browsertest::mouseUpOn (chip.discardButton, { 0.0f, 14.0f }));
    EXPECT_EQ (clears, 1);
    chip.mouseUp (browsertest::mouseUpOn (chip));
    EXPECT_EQ (clears, 1);
}

TEST (FiltersPanelView, RowsFollowTheSoundpackOffer)
{
    FiltersPanelView panel;
    panel.setBounds (0, 0, 300, 600);
    EXPECT_EQ (panel.soundpackView.getBottom(), 600);
    EXPECT_EQ (panel.soundpackView.headerButton.getContent(), &panel.getMoreSoundsButton);

    panel.soundpackView.setVisible (false);
    panel.scrollableInstrumentView.setVisible (false);
    panel.instrumentView.setVisible (true);
    panel.resized();
    EXPECT_EQ (panel.instrumentView.getY(), panel.sourceView.getBottom());
    EXPECT_EQ (panel.instrumentView.getBottom(), 600);
}

TEST (FilterController, ClicksToggleTheGroupInEveryViewAndLog)
{
    RecordingAnalytics analytics;
    FilterData data;
    data.instrument.setItems (items ({ "Bass", "Keys", "Pad" }));
    data.soundType.setItems (items ({ "Standard", "MPE" }));
    data.location.setItems (items ({ "Factory", "User" }));

    FiltersPanelView panel;
    FiltersPanelController panelControllers (data, analytics, panel);
    SimpleFilterView header ({}, 1), locations ({}, 1);
    FilterController soundType (data.soundType, analytics, header, CustomFilterItems::makeDimensionItem, {});
    FilterController location (data.location, analytics, locations, CustomFilterItems::makeLocationItem, {});
    ASSERT_EQ (panel.instrumentView.items.size(), 3u);

    panel.instrumentView.itemClicked ("Keys");
    panel.scrollableInstrumentView.itemClicked ("Bass");
    auto* event = analytics.last ("preset_browser_instrument_filtered");
    ASSERT_NE (event, nullptr);
    EXPECT_EQ (event->parameters["preset_browser_instrument_selected"], "Bass|Keys");
    EXPECT_EQ (event->parameters["browser_view_type"], "expanded");
    EXPECT_TRUE (panel.instrumentView.items[0]->selected); // both views follow the group
    EXPECT_TRUE (panel.scrollableInstrumentView.listPanel.getContent().items[1]->item->selected);

    panel.instrumentView.itemClicked ("Bass");
    panel.instrumentView.itemClicked ("Keys");
    EXPECT_EQ (analytics.last ("preset_browser_instrument_filtered")->parameters["preset_browser_instrument_selected"], "none");

    header.itemClicked ("MPE");
    event = analytics.last ("preset_browser_sound type_filtered");
    ASSERT_NE (event, nullptr);
    EXPECT_EQ (event->parameterNames, juce::StringArray ("preset_browser_sound type_selected"));
    EXPECT_TRUE (header.items[1]->selected);

    // Clearing empties the group in every view and logs nothing.
    const auto before = analytics.events.size();
    panel.instrumentView.itemClicked ("Pad");
    panel.scrollableInstrumentView.clearClicked();
    EXPECT_TRUE (data.instrument.getSelected().empty());
    EXPECT_FALSE (panel.instrumentView.items[2]->selected);
    EXPECT_EQ (analytics.events.size(), before + 1);

    // New items rebuild every view of the group.
    data.instrument.setItems (items ({ "Lead" }));
    EXPECT_EQ (panel.instrumentView.items.size(), 1u);
    EXPECT_EQ (panel.scrollableInstrumentView.listPanel.getContent().items.size(), 1);
}

TEST (FilterController, PluginTypeItemsAndFindOutMore)
{
    RecordingAnalytics analytics;
    FilterData data;
    data.engine.setItems (items ({ "Ombrelith", "Mystery" }));
    SimpleFilterView view ("Engines", 1);
    PluginTypeFilterController controller (data.engine, analytics, view, "expanded");
    ASSERT_EQ (view.items.size(), 2u);

    auto* known = dynamic_cast<CustomFilterItems::PluginType*> (view.items[0].get());
    auto* unknown = dynamic_cast<CustomFilterItems::PluginType*> (view.items[1].get());
    ASSERT_NE (known, nullptr);
    ASSERT_NE (unknown, nullptr);
    EXPECT_EQ (known->findOutMoreButton.getTooltip(), "Click here to find out more about Ombrelith");
    EXPECT_EQ (unknown->name, "");
    EXPECT_EQ (unknown->findOutMoreButton.getTooltip(), "Click here to find out more about ");

    known->findOutMoreButton.onClick(); // no handler: nothing
    juce::String asked;
    controller.onFindOutMore = [&] (const juce::String& n) { asked = n; };
    unknown->findOutMoreButton.onClick();
    EXPECT_EQ (asked, "Mystery");

    view.itemClicked (unknown->name); // toggles nothing but is logged
    EXPECT_TRUE (data.engine.getSelected().empty());
    EXPECT_EQ (analytics.count ("preset_browser_engine_filtered"), 1);
}

TEST (FilterItems, LooksByKindAndState)
{
    auto text = CustomFilterItems::makeLocationItem ({ "Factory", "tip" });
    text->setBounds (0, 0, 80, 20);
    EXPECT_EQ (pixelAtCentre (*text), juce::Colour (0xff4a5063));
    text->selected = true;
    EXPECT_EQ (pixelAtCentre (*text), juce::Colour (0xff987bd3));
    auto mpe = CustomFilterItems::makeDimensionItem ({ "MPE", "tip" });
    mpe->setBounds (0, 0, 80, 20);
    mpe->selected = true;
    EXPECT_EQ (pixelAtCentre (*mpe), juce::Colour (0xff4288f7));

    juce::Component parent;
    auto tag = CustomFilterItems::makeTagItem ({ "kick", "tip" });
    EXPECT_EQ (tag->name, "Kick");
    EXPECT_EQ (tag->getDesiredHeight(), 74.0f);
    parent.addAndMakeVisible (*tag);
    tag->setBounds (0, 0, 74, 74);
    parent.setEnabled (false);
    EXPECT_EQ (pixelAtCentre (*tag).getAlpha(), 0x33);

    int clicks = 0;
    tag->onClick = [&] { ++clicks; };
    tag->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, tag.get(),
                                      tag.get(), juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_EQ (clicks, 1); // reported on press
}

TEST (FilterItems, SoundpackCoverArtFollowsVisibility)
{
    const auto folder = test::makeScratchFolder ("cover-art");
    const auto file = folder.getChildFile ("Deep.png");
    {
        juce::Image image (juce::Image::RGB, 8, 8, true);
        juce::PNGImageFormat png;
        juce::FileOutputStream out (file);
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }
    CustomFilterItems::Soundpack card ("Deep", "tip", "by A", file);
    card.setVisible (true);
    test::pumpFor (30);
    EXPECT_TRUE (card.coverImage.isValid());
    card.setVisible (false);
    test::pumpFor (30);
    EXPECT_FALSE (card.coverImage.isValid());

    CustomFilterItems::Soundpack missing ("Gone", "tip", {}, folder.getChildFile ("none.jpg"));
    missing.setVisible (true);
    test::pumpFor (30);
    EXPECT_FALSE (missing.coverImage.isValid());
}
} // namespace kavi::PresetBrowser
