#include <gtest/gtest.h>

#include "kavi_ostrel_plugin_cards/tests/CardsTestSupport.h"
#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"
#include "kavi_ostrel_plugin_gui/editor/OstrelPluginEditor.h"
#include "kavi_ostrel_plugin_gui/hardware/HardwareAssignmentController.h"
#include "kavi_ostrel_plugin_gui/mainview/MainView.h"
#include "tests/support/BareProcessor.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"

using namespace kavi;
using Role = CubelsAssignmentState::AssignmentType;
using cards_test::mouseEventOn;
using cards_test::RecordingAnalytics;
using cards_test::runLoop;

namespace
{
void addUnit (KHWDClient& client, unsigned long long uid, Cubel::Type type)
{
    juce::ValueTree unit (KHWDProtocol::IDs::cubel);
    unit.setProperty (KHWDProtocol::IDs::uid, (juce::int64) uid, nullptr).setProperty (KHWDProtocol::IDs::type, KHWDProtocol::getTypeString (type), nullptr);
    unit.setProperty ("area", "0 0 1 1", nullptr);
    client.getDeviceList().appendChild (unit, nullptr);
}

struct QuietClient : KHWDClient
{
protected:
    void sendToService (const juce::ValueTree&) override {}
};

struct DismissCounter : gui::OverlayContentController::Listener
{
    void contentWantsToBeDismissed (gui::OverlayContentController*) override { ++count; }
    int count = 0;
};

/** A click (press and release in place) on a unit picture. */
void clickUnit (HardwareAssignmentController& controller, CubelsSelectorView& selector, unsigned long long uid)
{
    auto* picture = selector.topologyView.findCubelView (uid);
    ASSERT_NE (picture, nullptr);
    auto& topology = controller.getSelectorController().getTopologyController();
    topology.mouseDown (mouseEventOn (*picture, { 4.0f, 4.0f }, { 4.0f, 4.0f }));
    topology.mouseUp (mouseEventOn (*picture, { 4.0f, 4.0f }, { 4.0f, 4.0f }));
}

/** The instance state an overlay binds to, without an editor. */
struct OverlayFixture : testing::Test
{
    static constexpr unsigned long long pad = 11, keys = 22;

    test::BareProcessor processor;
    juce::UndoManager undoManager;
    OstrelPluginParameters parameters { processor, undoManager };
    QuietClient client;
    CubelsAssignmentState assignment { client, parameters };
    OstrelMPEConfigurationState mpe { parameters.global };
    DeviceManager deviceManager;
    KeyboardState keyboard { deviceManager };
    RecordingAnalytics analytics;
    OstrelGUIColours colours;
    CubelsSelectorView selector;
    HardwareAssignmentView view;
    DismissCounter dismissals;

    OverlayFixture()
    {
        addUnit (client, pad, Cubel::Type::pelloran);
        addUnit (client, keys, Cubel::Type::granvell);
        colours.main.first = juce::Colour (0xff3366ff);
        colours.main.second = juce::Colour (0xffeeeeee);
    }

    std::unique_ptr<HardwareAssignmentController> make (Role role, CubelsTopologyInteractionType interaction = CubelsTopologyInteractionType::select)
    {
        auto c = std::make_unique<HardwareAssignmentController> (
            view, mpe, keyboard, client, assignment, analytics, role, interaction,
            role == Role::synthPlayer ? HardwareAssignmentView::Type::withMidiSettings : HardwareAssignmentView::Type::plain, selector, colours);
        c->addListener (&dismissals);
        view.setBounds (0, 0, 300, (int) view.getDesiredSize().getHeight());
        return c;
    }
};
} // namespace

TEST_F (OverlayFixture, ChoosingAUnitGivesItTheRoleAndCloses)
{
    auto controller = make (Role::vodivMacroControl);
    EXPECT_EQ (selector.getParentComponent(), &view);
    EXPECT_EQ (view.selectorSlot, &selector);
    EXPECT_FALSE (view.midiSettings.isVisible());
    EXPECT_EQ (view.getDesiredSize(), juce::Rectangle<float> (0, 0, 300, 270));
    EXPECT_EQ (selector.topologyView.findCubelView (pad)->getHighlight(), juce::Colour (0xffff673c));

    clickUnit (*controller, selector, keys); // a Granvell cannot take the role
    EXPECT_EQ (dismissals.count, 0);

    clickUnit (*controller, selector, pad);
    EXPECT_EQ (assignment.getAssignedUids (Role::vodivMacroControl), juce::Array<unsigned long long> { pad });
    EXPECT_EQ (dismissals.count, 1);
    const auto marks = controller->getAssignments();
    ASSERT_EQ (marks.size(), 1);
    EXPECT_EQ (marks[0].colour, juce::Colour (0xffff673c));
    EXPECT_EQ (marks[0].picture, HardwareAssignmentController::getImageForAssignment (Role::vodivMacroControl));
    EXPECT_NE (marks[0].picture, nullptr);
    EXPECT_TRUE (selector.topologyView.findCubelView (pad)->clearBadge.isVisible()) << "the mark shows at once";

    view.closeButton.triggerClick();
    runLoop (20);
    EXPECT_EQ (dismissals.count, 2);
}

