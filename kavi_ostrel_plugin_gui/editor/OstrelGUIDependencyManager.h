#pragma once

// The editor's object graph: keyboard shortcuts, the controller selector
// view, the focus watcher, the page-frame controller, the navigator and a
// keeper of background tasks. Built in this order and destroyed in reverse.

#include "kavi_ostrel_plugin_gui/Navigator.h"
#include "kavi_ostrel_plugin_gui/editor/ConnectivityFocusWatcher.h"
#include "kavi_ostrel_plugin_gui/editor/KeyboardShortcuts.h"
#include "kavi_ostrel_gui_framework/AlignedOverlay.h"
#include "kavi_fetch/Future.h"
#include "kavi_ostrel_plugin_gui/hardware/CubelsSelector.h"

#include <optional>

namespace kavi
{
class CoreDependencyManager;

class OstrelGUIDependencyManager : private gui::ViewFactory
{
public:
    OstrelGUIDependencyManager (CoreDependencyManager& core, gui::PageFrame& pageFrame);
    ~OstrelGUIDependencyManager() override;

    /** The quick-filter panel of the part list as an aligned overlay, its
        groups laid out for the given width (unset: their default width). */
    gui::AlignedOverlayPair makeFilterSelectorOverlay (std::optional<float> width);

    CoreDependencyManager& core;
    KeyboardShortcutConsumer keyboardShortcutConsumer;
    CubelsSelectorView cubelsSelectorView;
    CubelsConnectivityFocusWatcher focusWatcher;
    gui::PageFrameController pageFrameController;
    Navigator navigator;
    future::LifetimeOwner lifetimeOwner;
};
} // namespace kavi
