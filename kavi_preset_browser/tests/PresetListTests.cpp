#include "Fixture.h"

#include "kavi_preset_browser/PresetList.h"

#include <gtest/gtest.h>

namespace kavi::PresetList
{
using browsertest::FixtureLibrary;
using browsertest::PartSource;
using browsertest::RecordingAnalytics;

namespace
{
struct ListFixture
{
    /** A click on a row: its own listener (the tracker) first, then the controller. */
    void clickRow (const juce::String& presetName)
    {
        const auto e = browsertest::mouseUpOn (row (presetName));
        view.tracker.mouseUp (e);
        controller.mouseUp (e);
    }

    void clickHeart (const juce::String& presetName)
    {
        auto& r = row (presetName);
        browsertest::pressButton (r.button);
        const auto e = browsertest::mouseUpOn (r.button);
        if (auto* tracker = dynamic_cast<PresetBrowser::Tracking::ButtonTracker*> (controller.getHeartTracker (r)))
            tracker->mouseUp (e);
        controller.mouseUp (e); // the release also reaches the list, which ignores it
    }

    explicit ListFixture (const juce::String& name, DataSource::GroupType type = DataSource::GroupType::simpleList)
        : fixture (name), loaded ((fixture.writeParts(), fixture.load())), parts (fixture.library, type),
          controller (parts.source, analytics, view, [this] (const Preset& p) { chosen.add (p.name); }, "part", "Heart tip")
    {
        view.setBounds (0, 0, 300, 120);
        controller.updateList (parts.source.getData());
        controller.selectPreset (controller.getCurrentPreset());
    }

    std::vector<ListItem*> rows()
    {
        std::vector<ListItem*> result;
        for (int i = 0; i < view.tracker.getNumTrackedItems(); ++i)
            result.push_back (view.tracker.getTrackedItem (i));
        return result;
    }

    ListItem& row (const juce::String& presetName)
    {
        for (auto* r : rows())
            if (r->preset.name == presetName)
                return *r;
        throw std::runtime_error ("no row");
    }

    Preset preset (const juce::String& presetName) { return row (presetName).preset; }

