#include <gtest/gtest.h>

#include "kavi_ostrel_plugin_cards/VodivCard.h"
#include "kavi_ostrel_plugin_cards/cards/effects/VodivViewController.h"
#include "kavi_ostrel_plugin_cards/tests/CardsTestSupport.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"

using namespace kavi;

namespace
{
bool inside (juce::Component& c, juce::Component& root)
{
    return root.getLocalBounds().contains (root.getLocalArea (c.getParentComponent(), c.getBounds()));
}
} // namespace

TEST (VodivCard, LaysOutBothViewsAtTheMainViewsSizes)
{
    VodivCard card;
    EXPECT_EQ (card.cardTop.title.getText(), "Audio Effects");
    EXPECT_EQ (card.onOffButton.getTooltip(), OstrelTooltipCopy::vodivToggle);
    EXPECT_EQ (card.assignButton.getTooltip(), OstrelTooltipCopy::vodivAssign);

    // The effects card's area in the smallest and a large editor window.
    for (auto size : { juce::Rectangle<int> (0, 0, 540, 260), juce::Rectangle<int> (0, 0, 1100, 420) })
    {
        SCOPED_TRACE (size.toString());
        card.setBounds (size);
        card.dualView.setMode (DualVodivView::Mode::multi);

        EXPECT_FALSE (card.topCentre.getBounds().isEmpty());
        EXPECT_FALSE (card.dualView.getBounds().isEmpty());

        auto& multi = card.dualView.multi;
        for (size_t i = 0; i < multi.pads.size(); ++i)
        {
            EXPECT_GT (multi.pads[i].getWidth(), 2 * (int) XYPad::inset);
            EXPECT_GT (multi.pads[i].getHeight(), 2 * (int) XYPad::inset);
            EXPECT_TRUE (inside (multi.pads[i], card));
            EXPECT_TRUE (inside (multi.controls[i], card));
            EXPECT_LE (multi.pads[i].getBottom(), multi.controls[i].getY());
            if (i > 0)
            {
                EXPECT_LT (multi.pads[i - 1].getRight(), multi.pads[i].getX());
            }
        }

        card.dualView.setMode (DualVodivView::Mode::single);
        auto& single = card.dualView.single;
        EXPECT_FALSE (multi.isVisible());
        EXPECT_TRUE (single.isVisible());
        for (int shown : { 2, 0 })
        {
            single.setShownSlot (shown);
            for (size_t i = 0; i < single.pads.size(); ++i)
            {
                EXPECT_EQ (single.pads[i].isVisible(), (int) i == shown);
                EXPECT_TRUE (inside (single.pads[i], card));
                EXPECT_TRUE (inside (single.controls[i], card));
                EXPECT_FALSE (single.controls[i].showButton.getBounds().isEmpty());
            }
            EXPECT_TRUE (single.controls[(size_t) shown].showButton.getToggleState());
        }
    }

    card.setBounds (0, 0, 10, 10); // too small: nothing negative
    for (auto& pad : card.dualView.multi.pads)
        EXPECT_GE (pad.getWidth(), 0);
}

TEST (VodivCard, TabsAndShowButtonsAreRadioGroups)
{
    VodivCard card;
    auto& tabs = card.topCentre;
    EXPECT_TRUE (tabs.multiTab.getToggleState());
    EXPECT_FALSE (tabs.singleTab.getToggleState());
    for (auto* tab : { &tabs.multiTab, &tabs.singleTab })
    {
        EXPECT_EQ (tab->getRadioGroupId(), 9807);
        EXPECT_EQ (tab->getTooltip(), OstrelTooltipCopy::vodivViewTabs);
    }
    EXPECT_EQ (tabs.multiTab.text, "Multi");
    EXPECT_EQ (tabs.singleTab.text, "Single");

    tabs.singleTab.setToggleState (true, juce::dontSendNotification);
    EXPECT_FALSE (tabs.multiTab.getToggleState());

    auto& controls = card.dualView.single.controls;
    for (auto& c : controls)
    {
        EXPECT_EQ (c.showButton.getRadioGroupId(), 9806);
        EXPECT_EQ (c.latchButton.getRadioGroupId(), 0);
    }
    EXPECT_TRUE (controls[0].showButton.getToggleState());
    card.dualView.single.setShownSlot (3); // one show button on, across the slots' parents
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_EQ (controls[i].showButton.getToggleState(), i == 3);

    for (auto* pads : { &card.dualView.multi.pads, &card.dualView.single.pads })
        for (auto& pad : *pads)
            EXPECT_EQ (pad.getTooltip(), OstrelTooltipCopy::vodivXYPad);
}

//==============================================================================
namespace
{
struct VodivControllerFixture : testing::Test
{
    OstrelPluginProcessor processor;
    CoreDependencyManager& core = processor.getCoreDependencies();
    params::Vodiv& vodiv = core.parameters->vodiv;
    VodivCard card;
    cards_test::RecordingAnalytics analytics;
    std::unique_ptr<VodivViewController> controller;

    void SetUp() override
    {
        card.setBounds (0, 0, 1100, 420);
        controller = std::make_unique<VodivViewController> (core.state.vodivGUIState, core.multiVodivManager, vodiv,
                                                            core.vodivDataSource, card, analytics);
    }

    void TearDown() override { controller.reset(); }

    juce::ValueTree gui() { return core.state.guiState.state; }

