#include "Fixture.h"

#include "kavi_preset_browser/BrowserController.h"
#include "kavi_preset_browser/FilterSelector.h"

#include <gtest/gtest.h>

namespace kavi::PresetBrowser
{
using browsertest::FixtureLibrary;
using browsertest::PartSource;
using browsertest::RecordingAnalytics;

namespace
{
struct BrowserFixture
{
    explicit BrowserFixture (const juce::String& name) : fixture (name), loaded ((fixture.writeParts(), fixture.load())), parts (fixture.library)
    {
        view.setKind (BrowserView::Kind::listOnly);
        view.setBounds (0, 0, 400, 500);
        controller = std::make_unique<BrowserController> (
            fixture.library, parts.source, view, analytics, BrowserController::ShowSoundpacks::no,
            BrowserController::BrowserToolTips { "Find that exact part by searching here", "Select here to select a random part from the filtered list" },
            "part", [this] (const Preset& p) { chosen.add (p.name); }, "part");
    }

    juce::Component* listContent() { return view.listWithHeader.listPanel.content.getContent(); }

    FixtureLibrary fixture;
    bool loaded;
    PartSource parts;
    RecordingAnalytics analytics;
    BrowserView view;
    juce::StringArray chosen;
    std::unique_ptr<BrowserController> controller;
};
} // namespace

TEST (BrowserView, KindsAndHeaderLayout)
{
    BrowserView view;
    view.setBounds (0, 0, 556, 400);
    view.setKind (BrowserView::Kind::listOnly);
    EXPECT_FALSE (view.filtersPanelFrame.isVisible());
    EXPECT_EQ (view.listWithHeader.getBounds(), view.getLocalBounds());
    EXPECT_TRUE (view.controls.filterSelector.isVisible());
    EXPECT_FALSE (view.controls.locationFilterView.isVisible());

    view.setKind (BrowserView::Kind::listAndFilters);
    EXPECT_TRUE (view.filtersPanelFrame.isVisible());
    EXPECT_EQ (view.filtersPanelFrame.getWidth(), 350); // 7/11 of 550
    EXPECT_FALSE (view.controls.filterSelector.isVisible());

    auto& header = view.listWithHeader.header;
    view.setKind (BrowserView::Kind::listOnly);
    const float h = std::ceil (header.randomiseButton.getDesiredSize().getHeight());
    EXPECT_EQ (header.getDesiredSize().getHeight(), 6.0f + 3.0f * (h + 6.0f)); // rows A, B and the dimensions row
    EXPECT_EQ (view.listWithHeader.listPanel.getY(), view.listWithHeader.headerPanel.getBottom() + 6);

    // The selector's arrow follows its mode and never exceeds 8 pixels.
    auto& selector = view.controls.filterSelector;
    selector.setMode (PresetListHeaderContent::FilterSelector::Mode::open);
    EXPECT_EQ (selector.getMode(), PresetListHeaderContent::FilterSelector::Mode::open);
    selector.setSize (100, 30);
    EXPECT_EQ (selector.getIconArea().getWidth(), 8.0f);
    selector.setSize (100, 6);
    EXPECT_EQ (selector.getIconArea().getWidth(), 6.0f);

    Panel pill (nullptr);
    EXPECT_EQ (pill.getDesiredSize(), juce::Rectangle<float> (0.0f, 0.0f, 6.0f, 6.0f));

    // The toggler: name on the left, both arrows together at the right end.
    PresetTogglerView toggler;
    EXPECT_EQ (toggler.getDesiredSize().getWidth(), 300.0f);
    toggler.setBounds (0, 0, 300, 30);
    EXPECT_EQ (toggler.previousButton.getRight(), toggler.nextButton.getX());
    EXPECT_EQ (toggler.nextButton.getRight(), 297);
    EXPECT_EQ (toggler.nameLabel.getX(), 9);
    toggler.tagIcon = std::make_unique<gui::IconComponent> (FilterTagData::getDataForTag ("Kick").icon);
    toggler.addAndMakeVisible (*toggler.tagIcon);
    toggler.resized();
    EXPECT_EQ (toggler.tagIcon->getBounds(), juce::Rectangle<int> (9, 7, 16, 16));
    EXPECT_EQ (toggler.nameLabel.getX(), 31);
}

TEST (BrowserController, ListSearchFavouritesAndClearAll)
{
    BrowserFixture browser ("browser-main");
    ASSERT_TRUE (browser.loaded);
    auto& controls = browser.view.controls;
    EXPECT_EQ (browser.listContent(), &controls.listView);
    EXPECT_EQ (controls.searchEditor.editor.getTextToShowWhenEmpty(), "Search");
    EXPECT_EQ (controls.randomiseButton.getTooltip(), "Select here to select a random part from the filtered list");
    EXPECT_EQ (controls.listView.tracker.getNumTrackedItems(), 5);
    EXPECT_EQ (browser.view.listWithHeader.listView.tracker.getTrackedItem (0)->button.getTooltip(),
               "Add or remove this part from your favourites list");

    // Typing filters the list through the data source's search text.
    controls.searchEditor.editor.setText ("zzz", true);
    PartSource::settle();
    EXPECT_EQ (browser.parts.source.getSearchText().toString(), "zzz");
    EXPECT_EQ (browser.listContent(), &browser.view.listWithHeader.noPresetsView);

    // "Clear all filters" empties every filter, the text included.
    browser.parts.source.getFilter<PresetList::Filters::Favourite>().setFavouritesOnly (true);
    EXPECT_TRUE (controls.favouritesButton.getToggleState());
    controls.clearAllButton.onClick();
    PartSource::settle();
    EXPECT_FALSE (controls.favouritesButton.getToggleState());
    EXPECT_EQ (controls.searchEditor.editor.getText(), "");
    EXPECT_EQ (browser.listContent(), &controls.listView);

    // The heart shows only favourites and logs when it turns on.
    browsertest::pressButton (controls.favouritesButton);
    EXPECT_TRUE (browser.parts.source.getFilter<PresetList::Filters::Favourite>().isFavouritesOnly());
    PartSource::settle();
    EXPECT_EQ (browser.parts.names().size(), 0);

    // The search text outlives the controller and comes back with the next one.
    controls.searchEditor.editor.setText ("kick", true);
    browser.controller.reset();
    EXPECT_EQ (browser.parts.source.getSearchText().toString(), "kick");
    EXPECT_EQ (controls.searchEditor.editor.getText(), "");
    EXPECT_EQ (controls.randomiseButton.onClick, nullptr);
}

TEST (BrowserController, SearchAnalyticsWaitForTypingAndRespectConsent)
{
    BrowserFixture browser ("browser-search");
    juce::TextEditor editor;
    RecordingAnalytics analytics;
    bool allowed = false;
    TextEditorTextChanged tracker ({ analytics, {}, {} }, "part_browser_searched", "preset_browser_search_text", editor);
    tracker.isTextAllowed = [&] { return allowed; };

    editor.setText ("ki", true);
    editor.setText ("kick", true);
    test::pumpFor (300);
    EXPECT_EQ (analytics.count ("part_browser_searched"), 0); // still typing
    test::pumpUntil ([&] { return analytics.count ("part_browser_searched") == 1; }, 2000);
    ASSERT_EQ (analytics.count ("part_browser_searched"), 1);
    EXPECT_TRUE (analytics.last ("part_browser_searched")->parameterNames.isEmpty()); // no consent: no text

    allowed = true;
    editor.setText ("snare", true);
    test::pumpUntil ([&] { return analytics.count ("part_browser_searched") == 2; }, 2000);
    EXPECT_EQ (analytics.last ("part_browser_searched")->parameters["preset_browser_search_text"], "snare");
}

TEST (BrowserController, DicePicksAnotherExistingPreset)
{
    BrowserFixture browser ("browser-dice");
    auto& list = browser.controller->listController;
    for (int i = 0; i < 10; ++i)
    {
        const auto before = list.getCurrentPreset();
        browser.controller->selectRandomPreset();
        EXPECT_NE (list.getCurrentPreset().uid, before.uid);
        EXPECT_TRUE (list.getCurrentPreset().file.existsAsFile());
    }
    EXPECT_EQ (browser.chosen.size(), 10);

    // A single preset left: the dice keeps it; an empty list: nothing happens.
    browser.parts.source.getSearchText() = list.getCurrentPreset().name;
    PartSource::settle();
    const auto only = list.getCurrentPreset();
    browser.controller->selectRandomPreset();
    EXPECT_EQ (list.getCurrentPreset().uid, only.uid);
    browser.parts.source.getSearchText() = "zzz";
    PartSource::settle();
    browser.controller->selectRandomPreset();
    EXPECT_EQ (list.getCurrentPreset().uid, only.uid);
}

TEST (BrowserController, EmptyListViewOnlyAfterLoading)
{
    FixtureLibrary fixture ("browser-empty");
    PartSource parts (fixture.library);
    RecordingAnalytics analytics;
    BrowserView view;
    auto make = [&] {
        return std::make_unique<BrowserController> (fixture.library, parts.source, view, analytics, BrowserController::ShowSoundpacks::no,
                                                    BrowserController::BrowserToolTips {}, "kit", nullptr, "kit");
    };
    {
        auto controller = make(); // nothing to load: the (empty) list
        EXPECT_EQ (view.listWithHeader.listPanel.content.getContent(), &view.listWithHeader.listView);
    }
    fixture.setLocations(); // folders that hold nothing
    fixture.library.launchLoadingThread();
    auto controller = make();
    EXPECT_EQ (view.listWithHeader.listPanel.content.getContent(), &view.listWithHeader.listView); // still loading
    ASSERT_TRUE (test::pumpUntil ([&] { return ! fixture.library.isLoading(); }, 10000));
    PartSource::settle();
    controller->presetListDataUpdated();
    EXPECT_EQ (view.listWithHeader.listPanel.content.getContent(), &view.listWithHeader.noPresetsView);
}

TEST (FilterSelector, QuickFilterOverlayTogglesTagsAndLogs)
{
    FixtureLibrary fixture ("overlay");
    fixture.writeParts();
    ASSERT_TRUE (fixture.load());
    PartSource parts (fixture.library);
    auto& instruments = parts.source.getFilter<PresetList::Filters::InstrumentType>();
    auto& locations = parts.source.getFilter<PresetList::Filters::Locations>();
    locations.setLocations ({ PresetList::Filters::Locations::factory });
    instruments.setInstrumentTypes ({ "Tom" });

    RecordingAnalytics analytics;
    FilterSelectorView view;
    FilterSelectorController controller (view, fixture.library, analytics, parts.source, 240.0f, "part");
    ASSERT_EQ (view.groups.size(), 1u);
    auto& group = *view.groups[0];
    EXPECT_EQ (group.items.size(), 7u);
    EXPECT_EQ (group.getNumColumns(), 3);
    EXPECT_EQ (group.getNumRows(), 3);
    EXPECT_EQ (view.getDesiredSize().getWidth(), 240.0f);

    auto tile = [&group] (const juce::String& n) -> FilterSelectorView::FilterGroup::Item& {
        for (auto& item : group.items)
            if (item->name == n)
                return *item;
        throw std::runtime_error ("no tile");
    };
    EXPECT_TRUE (tile ("Tom").selected);

    tile ("Snare").mouseUp (browsertest::mouseUpOn (tile ("Snare"), { 15.0f, 0.0f })); // a drag
    EXPECT_FALSE (tile ("Snare").selected);
    tile ("Snare").mouseUp (browsertest::mouseUpOn (tile ("Snare")));
    tile ("Kick").mouseUp (browsertest::mouseUpOn (tile ("Kick")));
    EXPECT_EQ (instruments.getInstrumentTypes(), (std::set<juce::String> { "Kick", "Snare", "Tom" }));
    auto* event = analytics.last ("part_browser_instrument_filtered");
    ASSERT_NE (event, nullptr);
    EXPECT_EQ (event->parameters["preset_browser_instrument_selected"], "Kick|Snare|Tom");
    EXPECT_EQ (event->parameters["browser_view_type"], "minimised");

    // Another display of the same filter follows at once.
    instruments.setInstrumentTypes ({});
    EXPECT_FALSE (tile ("Kick").selected);

    tile ("Kick").mouseUp (browsertest::mouseUpOn (tile ("Kick")));
    view.clearButton.onClick();
    EXPECT_TRUE (instruments.getInstrumentTypes().empty());
    EXPECT_EQ (locations.getLocations(), std::set<PresetList::Filters::Locations::Location> { PresetList::Filters::Locations::factory });
    EXPECT_EQ (analytics.count ("part_browser_clear_all_clicked"), 1);
}

TEST (FilterSelector, FewerThanTwoItemsGiveNoGroup)
{
    FixtureLibrary fixture ("overlay-empty");
    PresetList::DataSource source (fixture.library, { PluginType::TAVEMFlute });
    RecordingAnalytics analytics;
    FilterSelectorView view;
    FilterSelectorController controller (view, fixture.library, analytics, source, std::nullopt, "part");
    EXPECT_TRUE (view.groups.empty());
    EXPECT_EQ (view.getDesiredSize().getWidth(), 8.0f);

    FilterSelectorView::FilterGroup four ("Instrument", FilterSelectorView::FilterGroup::LayoutKind::squareItems, 3);
    for (auto* n : { "A", "B", "C", "D" })
        four.addItem<FilterSelectorView::FilterGroup::TextAndIconItem> (n, {}, juce::Colours::red, {});
    EXPECT_EQ (four.getNumColumns(), 3);
    EXPECT_EQ (four.getNumRows(), 2);
}
} // namespace kavi::PresetBrowser
