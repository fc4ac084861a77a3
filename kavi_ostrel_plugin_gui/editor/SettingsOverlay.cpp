// The settings overlay's content, with the editor's services it needs.

#include "kavi_ostrel_plugin_gui/editor/EditorOverlays.h"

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
} // namespace kavi
