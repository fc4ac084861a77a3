#include "kavi_ostrel_gui_framework/XYPad.h"

namespace kavi
{
XYPad::XYPad()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void XYPad::setMarkerPosition (juce::Point<float> normalised)
{
    marker = { juce::jlimit (0.0f, 1.0f, normalised.x), juce::jlimit (0.0f, 1.0f, normalised.y) };
}

juce::Rectangle<float> XYPad::getValueArea() const
{
    auto area = getLocalBounds().toFloat().reduced (inset);
    return { area.getX(), area.getY(), juce::jmax (0.0f, area.getWidth()), juce::jmax (0.0f, area.getHeight()) };
}

juce::Point<float> XYPad::normalise (juce::Point<float> local) const
{
    const auto area = getValueArea();
    const float x = area.getWidth() > 0.0f ? (local.x - area.getX()) / area.getWidth() : 0.5f;
    const float y = area.getHeight() > 0.0f ? (local.y - area.getY()) / area.getHeight() : 0.5f;
    return { juce::jlimit (0.0f, 1.0f, x), juce::jlimit (0.0f, 1.0f, y) };
}

juce::Point<float> XYPad::getMarkerCentre() const
{
    const auto area = getValueArea();
    return { area.getX() + marker.x * area.getWidth(), area.getY() + marker.y * area.getHeight() };
}

void XYPad::paint (juce::Graphics& g)
{
    auto scheme = getScheme<gui::ColourScheme>();
    const auto well = scheme != nullptr ? scheme->get (gui::ColourKind::well) : juce::Colours::darkgrey;
    const auto accent = scheme != nullptr ? scheme->get (gui::ColourKind::accent) : juce::Colours::white;
    const auto text = scheme != nullptr ? scheme->get (gui::ColourKind::text) : juce::Colours::white;

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (well);
    g.fillRoundedRectangle (bounds, 8.0f);

    const auto centre = getMarkerCentre();
    const auto area = getValueArea();
    g.setColour (text.withMultipliedAlpha (0.25f));
    g.drawHorizontalLine (juce::roundToInt (centre.y), area.getX(), area.getRight());
    g.drawVerticalLine (juce::roundToInt (centre.x), area.getY(), area.getBottom());

    constexpr float radius = 7.0f;
    g.setColour (isEnabled() ? accent : accent.withMultipliedAlpha (0.4f));
    g.fillEllipse (centre.x - radius, centre.y - radius, radius * 2.0f, radius * 2.0f);
}

void XYPad::fire (InteractionKind kind, const juce::MouseEvent& e)
{
    onInteraction (*this, kind, normalise (e.position));
}

void XYPad::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    dragging = true;
    fire (InteractionKind::down, e);
}

void XYPad::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        fire (InteractionKind::drag, e);
}

void XYPad::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    dragging = false;
    fire (InteractionKind::up, e);
}
} // namespace kavi
