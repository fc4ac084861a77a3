#pragma once

// The cards of the main view: the drums, effects and preset-browser cards of
// the cards library, and the tooltip box.

#include "kavi_ostrel_plugin_cards/CardFrames.h"
#include "kavi_ostrel_plugin_cards/LandscapeDrumsSynthView.h"
#include "kavi_ostrel_plugin_cards/PresetBrowserCard.h"
#include "kavi_ostrel_plugin_cards/VodivCard.h"
#include "kavi_ostrel_plugin_gui/mainview/TooltipWindow.h"

namespace kavi
{
using DrumsCardView = LandscapeDrumsSynthView;
using EffectsCardView = VodivCard;
using BrowserCardView = PresetBrowserCard;
using TooltipCard = Card<OstrelTooltipContent, CardTop>;
} // namespace kavi
