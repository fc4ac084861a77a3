#pragma once

// The one object through which the editor's controllers show the main view
// and open overlays. It keeps the GUI state's "overlayIsActive" and
// "activeOverlayAdjacentBounds" up to date while an overlay is shown; aligned
// overlays follow the latter.

#include "kavi_ostrel_gui_framework/PageFrame.h"
#include "kavi_ostrel_plugin_core/state/CubelsStates.h"
#include "kavi_ostrel_plugin_core/state/GUIState.h"

namespace kavi
{
class OstrelGUIDependencyManager;

class Navigator : private gui::PageFrameController::Listener,
                  private juce::ComponentListener
{
public:
    Navigator (OstrelGUIDependencyManager& viewFactory, GUIState& guiState, gui::PageFrameController& pageFrameController);
    ~Navigator() override;

    /** Builds the main view with its controller and shows it as the page
        (once; later calls do nothing). */
    void goToMainView();

    /** Builds and shows the welcome screens. */
    void showOnboardingOverlay();

    /** Builds and shows the hardware assignment overlay for a role, placed
        against the anchor when one is given. */
    void showHardwareAssignmentOverlay (CubelsAssignmentState::AssignmentType role, juce::Component* anchor);

    /** Makes the component the one the next overlay is placed against (null:
        none) and publishes its bounds at once. */
    void setOverlayAdjacentComponent (juce::Component* anchor);

    /** Writes "activeOverlayAdjacentBounds". */
    void setOverlayAdjacentBounds (juce::Rectangle<int> bounds);

    /** The GUI state's "activeOverlayAdjacentBounds", for aligned overlays. */
    juce::Value getOverlayAdjacentBoundsValue();

    OstrelGUIDependencyManager& getViewFactory() const noexcept            { return viewFactory; }
    gui::PageFrameController& getPageFrameController() const noexcept      { return pageFrameController; }
    GUIState& getGUIState() const noexcept                                 { return guiState; }
    juce::Component* getOverlayAdjacentComponent() const noexcept          { return overlayAdjacentComponent.getComponent(); }
    int getCurrentPage() const noexcept                                    { return currentPage; }

    /** Stops following the anchor; the editor calls it before its views go,
        so that no destroyed anchor is ever listened to. */
    void forgetOverlayAdjacentComponent();

    // gui::PageFrameController::Listener
    void overlayLayerWillBeShown() override;
    void overlayLayerHasBeenHidden() override;

    // juce::ComponentListener
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& component) override;

private:
    OstrelGUIDependencyManager& viewFactory;
    GUIState& guiState;
    gui::PageFrameController& pageFrameController;
    juce::Component::SafePointer<juce::Component> overlayAdjacentComponent;
    int currentPage = 2;

    JUCE_DECLARE_NON_COPYABLE (Navigator)
};
} // namespace kavi
