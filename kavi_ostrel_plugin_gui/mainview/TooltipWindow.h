#pragma once

// The editor's tooltip box: a fixed card that shows the tooltip of the
// control under the mouse, cross-fading between texts, and a default text
// (for example the preset scan progress) when no control with a tooltip is
// hovered.

#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_gui/Button.h"
#include "kavi_gui/Label.h"

namespace kavi
{
/** Polls the component under the mouse every 123 ms and signals when its
    tooltip text changes. Only components in the watched component's window count. */
class TooltipChangeNotifier : private juce::Timer
{
public:
    explicit TooltipChangeNotifier (juce::Component& watchedComponent);
    ~TooltipChangeNotifier() override;

    /** One poll; the timer calls it. */
    void poll();

    /** The tooltip a component under the mouse stands for: empty unless it
        shares the watched component's peer and is a tooltip client. */
    juce::String getTooltipFor (juce::Component* componentUnderMouse) const;

    PolicyMulticallback<detail::NoLockingPolicy, const juce::String&> onTooltipChanged;

    /** Where the notifier finds the component under the mouse; tests replace it. */
    std::function<juce::Component*()> findComponentUnderMouse;

private:
    void timerCallback() override { poll(); }

    juce::Component& watchedComponent;
    juce::String lastTooltip;
};

/** Shows one text at a time, fading the label's opacity in and out. */
class OstrelTooltipWindow : public gui::ThemeHoldingComponent
{
public:
    OstrelTooltipWindow();
    ~OstrelTooltipWindow() override;

    /** Asks for a text (empty: show nothing); see the fade rules in the .cpp. */
    void displayText (juce::String text);

    void resized() override;

    gui::Label label;
    gui::Timeline timeline;
    juce::String pendingText;

private:
    void startFade (float start, float end, juce::uint32 durationMs);
    void onFinished();
};

/** The content of the tooltip card: the window and the notifier. */
class OstrelTooltipContent : public juce::Component
{
public:
    OstrelTooltipContent();
    ~OstrelTooltipContent() override;

    /** The text shown while no hovered control has a tooltip. */
    void setDefaultText (const juce::String& text);

    void resized() override;

    /** The content's reaction to a signalled tooltip text. */
    void tooltipChanged (const juce::String& text);

    OstrelTooltipWindow window;
    TooltipChangeNotifier notifier { *this };
    juce::String defaultText;
    int showingTooltip = 0;
};
} // namespace kavi
