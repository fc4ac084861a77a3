#pragma once

// The cards of the main view. Each comes from the cards and preset-browser
// libraries; a card whose library does not provide it yet is shown as an
// empty placeholder (and logged once when the main view is built).

#include "kavi_ostrel_plugin_cards/CardFrames.h"
#include "kavi_ostrel_plugin_gui/mainview/TooltipWindow.h"

#if __has_include("kavi_ostrel_plugin_cards/LandscapeDrumsSynthView.h")
 #include "kavi_ostrel_plugin_cards/LandscapeDrumsSynthView.h"
 #define KAVI_EDITOR_HAS_DRUMS_CARD 1
#else
 #define KAVI_EDITOR_HAS_DRUMS_CARD 0
#endif

#if __has_include("kavi_ostrel_plugin_cards/VodivCard.h")
 #include "kavi_ostrel_plugin_cards/VodivCard.h"
 #define KAVI_EDITOR_HAS_EFFECTS_CARD 1
#else
 #define KAVI_EDITOR_HAS_EFFECTS_CARD 0
#endif

#if __has_include("kavi_ostrel_plugin_cards/PresetBrowserCard.h")
 #include "kavi_ostrel_plugin_cards/PresetBrowserCard.h"
 #define KAVI_EDITOR_HAS_BROWSER_CARD 1
#else
 #define KAVI_EDITOR_HAS_BROWSER_CARD 0
#endif

namespace kavi
{
/** An empty card in the place of one that is not available. */
class PlaceholderCard : public gui::ThemeHoldingComponent
{
public:
    explicit PlaceholderCard (const juce::String& cardName)
    {
        setName (cardName);
    }
};

#if KAVI_EDITOR_HAS_DRUMS_CARD
using DrumsCardView = LandscapeDrumsSynthView;
#else
struct DrumsCardView : PlaceholderCard
{
    DrumsCardView() : PlaceholderCard ("drums card") {}
    float gridGap = 0.0f;
};
#endif

#if KAVI_EDITOR_HAS_EFFECTS_CARD
using EffectsCardView = VodivCard;
#else
struct EffectsCardView : PlaceholderCard
{
    EffectsCardView() : PlaceholderCard ("effects card") {}
};
#endif

#if KAVI_EDITOR_HAS_BROWSER_CARD
using BrowserCardView = PresetBrowserCard;
#else
struct BrowserCardView : PlaceholderCard
{
    BrowserCardView() : PlaceholderCard ("preset browser card") {}
};
#endif

using TooltipCard = Card<OstrelTooltipContent, CardTop>;
} // namespace kavi
