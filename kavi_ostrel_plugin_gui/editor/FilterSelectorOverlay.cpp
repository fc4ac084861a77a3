// The part list's quick-filter panel: the preset browser's filter selector
// over the part presets, shown under the filter button that opened it.

#include "kavi_ostrel_plugin_gui/editor/EditorOverlays.h"

#include "kavi_ostrel_plugin_gui/editor/OstrelGUIDependencyManager.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_preset_browser/FilterSelector.h"

namespace kavi
{
gui::AlignedOverlayPair makeFilterSelectorOverlayPair (OstrelGUIDependencyManager& manager, std::optional<float> width)
{
    auto& core = manager.core;

    auto view = std::make_unique<FilterSelectorView>();
    auto controller = std::make_unique<FilterSelectorController> (*view, core.soundLibrary, core.analytics, core.padDataSource,
                                                                   width, "part");

    auto anchor = core.state.guiState.state.getPropertyAsValue (ids::GUIState::activeOverlayAdjacentBounds, nullptr);
    return gui::AlignedOverlayPair (std::in_place, gui::OverlayContentPair (std::move (view), std::move (controller)), anchor,
                                    gui::AlignedOverlayView::AlignType::below, gui::OverlayBackgroundType::none);
}
} // namespace kavi
