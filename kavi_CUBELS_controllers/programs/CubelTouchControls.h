#pragma once

// Touch-driven controls of the device programs: a fader and an XY pad laid
// over a unit's touch surface (0 to 2 on both axes, 15 lights = 2 units),
// moving host parameters inside host gestures.

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_khwd_client/KHWDProtocol.h"

#include <functional>
#include <vector>

namespace kavi
{
namespace CubelSliderInteraction
{
enum class Direction : int
{
    vertical = 0,
    horizontal = 1,
    pressure = 2
};

enum class DragMode : int
{
    absolute = 0
};
} // namespace CubelSliderInteraction

/** A fader over an area of the surface. A touch that started inside the area
    is tracked; the first tracked touch opens a host gesture on the parameter
    and reports an interaction; only the most recent tracked touch sets the
    value; the end of the last one closes the gesture. */
class CubelParameterSlider
{
public:
    using ParameterGetter = std::function<juce::RangedAudioParameter&()>;
    using InteractionCallback = std::function<void()>;
    using Setter = std::function<void (juce::RangedAudioParameter&, float)>;

    static constexpr float margin = 2.0f / 15.0f;

    CubelParameterSlider (juce::Rectangle<float> area,
                          CubelSliderInteraction::Direction direction,
                          CubelSliderInteraction::DragMode dragMode,
                          ParameterGetter getParameter,
                          InteractionCallback onInteraction,
                          Setter setParameter);

    CubelParameterSlider (CubelParameterSlider&&) = default;
    CubelParameterSlider& operator= (CubelParameterSlider&&) = default;

    /** Sets the normalised value and tells the host. */
    static void DefaultSetParam (juce::RangedAudioParameter& parameter, float normalisedValue);

    void touchChanged (const CubelSurface::Touch& touch);
    /** Closes the gesture of held touches and forgets them. */
    void endHeldTouches();

    bool isHeld() const noexcept { return ! touches.empty(); }
    juce::RangedAudioParameter& getParameter() const { return getter(); }
    juce::Rectangle<float> getArea() const noexcept { return area; }
    /** The value a touch at this point gives, 0 to 1. */
    float getValueFor (const CubelSurface::Touch& touch) const;

private:
    juce::Rectangle<float> area;
    CubelSliderInteraction::Direction direction;
    CubelSliderInteraction::DragMode dragMode;
    ParameterGetter getter;
    InteractionCallback interaction;
    Setter setter;
    std::vector<int> touches;
};

/** An XY pad over an area of the surface driving three parameters: x from
    the left, y upwards, z from the pressure. */
class CubelParameterXYPad
{
public:
    struct Parameters
    {
        juce::RangedAudioParameter& x;
        juce::RangedAudioParameter& y;
        juce::RangedAudioParameter& z;
    };

    CubelParameterXYPad (juce::Rectangle<float> area,
                         std::function<Parameters()> getParameters,
                         std::function<void()> onTouchStart,
                         std::function<void()> onTouchEnd);

    /** Takes a touch that started inside the area (left and top edges
        included); the first touch on an empty pad calls onTouchStart, each
        axis opens its gesture when its list fills and closes it when the list
        empties; when all lists are empty onTouchEnd is called. Only the most
        recent touch moves the parameters. */
    void touchChanged (const CubelSurface::Touch& touch);

    /** Closes the gestures of the axes that hold touches (on the parameters
        getParameters gives now), forgets the touches, and calls onTouchEnd if
        any were held. */
    void clear();

    bool isHeld() const noexcept { return ! (xTouches.empty() && yTouches.empty() && zTouches.empty()); }
    juce::Rectangle<float> getArea() const noexcept { return area; }

    juce::Rectangle<float> area;
    float margin = 2.0f / 15.0f;
    std::function<Parameters()> getParameters;
    std::function<void()> onTouchStart;
    std::function<void()> onTouchEnd;
    std::vector<int> xTouches, yTouches, zTouches;
};
} // namespace kavi
