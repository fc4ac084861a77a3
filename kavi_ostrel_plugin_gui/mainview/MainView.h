#pragma once

// The editor's home page: the top bar, the preset-browser card, the drums
// card, the effects card and the tooltip box on a fixed grid. Passive: the
// main view controller binds the children, which it reaches through the
// public members.

#include "kavi_ostrel_gui_framework/View.h"
#include "kavi_ostrel_plugin_gui/mainview/CardIncludes.h"
#include "kavi_ostrel_plugin_gui/mainview/TooltipWindow.h"
#include "kavi_ostrel_plugin_gui/topbar/TopBarView.h"

namespace kavi
{
class OstrelMainView : public gui::View
{
public:
    OstrelMainView();
    ~OstrelMainView() override;

    void lookAndFeelChanged() override;
    void resized() override;

    TopBarView topBar;
    EffectsCardView effectsCard;
    BrowserCardView browserCard;
    DrumsCardView drumsCard;
    TooltipCard tooltipCard;
    const float gap = 6.0f;

    PolicyMulticallback<detail::NoLockingPolicy> onLookAndFeelChanged;

    /** The tooltip content inside the tooltip card. */
    OstrelTooltipContent& getTooltipContent();
};
} // namespace kavi
