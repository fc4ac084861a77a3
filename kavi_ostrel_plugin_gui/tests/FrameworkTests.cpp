#include "kavi_ostrel_plugin_gui/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace kavi;
using namespace kavi::gui;

namespace
{
bool takesClicks (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self;
}

struct RecordingListener : PageFrameController::Listener
{
    void overlayLayerWillBeShown() override { events.add ("shown"); }
    void overlayLayerHasBeenHidden() override { events.add ("hidden"); }
    juce::StringArray events;
};

struct FakeTopBar : TopBarBase
{
    juce::Rectangle<float> getDesiredSize() const override { return { 0, 0, -1, height }; }
    float height = 40.0f;
};

struct Fixture : ::testing::Test
{
    Fixture()
    {
        frame.setBounds (0, 0, 800, 600);
        controller.addListener (&listener);
    }
    ~Fixture() override { controller.removeListener (&listener); }

    void clickOn (juce::Component& c, juce::Point<float> where)
    {
        frame.mouseUp (test::makeMouseUp (c, where));
    }

    PageFrame frame;
    PageFrameController controller { frame };
    RecordingListener listener;
};

OverlayPair makeOverlay (OverlayDismissByUserType type, int* destroyed = nullptr, test::CountingContentController** content = nullptr)
{
    auto c = test::makeContent (100, 50, destroyed);
    if (content != nullptr)
        *content = static_cast<test::CountingContentController*> (c.controller.get());
    return OverlayPair (std::in_place, std::move (c), type, OverlayBackgroundType::shown);
}
} // namespace

TEST_F (Fixture, FrameLayoutFollowsTheTopBarAndClipsItToTheFrame)
{
    EXPECT_EQ (frame.pageSlot.getBounds(), juce::Rectangle<int> (0, 0, 800, 600));
    EXPECT_EQ (frame.overlayLayer.getBounds(), juce::Rectangle<int> (0, 0, 800, 600));

    FakeTopBar bar;
    frame.topBarSlot.setContent (&bar, false, true, true);
    bar.height = 39.2f;
    frame.resized();
    EXPECT_EQ (frame.topBarSlot.getBounds(), juce::Rectangle<int> (0, 0, 800, 40));
    EXPECT_EQ (frame.pageSlot.getBounds(), juce::Rectangle<int> (0, 40, 800, 560));

    bar.height = 900.0f;
    frame.resized();
    EXPECT_EQ (frame.topBarSlot.getHeight(), 600);
    EXPECT_EQ (frame.pageSlot.getBounds(), juce::Rectangle<int> (0, 600, 800, 0));
    frame.topBarSlot.setContent (nullptr, false, true, false);
}

TEST_F (Fixture, BackgroundClicksDismissLaterAndOnlyBesideTheContent)
{
    int destroyed = 0;
    controller.showOverlay (makeOverlay (OverlayDismissByUserType::backgroundClick, &destroyed));
    EXPECT_EQ (listener.events, juce::StringArray ({ "shown" }));
    EXPECT_TRUE (takesClicks (frame.overlayLayer));
    EXPECT_TRUE (frame.overlayLayer.isAlwaysOnTop());

    auto* view = controller.getOverlayView();
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getBounds(), frame.getLocalBounds());
    EXPECT_EQ (view->contentSlot.getBounds(), juce::Rectangle<int> (350, 275, 100, 50));

    // On the content: nothing.
    clickOn (*view->contentSlot.getContent(), { 5, 5 });
    test::pumpMessages();
    EXPECT_NE (controller.getOverlayView(), nullptr);

    // Beside it, twice before the loop runs: closed once, later.
    clickOn (frame.overlayLayer, { 5, 5 });
    clickOn (frame.overlayLayer, { 5, 5 });
    EXPECT_NE (controller.getOverlayView(), nullptr);
    test::pumpMessages();
    EXPECT_EQ (controller.getOverlayView(), nullptr);
    EXPECT_EQ (destroyed, 1);
    EXPECT_EQ (listener.events, juce::StringArray ({ "shown", "hidden" }));
    EXPECT_FALSE (takesClicks (frame.overlayLayer));
    EXPECT_EQ (frame.overlayLayer.getNumChildComponents(), 0);
}

TEST_F (Fixture, NeverDismissIgnoresTheBackgroundButNotTheContent)
{
    test::CountingContentController* content = nullptr;
    controller.showOverlay (makeOverlay (OverlayDismissByUserType::never, nullptr, &content));
    clickOn (frame.overlayLayer, { 5, 5 });
    test::pumpMessages();
    ASSERT_NE (controller.getOverlayView(), nullptr);

    content->requestDismissal();
    EXPECT_NE (controller.getOverlayView(), nullptr);
    test::pumpMessages();
    EXPECT_EQ (controller.getOverlayView(), nullptr);
}

TEST_F (Fixture, ReplacingAndHidingOverlaysNotifiesAsTheLayerChanges)
{
    int destroyedA = 0;
    test::CountingContentController* contentA = nullptr;
    controller.showOverlay (makeOverlay (OverlayDismissByUserType::backgroundClick, &destroyedA, &contentA));
    controller.showOverlay (makeOverlay (OverlayDismissByUserType::backgroundClick));
    EXPECT_EQ (destroyedA, 1);
    EXPECT_EQ (listener.events, juce::StringArray ({ "shown" }));

    controller.showOverlay ({});
    EXPECT_EQ (controller.getOverlayView(), nullptr);
    test::pumpMessages();
    EXPECT_EQ (listener.events, juce::StringArray ({ "shown", "hidden", "hidden" }));

    // Showing nothing while nothing is shown does nothing.
    controller.showOverlay ({});
    test::pumpMessages();
    EXPECT_EQ (listener.events.size(), 3);
}

