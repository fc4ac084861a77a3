#pragma once

#include "kavi_gui/Theme.h"

#include <mutex>
#include <optional>

namespace kavi::gui
{
/** The kit's themed text component. */
class Label : public ThemeHoldingComponent,
              public DesiredSize,
              public AdaptiveDesiredSize,
              private juce::Value::Listener
{
public:
    enum class LineMode : std::int32_t { singleLine = 0, multiLine = 1 };

    Label (TypefaceKind typefaceKind, const juce::String& text, const juce::String& tooltip, juce::Justification justification);
    ~Label() override;

    void setText (const juce::String& text);
    juce::String getText() const { return textValue.toString(); }
    juce::Value& getTextValue() { return textValue; }

    /** Changes the text style; empties the size caches. */
    void setTypefaceKind (TypefaceKind kind);
    /** Changes the line mode; empties the size caches and repaints. */
    void setLineMode (LineMode mode);

    int getOptimalNumLines (float width) const;
    float getRequiredHeightForLines (int numLines) const;

    juce::Rectangle<float> getDesiredSize() const override;
    float getDesiredHeightForWidth (float width) const override;
    float getDesiredWidthForHeight (float height) const override;

    void paint (juce::Graphics&) override;
    void resized() override;

    TypefaceKind typefaceKind;
    ColourKind colourKind = ColourKind::text;
    juce::Justification justification;
    LineMode lineMode = LineMode::singleLine;

    std::optional<int> getCachedNumLines() const { return cachedNumLines; }

private:
    void valueChanged (juce::Value&) override;
    Typeface getTypeface() const;
    juce::Colour getTextColour() const;

    juce::Value textValue;
    juce::String lastText;
    mutable std::mutex cacheLock;
    mutable std::optional<float> cachedWidth;
    std::optional<int> cachedNumLines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Label)
};
} // namespace kavi::gui
