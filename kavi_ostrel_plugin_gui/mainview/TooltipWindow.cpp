#include "kavi_ostrel_plugin_gui/mainview/TooltipWindow.h"

namespace kavi
{
//==============================================================================
TooltipChangeNotifier::TooltipChangeNotifier (juce::Component& watched)
    : watchedComponent (watched)
{
    findComponentUnderMouse = [] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(); };
    startTimer (123);
}

TooltipChangeNotifier::~TooltipChangeNotifier()
{
    stopTimer();
}

juce::String TooltipChangeNotifier::getTooltipFor (juce::Component* component) const
{
    if (component == nullptr || component->getPeer() != watchedComponent.getPeer())
        return {};

    if (auto* client = dynamic_cast<juce::TooltipClient*> (component))
        return client->getTooltip();

    return {};
}

void TooltipChangeNotifier::poll()
{
    const auto candidate = getTooltipFor (findComponentUnderMouse ? findComponentUnderMouse() : nullptr);
    if (candidate == lastTooltip)
        return;

    onTooltipChanged (candidate);
    lastTooltip = candidate;
}

//==============================================================================
OstrelTooltipWindow::OstrelTooltipWindow()
    : label (gui::TypefaceKind::body, {}, {}, juce::Justification::centredLeft)
{
    label.setLineMode (gui::Label::LineMode::multiLine);
    label.justification = juce::Justification::centred;
    addAndMakeVisible (label);

    timeline.easingFunction = gui::easing::quinticEaseOut;
    timeline.onUpdate = [this] (double v) { label.setAlpha ((float) v); };
    timeline.onFinished = [this] { onFinished(); };
}

OstrelTooltipWindow::~OstrelTooltipWindow()
{
    timeline.stopTimer();
}

void OstrelTooltipWindow::resized()
{
    label.setBounds (getLocalBounds());
}

void OstrelTooltipWindow::startFade (float start, float end, juce::uint32 durationMs)
{
    timeline.startValue = start;
    timeline.endValue = end;
    timeline.duration = durationMs;
    timeline.startTime = timeline.clock();
    timeline.finished = false;
    timeline.startTimer (16);
}

// Hidden (opacity 0): a text is set and fades in over 100 ms; an empty text
// does nothing. Otherwise the label fades out from where it is (100 ms when a
// text waits, 750 ms when the box is to empty), and a waiting text fades in
// once the fade-out has finished.
void OstrelTooltipWindow::displayText (juce::String text)
{
    pendingText = std::move (text);

    if (timeline.currentValue == 0.0f)
    {
        if (pendingText.isEmpty())
            return;

        label.setText (pendingText);
        startFade (0.0f, 1.0f, 100);
        return;
    }

    startFade (timeline.currentValue, 0.0f, pendingText.isNotEmpty() ? 100u : 750u);
}

void OstrelTooltipWindow::onFinished()
{
    if (timeline.currentValue == 0.0f && pendingText.isNotEmpty())
    {
        label.setText (pendingText);
        startFade (0.0f, 1.0f, 100);
    }
}

//==============================================================================
OstrelTooltipContent::OstrelTooltipContent()
{
    addAndMakeVisible (window);
    // The connection lives as long as the notifier, which lives as long as the content.
    notifier.onTooltipChanged.connect ([this] (const juce::String& text) { tooltipChanged (text); });
}

OstrelTooltipContent::~OstrelTooltipContent() = default;

void OstrelTooltipContent::tooltipChanged (const juce::String& text)
{
    showingTooltip = text.isNotEmpty() ? 1 : 0;
    window.displayText (text.isNotEmpty() ? text : defaultText);
}

void OstrelTooltipContent::setDefaultText (const juce::String& text)
{
    defaultText = text;
    if (showingTooltip == 0)
        window.displayText (defaultText);
}

void OstrelTooltipContent::resized()
{
    window.setBounds (getLocalBounds());
}
} // namespace kavi