TEST_F (OverlayFixture, ClearingReturnsTheUnitToPlayingAndStaysOpen)
{
    assignment.setCubelAssignment (pad, Role::synthMacroControl);
    auto controller = make (Role::synthMacroControl);
    auto* picture = selector.topologyView.findCubelView (pad);
    ASSERT_TRUE (picture->clearBadge.isVisible());

    // The engine theme changes: the accent and the role-2 mark follow.
    colours.main.first = juce::Colour (0xff00cc88);
    colours.onMainChanged (colours.main);
    EXPECT_EQ (gui::ThemeHolder::findThemeFor (&view.title)->find<gui::ColourScheme>()->get (gui::ColourKind::accent), juce::Colour (0xff00cc88));
    EXPECT_EQ (controller->getAssignments()[0].colour, juce::Colour (0xff00cc88));

    picture->clearBadge.triggerClick();
    runLoop (20);
    EXPECT_EQ (assignment.getAssignedUids (Role::synthPlayer), juce::Array<unsigned long long> { pad });
    EXPECT_TRUE (controller->getAssignments().isEmpty());
    EXPECT_FALSE (picture->clearBadge.isVisible());
    EXPECT_EQ (dismissals.count, 0);
}

TEST_F (OverlayFixture, OnlyThePlayingRoleShowsTheMidiSettings)
{
    for (auto role : { Role::synthPlayer, Role::synthMacroControl, Role::vodivMacroControl, Role::general })
    {
        auto controller = make (role);
        const bool withPage = role == Role::synthPlayer;
        EXPECT_EQ (view.midiSettings.isVisible(), withPage) << (int) role;
        EXPECT_FLOAT_EQ (view.getDesiredSize().getHeight(), 270.0f + (withPage ? view.midiSettings.getDesiredSize().getHeight() : 0.0f));
        if (withPage)
        {
            EXPECT_GT (view.midiSettings.getHeight(), 0);
            EXPECT_GT (view.midiSettings.getY(), selector.getBottom());
        }
        controller.reset();
        EXPECT_EQ (selector.getParentComponent(), nullptr);
    }
}

TEST_F (OverlayFixture, DraggingInTheOverviewClosesIt)
{
    struct Host : juce::Component, juce::DragAndDropContainer {} host;
    host.addAndMakeVisible (view);
    auto controller = make (Role::general, CubelsTopologyInteractionType::dragAndDrop);
    auto& topology = controller->getSelectorController().getTopologyController();
    EXPECT_EQ (selector.topologyView.findCubelView (pad)->getHighlight(), juce::Colour (0xffeeeeee));
    EXPECT_EQ (selector.topologyView.findCubelView (pad)->getTooltip(), CubelsTopologyModel::dragHint);

    int drags = 0;
    topology.dragStarter = [&drags] (juce::DragAndDropContainer&, const juce::var&, juce::Component&, const juce::Image&) { ++drags; };
    auto* picture = selector.topologyView.findCubelView (pad);
    const auto now = juce::Time::getCurrentTime();
    topology.mouseDown (mouseEventOn (*picture, { 4.0f, 4.0f }, { 4.0f, 4.0f }));
    topology.mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 30.0f, 4.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                          picture, picture, now, { 4.0f, 4.0f }, now - juce::RelativeTime::milliseconds (300), 1, true));
    EXPECT_EQ (drags, 1);
    EXPECT_EQ (dismissals.count, 1);
    EXPECT_TRUE (assignment.getAssignedUids (Role::general).isEmpty()) << "the overview gives no role";
}

TEST_F (OverlayFixture, DestroyingTheControllerRemovesEveryListener)
{
    auto controller = make (Role::vodivMacroControl);
    auto* picture = selector.topologyView.findCubelView (pad);
    controller.reset();

    EXPECT_EQ (selector.getParentComponent(), nullptr);
    EXPECT_EQ (view.selectorSlot, nullptr);
    EXPECT_FALSE ((bool) view.closeButton.onClick);
    EXPECT_FALSE ((bool) picture->clearBadge.onClick);

    // The state and the client keep firing.
    assignment.setCubelAssignment (pad, Role::vodivMacroControl);
    colours.onMainChanged (colours.main);
    client.packageReceived (KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::activate, pad));
    client.packageReceived (KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::deactivate, pad));
    client.connectionStatusChanged();
    auto devices = KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::devices, 0);
    devices.appendChild (client.getDeviceList().getChild (0).createCopy(), nullptr);
    client.packageReceived (devices);
    runLoop (20);
    EXPECT_EQ (dismissals.count, 0);
    EXPECT_EQ (selector.topologyView.getCubelViews().size(), 2) << "nothing rebuilt the view";
}

