#pragma once

// The overlays and helpers of neighbouring libraries that the editor shell
// opens. Where a library does not provide one in this build, the editor
// leaves that overlay out and logs it when asked for it.

#include "kavi_fetch/Future.h"
#include "kavi_ostrel_plugin_gui/framework/AlignedOverlay.h"
#include "kavi_plugin_ui_extras/AboutView.h"
#include "kavi_plugin_ui_extras/OnboardingView.h"

#include <optional>

namespace kavi
{
class Navigator;

using LifetimeOwnerHolder = future::LifetimeOwner;

/** Stands where the editor's one controller selector view goes. */
struct SelectorViewHolder
{
};

/** The hardware assignment overlay for a role, placed against the anchor
    when one is given; an empty pair when this build has none. */
gui::OverlayPair makeHardwareAssignmentOverlay (Navigator& navigator, int role, juce::Component* anchor);

class OstrelGUIDependencyManager;
/** The part list's quick-filter panel; an empty pair when this build has none. */
gui::AlignedOverlayPair makeFilterSelectorOverlayPair (OstrelGUIDependencyManager& manager, std::optional<float> width);

/** The settings overlay's content pair. */
gui::OverlayContentPair makeSettingsOverlayContent (Navigator& navigator);
} // namespace kavi
