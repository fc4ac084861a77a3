#include "kavi_gui/FaderWithLabel.h"

#include <cmath>

namespace kavi::gui
{
FaderWithLabel::FaderWithLabel (FaderKind kind, const juce::String& name, const juce::String& text)
    : SliderWithLabelBase<Fader, FaderKind> (kind, name, text)
{
}

void FaderWithLabel::setLabelMode (LabelMode mode)
{
    labelMode = mode;
    applyLabelVisibility (getMouseState().isMouseOver (*this, true));
    resized();
}

void FaderWithLabel::updatePositions (juce::Rectangle<int> bounds)
{
    const auto labelSize = toOuterInt (nameLabel.getDesiredSize());
    const auto faderSize = toOuterInt (fader.getDesiredSize());
    const int lw = labelSize.getWidth(), lh = labelSize.getHeight();
    const int fw = faderSize.getWidth(), fh = faderSize.getHeight();
    const bool vertical = fader.isVerticalSlider();
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    switch (labelMode)
    {
        case LabelMode::both:
            if (vertical)
            {
                auto rest = bounds;
                nameLabel.setBounds (rest.removeFromTop (juce::jmin (lh, h)));
                valueLabel.setBounds (rest.removeFromBottom (juce::jmin (lh, rest.getHeight())));
                const int height = juce::jmax (0, rest.getHeight() - 2 * gap);
                fader.setBounds (x + (w - fw) / 2, rest.getY() + gap, fw, height);
            }
            else
            {
                auto rest = bounds;
                nameLabel.setBounds (rest.removeFromLeft (juce::jmin (lw, w)));
                valueLabel.setBounds (rest.removeFromRight (juce::jmin (lw, rest.getWidth())));
                const int width = juce::jmax (0, rest.getWidth() - 2 * gap);
                fader.setBounds (rest.getX() + gap, y + (h - fh) / 2, width, fh);
            }
            break;

        case LabelMode::hover:
            if (vertical)
            {
                const int lh2 = juce::jmin (lh, h);
                const juce::Rectangle<int> strip (x, y + h - lh2, w, lh2);
                nameLabel.setBounds (strip);
                valueLabel.setBounds (strip);
                auto rest = bounds.withTrimmedBottom (lh2);
                rest.removeFromBottom (juce::jmin (gap, rest.getHeight()));
                fader.setBounds (x + (w - fw) / 2, rest.getY(), fw, rest.getHeight());
            }
            else
            {
                const int lw2 = juce::jmin (lw, w);
                const juce::Rectangle<int> strip (x, y, lw2, h);
                nameLabel.setBounds (strip);
                valueLabel.setBounds (strip);
                auto rest = bounds.withTrimmedLeft (lw2);
                rest.removeFromLeft (juce::jmin (gap, rest.getWidth()));
                fader.setBounds (rest.getX(), y + (h - fh) / 2, rest.getWidth(), fh);
            }
            break;

        case LabelMode::none:
            if (vertical)
                fader.setBounds (x + (w - fw) / 2, y, fw, h);
            else
                fader.setBounds (x, y + (h - fh) / 2, w, fh);
            break;
    }
}

juce::Rectangle<float> FaderWithLabel::getDesiredSize() const
{
    const auto l = nameLabel.getDesiredSize();
    const auto f = fader.getDesiredSize();
    const float n = labelMode == LabelMode::hover ? 1.0f : (labelMode == LabelMode::both ? 2.0f : 0.0f);

    if (fader.isVerticalSlider())
        return { 0.0f, 0.0f, juce::jmax (f.getWidth(), l.getWidth()), f.getHeight() + n * ((float) gap + l.getHeight()) };
    return { 0.0f, 0.0f, f.getWidth() + n * ((float) gap + l.getWidth()), juce::jmax (f.getHeight(), l.getHeight()) };
}

//==============================================================================
std::pair<juce::Rectangle<int>, juce::Rectangle<int>> getMeterStrips (int bw, int bh)
{
    if (bw > bh)
    {
        const int o = (bh - 6) / 2;
        return { { 0, o, bw, 2 }, { 0, o + 4, bw, 2 } };
    }
    const int o = (bw - 6) / 2;
    return { { o, 0, 2, bh }, { o + 4, 0, 2, bh } };
}

void FaderVU::VUMeter::BgWithChannels::paint (juce::Graphics& g)
{
    auto colours = getScheme<ColourScheme>();
    if (colours == nullptr)
        return;
    g.fillAll (colours->get (ColourKind::well));
    const auto strips = getMeterStrips (getWidth(), getHeight());
    g.setColour (colours->get (ColourKind::accent));
    g.fillRect (strips.first);
    g.fillRect (strips.second);
}

FaderVU::VUMeter::VUMeter()
{
    background.setOpaque (true);
    addAndMakeVisible (background);
}

FaderVU::VUMeter::~VUMeter()
{
    stopTimer();
}

void FaderVU::VUMeter::addLevels (float left, float right)
{
    const bool rose = left > levels[0] || right > levels[1];
    if (rose && ! isTimerRunning())
        startTimer (16);
    levels[0] = juce::jmax (levels[0], left);
    levels[1] = juce::jmax (levels[1], right);
}

void FaderVU::VUMeter::resized()
{
    background.setBounds (getLocalBounds());
}

void FaderVU::VUMeter::timerCallback()
{
    levels[0] *= 0.98f;
    levels[1] *= 0.98f;
    if (levels[0] < 0.01f && levels[1] < 0.01f)
    {
        levels[0] = levels[1] = 0.0f;
        stopTimer();
    }
    repaint();
}

void FaderVU::VUMeter::paintOverChildren (juce::Graphics& g)
{
    auto colours = getScheme<ColourScheme>();
    if (colours == nullptr)
        return;

    const int bw = background.getWidth(), bh = background.getHeight();
    const auto strips = getMeterStrips (bw, bh);
    g.setColour (colours->get (ColourKind::control));

    const juce::Rectangle<int> channelStrips[2] { strips.first, strips.second };
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& s = channelStrips[ch];
        if (bw > bh)
        {
            const int c = (int) ((float) bw * levels[ch]);
            g.fillRect (c, s.getY(), juce::jmax (0, bw - c), 2);
        }
        else
        {
            const int c = (int) ((float) bh * levels[ch]);
            g.fillRect (s.getX(), 0, 2, juce::jmax (0, bh - c));
        }
    }
}

