#pragma once

// The overlays the editor builds from the overlay libraries below it: the
// hardware assignment overlay, the part list's quick-filter panel and the
// settings overlay's content.

#include "kavi_ostrel_gui_framework/AlignedOverlay.h"

#include <optional>

namespace kavi
{
class Navigator;
class OstrelGUIDependencyManager;

/** The hardware assignment overlay for a role, placed against the anchor
    when one is given. */
gui::OverlayPair makeHardwareAssignmentOverlay (Navigator& navigator, int role, juce::Component* anchor);

/** The part list's quick-filter panel. */
gui::AlignedOverlayPair makeFilterSelectorOverlayPair (OstrelGUIDependencyManager& manager, std::optional<float> width);

/** The settings overlay's content pair. */
gui::OverlayContentPair makeSettingsOverlayContent (Navigator& navigator);
} // namespace kavi
