#pragma once

#include "kavi_gui/Button.h"
#include "kavi_gui/Label.h"
#include "kavi_gui/TextEditor.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"

#include <memory>
#include <optional>

namespace kavi::gui
{
/** A compact numeric control: the value as text between two step buttons. */
class ValueSpinner : public juce::Slider,
                     public ThemeHolder,
                     public DesiredSize,
                     private juce::Button::Listener,
                     private juce::TextEditor::Listener
{
public:
    explicit ValueSpinner (const juce::String& tooltip);
    ~ValueSpinner() override;

    void setTooltip (const juce::String& tooltip) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void valueChanged() override;

    juce::Rectangle<float> getDesiredSize() const override;

    /** The step of the buttons and the neighbour labels. */
    double getStep() const;

    Button incrementButton;
    Button decrementButton;
    TypefaceKind labelTypefaceKind = TypefaceKind::value;
    Label valueLabel;
    Label previousLabel;
    Label nextLabel;
    ColourKind backgroundColourKind = ColourKind::well;
    std::unique_ptr<Label> measuringLabel;
    PolicyMulticallback<kavi::detail::NoLockingPolicy> onButtonGestureStart;
    PolicyMulticallback<kavi::detail::NoLockingPolicy> onButtonGestureEnd;
    std::optional<double> stepSize;
    std::unique_ptr<TextEditor> textEntry;
    bool textEntryEnabled = true;

    /** Forgets the cached desired size; owners call it after changing the
        text-from-value function. Range, interval, suffix and theme changes
        are noticed by themselves. */
    void invalidateDesiredSize() { cachedDesiredSize.reset(); }

    /** Opens typed entry as a double click on the text does. */
    void openTextEntry();
    /** Ends typed entry, setting the value from the typed text (Return or
        loss of focus). */
    void commitTextEntry();
    /** Ends typed entry leaving the value as it was (Escape). */
    void cancelTextEntry();

protected:
    void enablementChanged() override;
    void lookAndFeelChanged() override;

private:
    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void updateCursor();
    bool isStepButton (const juce::Component*) const;
    juce::Rectangle<float> measureDesiredSize() const;

    struct SizeKey
    {
        double start, end, interval;
        int places;
        juce::String suffix;
        bool hasFunction;
        bool operator== (const SizeKey& o) const
        {
            return start == o.start && end == o.end && interval == o.interval && places == o.places
                && suffix == o.suffix && hasFunction == o.hasFunction;
        }
    };
    SizeKey makeSizeKey() const;
    mutable std::optional<std::pair<SizeKey, juce::Rectangle<float>>> cachedDesiredSize;
};
} // namespace kavi::gui
