#pragma once

// The overlays and helpers of neighbouring libraries that the editor shell
// opens. Where a library does not provide one in this build, the editor
// leaves that overlay out and logs it when asked for it.

#include "kavi_ostrel_plugin_gui/framework/AlignedOverlay.h"

#include <optional>

#if __has_include("kavi_plugin_ui_extras/AboutView.h")
 #include "kavi_plugin_ui_extras/AboutView.h"
 #define KAVI_EDITOR_HAS_ABOUT 1
#else
 #define KAVI_EDITOR_HAS_ABOUT 0
#endif

#if __has_include("kavi_plugin_ui_extras/OnboardingView.h")
 #include "kavi_plugin_ui_extras/OnboardingView.h"
 #define KAVI_EDITOR_HAS_ONBOARDING 1
#else
 #define KAVI_EDITOR_HAS_ONBOARDING 0
#endif

#if __has_include("kavi_fetch/Future.h")
 #include "kavi_fetch/Future.h"
 #define KAVI_EDITOR_HAS_LIFETIME_OWNER 1
#else
 #define KAVI_EDITOR_HAS_LIFETIME_OWNER 0
#endif

namespace kavi
{
class Navigator;

#if KAVI_EDITOR_HAS_LIFETIME_OWNER
using LifetimeOwnerHolder = future::LifetimeOwner;
#else
/** Stands where the keeper of background tasks goes. */
struct LifetimeOwnerHolder
{
};
#endif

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

/** The settings overlay's content pair, or an empty pair when this build has
    no settings overlay. */
gui::OverlayContentPair makeSettingsOverlayContent (Navigator& navigator);
} // namespace kavi