    static float normalised (FloatParameter* p) { return p->convertTo0to1 (p->get()); }

    static void press (XYPad& pad, juce::Point<float> at)
    {
        pad.mouseDown (cards_test::mouseEventOn (pad, at, at));
    }
    static void drag (XYPad& pad, juce::Point<float> at) { pad.mouseDrag (cards_test::mouseEventOn (pad, at, at)); }
    static void release (XYPad& pad, juce::Point<float> at) { pad.mouseUp (cards_test::mouseEventOn (pad, at, at)); }
};
} // namespace

TEST_F (VodivControllerFixture, PadGesturesMoveTheRackParametersAndHoldTheSlotOn)
{
    auto& slot = vodiv.instances[1];
    auto& pad = card.dualView.multi.pads[1];
    const auto area = pad.getLocalBounds().toFloat().reduced (XYPad::inset);
    ASSERT_FALSE (slot.active->isOn());

    press (pad, area.getTopLeft());
    EXPECT_TRUE (slot.active->isOn());
    EXPECT_NEAR (normalised (slot.x), 0.0f, 1.0e-4f);
    EXPECT_NEAR (normalised (slot.y), 1.0f, 1.0e-4f); // y grows upwards in the parameter

    drag (pad, area.getRelativePoint (0.75f, 0.25f));
    EXPECT_NEAR (normalised (slot.x), 0.75f, 1.0e-3f);
    EXPECT_NEAR (normalised (slot.y), 0.75f, 1.0e-3f);
    EXPECT_TRUE (slot.active->isOn());

    release (pad, area.getBottomRight());
    EXPECT_NEAR (normalised (slot.x), 1.0f, 1.0e-4f);
    EXPECT_NEAR (normalised (slot.y), 0.0f, 1.0e-4f);
    EXPECT_FALSE (slot.active->isOn());
    EXPECT_EQ (slot.activeHolds, 0);
    EXPECT_FALSE (slot.gestureOpen);

    // Other slots are untouched.
    EXPECT_FALSE (vodiv.instances[0].active->isOn());
}

TEST_F (VodivControllerFixture, MarkersFollowTheParametersOnBothViews)
{
    auto& slot = vodiv.instances[2];
    slot.x->setValueNotifyingHost (0.25f);
    slot.y->setValueNotifyingHost (0.8f);
    cards_test::runLoop (50);

    for (auto* pad : { &card.dualView.multi.pads[2], &card.dualView.single.pads[2] })
    {
        EXPECT_NEAR (pad->getMarkerPosition().x, 0.25f, 1.0e-3f);
        EXPECT_NEAR (pad->getMarkerPosition().y, 0.2f, 1.0e-3f);
    }
}

TEST_F (VodivControllerFixture, LatchKeepsTheSlotOnAfterThePadIsReleased)
{
    auto& slot = vodiv.instances[0];
    auto& pad = card.dualView.single.pads[0];
    const auto centre = pad.getLocalBounds().toFloat().getCentre();

    card.dualView.multi.controls[0].latchButton.triggerClick();
    cards_test::runLoop (20);
    EXPECT_TRUE ((bool) gui()[VodivGUIState::getVodivLatchId (0)]);
    EXPECT_TRUE (card.dualView.single.controls[0].latchButton.getToggleState());
    EXPECT_TRUE (slot.active->isOn());

    press (pad, centre);
    release (pad, centre);
    EXPECT_TRUE (slot.active->isOn());

    card.dualView.single.controls[0].latchButton.triggerClick();
    cards_test::runLoop (20);
    EXPECT_FALSE ((bool) gui()[VodivGUIState::getVodivLatchId (0)]);
    EXPECT_FALSE (slot.active->isOn());
    EXPECT_EQ (slot.activeHolds, 0);
}

TEST_F (VodivControllerFixture, TabsAndShowButtonsFollowAndDriveTheGuiState)
{
    auto& tabs = card.topCentre;
    tabs.singleTab.triggerClick();
    cards_test::runLoop (20);
    EXPECT_EQ ((int) gui()[core.state.vodivGUIState.modeId], 1);
    EXPECT_EQ (card.dualView.getMode(), DualVodivView::Mode::single);
    EXPECT_FALSE (tabs.multiTab.getToggleState());

    card.dualView.single.controls[3].showButton.triggerClick();
    cards_test::runLoop (20);
    EXPECT_EQ ((int) gui()[core.state.vodivGUIState.indexId], 3);
    EXPECT_TRUE (card.dualView.single.pads[3].isVisible());
    EXPECT_FALSE (card.dualView.single.pads[0].isVisible());

    gui().setProperty (core.state.vodivGUIState.modeId, 0, nullptr);
    gui().setProperty (core.state.vodivGUIState.indexId, 1, nullptr);
    EXPECT_EQ (card.dualView.getMode(), DualVodivView::Mode::multi);
    EXPECT_TRUE (tabs.multiTab.getToggleState());
    EXPECT_FALSE (tabs.singleTab.getToggleState());
    EXPECT_TRUE (card.dualView.single.controls[1].showButton.getToggleState());
    EXPECT_FALSE (card.dualView.single.controls[3].showButton.getToggleState());

    gui().setProperty (core.state.vodivGUIState.indexId, 42, nullptr); // out of range: clamped
    EXPECT_EQ (card.dualView.single.getShownSlot(), 3);
}
