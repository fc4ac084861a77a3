#pragma once

#include "kavi_gui/Theme.h"

#include <cmath>
#include <functional>
#include <optional>

namespace kavi::gui
{
/** Easing curves of the kit's animations, called as (elapsed, duration,
    start value, change). */
namespace easing
{
inline float quinticEaseOut (double t, double d, double b, double c)
{
    return (float) (c * (std::pow (t / d - 1.0, 5.0) + 1.0) + b);
}

inline float quadraticEaseOut (double t, double d, double b, double c)
{
    return (float) (b - (t / d - 2.0) * (c * (t / d)));
}

inline float linear (double t, double d, double b, double c)
{
    return (float) (((c + b) - b) * t / d + b);
}
} // namespace easing

/** Animates one float from a start to an end value on a 16 ms timer. The
    owner sets the run's members and starts the timer. */
class Timeline : public juce::Timer
{
public:
    float startValue = 0.0f;
    float endValue = 0.0f;
    float currentValue = 0.0f;
    juce::uint32 startTime = 0;
    juce::uint32 duration = 0;
    bool finished = true;
    std::function<float (double, double, double, double)> easingFunction = easing::quinticEaseOut;
    std::function<void (double)> onUpdate;
    std::function<void()> onFinished;

    void timerCallback() override;

    /** The millisecond counter the timeline reads; replaceable for tests. */
    std::function<juce::uint32()> clock = [] { return juce::Time::getMillisecondCounter(); };
};

/** The kit's general button, drawn by the style of its kind. */
class Button : public juce::Button,
               public Themeable<Button, ButtonKind>,
               public DesiredSize
{
public:
    Button (ButtonKind kind, const juce::String& text, std::optional<Icon> icon, const juce::String& tooltip);
    Button (ButtonKind kind, Icon icon, const juce::String& tooltip);
    ~Button() override;

    juce::Rectangle<float> getDesiredSize() const override;

    void mouseUp (const juce::MouseEvent&) override;

    juce::String text;
    std::optional<Icon> icon;
    ButtonKind kind;

protected:
    void enablementChanged() override;
    void paintButton (juce::Graphics&, bool, bool) override;

private:
    void updateCursor();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Button)
};

/** An animated on/off toggle. */
class Switch : public juce::Button,
               public ThemeHolder,
               public DesiredSize
{
public:
    explicit Switch (const juce::String& tooltip);
    Switch (Icon onIcon, Icon offIcon, const juce::String& tooltip);
    ~Switch() override;

    juce::Rectangle<float> getDesiredSize() const override { return { 0.0f, 0.0f, 36.0f, 18.0f }; }

    void mouseUp (const juce::MouseEvent&) override;

    Timeline timeline;
    Icon onIcon;
    Icon offIcon;
    float position = 0.0f;

    /** Whether the switch counts as showing on screen; replaceable for tests. */
    std::function<bool (const juce::Component&)> showingCheck = [] (const juce::Component& c) { return c.isShowing(); };

protected:
    void enablementChanged() override;
    void paintButton (juce::Graphics&, bool, bool) override;
    void buttonStateChanged() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Switch)
};
} // namespace kavi::gui
