#pragma once

// A two-axis pad: drags inside it report a normalised point, and a marker
// shows the current position of the two values it controls.

#include <juce_gui_basics/juce_gui_basics.h>

#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_gui/Theme.h"

namespace kavi
{
class XYPad : public gui::ThemeHoldingComponent
{
public:
    enum class InteractionKind : int
    {
        drag = 0,
        down = 1,
        up = 2
    };

    /** Pixels at each edge of the pad that lie outside the value area. */
    static constexpr float inset = 12.0f;

    XYPad();

    /** The marker's position, normalised 0..1 on both axes, y downwards. */
    void setMarkerPosition (juce::Point<float> normalised);
    juce::Point<float> getMarkerPosition() const noexcept { return marker; }

    /** A point in local pixels mapped into the value area, clamped to 0..1. */
    juce::Point<float> normalise (juce::Point<float> local) const;
    /** The centre of the marker in local pixels. */
    juce::Point<float> getMarkerCentre() const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Fired on every interaction with the normalised mouse point. */
    PolicyMulticallback<detail::NoLockingPolicy, XYPad&, InteractionKind, juce::Point<float>> onInteraction;

private:
    juce::Rectangle<float> getValueArea() const;
    void fire (InteractionKind kind, const juce::MouseEvent& e);

    juce::Point<float> marker { 0.5f, 0.5f };
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XYPad)
};
} // namespace kavi
