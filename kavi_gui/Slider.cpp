#include "kavi_gui/Slider.h"

namespace kavi::gui
{
SliderBase::SliderBase (const juce::String& text)
    : juce::Slider (juce::Slider::LinearVertical, juce::Slider::NoTextBox)
{
    labelText = text;
    setTooltip (text);
    labelText.addListener (this);
}

SliderBase::~SliderBase()
{
    labelText.removeListener (this);
}

void SliderBase::updateCursor()
{
    if (! isEnabledWithAncestors (*this))
        setMouseCursor (juce::MouseCursor::NormalCursor);
    else if (modulationEditable && isMouseInThumb())
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else
        setMouseCursor (isVerticalSlider() ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::LeftRightResizeCursor);
}

void SliderBase::mouseMove (const juce::MouseEvent&)
{
    updateCursor();
    repaint();
}

void SliderBase::enablementChanged()
{
    updateCursor();
    repaint();
}

void SliderBase::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabledWithAncestors (*this))
    {
        rangeDragActive = false;
        juce::Slider::mouseDown (e);
        return;
    }

    if (hasModulation() && ! isMouseInThumb() && modulationEditable)
    {
        rangeDragActive = true;
        rangeAtDragStart = modulationRange;
        rangeDragStart();
        return;
    }

    rangeDragActive = false;
    juce::Slider::mouseDown (e);
}

void SliderBase::mouseDrag (const juce::MouseEvent& e)
{
    if (rangeDragActive)
    {
        const auto offset = e.getOffsetFromDragStart();
        const float distance = isVerticalSlider() ? (float) -offset.y : (float) offset.x;
        rangeDrag (*this, rangeAtDragStart, distance);
        return;
    }

    if (isEnabledWithAncestors (*this))
        juce::Slider::mouseDrag (e);
}

void SliderBase::mouseUp (const juce::MouseEvent& e)
{
    if (rangeDragActive)
        rangeDragEnd();
    else
        juce::Slider::mouseUp (e);
}

void SliderBase::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (rangeDragActive)
        rangeDoubleClick();
    else if (isEnabledWithAncestors (*this))
        juce::Slider::mouseDoubleClick (e);
}

void SliderBase::valueChanged()
{
    valueChange (*this, getValue());
    valueText = getTextFromValue (getValue());
}

juce::String SliderBase::getTextFromValue (double value)
{
    return juce::Slider::getTextFromValue (textValueOverride.value_or (value));
}

//==============================================================================
namespace
{
bool kindIsVertical (FaderKind k)
{
    return k == FaderKind::vertical || k == FaderKind::verticalBipolar || k == FaderKind::verticalModulated
        || k == FaderKind::verticalDiscrete;
}
} // namespace

Fader::Fader (FaderKind k, const juce::String& text)
    : SliderBase (text), Themeable<Fader, FaderKind> (this), kind (k)
{
    setNormalisableRange (juce::NormalisableRange<double> (0.0, 1.0, 0.0));
    setSliderSnapsToMousePosition (false);
    updateCursor();

    if (! kindIsVertical (kind))
        setSliderStyle (juce::Slider::LinearHorizontal);

    if (auto style = getStyle (kind))
        if (auto* laf = style->getLAF())
            setLookAndFeel (laf);
}

Fader::~Fader()
{
    setLookAndFeel (nullptr);
}

bool Fader::isVerticalSlider() const { return kindIsVertical (kind); }
bool Fader::hasModulation() const    { return kind == FaderKind::verticalModulated || kind == FaderKind::horizontalModulated; }
bool Fader::isBipolar() const        { return kind == FaderKind::verticalBipolar || kind == FaderKind::horizontalBipolar; }
bool Fader::isDiscrete() const       { return kind == FaderKind::verticalDiscrete; }

bool Fader::isMouseInThumb()
{
    const auto v = (double) (float) getValue();
    const auto thumb = getTrackBoundsForValues (*this, { v, v });
    const juce::Rectangle<float> hit (thumb.getX() - 10.0f, thumb.getY() - 10.0f,
                                      juce::jmax (thumb.getWidth() + 20.0f, 0.0f), juce::jmax (thumb.getHeight() + 20.0f, 0.0f));
    const auto screen = getMouseState().getDesktopMousePosition().roundToInt();
    const auto local = getLocalPoint (nullptr, screen).toFloat();
    return hit.contains (local);
}

