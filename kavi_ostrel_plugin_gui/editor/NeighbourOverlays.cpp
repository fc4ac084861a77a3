#include "kavi_ostrel_plugin_gui/editor/NeighbourIncludes.h"

#include "kavi_ostrel_plugin_gui/Navigator.h"
#include "kavi_ostrel_plugin_gui/editor/OstrelGUIDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"

#include "kavi_ostrel_plugin_gui/settings/SettingsController.h"

namespace kavi
{
gui::OverlayContentPair makeSettingsOverlayContent (Navigator& navigator)
{
    auto& manager = navigator.getViewFactory();
    auto& core = manager.core;
    auto view = std::make_unique<SettingsView>();
    auto controller = std::make_unique<SettingsController> (
        *view, core.deviceManager, core.state.keyboardState, core.processor.getTotalNumOutputChannels(), *core.parameters,
        nexlo::ProfileSource::getShared(), manager.lifetimeOwner, core.analytics,
        [&navigator] { navigator.showOnboardingOverlay(); });
    return { std::move (view), std::move (controller) };
}

// The hardware assignment overlay and the quick-filter panel are not part of
// this build yet: their content classes are not available as overlay contents.
gui::OverlayPair makeHardwareAssignmentOverlay (Navigator&, int, juce::Component*)
{
    return {};
}

gui::AlignedOverlayPair makeFilterSelectorOverlayPair (OstrelGUIDependencyManager&, std::optional<float>)
{
    juce::Logger::writeToLog ("Editor: the quick-filter panel is not available in this build");
    return {};
}
} // namespace kavi
