#pragma once

#include "kavi_gui/Theme.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"

#include <optional>

namespace kavi::gui
{
/** The kit's slider: desired size, value text, and range dragging beside
    value dragging. */
class SliderBase : public juce::Slider,
                   public DesiredSize,
                   private juce::Value::Listener
{
public:
    explicit SliderBase (const juce::String& text);
    ~SliderBase() override;

    virtual bool isVerticalSlider() const = 0;
    virtual bool hasModulation() const = 0;
    virtual bool isBipolar() const = 0;
    virtual bool isDiscrete() const = 0;
    virtual bool isMouseInThumb() = 0;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void valueChanged() override;
    juce::String getTextFromValue (double value) override;

    juce::Value labelText;
    juce::Value valueText;
    std::optional<double> textValueOverride;
    juce::Range<double> modulationRange;
    juce::Range<double> rangeAtDragStart;
    double modulatedValue = 0.0;
    bool rangeDragActive = false;
    bool modulationEditable = false;

    PolicyMulticallback<kavi::detail::NoLockingPolicy, SliderBase&, double> valueChange;
    PolicyMulticallback<kavi::detail::NoLockingPolicy, SliderBase&, juce::Range<double>, float> rangeDrag;
    PolicyMulticallback<kavi::detail::NoLockingPolicy> rangeDragStart;
    PolicyMulticallback<kavi::detail::NoLockingPolicy> rangeDragEnd;
    PolicyMulticallback<kavi::detail::NoLockingPolicy> rangeDoubleClick;

protected:
    void enablementChanged() override;
    /** Sets the cursor by the slider's state. */
    void updateCursor();

private:
    void valueChanged (juce::Value&) override {}

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderBase)
};

/** The linear fader, drawn by the fader style of its kind. */
class Fader : public SliderBase,
              public Themeable<Fader, FaderKind>
{
public:
    Fader (FaderKind kind, const juce::String& text);
    ~Fader() override;

    bool isVerticalSlider() const override;
    bool hasModulation() const override;
    bool isBipolar() const override;
    bool isDiscrete() const override;
    bool isMouseInThumb() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    juce::Rectangle<float> getDesiredSize() const override;

    const FaderKind kind;
};

/** The rotary sibling of the fader. Dials report a square desired size of
    their own, since the dial style measures nothing. */
class Dial : public SliderBase,
             public Themeable<Dial, DialKind>
{
public:
    Dial (DialKind kind, const juce::String& text, bool bipolar = false);
    ~Dial() override;

    bool isVerticalSlider() const override { return false; }
    bool hasModulation() const override { return true; }
    bool isBipolar() const override { return bipolar; }
    bool isDiscrete() const override { return false; }
    bool isMouseInThumb() override { return false; }

    void paint (juce::Graphics&) override;
    juce::Rectangle<float> getDesiredSize() const override;

    const DialKind kind;
    const bool bipolar;
};

/** The part of the fader's track that shows a range of values, including
    half a thumb at each end. */
juce::Rectangle<float> getTrackBoundsForValues (Fader& fader, juce::Range<double> values);
} // namespace kavi::gui