void Fader::paint (juce::Graphics& g)
{
    if (auto style = getStyle (kind))
        style->paint (g, *this);
}

void Fader::resized()
{
    if (getWidth() > 0 && getHeight() > 0)
        setMouseDragSensitivity (isVerticalSlider() ? getHeight() : getWidth());
    juce::Slider::resized();
}

juce::Rectangle<float> Fader::getDesiredSize() const
{
    if (auto style = getStyle (kind))
        return style->getDesiredSize (*this);
    return {};
}

juce::Rectangle<float> getTrackBoundsForValues (Fader& fader, juce::Range<double> values)
{
    juce::Rectangle<float> area;
    if (fader.getTextBoxPosition() != juce::Slider::NoTextBox)
        area = fader.getLookAndFeel().getSliderLayout (fader).sliderBounds.toFloat();
    else
        area = fader.getLocalBounds().toFloat();

    const bool vertical = fader.isVerticalSlider();
    const float tw = vertical ? juce::jmin (area.getWidth(), 20.0f) : area.getWidth();
    const float th = vertical ? area.getHeight() : juce::jmin (area.getHeight(), 20.0f);
    const juce::Rectangle<float> track (area.getX() + (area.getWidth() - tw) / 2.0f, area.getY() + (area.getHeight() - th) / 2.0f, tw, th);

    const juce::Rectangle<float> inner (track.getX() + 4.0f, track.getY() + 4.0f,
                                        juce::jmax (0.0f, track.getWidth() - 8.0f), juce::jmax (0.0f, track.getHeight() - 8.0f));
    const float r = (vertical ? inner.getWidth() : inner.getHeight()) / 2.0f;

    const float p0 = vertical ? inner.getBottom() - r : inner.getX() + r;
    const float p1 = vertical ? inner.getY() + r : inner.getRight() - r;

    const juce::Range<double> sliderRange (fader.getMinimum(), fader.getMaximum());
    const auto fitted = sliderRange.constrainRange (values);

    const float a = p0 + (float) fader.valueToProportionOfLength (fitted.getStart()) * (p1 - p0);
    const float b = p0 + (float) fader.valueToProportionOfLength (fitted.getEnd()) * (p1 - p0);

    if (vertical)
        return { inner.getX(), juce::jmin (a + r, b - r), inner.getWidth(), juce::jmax (0.0f, (a + r) - (b - r)) };
    return { juce::jmin (b + r, a - r), inner.getY(), juce::jmax (0.0f, (b + r) - (a - r)), inner.getHeight() };
}

//==============================================================================
Dial::Dial (DialKind k, const juce::String& text, bool isBipolarDial)
    : SliderBase (text), Themeable<Dial, DialKind> (this), kind (k), bipolar (isBipolarDial)
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setNormalisableRange (juce::NormalisableRange<double> (0.0, 1.0, 0.0));
    updateCursor();
    if (auto style = getStyle (kind))
        if (auto* laf = style->getLAF())
            setLookAndFeel (laf);
}

Dial::~Dial()
{
    setLookAndFeel (nullptr);
}

void Dial::paint (juce::Graphics& g)
{
    if (auto style = getStyle (kind))
        style->paint (g, *this);
}

juce::Rectangle<float> Dial::getDesiredSize() const
{
    switch (kind)
    {
        case DialKind::small:
        case DialKind::smallAlt:      return { 0.0f, 0.0f, 40.0f, 40.0f };
        case DialKind::large:
        case DialKind::largeAlt:      return { 0.0f, 0.0f, 60.0f, 60.0f };
        case DialKind::extraLarge:
        case DialKind::extraLargeAlt: return { 0.0f, 0.0f, 80.0f, 80.0f };
    }
    return { 0.0f, 0.0f, 40.0f, 40.0f };
}
} // namespace kavi::gui
