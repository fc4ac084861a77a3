#include "kavi_gui/Label.h"

#include <cmath>

namespace kavi::gui
{
Label::Label (TypefaceKind kind, const juce::String& text, const juce::String& tooltip, juce::Justification j)
    : typefaceKind (kind), justification (j), lastText (text)
{
    textValue = text;
    textValue.addListener (this);
    setInterceptsMouseClicks (tooltip.isNotEmpty(), false);
    setTooltip (tooltip);
}

Label::~Label()
{
    textValue.removeListener (this);
}

Typeface Label::getTypeface() const
{
    if (auto scheme = getScheme<TypefaceScheme>())
        return scheme->get (typefaceKind);
    return {};
}

juce::Colour Label::getTextColour() const
{
    juce::Colour colour;
    if (auto scheme = getScheme<ColourScheme>())
        colour = scheme->get (colourKind);
    return getColourForState (colour, colour, *this, true);
}

void Label::setText (const juce::String& text)
{
    if (text == lastText)
        return;

    lastText = text;
    textValue = text;
    {
        const std::lock_guard<std::mutex> lock (cacheLock);
        cachedWidth.reset();
        cachedNumLines.reset();
    }
    repaint();
}

void Label::setTypefaceKind (TypefaceKind kind)
{
    typefaceKind = kind;
    const std::lock_guard<std::mutex> lock (cacheLock);
    cachedWidth.reset();
    cachedNumLines.reset();
}

void Label::setLineMode (LineMode mode)
{
    lineMode = mode;
    {
        const std::lock_guard<std::mutex> lock (cacheLock);
        cachedWidth.reset();
        cachedNumLines.reset();
    }
    repaint();
}

void Label::valueChanged (juce::Value&)
{
    setText (textValue.toString());
}

juce::Rectangle<float> Label::getDesiredSize() const
{
    const auto typeface = getTypeface();
    const std::lock_guard<std::mutex> lock (cacheLock);
    if (! cachedWidth.has_value())
        cachedWidth = std::ceil (typeface.font.getStringWidthFloat (typeface.apply (textValue.toString())));
    return { 0.0f, 0.0f, *cachedWidth, typeface.font.getHeight() + typeface.extraHeight };
}

float Label::getRequiredHeightForLines (int numLines) const
{
    if (numLines == 0)
        return 0.0f;
    const auto typeface = getTypeface();
    return (float) numLines * typeface.font.getHeight() + (float) (numLines - 1) * typeface.lineSpacing + typeface.extraHeight;
}

int Label::getOptimalNumLines (float width) const
{
    if (width <= 0.0f)
        return 0;

    const auto typeface = getTypeface();
    const auto text = textValue.toString();

    juce::AttributedString attributed;
    attributed.append (text, typeface.font, getTextColour());
    attributed.setJustification (justification);

    juce::TextLayout layout;
    layout.createLayout (attributed, width, 10000000.0f);

    if (layout.getNumLines() < 2)
        return 1;

    if (layout.getWidth() > width + 5.0f)
        return 1;

    for (int i = 0; i < layout.getNumLines(); ++i)
    {
        const auto range = layout.getLine (i).stringRange;
        if (range.getEnd() >= text.length() || range.getEnd() <= 0)
            continue;

        const auto last = text[range.getEnd() - 1];
        if (! juce::CharacterFunctions::isWhitespace (last) && last != '-')
            return 1;
    }

    return layout.getNumLines();
}

float Label::getDesiredHeightForWidth (float width) const
{
    return getRequiredHeightForLines (getOptimalNumLines (width));
}

float Label::getDesiredWidthForHeight (float) const
{
    return -1.0f;
}

void Label::resized()
{
    if (lineMode == LineMode::multiLine)
        cachedNumLines = getOptimalNumLines ((float) getWidth());
}

void Label::paint (juce::Graphics& g)
{
    const auto typeface = getTypeface();
    g.setColour (getTextColour());
    g.setFont (typeface.font);

    if (! cachedNumLines.has_value())
        resized();

    const auto shown = typeface.apply (textValue.toString());
    const juce::Rectangle<float> area (0.0f, typeface.yOffset, (float) getWidth(), (float) getHeight());

    if (lineMode == LineMode::singleLine)
    {
        g.drawText (shown, area, justification, false);
        return;
    }

    const int numLines = cachedNumLines.value_or (1);
    if (numLines == 1)
    {
        g.drawText (shown, area, justification, true);
        return;
    }

    const float spare = (float) getHeight() - getRequiredHeightForLines (numLines);
    float top = 0.0f;
    if (justification.testFlags (juce::Justification::top))
        top = 0.0f;
    else if (justification.testFlags (juce::Justification::verticallyCentred))
        top = juce::jmax (0.0f, spare / 2.0f);
    else if (justification.testFlags (juce::Justification::bottom))
        top = juce::jmax (0.0f, spare);
    top = (float) (int) top;

    const float baseline = top + typeface.font.getAscent() + typeface.extraHeight;

    if (shown.isNotEmpty() && g.getClipBounds().getRight() > 0)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addJustifiedText (typeface.font, shown, 0.0f, (float) juce::roundToInt (baseline), (float) getWidth(),
                                 justification, typeface.lineSpacing);
        glyphs.draw (g);
    }
}
} // namespace kavi::gui
