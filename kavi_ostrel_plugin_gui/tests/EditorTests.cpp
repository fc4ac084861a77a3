#include "kavi_ostrel_plugin_gui/tests/EditorTestSupport.h"

#include "kavi_ostrel_plugin_gui/editor/OstrelPluginEditor.h"
#include "kavi_ostrel_plugin_gui/mainview/MainViewController.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"

#include <gtest/gtest.h>

using namespace kavi;

namespace
{
struct EditorFixture : ::testing::Test
{
    EditorFixture()
    {
        core().state.sharedInstanceState.onboarding.showOnboarding = false;
        core().analytics.addEndpoint (std::make_unique<test::EventLog> (events));
    }

    CoreDependencyManager& core() { return processor.getCoreDependencies(); }
    GUIState& gui() { return core().state.guiState; }

    std::unique_ptr<OstrelPluginEditor> open()
    {
        return std::unique_ptr<OstrelPluginEditor> (static_cast<OstrelPluginEditor*> (processor.createEditor()));
    }

    OstrelMainView& mainViewOf (OstrelPluginEditor& editor)
    {
        return *dynamic_cast<OstrelMainView*> (editor.getGUIDependencies().pageFrameController.getPageView());
    }

    OstrelPluginProcessor processor;
    juce::StringArray events;
};
} // namespace

TEST_F (EditorFixture, OpensAtTheSavedSizeNeverBelowTheMinimumAndSavesItOnClose)
{
    EXPECT_TRUE (processor.hasEditor());
    {
        auto editor = open();
        EXPECT_EQ (editor->getWidth(), 820);
        EXPECT_EQ (editor->getHeight(), 700);
        EXPECT_EQ (editor->getGUIDependencies().navigator.getCurrentPage(), 0);
        editor->setSize (1000, 800);
    }
    EXPECT_EQ (gui().state[ids::GUIState::windowSize].toString(), "0 0 1000 800");

    gui().state.setProperty (ids::GUIState::windowSize, "0 0 500 900", nullptr);
    auto editor = open();
    EXPECT_EQ (editor->getBounds().getWidth(), 820);
    EXPECT_EQ (editor->getHeight(), 900);

    // A restored project's size reaches the open editor, not below the minimum.
    gui().state.setProperty (ids::GUIState::windowSize, "0 0 1200 650", nullptr);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 700);

    // The user cannot shrink it below the minimum either.
    juce::Rectangle<int> bounds (0, 0, 300, 300);
    editor->getConstrainer()->checkBounds (bounds, editor->getBounds(), {}, false, false, false, false);
    EXPECT_GE (bounds.getWidth(), 820);
    EXPECT_GE (bounds.getHeight(), 700);
}

TEST_F (EditorFixture, TheOpenEditorHoldsTheUnitsAndClosingGivesThemBack)
{
    auto& connectivity = core().state.connectivityState;
    int changes = 0;
    ScopedConnection c = connectivity.onHoldingChanged.connect ([&changes] { ++changes; });
    {
        auto editor = open();
        EXPECT_TRUE (connectivity.holding);
    }
    EXPECT_FALSE (connectivity.holding);
    EXPECT_EQ (changes, 2);

    auto again = open();
    EXPECT_TRUE (connectivity.holding);
}

TEST_F (EditorFixture, ResizesAreLoggedOnceAfterTheUserStops)
{
    auto editor = open();
    test::pumpMessages (700); // the size taken while opening is not logged
    events.clear();

    for (int i = 0; i < 5; ++i)
    {
        editor->setSize (900 + 10 * i, 750);
        test::pumpMessages (50);
    }
    editor->setTopLeftPosition (20, 20); // a move alone logs nothing
    test::pumpMessages (800);
    EXPECT_EQ (events, juce::StringArray ({ "window_resized window_size=940x750" }));
}

TEST_F (EditorFixture, OverlayStateFollowsTheLayerAndTheAnchor)
{
    auto editor = open();
    auto& deps = editor->getGUIDependencies();
    auto& navigator = deps.navigator;
    auto& main = mainViewOf (*editor);

    navigator.setOverlayAdjacentComponent (&main.topBar.settingsButton);
    const auto published = juce::Rectangle<int>::fromString (gui().state[ids::GUIState::activeOverlayAdjacentBounds].toString());
    EXPECT_EQ (published, editor->getLocalArea (&main.topBar.settingsButton, main.topBar.settingsButton.getLocalBounds()));

    auto anchor = navigator.getOverlayAdjacentBoundsValue();
    deps.pageFrameController.showOverlay (gui::AlignedOverlayPair (std::in_place, test::makeContent (200, 100), anchor,
                                                                   gui::AlignedOverlayView::AlignType::below,
                                                                   gui::OverlayBackgroundType::shown));
    EXPECT_TRUE ((bool) gui().state[ids::GUIState::overlayIsActive]);

    auto* overlay = dynamic_cast<gui::AlignedOverlayView*> (deps.pageFrameController.getOverlayView());
    ASSERT_NE (overlay, nullptr);
    const auto before = overlay->contentSlot.getBounds();

    // The anchor moves with the editor's width; the overlay follows it.
    editor->setSize (1100, 700);
    test::pumpMessages();
    const auto moved = juce::Rectangle<int>::fromString (gui().state[ids::GUIState::activeOverlayAdjacentBounds].toString());
    EXPECT_NE (moved, published);
    EXPECT_EQ (overlay->contentSlot.getRight(), moved.getRight());
    EXPECT_NE (overlay->contentSlot.getBounds(), before);

    deps.pageFrameController.showOverlay ({});
    test::pumpMessages();
    EXPECT_FALSE ((bool) gui().state[ids::GUIState::overlayIsActive]);
    EXPECT_EQ (gui().state[ids::GUIState::activeOverlayAdjacentBounds].toString(), "0 0 0 0");

    // The old anchor's moves write nothing any more.
    editor->setSize (1000, 700);
    EXPECT_EQ (gui().state[ids::GUIState::activeOverlayAdjacentBounds].toString(), "0 0 0 0");

    // A second goToMainView neither rebuilds nor hides.
    auto* page = deps.pageFrameController.getPageView();
    deps.pageFrameController.showOverlay (gui::OverlayPair (std::in_place, test::makeContent(), gui::OverlayDismissByUserType::never,
                                                            gui::OverlayBackgroundType::shown));
    navigator.goToMainView();
    EXPECT_EQ (deps.pageFrameController.getPageView(), page);
    EXPECT_NE (deps.pageFrameController.getOverlayView(), nullptr);
}

TEST_F (EditorFixture, ClosingWithAnAlignedOverlayOpenIsSafe)
{
    for (int round = 0; round < 2; ++round)
    {
        auto editor = open();
        auto& deps = editor->getGUIDependencies();
        auto& main = mainViewOf (*editor);
        deps.navigator.setOverlayAdjacentComponent (&main.topBar.settingsButton);
        auto anchor = deps.navigator.getOverlayAdjacentBoundsValue();
        deps.pageFrameController.showOverlay (gui::AlignedOverlayPair (std::in_place, test::makeContent(), anchor,
                                                                       gui::AlignedOverlayView::AlignType::below,
                                                                       gui::OverlayBackgroundType::shown));
        if (round == 1)
            editor->setSize (900, 720); // a resize pending as the editor closes
        editor.reset();
        test::pumpMessages();
    }
    SUCCEED();
}