//==============================================================================
FaderVU::FaderVU (Icon i, const juce::String& text)
    : label (TypefaceKind::body, juce::String(), juce::String(), juce::Justification::centredLeft),
      fader (FaderKind::horizontal, text),
      icon (std::move (i))
{
    addAndMakeVisible (label);
    addAndMakeVisible (fader);
    addAndMakeVisible (meter);
    meter.toBack();

    label.justification = juce::Justification::centred;

    fader.valueText.addListener (this);
    valueChanged (fader.valueText);

    lookAndFeelChanged();
}

FaderVU::~FaderVU()
{
    fader.valueText.removeListener (this);
}

void FaderVU::lookAndFeelChanged()
{
    // The fader's own theme hides its track and fill so that the meter
    // shows through. It is layered over whatever is in force above the
    // fader, and replaced (not stacked) when that changes.
    auto above = ThemeHolder::findThemeFor (this);
    if (faderOverlay != nullptr && faderOverlay->getParent() == above)
        return;

    Theme::Ptr overlay (new Theme (above));
    overlay->merge<ColourScheme> ({ { ColourKind::control, juce::Colours::transparentBlack },
                                    { ColourKind::accent, juce::Colours::transparentBlack },
                                    { ColourKind::muted, juce::Colours::transparentBlack } });
    faderOverlay = overlay;
    fader.setTheme (overlay);
}

void FaderVU::resized()
{
    const int W = juce::jmax (getWidth() - 8, 0);
    const int H = juce::jmax (getHeight() - 4, 0);
    const int a = juce::jmin ((int) ((float) H * 1.5f) + 4, W);
    const int rest = W - a;
    const int fw = juce::jmin ((int) std::ceil (fader.getDesiredSize().getWidth()), rest);

    fader.setBounds (W + 4 - fw, 2, fw, H);
    label.setBounds (a + 4, 2, rest - fw, H);
    const auto fb = fader.getBounds();
    meter.setBounds (fb.getX() + 6, fb.getY(), juce::jmax (fb.getWidth() - 12, 0), juce::jmax (fb.getHeight(), 0));
}

void FaderVU::paint (juce::Graphics& g)
{
    auto schemePtr = getScheme<ColourScheme>();
    auto typefaces = getScheme<TypefaceScheme>();
    if (schemePtr == nullptr || typefaces == nullptr)
        return;
    const auto& colours = *schemePtr;

    const float W = (float) getWidth(), H = (float) getHeight();
    const float m = juce::jmin (W, H);
    const float s = typefaces->get (label.typefaceKind).font.getHeight() + 2.0f;

    g.setColour (colours.get (iconColour));
    icon.draw (g, { (m - s) / 2.0f, (H - s) / 2.0f, s, s });

    const float k = juce::jmin (W - m, 4.0f);
    const float pillWidth = W - m - k;
    g.setColour (colours.get (ColourKind::well));
    g.fillRoundedRectangle (m + k, 0.0f, pillWidth, H, juce::jmin (H, pillWidth) / 2.0f);
}

juce::Rectangle<float> FaderVU::getDesiredSize() const
{
    return { 0.0f, 0.0f, juce::jmax (60.0f, label.getDesiredSize().getWidth()) + fader.getDesiredSize().getWidth() + 28.0f, 20.0f };
}
} // namespace kavi::gui