    FixtureLibrary fixture;
    bool loaded;
    PartSource parts;
    RecordingAnalytics analytics;
    ListView view;
    juce::StringArray chosen;
    ListController controller;
};

juce::String chipText (ListItem& row)
{
    if (auto* label = std::get_if<gui::Label> (&row.leading))
        return label->getText();
    return "<no label>";
}
} // namespace

TEST (PresetList, SectionsRowsTooltipsAndChips)
{
    ListFixture grouped ("list-sections", DataSource::GroupType::engineGroups);
    ASSERT_TRUE (grouped.loaded);
    auto& sections = grouped.view.listPanel.getContent().items;
    ASSERT_EQ (sections.size(), 1);
    EXPECT_EQ (sections[0]->label.getText(), "Ombrelith");
    ASSERT_TRUE (sections[0]->logo.has_value());
    EXPECT_TRUE (sections[0]->logo->isValid());

    ListFixture simple ("list-simple");
    auto& section = *simple.view.listPanel.getContent().items[0];
    EXPECT_FALSE (section.logo.has_value());
    float rowsHeight = 0.0f;
    for (auto& r : section.items)
        rowsHeight += r->getDesiredSize().getHeight();
    EXPECT_EQ (section.getDesiredSize().getHeight(), 16.0f + 2.0f * 5.0f + rowsHeight);

    std::vector<juce::String> order;
    for (auto* r : simple.rows())
        order.push_back (r->preset.name);
    EXPECT_EQ (order, (std::vector<juce::String> { "Crack Snare", "Deep Kick", "Floor Tom", "Shaker", "Tight Hat" }));

    EXPECT_EQ (simple.row ("Deep Kick").getTooltip(), "A deep kick");
    EXPECT_EQ (simple.row ("Shaker").getTooltip(), "No description available for this preset");
    EXPECT_EQ (simple.row ("Shaker").button.getTooltip(), "Heart tip");

    // Part tab: the first tag as the table writes it, in its colour.
    simple.controller.setTagKind (ListItem::TagKind::instrumentType);
    EXPECT_EQ (chipText (simple.row ("Deep Kick")), "Kick");
    auto& kickChip = std::get<gui::Label> (simple.row ("Deep Kick").leading);
    EXPECT_EQ (kickChip.getScheme<gui::ColourScheme>()->get (gui::ColourKind::text), juce::Colour (0xffe557da));
    simple.controller.setTagKind (ListItem::TagKind::sourceType);
    EXPECT_EQ (chipText (simple.row ("Tight Hat")), "Digital");
    simple.controller.setTagKind (ListItem::TagKind::dimensions);
    EXPECT_NE (std::get_if<gui::IconComponent> (&simple.row ("Tight Hat").leading), nullptr);
    EXPECT_EQ (simple.row ("Tight Hat").getChipText (ListItem::TagKind::dimensions), "Standard");
    EXPECT_EQ (simple.row ("Deep Kick").getChipText (ListItem::TagKind::dimensions), "MPE");
    simple.controller.setTagKind (std::nullopt);
    EXPECT_TRUE (std::holds_alternative<std::monostate> (simple.row ("Deep Kick").leading));
}

TEST (PresetList, ClicksSelectRowsCallTheOwnerAndLog)
{
    ListFixture list ("list-clicks");

    list.controller.selectPreset (list.preset ("Deep Kick"));
    EXPECT_TRUE (list.row ("Deep Kick").isSelected());
    EXPECT_EQ (list.chosen, juce::StringArray ("Deep Kick"));

    list.clickRow ("Floor Tom");
    EXPECT_FALSE (list.row ("Deep Kick").isSelected());
    EXPECT_TRUE (list.row ("Floor Tom").isSelected());
    EXPECT_EQ (list.chosen, juce::StringArray ("Deep Kick", "Floor Tom"));
    auto* selected = list.analytics.last ("part_selected");
    ASSERT_NE (selected, nullptr);
    EXPECT_EQ (selected->parameterNames, juce::StringArray ("preset_name", "prev_preset_name"));
    EXPECT_EQ (selected->parameters["preset_name"], "Floor Tom");
    EXPECT_EQ (selected->parameters["prev_preset_name"], "Deep Kick");

    // The selected row again: logged, the owner is not called.
    list.clickRow ("Floor Tom");
    EXPECT_EQ (list.analytics.count ("part_selected"), 2);
    EXPECT_EQ (list.analytics.last ("part_selected")->parameters["prev_preset_name"], "Deep Kick");
    EXPECT_EQ (list.chosen.size(), 2);

    // A preset the list does not show becomes current without a call.
    Preset elsewhere ("00000000000000000000000000000abc", "Elsewhere");
    list.controller.selectPreset (elsewhere);
    for (auto* r : list.rows())
        EXPECT_FALSE (r->isSelected());
    EXPECT_EQ (list.controller.getCurrentPreset().name, "Elsewhere");
    EXPECT_EQ (list.chosen.size(), 2);
}

TEST (PresetList, HeartsMarkFavouritesAndLogOnlyWhenTurnedOn)
{
    ListFixture list ("list-hearts");
    list.clickHeart ("Shaker");
    EXPECT_TRUE (FavouriteLibrary::isFavourite (list.fixture.library.getFavourites().tree, list.preset ("Shaker").uid));
    EXPECT_EQ (list.analytics.count ("part_favourite_tagged"), 1);
    EXPECT_EQ (list.analytics.last ("part_favourite_tagged")->parameters["preset_name"], "Shaker");
    EXPECT_EQ (list.analytics.count ("part_selected"), 0);
    EXPECT_FALSE (list.row ("Shaker").isSelected());

    list.clickHeart ("Shaker");
    EXPECT_FALSE (FavouriteLibrary::isFavourite (list.fixture.library.getFavourites().tree, list.preset ("Shaker").uid));
    EXPECT_EQ (list.analytics.count ("part_favourite_tagged"), 1);
}

TEST (PresetList, DataChangesKeepTheRowsThatStayAndReselectTheCurrentPreset)
{
    ListFixture list ("list-incremental");
    list.controller.selectPreset (list.preset ("Deep Kick"));
    auto* kickRow = &list.row ("Deep Kick");
    auto* tomRow = &list.row ("Floor Tom");
    const auto calls = list.chosen.size();

    list.parts.source.getSearchText() = "kick";
    PartSource::settle();
    ASSERT_EQ (list.rows().size(), 1u);
    EXPECT_EQ (list.rows()[0], kickRow); // kept, not rebuilt
    EXPECT_TRUE (kickRow->isSelected());

    list.parts.source.getSearchText() = "";
    PartSource::settle();
    EXPECT_EQ (list.rows().size(), 5u);
    EXPECT_EQ (&list.row ("Deep Kick"), kickRow);
    EXPECT_NE (&list.row ("Floor Tom"), nullptr);
    (void) tomRow;
    EXPECT_EQ (list.rows()[1], kickRow); // back in its sorted place
    EXPECT_TRUE (kickRow->isSelected());
    EXPECT_EQ (list.chosen.size(), calls); // re-selection is not a new choice

    // A preset current while filtered out is selected as soon as it shows again.
    list.parts.source.getSearchText() = "snare";
    PartSource::settle();
    list.controller.selectPreset (list.preset ("Crack Snare"));
    list.parts.source.getSearchText() = "tom";
    PartSource::settle();
    EXPECT_FALSE (list.rows()[0]->isSelected());
    list.parts.source.getSearchText() = "";
    PartSource::settle();
    EXPECT_TRUE (list.row ("Crack Snare").isSelected());
    EXPECT_FALSE (list.row ("Deep Kick").isSelected());
}

TEST (PresetList, RowSelectedWithoutSizeScrollsIntoViewOnFirstLayout)
{
    ListFixture list ("list-pending");
    list.view.setBounds (0, 0, 0, 0);
    list.controller.selectPreset (list.preset ("Tight Hat"));
    list.view.setBounds (0, 0, 300, 60);
    auto& row = list.row ("Tight Hat");
    const int y = row.getY() + row.getParentComponent()->getY();
    auto& viewport = list.view.listPanel.getViewport();
    EXPECT_GE (y, viewport.getViewPositionY());
    EXPECT_LE (y + row.getHeight(), viewport.getViewPositionY() + viewport.getViewHeight());
    EXPECT_GT (viewport.getViewPositionY(), 0);
}
} // namespace kavi::PresetList
