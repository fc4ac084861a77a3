#include "kavi_ostrel_plugin_gui/Navigator.h"

#include "kavi_ostrel_plugin_gui/editor/EditorOverlays.h"
#include "kavi_ostrel_plugin_gui/editor/OstrelGUIDependencyManager.h"
#include "kavi_plugin_ui_extras/OnboardingView.h"
#include "kavi_ostrel_plugin_gui/mainview/MainViewController.h"

#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"

namespace kavi
{
Navigator::Navigator (OstrelGUIDependencyManager& factory, GUIState& state, gui::PageFrameController& controller)
    : viewFactory (factory), guiState (state), pageFrameController (controller)
{
    pageFrameController.addListener (this);
}

Navigator::~Navigator()
{
    forgetOverlayAdjacentComponent();
    pageFrameController.removeListener (this);
}

void Navigator::goToMainView()
{
    if (currentPage == 0)
        return;

    pageFrameController.showOverlay ({});
    currentPage = 0;

    auto& core = viewFactory.core;
    auto& state = core.state;
    auto view = std::make_unique<OstrelMainView>();
    auto controller = std::make_unique<OstrelMainViewController> (
        *view, state.synthState, state.mpeConfigurationState, state.keyboardState, state.sharedInstanceState,
        state.guiState, state.vodivGUIState, state.assignmentState, state.liveCubelModes, state.connectivityState,
        state.parameters, core.synthDataSource, core.synthPresetScroller,
        OstrelMainViewController::ModeRefs { state.modeMembers.padState, core.padDataSource, core.padPresetScroller,
                                             state.modeMembers.presetBrowserGUIState },
        core.multiVodivManager, core.vodivDataSource, core.audioHooks, core.midiHooks, core.playHeadBroadcaster,
        core.stateChangeHooks, core.midiMessageCollector, core.midiPanic, core.hardwareClient, core.analytics,
        core.soundLibrary, *this, core.undoManager);

    pageFrameController.showPage (gui::PagePair (std::move (view), std::move (controller)));
}

void Navigator::showOnboardingOverlay()
{
    auto content = std::make_unique<OnboardingView>();
    auto controller = std::make_unique<OnboardingController> (*content, viewFactory.core.state.sharedInstanceState.onboarding);
    pageFrameController.showOverlay (gui::OverlayPair (std::in_place, gui::OverlayContentPair (std::move (content), std::move (controller)),
                                                       gui::OverlayDismissByUserType::never, gui::OverlayBackgroundType::shown));
}

void Navigator::showHardwareAssignmentOverlay (CubelsAssignmentState::AssignmentType role, juce::Component* anchor)
{
    auto pair = makeHardwareAssignmentOverlay (*this, (int) role, anchor);
    if (! pair.isComplete())
    {
        juce::Logger::writeToLog ("Navigator: the hardware assignment overlay could not be built");
        return;
    }
    pageFrameController.showOverlay (std::move (pair));
}

void Navigator::setOverlayAdjacentComponent (juce::Component* anchor)
{
    forgetOverlayAdjacentComponent();
    overlayAdjacentComponent = anchor;

    if (anchor != nullptr)
    {
        anchor->addComponentListener (this);
        componentMovedOrResized (*anchor, true, true);
    }
    else
    {
        setOverlayAdjacentBounds ({});
    }
}

void Navigator::forgetOverlayAdjacentComponent()
{
    if (auto* previous = overlayAdjacentComponent.getComponent())
        previous->removeComponentListener (this);
    overlayAdjacentComponent = nullptr;
}

void Navigator::componentMovedOrResized (juce::Component& component, bool, bool)
{
    if (&component != overlayAdjacentComponent.getComponent())
        return;

    auto* top = component.getTopLevelComponent();
    const auto bounds = top == &component ? component.getLocalBounds()
                                          : top->getLocalArea (&component, component.getLocalBounds());
    setOverlayAdjacentBounds (bounds);
}

void Navigator::componentBeingDeleted (juce::Component& component)
{
    if (&component == overlayAdjacentComponent.getComponent())
    {
        component.removeComponentListener (this);
        overlayAdjacentComponent = nullptr;
    }
}

void Navigator::setOverlayAdjacentBounds (juce::Rectangle<int> bounds)
{
    guiState.state.setProperty (ids::GUIState::activeOverlayAdjacentBounds, bounds.toString(), nullptr);
}

juce::Value Navigator::getOverlayAdjacentBoundsValue()
{
    return guiState.state.getPropertyAsValue (ids::GUIState::activeOverlayAdjacentBounds, nullptr);
}

void Navigator::overlayLayerWillBeShown()
{
    guiState.state.setProperty (ids::GUIState::overlayIsActive, true, nullptr);
}

void Navigator::overlayLayerHasBeenHidden()
{
    forgetOverlayAdjacentComponent();
    setOverlayAdjacentBounds ({});
    guiState.state.setProperty (ids::GUIState::overlayIsActive, false, nullptr);
}
} // namespace kavi