TEST_F (Fixture, APendingDismissalNeverRemovesAnOverlayShownAfterIt)
{
    controller.showOverlay (makeOverlay (OverlayDismissByUserType::backgroundClick));
    clickOn (frame.overlayLayer, { 5, 5 });
    EXPECT_TRUE (controller.isDismissalPending());

    controller.showOverlay (makeOverlay (OverlayDismissByUserType::backgroundClick));
    auto* shownAfter = controller.getOverlayView();
    test::pumpMessages();
    EXPECT_EQ (controller.getOverlayView(), shownAfter);
    EXPECT_EQ (frame.overlayLayer.getContent(), shownAfter);

    // Hidden by an empty pair, then shown again before the loop runs.
    controller.showOverlay ({});
    controller.showOverlay (makeOverlay (OverlayDismissByUserType::backgroundClick));
    auto* again = controller.getOverlayView();
    test::pumpMessages();
    EXPECT_EQ (controller.getOverlayView(), again);
    EXPECT_TRUE (takesClicks (frame.overlayLayer));
}

TEST_F (Fixture, APartialPageNeverLeavesADanglingSlot)
{
    struct CountingView : View
    {
        explicit CountingView (int& d) : destroyed (d) {}
        ~CountingView() override { ++destroyed; }
        int& destroyed;
    };
    int destroyed = 0;
    controller.showPage ({ std::make_unique<CountingView> (destroyed), std::make_unique<Controller>() });
    auto* first = controller.getPageView();
    EXPECT_EQ (frame.pageSlot.getContent(), first);
    EXPECT_EQ (first->getBounds(), frame.pageSlot.getLocalBounds());

    // A view without a controller: the old page goes, the slot holds nothing.
    controller.showPage ({ std::make_unique<CountingView> (destroyed), nullptr });
    EXPECT_EQ (destroyed, 1);
    EXPECT_EQ (frame.pageSlot.getContent(), nullptr);
    EXPECT_EQ (frame.pageSlot.getNumChildComponents(), 0);
    frame.resized(); // lays out the empty slot without touching the dead view

    controller.showPage ({ std::make_unique<CountingView> (destroyed), std::make_unique<Controller>() });
    EXPECT_EQ (destroyed, 2);
    EXPECT_EQ (frame.pageSlot.getContent(), controller.getPageView());
}

//==============================================================================
namespace
{
struct AlignedFixture : ::testing::Test
{
    AlignedFixture()
    {
        anchor = juce::Rectangle<int>().toString();
    }

    AlignedOverlayPair make (AlignedOverlayView::AlignType side, float w = 100, float h = 50)
    {
        AlignedOverlayPair pair (std::in_place, test::makeContent (w, h), anchor, side, OverlayBackgroundType::none);
        pair.view->setBounds (0, 0, 800, 600);
        return pair;
    }

    juce::Value anchor;
};
} // namespace

TEST_F (AlignedFixture, PlacesTheContentBesideTheAnchorOrOnTheOppositeSide)
{
    using AT = AlignedOverlayView::AlignType;
    struct Case
    {
        AT side;
        juce::Rectangle<int> anchorBounds;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { AT::below, { 300, 100, 50, 20 }, { 250, 120, 100, 50 } },  // below, right edges aligned
        { AT::below, { 30, 100, 50, 20 }, { 30, 120, 100, 50 } },    // too narrow to the left: left edges aligned
        { AT::below, { 300, 560, 50, 20 }, { 250, 510, 100, 50 } },  // no room below: above
        { AT::above, { 300, 10, 50, 20 }, { 250, 30, 100, 50 } },    // no room above: below
        { AT::left, { 5, 100, 50, 20 }, { 55, 100, 100, 50 } },      // far left: right, unchecked
        { AT::right, { 780, 100, 10, 20 }, { 680, 100, 100, 50 } },  // no room right: left
        { AT::right, { 100, 580, 10, 10 }, { 110, 540, 100, 50 } },  // bottom edges aligned
    };

    for (const auto& c : cases)
    {
        anchor = c.anchorBounds.toString();
        auto pair = make (c.side);
        EXPECT_EQ (pair.view->contentSlot.getBounds(), c.expected) << c.anchorBounds.toString();
    }
}

TEST_F (AlignedFixture, CentresWithoutAnchorAndFollowsItsChanges)
{
    anchor = "not a rectangle";
    auto pair = make (AlignedOverlayView::AlignType::below);
    EXPECT_EQ (pair.view->contentSlot.getBounds(), juce::Rectangle<int> (350, 275, 100, 50));

    // The value tells its listeners through the message loop.
    anchor = juce::Rectangle<int> (300, 100, 50, 20).toString();
    test::pumpMessages();
    EXPECT_EQ (pair.view->contentSlot.getBounds(), juce::Rectangle<int> (250, 120, 100, 50));

    anchor = "0 0 0 0";
    test::pumpMessages();
    EXPECT_EQ (pair.view->contentSlot.getBounds(), juce::Rectangle<int> (350, 275, 100, 50));

    // A content larger than the view starts at a negative position.
    auto big = make (AlignedOverlayView::AlignType::below, 1000, 50);
    EXPECT_EQ (big.view->contentSlot.getX(), -100);
}

TEST_F (AlignedFixture, AnAboveOverlayThatDoesNotFitIsClampedToZero)
{
    anchor = juce::Rectangle<int> (300, 10, 50, 20).toString();
    auto pair = make (AlignedOverlayView::AlignType::left, 400, 650);
    // Left does not fit (400 > 300): right; bottom-aligned gives a negative y, raised to 0.
    EXPECT_EQ (pair.view->contentSlot.getBounds(), juce::Rectangle<int> (350, 0, 400, 650));
}
