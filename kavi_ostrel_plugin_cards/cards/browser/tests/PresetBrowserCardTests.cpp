#include <gtest/gtest.h>

#include "kavi_ostrel_plugin_cards/PresetBrowserCardController.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_core/ProductFolders.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"
#include "kavi_preset_browser/tests/Fixture.h"

using namespace kavi;

namespace
{
using browsertest::pressButton;
using browsertest::uid;

/** Kits and parts written where the instance's library looks for user presets. */
void writeFixturePresets()
{
    const auto folder = ProductFolders::getUserDocumentsFolder().getChildFile ("KAVI/Ombrelith");
    const auto write = [&folder] (const juce::String& path, const juce::String& text) {
        const auto file = folder.getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
    };
    write ("Kits/Card Alpha.Ombrelith", "<kit uuid=\"" + uid (7101) + "\" description=\"\"/>");
    write ("Kits/Card Beta.Ombrelith", "<kit uuid=\"" + uid (7102) + "\" description=\"\"/>");
    write ("Parts/Card Kick.Ombrelith_single", "<part uuid=\"" + uid (7201) + "\" name=\"Card Kick\" range=\"36,36\" tags=\"Kick,Acoustic\" description=\"\"/>");
    write ("Parts/Card Snare.Ombrelith_single", "<part uuid=\"" + uid (7202) + "\" name=\"Card Snare\" range=\"36,36\" tags=\"Snare,Analog\" description=\"\"/>");
}

/** The uids of the rows the card's list shows. */
juce::StringArray listedUids (PresetBrowserCard& card)
{
    juce::StringArray result;
    auto& tracker = card.browserView.listWithHeader.listView.tracker;
    for (int i = 0; i < tracker.getNumTrackedItems(); ++i)
        result.add (tracker.getTrackedItem (i)->preset.uid);
    return result;
}

/** Picks the row of a preset the way a click on it does. */
bool chooseInList (PresetBrowserCard& card, const juce::String& presetUid)
{
    auto& tracker = card.browserView.listWithHeader.listView.tracker;
    for (int i = 0; i < tracker.getNumTrackedItems(); ++i)
        if (auto* row = tracker.getTrackedItem (i); row->preset.uid == presetUid)
        {
            tracker.clearSingleSelection();
            tracker.setItemSelected (*row, true, juce::sendNotificationSync);
            return true;
        }
    return false;
}

/** A real instance with the card and its controller, as the main view builds them. */
struct BrowserCardInstance : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE (test::pumpUntil ([this] { return ! core.soundLibrary.isLoading(); }, 20000));
        card.setBounds (0, 0, 420, 760);
        controller = std::make_unique<PresetBrowserCardController> (
            state.synthState, state.assignmentState, core.synthDataSource, state.parameters.global, core.analytics, card,
            PresetBrowserCardController::makeModeRefs (core.synthDataSource, core.padDataSource, state.modeMembers.padState, core.soundLibrary,
                                                       state.modeMembers.presetBrowserGUIState, card));
        card.browserView.setKind (PresetBrowser::BrowserView::Kind::listOnly);
    }

    void TearDown() override { controller.reset(); }

    /** Waits until the list shows every one of the uids. */
    bool listShows (std::initializer_list<int> ids)
    {
        return test::pumpUntil ([&] {
            const auto shown = listedUids (card);
            return std::all_of (ids.begin(), ids.end(), [&shown] (int id) { return shown.contains (uid (id)); });
        }, 5000);
    }

    static bool writeOnce()
    {
        writeFixturePresets();
        return true;
    }

    bool written = writeOnce();
    OstrelPluginProcessor processor;
    CoreDependencyManager& core = processor.getCoreDependencies();
    OstrelState& state = core.state;
    PresetBrowserCard card;
    std::unique_ptr<PresetBrowserCardController> controller;
};
} // namespace

