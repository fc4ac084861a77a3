#include "kavi_gui/FaderStyles.h"

#include <cmath>

namespace kavi::gui::Styles
{
namespace
{
void fillPill (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.fillRoundedRectangle (r, juce::jmin (r.getWidth(), r.getHeight()) / 2.0f);
}

juce::Rectangle<float> shrink (juce::Rectangle<float> r, float by)
{
    return { r.getX() + by, r.getY() + by, juce::jmax (0.0f, r.getWidth() - 2.0f * by), juce::jmax (0.0f, r.getHeight() - 2.0f * by) };
}

juce::Point<float> pointAt (float cx, float cy, float angle, float radius)
{
    return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
}
} // namespace

juce::Label* FaderStyle::FaderLAF::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new juce::Label (juce::String(), juce::String());
    if (auto* fader = dynamic_cast<Fader*> (&slider))
        if (auto typefaces = fader->getScheme<TypefaceScheme>())
            label->setFont (typefaces->get (TypefaceKind::body).font);
    return label;
}

juce::Label* DialStyle::DialLAF::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new juce::Label (juce::String(), juce::String());
    if (auto* dial = dynamic_cast<Dial*> (&slider))
        if (auto typefaces = dial->getScheme<TypefaceScheme>())
            label->setFont (typefaces->get (TypefaceKind::body).font);
    return label;
}

FaderHover getFaderHover (Fader& fader)
{
    const auto& mouse = getMouseState();
    if (mouse.isMouseButtonDown (fader, true))
        return fader.rangeDragActive ? FaderHover::rangeDrag : FaderHover::valueDrag;
    if (mouse.isMouseOver (fader, true))
        return fader.isMouseInThumb() ? FaderHover::overThumb : FaderHover::overTrack;
    return FaderHover::none;
}

//==============================================================================
FaderStyle::FaderStyle (ColourKind track, ColourKind value, ColourKind disabledValue, ColourKind modulation,
                        ColourKind thumbBase, ColourKind modulationBar, ColourKind thumb, ColourKind thumbHover,
                        float thick, float len)
    : trackColour (track), valueColour (value), disabledValueColour (disabledValue), modulationColour (modulation),
      thumbBaseColour (thumbBase), modulationBarColour (modulationBar), thumbColour (thumb), thumbHoverColour (thumbHover),
      thickness (thick), length (len)
{
}

juce::Rectangle<float> FaderStyle::getDesiredSize (const Fader& fader) const
{
    if (fader.isVerticalSlider())
        return { 0.0f, 0.0f, thickness, length };
    return { 0.0f, 0.0f, length, thickness };
}

void FaderStyle::paint (juce::Graphics& g, Fader& fader) const
{
    auto colours = fader.getScheme<ColourScheme>();
    if (colours == nullptr)
        return;

    auto col = [&] (ColourKind k) { return colours->get (k); };
    auto state = [&] (juce::Colour c) { return getColourForState (c, c, fader, true); };

    // Track and inner track, as the geometry rule lays them out.
    const auto area = fader.getTextBoxPosition() != juce::Slider::NoTextBox
                          ? fader.getLookAndFeel().getSliderLayout (fader).sliderBounds.toFloat()
                          : fader.getLocalBounds().toFloat();
    const bool vertical = fader.isVerticalSlider();
    const float tw = vertical ? juce::jmin (area.getWidth(), 20.0f) : area.getWidth();
    const float th = vertical ? area.getHeight() : juce::jmin (area.getHeight(), 20.0f);
    const juce::Rectangle<float> track (area.getX() + (area.getWidth() - tw) / 2.0f, area.getY() + (area.getHeight() - th) / 2.0f, tw, th);
    const auto inner = shrink (track, 4.0f);

    g.setColour (state (col (trackColour)));
    fillPill (g, track);

    const bool enabled = isEnabledWithAncestors (fader);
    const auto fill = col (enabled ? valueColour : disabledValueColour);
    const double value = fader.getValue();

    if (fader.isDiscrete())
    {
        g.setColour (fill);
        paintSteps (g, fader, inner);
    }
    else
    {
        const double anchor = fader.isBipolar() ? fader.proportionOfLengthToValue (0.5) : fader.getMinimum();
        g.setColour (fill);
        fillPill (g, getTrackBoundsForValues (fader, { juce::jmin (anchor, value), juce::jmax (anchor, value) }));
    }

    const auto hover = getFaderHover (fader);
    const bool overOrDragging = getMouseState().isMouseOverOrDragging (fader, true);

    if (fader.hasModulation())
    {
        if (fader.modulationEditable)
        {
            const bool rangeHover = hover == FaderHover::overTrack || hover == FaderHover::rangeDrag;
            juce::Colour c = ! enabled ? col (thumbBaseColour)
                                       : (rangeHover ? state (col (modulationColour)) : col (modulationColour));
            g.setColour (c);
            const auto range = getTrackBoundsForValues (fader, fader.modulationRange);
            if (enabled && overOrDragging && rangeHover)
            {
                fillPill (g, range.expanded (2.0f));
            }
            else
            {
                juce::Path outline;
                outline.addRoundedRectangle (range, juce::jmin (range.getWidth(), range.getHeight()) / 2.0f);
                g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            }
        }

        g.setColour (state (col (modulationBarColour)));
        fillPill (g, shrink (getTrackBoundsForValues (fader, { juce::jmin (value, fader.modulatedValue), juce::jmax (value, fader.modulatedValue) }), 2.0f));
    }

    const auto v = (double) (float) value;
    const auto thumb = getTrackBoundsForValues (fader, { v, v });
    g.setColour (col (thumbBaseColour).overlaidWith (state (col (thumbColour))));
    fillPill (g, thumb);

    if (enabled && overOrDragging && (hover == FaderHover::overThumb || hover == FaderHover::valueDrag))
    {
        g.setColour (state (col (thumbHoverColour)));
        fillPill (g, shrink (thumb, 2.0f));
    }
}