TEST_F (OverlayFixture, SelectorShowsWhyThereIsNoTopology)
{
    auto controller = make (Role::vodivMacroControl);
    EXPECT_TRUE (selector.messageLabel.isVisible()) << "no driver connection here";
    EXPECT_EQ (selector.messageLabel.getText(), "Please run KAVI Hardware Driver");
    EXPECT_FALSE (selector.topologyView.isVisible());
    EXPECT_EQ (selector.messageLabel.getBounds(), selector.getLocalBounds());
    EXPECT_EQ (selector.topologyView.getBounds(), selector.getLocalBounds());
}

//==============================================================================
struct EditorOverlayFixture : testing::Test
{
    EditorOverlayFixture()
    {
        core().state.sharedInstanceState.onboarding.showOnboarding = false;
        addUnit (core().hardwareClient, 5, Cubel::Type::pelloran);
        editor.reset (static_cast<OstrelPluginEditor*> (processor.createEditor()));
    }

    ~EditorOverlayFixture() override
    {
        editor.reset();
        runLoop (10);
    }

    CoreDependencyManager& core() { return processor.getCoreDependencies(); }
    OstrelGUIDependencyManager& deps() { return editor->getGUIDependencies(); }
    OstrelMainView& mainView() { return *dynamic_cast<OstrelMainView*> (deps().pageFrameController.getPageView()); }
    HardwareAssignmentController* overlayController()
    {
        auto* overlay = deps().pageFrameController.getOverlayController();
        return overlay != nullptr ? dynamic_cast<HardwareAssignmentController*> (overlay->getContentController()) : nullptr;
    }

    OstrelPluginProcessor processor;
    std::unique_ptr<OstrelPluginEditor> editor;
};

TEST_F (EditorOverlayFixture, OpensFromTheTopBarAndFromAnAssignButton)
{
    auto& gui = core().state.guiState.state;

    // The top bar: a plain overview overlay with no anchor.
    mainView().topBar.connectedCubelsButton.onClick();
    auto* overview = overlayController();
    ASSERT_NE (overview, nullptr);
    EXPECT_EQ (overview->getRole(), Role::general);
    EXPECT_EQ (dynamic_cast<gui::AlignedOverlayView*> (deps().pageFrameController.getOverlayView()), nullptr);
    EXPECT_EQ (deps().pageFrameController.getOverlayController()->getDismissType(), gui::OverlayDismissByUserType::backgroundClick);
    EXPECT_FALSE (deps().pageFrameController.getOverlayView()->background.isVisible());
    EXPECT_EQ (gui[ids::GUIState::activeOverlayAdjacentBounds].toString(), "0 0 0 0");
    auto* content = dynamic_cast<HardwareAssignmentView*> (deps().cubelsSelectorView.getParentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_TRUE (deps().pageFrameController.getOverlayView()->isParentOf (content));
    EXPECT_TRUE (deps().cubelsSelectorView.isVisible());
    EXPECT_EQ (deps().cubelsSelectorView.topologyView.findCubelView (5)->getTooltip(), CubelsTopologyModel::dragHint);

    content->closeButton.triggerClick();
    runLoop (30);
    EXPECT_EQ (deps().pageFrameController.getOverlayView(), nullptr);
    EXPECT_EQ (deps().cubelsSelectorView.getParentComponent(), nullptr);

    // The effects card's assign button: beside the button, choosing by click.
    auto& button = mainView().effectsCard.assignButton;
    ASSERT_TRUE ((bool) button.onClick);
    button.onClick();
    auto* aligned = dynamic_cast<gui::AlignedOverlayView*> (deps().pageFrameController.getOverlayView());
    ASSERT_NE (aligned, nullptr);
    ASSERT_NE (overlayController(), nullptr);
    EXPECT_EQ (overlayController()->getRole(), Role::vodivMacroControl);
    EXPECT_EQ (aligned->alignType, gui::AlignedOverlayView::AlignType::left);
    const auto anchor = editor->getLocalArea (&button, button.getLocalBounds());
    EXPECT_EQ (juce::Rectangle<int>::fromString (gui[ids::GUIState::activeOverlayAdjacentBounds].toString()), anchor);
    const auto placed = aligned->contentSlot.getBounds();
    EXPECT_EQ (placed.getWidth(), 300);
    EXPECT_TRUE (placed.getRight() <= anchor.getX() || placed.getX() >= anchor.getRight()) << "beside the button";

    clickUnit (*overlayController(), deps().cubelsSelectorView, 5);
    runLoop (30);
    EXPECT_EQ (core().state.assignmentState.getAssignedUids (Role::vodivMacroControl), juce::Array<unsigned long long> { 5 });
    EXPECT_EQ (deps().pageFrameController.getOverlayView(), nullptr) << "closed after the choice";
    EXPECT_EQ (deps().cubelsSelectorView.getParentComponent(), nullptr);

    // The editor may close with the overlay open.
    mainView().topBar.connectedCubelsButton.onClick();
    ASSERT_NE (overlayController(), nullptr);
    editor.reset();
}
