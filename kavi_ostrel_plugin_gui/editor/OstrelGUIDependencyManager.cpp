#include "kavi_ostrel_plugin_gui/editor/OstrelGUIDependencyManager.h"

#include "kavi_ostrel_plugin_gui/editor/EditorOverlays.h"

#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"

namespace kavi
{
OstrelGUIDependencyManager::OstrelGUIDependencyManager (CoreDependencyManager& coreDependencies, gui::PageFrame& pageFrame)
    : core (coreDependencies),
      keyboardShortcutConsumer (*core.parameters, core.undoManager, core.synthPresetScroller,
                                KeyboardShortcutConsumer::ModeRefs { core.state.modeMembers.presetBrowserGUIState,
                                                                     core.padPresetScroller, core.state.guiState },
                                pageFrame),
      focusWatcher (core.state.connectivityState, core.hardwareClient, pageFrame),
      pageFrameController (pageFrame),
      navigator (*this, core.state.guiState, pageFrameController)
{
    navigator.goToMainView();
}

OstrelGUIDependencyManager::~OstrelGUIDependencyManager()
{
    // The navigator stops following its anchor before any view goes.
    navigator.forgetOverlayAdjacentComponent();
}

gui::AlignedOverlayPair OstrelGUIDependencyManager::makeFilterSelectorOverlay (std::optional<float> width)
{
    return makeFilterSelectorOverlayPair (*this, width);
}
} // namespace kavi