void FaderStyle::paintSteps (juce::Graphics& g, Fader& fader, juce::Rectangle<float> inner) const
{
    const double step = fader.getInterval() > 0.0 ? fader.getInterval() : 1.0;
    const int n = (int) ((fader.getValue() - fader.getMinimum()) / step);
    const int total = (int) ((fader.getMaximum() - fader.getMinimum()) / step);
    if (n <= 0 || total <= 0)
        return;

    const float w = inner.getWidth();
    const float r = w / 2.0f;
    const float square = juce::jmin (w, inner.getHeight());
    const float L = inner.getHeight() - square;
    const juce::Rectangle<float> column (inner.getX(), inner.getY() + square, w, L);
    const float seg = (L - (float) (total - 1)) / (float) total;

    for (int i = 0; i < n; ++i)
    {
        auto slot = column;
        slot.removeFromBottom (juce::jmin (L, (float) (i - 1) + (float) i * seg));
        slot.removeFromTop (juce::jmin (slot.getHeight(), (float) (total - i - 2) + (float) (total - i - 1) * seg));
        slot = slot.translated (0.0f, -0.2f * w);

        juce::Path path;
        if (i == 0)
        {
            const float cx = inner.getX() + r, cy = inner.getBottom() - r;
            constexpr float k = 0.55f;
            path.startNewSubPath (cx, cy - r);
            path.cubicTo (cx + k * r, cy - r, cx + r, cy - k * r, cx + r, cy);
            path.cubicTo (cx + r, cy + k * r, cx + k * r, cy + r, cx, cy + r);
            path.cubicTo (cx - k * r, cy + r, cx - r, cy + k * r, cx - r, cy);
            path.cubicTo (cx - r, cy - k * r, cx - k * r, cy - r, cx, cy - r);
            path.closeSubPath();

            const float top = juce::jmin (slot.getY(), cy);
            slot = { slot.getX(), top, slot.getWidth(), juce::jmax (0.0f, cy - top) };
        }

        if (i == n - 1)
        {
            const float p = (inner.getBottom() - r) + ((inner.getY() + r) - (inner.getBottom() - r)) * (float) n / (float) total;
            const float bottom = slot.getBottom();
            slot = { slot.getX(), p, slot.getWidth(), juce::jmax (0.0f, bottom - p) };
        }

        path.addRoundedRectangle (slot.getX(), slot.getY() + 1.0f, slot.getWidth(), juce::jmax (slot.getHeight() - 2.0f, 0.0f), 1.0f);
        g.fillPath (path);
    }
}

//==============================================================================
DialStyle::DialStyle (ColourKind track, ColourKind value, ColourKind modulation, ColourKind outline, ColourKind knob)
    : trackColour (track), valueColour (value), modulationColour (modulation), outlineColour (outline), knobColour (knob)
{
}

