// Builds the hardware assignment overlay that the navigator shows: for the
// top bar's overview a centred overlay in which units are dragged onto the
// cards, for a card's role an overlay beside the card's assign button in
// which a click on a unit gives it the role.

#include "kavi_ostrel_plugin_gui/editor/EditorOverlays.h"

#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_gui/Navigator.h"
#include "kavi_ostrel_plugin_gui/editor/OstrelGUIDependencyManager.h"
#include "kavi_ostrel_plugin_gui/hardware/HardwareAssignmentController.h"

namespace kavi
{
gui::OverlayPair makeHardwareAssignmentOverlay (Navigator& navigator, int roleValue, juce::Component* anchor)
{
    using Role = CubelsAssignmentState::AssignmentType;
    const auto role = static_cast<Role> (roleValue);
    const bool overview = role == Role::general;

    auto& manager = navigator.getViewFactory();
    auto& core = manager.core;
    auto& state = core.state;

    navigator.setOverlayAdjacentComponent (anchor);

    auto view = std::make_unique<HardwareAssignmentView>();
    auto controller = std::make_unique<HardwareAssignmentController> (
        *view, state.mpeConfigurationState, state.keyboardState, core.hardwareClient, state.assignmentState, core.analytics, role,
        overview ? CubelsTopologyInteractionType::dragAndDrop : CubelsTopologyInteractionType::select,
        role == Role::synthPlayer ? HardwareAssignmentView::Type::withMidiSettings : HardwareAssignmentView::Type::plain,
        manager.cubelsSelectorView, state.guiState.colours);
    gui::OverlayContentPair content (std::move (view), std::move (controller));

    if (overview)
        return gui::OverlayPair (std::in_place, std::move (content), gui::OverlayDismissByUserType::backgroundClick,
                                 gui::OverlayBackgroundType::none);

    auto anchorBounds = navigator.getOverlayAdjacentBoundsValue();
    return gui::AlignedOverlayPair (std::in_place, std::move (content), anchorBounds, gui::AlignedOverlayView::AlignType::left,
                                    gui::OverlayBackgroundType::shown);
}
} // namespace kavi
