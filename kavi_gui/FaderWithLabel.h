#pragma once

#include "kavi_gui/Label.h"
#include "kavi_gui/Slider.h"

namespace kavi::gui
{
/** A slider with a name label and a value label that follows the slider's value text. */
template <typename SliderType, typename Kind>
class SliderWithLabelBase : public juce::Component,
                            private juce::Value::Listener
{
public:
    enum class LabelMode : std::int32_t { none = 0, hover = 1, both = 2 };

    SliderWithLabelBase (Kind kind, const juce::String& name, const juce::String& text)
        : fader (kind, text),
          nameLabel (TypefaceKind::label, name, juce::String(), juce::Justification::centredLeft),
          valueLabel (TypefaceKind::label, juce::String(), juce::String(), juce::Justification::centredLeft)
    {
        fader.valueText.addListener (this);
        valueChanged (fader.valueText);

        nameLabel.justification = juce::Justification::centred;
        valueLabel.justification = juce::Justification::centred;
        valueLabel.colourKind = valueColour;

        addAndMakeVisible (fader);
        addAndMakeVisible (nameLabel);
        addAndMakeVisible (valueLabel);
        applyLabelVisibility (getMouseState().isMouseOver (*this, true));

        setInterceptsMouseClicks (false, true);
        fader.addMouseListener (this, true);
    }

    ~SliderWithLabelBase() override
    {
        fader.removeMouseListener (this);
        fader.valueText.removeListener (this);
    }

    virtual void updatePositions (juce::Rectangle<int> bounds) = 0;

    void resized() override { updatePositions (getLocalBounds()); }

    void mouseEnter (const juce::MouseEvent&) override
    {
        if (isEnabledWithAncestors (*this) && labelMode == LabelMode::hover)
        {
            nameLabel.setVisible (false);
            valueLabel.setVisible (true);
        }
    }

    void mouseExit (const juce::MouseEvent&) override
    {
        if (isEnabledWithAncestors (*this) && labelMode == LabelMode::hover)
        {
            nameLabel.setVisible (true);
            valueLabel.setVisible (false);
        }
    }

    LabelMode labelMode = LabelMode::hover;
    SliderType fader;
    Label nameLabel;
    Label valueLabel;
    ColourKind nameColour = ColourKind::text;
    ColourKind valueColour = ColourKind::onControl;

protected:
    void applyLabelVisibility (bool mouseOver)
    {
        switch (labelMode)
        {
            case LabelMode::both:  nameLabel.setVisible (true); valueLabel.setVisible (true); break;
            case LabelMode::hover: nameLabel.setVisible (! mouseOver); valueLabel.setVisible (mouseOver); break;
            case LabelMode::none:  nameLabel.setVisible (false); valueLabel.setVisible (false); break;
        }
    }

private:
    void valueChanged (juce::Value& v) override { valueLabel.setText (v.toString()); }
};

/** A fader with its name, showing its value while the mouse is over it. */
class FaderWithLabel : public SliderWithLabelBase<Fader, FaderKind>,
                       public DesiredSize
{
public:
    FaderWithLabel (FaderKind kind, const juce::String& name, const juce::String& text);

    /** Sets the label mode and shows the labels it uses. */
    void setLabelMode (LabelMode mode);

    void updatePositions (juce::Rectangle<int> bounds) override;
    juce::Rectangle<float> getDesiredSize() const override;

    int gap = 6;
};

/** A horizontal fader on a pill with an icon, its value text and a
    two-channel level meter under the thumb. */
class FaderVU : public ThemeHoldingComponent,
                public DesiredSize,
                private juce::Value::Listener
{
public:
    class VUMeter : public ThemeHoldingComponent,
                    private juce::Timer
    {
    public:
        class BgWithChannels : public ThemeHoldingComponent
        {
        public:
            void paint (juce::Graphics&) override;
        };

        VUMeter();
        ~VUMeter() override;

        /** Takes a new pair of levels (0 to 1): a channel rises at once and
            the meter's decay starts if it is not running. */
        void addLevels (float left, float right);

        void paintOverChildren (juce::Graphics&) override;
        void resized() override;
        void timerCallback() override;

        bool isDecaying() const { return isTimerRunning(); }
        void startDecay() { startTimer (16); }
        void stopDecay() { stopTimer(); }

        BgWithChannels background;
        float levels[2] { 0.0f, 0.0f };
    };

    FaderVU (Icon icon, const juce::String& text);
    ~FaderVU() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    Label label;
    Fader fader;
    VUMeter meter;
    Icon icon;
    ColourKind iconColour = ColourKind::buttonText;

private:
    void valueChanged (juce::Value& v) override { label.setText (v.toString()); }

    /** The theme that hides the fader's track, kept so that restyling
        replaces it rather than stacking another one on it. */
    Theme::Ptr faderOverlay;
};

/** The two channel strips of a meter of the given size. */
std::pair<juce::Rectangle<int>, juce::Rectangle<int>> getMeterStrips (int width, int height);
} // namespace kavi::gui