void DialStyle::drawArc (juce::Graphics& g, juce::Colour colour, const juce::Point<int>& centre, float radius,
                         float fromAngle, float toAngle, float thickness)
{
    juce::Path arc;
    arc.addCentredArc ((float) centre.x, (float) centre.y, radius, radius, 0.0f, fromAngle, toAngle, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

namespace
{
struct DialGeometry
{
    juce::Point<int> centre;
    float R;
};

DialGeometry dialGeometry (Dial& dial)
{
    const int d = (int) std::ceil (dial.getDesiredSize().getWidth());
    return { { (dial.getWidth() - d) / 2 + d / 2, (dial.getHeight() - d) / 2 + d / 2 }, (float) d / 2.0f };
}

void strokePointer (juce::Graphics& g, juce::Point<int> c, float angle, float from, float to, float width)
{
    const auto cx = (float) c.x, cy = (float) c.y;
    juce::Path line;
    line.addLineSegment ({ pointAt (cx, cy, angle, from), pointAt (cx, cy, angle, to) }, 1.0f);
    g.strokePath (line, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

void DialStyle::paint (juce::Graphics& g, Dial& dial) const
{
    auto scheme = dial.getScheme<ColourScheme>();
    if (scheme == nullptr)
        return;

    const auto params = dial.getRotaryParameters();
    const float start = params.startAngleRadians, end = params.endAngleRadians;
    auto q = [&] (double v) { return (float) dial.valueToProportionOfLength (v); };

    Angles angles {};
    angles.start = start;
    angles.end = end;
    angles.modulationStart = start + q (dial.modulationRange.getStart()) * (end - start);
    angles.modulationEnd = start + q (dial.modulationRange.getEnd()) * (end - start);
    const float a = start + q (dial.getValue()) * (end - start);
    const float anchor = dial.isBipolar() ? juce::MathConstants<float>::twoPi : start;
    angles.valueFrom = juce::jmin (anchor, a);
    angles.valueTo = juce::jmax (anchor, a);
    angles.modulated = start + q (dial.modulatedValue) * (end - start);

    const Colours colours { scheme->get (trackColour), scheme->get (valueColour), scheme->get (modulationColour),
                            scheme->get (outlineColour), scheme->get (knobColour) };

    const auto kindValue = (int) dial.kind;
    if (kindValue >= 2 && kindValue <= 5)
    {
        paintLargeDial (g, dial, angles, colours);
        return;
    }

    const auto geo = dialGeometry (dial);
    const float R = geo.R;
    drawArc (g, colours.track, geo.centre, R - 1.0f, start, end, 2.0f);
    drawArc (g, colours.modulation, geo.centre, R - 1.0f, angles.modulationStart, angles.modulationEnd, 2.0f);
    drawArc (g, colours.track, geo.centre, R - 4.0f, start, end, 2.0f);
    drawArc (g, colours.value, geo.centre, R - 4.0f, angles.valueFrom, angles.valueTo, 2.0f);

    juce::Path knob;
    knob.addCentredArc ((float) geo.centre.x, (float) geo.centre.y, R - 7.0f, R - 7.0f, 0.0f, 0.0f,
                        juce::MathConstants<float>::twoPi, true);
    g.setColour (colours.knob);
    g.fillPath (knob);
    drawArc (g, colours.outline, geo.centre, R - 7.0f, 0.0f, juce::MathConstants<float>::twoPi, 2.0f);

    g.setColour (colours.outline);
    strokePointer (g, geo.centre, angles.modulated, R - 12.0f, R - 7.0f, 1.0f);
}

void DialStyle::paintLargeDial (juce::Graphics& g, Dial& dial, const Angles& angles, Colours colours)
{
    const bool heavy = dial.kind == DialKind::extraLarge || dial.kind == DialKind::extraLargeAlt;
    const auto geo = dialGeometry (dial);
    const float R = geo.R;
    const float t = heavy ? 3.0f : 2.0f;
    const float ra = heavy ? R - 2.0f : R - 1.5f;

    drawArc (g, colours.track, geo.centre, ra, angles.start, angles.end, t);
    drawArc (g, colours.modulation, geo.centre, ra, angles.modulationStart, angles.modulationEnd, t);

    const float rt = heavy ? R - 6.0f : R - 5.0f;
    const auto cx = (float) geo.centre.x, cy = (float) geo.centre.y;
    for (int i = 0; i <= 26; ++i)
    {
        const float angle = angles.start + (float) i * (angles.end - angles.start) / 26.0f;
        g.setColour (angles.valueFrom <= angle && angle <= angles.valueTo ? colours.value : colours.track);
        g.drawLine (juce::Line<float> (pointAt (cx, cy, angle, rt - t), pointAt (cx, cy, angle, rt)), 1.0f);
    }

    const float rk = heavy ? R - 14.0f : R - 11.0f;
    juce::Path knob;
    knob.addCentredArc (cx, cy, rk, rk, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
    g.setColour (colours.knob);
    g.fillPath (knob);

    g.setColour (juce::Colours::whitesmoke);
    strokePointer (g, geo.centre, angles.modulated, rk - 8.0f, rk - 3.0f, 2.0f);
}
} // namespace kavi::gui::Styles
