#include "kavi_gui/Button.h"

#include "kavi_gui/Icons.h"

namespace kavi::gui
{
void Timeline::timerCallback()
{
    const auto now = clock();
    const float elapsed = now > startTime ? (float) (now - startTime) : 0.0f;
    const float length = (float) duration;

    float value;
    if (length > elapsed)
    {
        value = easingFunction ((double) elapsed, (double) length, (double) startValue, (double) (endValue - startValue));
    }
    else
    {
        value = endValue;
        if (currentValue == endValue)
            finished = true;
    }

    currentValue = value;

    if (finished)
    {
        stopTimer();
        if (onFinished)
            onFinished();
        return;
    }

    if (onUpdate)
    {
        onUpdate ((double) value);
        if (finished)
        {
            stopTimer();
            if (onFinished)
                onFinished();
        }
    }
}

//==============================================================================
Button::Button (ButtonKind k, const juce::String& t, std::optional<Icon> i, const juce::String& tooltip)
    : juce::Button (juce::String()),
      Themeable<Button, ButtonKind> (this),
      text (t),
      icon (std::move (i)),
      kind (k)
{
    updateCursor();
    setTooltip (tooltip);
    setWantsKeyboardFocus (false);
}

Button::Button (ButtonKind k, Icon i, const juce::String& tooltip)
    : Button (k, juce::String(), std::optional<Icon> (std::move (i)), tooltip)
{
}

Button::~Button() = default;

juce::Rectangle<float> Button::getDesiredSize() const
{
    if (auto style = getStyle (kind))
        return style->getDesiredSize (*this);
    return {};
}

void Button::mouseUp (const juce::MouseEvent& e)
{
    if (isEnabledWithAncestors (*this))
        repaint();
    juce::Button::mouseUp (e);
}

void Button::updateCursor()
{
    setMouseCursor (isEnabledWithAncestors (*this) ? juce::MouseCursor::PointingHandCursor
                                                   : juce::MouseCursor::NormalCursor);
}

void Button::enablementChanged()
{
    updateCursor();
    repaint();
}

void Button::paintButton (juce::Graphics& g, bool, bool)
{
    if (auto style = getStyle (kind))
        style->paint (g, *this);
}

//==============================================================================
Switch::Switch (const juce::String& tooltip)
    : Switch (Icons::getCheckIcon(), Icons::getCrossIcon(), tooltip)
{
}

Switch::Switch (Icon on, Icon off, const juce::String& tooltip)
    : juce::Button (juce::String()),
      ThemeHolder (this),
      onIcon (std::move (on)),
      offIcon (std::move (off))
{
    timeline.onUpdate = [this] (double value)
    {
        position = (float) value;
        repaint();
    };

    setClickingTogglesState (true);
    setMouseCursor (isEnabledWithAncestors (*this) ? juce::MouseCursor::PointingHandCursor
                                                   : juce::MouseCursor::NormalCursor);
    setRepaintsOnMouseActivity (true);
    setTooltip (tooltip);
    setWantsKeyboardFocus (false);
}

Switch::~Switch()
{
    timeline.stopTimer();
}

void Switch::mouseUp (const juce::MouseEvent& e)
{
    juce::Button::mouseUp (e);
    if (isEnabledWithAncestors (*this))
        repaint();
}

void Switch::enablementChanged()
{
    setMouseCursor (isEnabledWithAncestors (*this) ? juce::MouseCursor::PointingHandCursor
                                                   : juce::MouseCursor::NormalCursor);
}

void Switch::buttonStateChanged()
{
    const float from = position;
    const float to = getToggleState() ? 1.0f : 0.0f;

    timeline.duration = showingCheck (*this) ? 250u : 0u;
    timeline.startTime = timeline.clock();
    timeline.endValue = to;
    timeline.startValue = from;
    timeline.finished = (from == to);

    if (from != to)
        timeline.startTimer (16);
    else if (timeline.onFinished)
        timeline.onFinished();
}

void Switch::paintButton (juce::Graphics& g, bool, bool)
{
    auto colours = getScheme<ColourScheme>();
    if (colours == nullptr)
        return;

    auto state = [&] (ColourKind k)
    {
        const auto c = colours->get (k);
        return getColourForState (c, c, *this, true);
    };

    const int w = juce::jmax (getWidth() - 2, 0);
    const int h = juce::jmax (getHeight() - 2, 0);

    const juce::Rectangle<float> track (1.0f, 1.0f, (float) w, (float) h);
    g.setColour (state (ColourKind::well));
    g.fillRoundedRectangle (track, (float) juce::jmin (w, h) * 0.5f);

    const float offset = (float) (w - h) * position;
    const juce::Rectangle<float> thumb (1.0f + offset, 1.0f, (float) h, (float) h);
    g.setColour (state (ColourKind::control).brighter (0.1f));
    g.fillEllipse (thumb);

    auto area = thumb.reduced (4.0f);
    area.setSize (juce::jmax (0.0f, thumb.getWidth() - 8.0f), juce::jmax (0.0f, thumb.getHeight() - 8.0f));
    const auto k = state (ColourKind::text);
    g.setColour (k.withMultipliedAlpha (position));
    onIcon.draw (g, area);
    g.setColour (k.withMultipliedAlpha (1.0f - position));
    offIcon.draw (g, area);
}
} // namespace kavi::gui
