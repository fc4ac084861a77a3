#pragma once

#include "kavi_gui/Slider.h"

namespace kavi::gui::Styles
{
class FaderStyle : public Style<Fader>
{
public:
    /** The look-and-feel of faders: only its text box differs from the framework's. */
    class FaderLAF : public juce::LookAndFeel_V4
    {
    public:
        juce::Label* createSliderTextBox (juce::Slider&) override;
    };

    FaderStyle (ColourKind track, ColourKind value, ColourKind disabledValue, ColourKind modulation,
                ColourKind thumbBase, ColourKind modulationBar, ColourKind thumb, ColourKind thumbHover,
                float thickness, float length);

    using Style<Fader>::paint;
    void paint (juce::Graphics&, Fader&) const override;
    juce::Rectangle<float> getDesiredSize (const Fader&) const override;
    juce::LookAndFeel* getLAF() override { return &laf; }

    ColourKind trackColour, valueColour, disabledValueColour, modulationColour,
               thumbBaseColour, modulationBarColour, thumbColour, thumbHoverColour;
    float thickness, length;
    FaderLAF laf;

private:
    void paintSteps (juce::Graphics&, Fader&, juce::Rectangle<float> inner) const;
};

class DialStyle : public Style<Dial>
{
public:
    class DialLAF : public juce::LookAndFeel_V4
    {
    public:
        juce::Label* createSliderTextBox (juce::Slider&) override;
    };

    struct Angles
    {
        float start, end, modulationStart, modulationEnd, valueFrom, valueTo, modulated;
    };

    struct Colours
    {
        juce::Colour track, value, modulation, outline, knob;
    };

    DialStyle (ColourKind track, ColourKind value, ColourKind modulation, ColourKind outline, ColourKind knob);

    using Style<Dial>::paint;
    void paint (juce::Graphics&, Dial&) const override;
    juce::Rectangle<float> getDesiredSize (const Dial&) const override { return {}; }
    juce::LookAndFeel* getLAF() override { return &laf; }

    static void drawArc (juce::Graphics& g, juce::Colour colour, const juce::Point<int>& centre, float radius,
                         float fromAngle, float toAngle, float thickness);
    static void paintLargeDial (juce::Graphics& g, Dial& dial, const Angles& angles, Colours colours);

    ColourKind trackColour, valueColour, modulationColour, outlineColour, knobColour;
    DialLAF laf;
};

/** How the mouse relates to a fader, as the fader style draws it. */
enum class FaderHover { none, overThumb, overTrack, valueDrag, rangeDrag };
FaderHover getFaderHover (Fader& fader);
} // namespace kavi::gui::Styles