TEST (PresetBrowserCard, BuildsHeaderBrowserAndTooltipsAndLaysOut)
{
    PresetBrowserCard card;
    card.setBounds (0, 0, 400, 700);

    auto& header = card.header;
    EXPECT_EQ (header.kitsButton.text, "Kits");
    EXPECT_EQ (header.partsButton.text, "Parts");
    EXPECT_EQ (header.clearAllFiltersButton.text, "Clear All Filters");
    EXPECT_EQ (header.partsButton.kind, gui::ButtonKind::tab);
    EXPECT_EQ (header.clearAllFiltersButton.kind, gui::ButtonKind::contained);
    EXPECT_EQ (header.kitsButton.getTooltip(), OstrelTooltipCopy::kitsBrowser);
    EXPECT_EQ (header.partsButton.getTooltip(), OstrelTooltipCopy::partsBrowser);
    EXPECT_EQ (header.clearAllFiltersButton.getTooltip(), OstrelTooltipCopy::browserClearAllFilters);
    EXPECT_EQ (header.background.getKind(), gui::BackgroundKind::cardHeader);

    EXPECT_EQ (header.getBounds().getY(), 0);
    EXPECT_GT (header.getHeight(), 0);
    for (auto* b : { &header.kitsButton, &header.partsButton, &header.clearAllFiltersButton })
    {
        EXPECT_TRUE (header.getLocalBounds().contains (b->getBounds())) << b->text;
        EXPECT_GT (b->getWidth(), 0) << b->text;
    }
    EXPECT_LT (header.partsButton.getRight(), header.clearAllFiltersButton.getX());
    EXPECT_GE (card.browserView.getY(), header.getBottom());
    EXPECT_LE (card.browserView.getBottom(), card.getHeight());
    EXPECT_GT (card.browserView.getHeight(), 300);

    auto& panel = card.browserView.filtersPanel;
    EXPECT_TRUE (panel.scrollableInstrumentView.isVisible());
    EXPECT_FALSE (panel.instrumentView.isVisible());
    EXPECT_EQ (panel.engineView.getTooltip(), OstrelTooltipCopy::browserFilterEngine);
    EXPECT_EQ (panel.instrumentView.getTooltip(), OstrelTooltipCopy::browserFilterInstrument);
    EXPECT_EQ (panel.scrollableInstrumentView.getTooltip(), OstrelTooltipCopy::browserFilterInstrument);
    EXPECT_EQ (panel.sourceView.getTooltip(), OstrelTooltipCopy::browserFilterSource);
    EXPECT_EQ (panel.soundpackView.getTooltip(), OstrelTooltipCopy::browserFilterSoundpack);

    card.setBounds (0, 0, 10, 10); // too small for the header: nothing goes negative
    EXPECT_GE (card.browserView.getWidth(), 0);
    EXPECT_GE (card.browserView.getHeight(), 0);
}

TEST_F (BrowserCardInstance, TabsSwitchBetweenKitsAndPartsAndStoreTheTab)
{
    auto& guiState = state.modeMembers.presetBrowserGUIState;
    auto& header = card.header;

    EXPECT_EQ (controller->getShownTab(), PresetBrowserCardController::kitsTab);
    ASSERT_TRUE (listShows ({ 7101, 7102 }));
    EXPECT_FALSE (listedUids (card).contains (uid (7201)));
    EXPECT_TRUE (header.kitsButton.getToggleState());

    pressButton (header.partsButton);
    EXPECT_EQ (guiState.getTab(), 1);
    EXPECT_EQ (controller->getShownTab(), PresetBrowserCardController::partsTab);
    ASSERT_TRUE (listShows ({ 7201, 7202 }));
    EXPECT_FALSE (listedUids (card).contains (uid (7101)));
    EXPECT_TRUE (header.partsButton.getToggleState());
    EXPECT_FALSE (header.kitsButton.getToggleState());
    EXPECT_TRUE (card.browserView.showFilterSelector);

    pressButton (header.kitsButton);
    EXPECT_EQ (guiState.getTab(), 0);
    ASSERT_TRUE (listShows ({ 7101, 7102 }));
    EXPECT_FALSE (card.browserView.showFilterSelector);

    // A stored tab the card does not know shows the kits.
    guiState.setTab (1);
    guiState.setTab (7);
    EXPECT_EQ (controller->getShownTab(), PresetBrowserCardController::kitsTab);
    EXPECT_TRUE (header.kitsButton.getToggleState());

    // "Clear All Filters" empties the shown list's filters.
    core.synthDataSource.getSearchText() = "nothing matches this";
    pressButton (header.clearAllFiltersButton);
    EXPECT_TRUE (core.synthDataSource.getSearchText().toString().isEmpty());
}

TEST_F (BrowserCardInstance, ChoosingAPresetLoadsItIntoTheSynthOrTheSelectedPad)
{
    ASSERT_TRUE (listShows ({ 7101, 7102 }));
    ASSERT_TRUE (chooseInList (card, uid (7102)));
    EXPECT_EQ (state.synthState.getSynthPresetUid(), uid (7102));

    // The list follows the synth when the kit changes elsewhere.
    state.synthState.setSynthPreset (core.soundLibrary.getPresetWithUid (uid (7101)));
    EXPECT_EQ (controller->getBrowserController()->listController.getCurrentPreset().uid, uid (7101));

    pressButton (card.header.partsButton);
    ASSERT_TRUE (listShows ({ 7201, 7202 }));
    auto& pads = state.modeMembers.padState;
    pads.selectPad (3);
    ASSERT_TRUE (chooseInList (card, uid (7202)));
    EXPECT_EQ (pads.pads[3].preset.uid, uid (7202));
    EXPECT_EQ (state.synthState.getSynthPresetUid(), uid (7101)); // the kit stays
}
