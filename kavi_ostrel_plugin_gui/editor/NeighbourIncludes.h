#pragma once

// The overlays and helpers of neighbouring libraries that the editor shell
// opens.

#include "kavi_fetch/Future.h"
#include "kavi_ostrel_plugin_gui/framework/AlignedOverlay.h"
#include "kavi_ostrel_plugin_gui/hardware/CubelsSelector.h"
#include "kavi_plugin_ui_extras/AboutView.h"
#include "kavi_plugin_ui_extras/OnboardingView.h"

#include <optional>

namespace kavi
{
class Navigator;

using LifetimeOwnerHolder = future::LifetimeOwner;

/** The editor's one controller selector view. */
using SelectorViewHolder = CubelsSelectorView;

/** The hardware assignment overlay for a role, placed against the anchor
    when one is given. */
gui::OverlayPair makeHardwareAssignmentOverlay (Navigator& navigator, int role, juce::Component* anchor);

class OstrelGUIDependencyManager;
/** The part list's quick-filter panel. */
gui::AlignedOverlayPair makeFilterSelectorOverlayPair (OstrelGUIDependencyManager& manager, std::optional<float> width);

/** The settings overlay's content pair. */
gui::OverlayContentPair makeSettingsOverlayContent (Navigator& navigator);
} // namespace kavi
