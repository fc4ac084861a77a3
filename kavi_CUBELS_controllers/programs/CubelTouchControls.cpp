#include "kavi_CUBELS_controllers/programs/CubelTouchControls.h"

#include <algorithm>

namespace kavi
{
namespace
{
bool contains (const std::vector<int>& list, int index)
{
    return std::find (list.begin(), list.end(), index) != list.end();
}

void removeTouch (std::vector<int>& list, int index)
{
    list.erase (std::remove (list.begin(), list.end(), index), list.end());
}

float unitFraction (float numerator, float denominator)
{
    if (denominator <= 0.0f)
        return 0.0f;
    return juce::jlimit (0.0f, 1.0f, numerator / denominator);
}
} // namespace

//==============================================================================
CubelParameterSlider::CubelParameterSlider (juce::Rectangle<float> a,
                                            CubelSliderInteraction::Direction d,
                                            CubelSliderInteraction::DragMode m,
                                            ParameterGetter g,
                                            InteractionCallback i,
                                            Setter s)
    : area (a), direction (d), dragMode (m), getter (std::move (g)), interaction (std::move (i)), setter (std::move (s))
{
}

void CubelParameterSlider::DefaultSetParam (juce::RangedAudioParameter& parameter, float normalisedValue)
{
    parameter.setValueNotifyingHost (normalisedValue);
}

float CubelParameterSlider::getValueFor (const CubelSurface::Touch& touch) const
{
    switch (direction)
    {
        case CubelSliderInteraction::Direction::vertical:
            return unitFraction ((area.getBottom() - margin) - touch.y, area.getHeight() - 2.0f * margin);
        case CubelSliderInteraction::Direction::horizontal:
            return unitFraction (touch.x - (area.getX() + margin), area.getWidth() - 2.0f * margin);
        case CubelSliderInteraction::Direction::pressure:
            return juce::jlimit (0.0f, 1.0f, touch.z);
    }
    return 0.0f;
}

void CubelParameterSlider::touchChanged (const CubelSurface::Touch& touch)
{
    if (contains (touches, touch.index))
    {
        if (touch.isTouchEnd)
        {
            removeTouch (touches, touch.index);
            if (touches.empty())
                getter().endChangeGesture();
            return;
        }

        if (touches.back() == touch.index && setter)
            setter (getter(), getValueFor (touch));
        return;
    }

    if (touch.isTouchEnd || ! area.contains (touch.startX, touch.startY))
        return;

    if (touches.empty())
    {
        getter().beginChangeGesture();
        if (interaction)
            interaction();
    }

    touches.push_back (touch.index);
    if (setter)
        setter (getter(), getValueFor (touch));
}

void CubelParameterSlider::endHeldTouches()
{
    if (touches.empty())
        return;

    touches.clear();
    getter().endChangeGesture();
}

//==============================================================================
CubelParameterXYPad::CubelParameterXYPad (juce::Rectangle<float> a,
                                          std::function<Parameters()> getter,
                                          std::function<void()> start,
                                          std::function<void()> end)
    : area (a), getParameters (std::move (getter)), onTouchStart (std::move (start)), onTouchEnd (std::move (end))
{
}

void CubelParameterXYPad::touchChanged (const CubelSurface::Touch& touch)
{
    const auto held = contains (xTouches, touch.index) || contains (yTouches, touch.index) || contains (zTouches, touch.index);

    if (! held && (touch.isTouchEnd || ! area.contains (touch.startX, touch.startY)))
        return;

    if (! held && ! isHeld() && onTouchStart)
        onTouchStart();

    auto parameters = getParameters();
    const auto left = area.getX() + margin, right = area.getRight() - margin;
    const auto top = area.getY() + margin, bottom = area.getBottom() - margin;

    const auto handleAxis = [&] (std::vector<int>& list, juce::RangedAudioParameter& parameter, float value)
    {
        if (contains (list, touch.index))
        {
            if (touch.isTouchEnd)
            {
                removeTouch (list, touch.index);
                if (list.empty())
                    parameter.endChangeGesture();
                return;
            }
        }
        else
        {
            if (list.empty())
                parameter.beginChangeGesture();
            list.push_back (touch.index);
        }

        if (list.back() == touch.index)
            parameter.setValueNotifyingHost (value);
    };

    handleAxis (xTouches, parameters.x, unitFraction (touch.x - left, right - left));
    handleAxis (yTouches, parameters.y, unitFraction (bottom - touch.y, bottom - top));
    handleAxis (zTouches, parameters.z, juce::jlimit (0.0f, 1.0f, touch.z));

    if (held && touch.isTouchEnd && ! isHeld() && onTouchEnd)
        onTouchEnd();
}

void CubelParameterXYPad::clear()
{
    if (! isHeld())
        return;

    auto parameters = getParameters();
    if (! xTouches.empty())
        parameters.x.endChangeGesture();
    if (! yTouches.empty())
        parameters.y.endChangeGesture();
    if (! zTouches.empty())
        parameters.z.endChangeGesture();

    xTouches.clear();
    yTouches.clear();
    zTouches.clear();

    if (onTouchEnd)
        onTouchEnd();
}
} // namespace kavi
