#include "kavi_gui/TextEditor.h"

#include "kavi_gui/Icons.h"

namespace kavi::gui
{
TextEditor::TextEditor (const juce::String& tooltip)
    : editor (juce::String(), 0),
      clearButton (ButtonKind::iconRound, Icons::getCloseIcon(), juce::String()),
      searchIcon (Icons::getMagnifyingGlassIcon())
{
    searchIcon.colourKind = ColourKind::text;
    addAndMakeVisible (searchIcon);
    addAndMakeVisible (editor);
    addAndMakeVisible (clearButton);

    clearButton.onClick = [this] { editor.setText (juce::String(), true); };

    setTooltip (tooltip);
    setupStyling();
}

TextEditor::~TextEditor() = default;

void TextEditor::setTooltip (const juce::String& tooltip)
{
    ThemeHoldingComponent::setTooltip (tooltip);
    editor.setTooltip (tooltip);
}

juce::Font TextEditor::getFont() const
{
    if (auto typefaces = getScheme<TypefaceScheme>())
        return typefaces->get (TypefaceKind::button).font;
    return {};
}

void TextEditor::updateIndents()
{
    float yOffset = 0.0f;
    if (auto typefaces = getScheme<TypefaceScheme>())
        yOffset = typefaces->get (TypefaceKind::button).yOffset;
    editor.setIndents (3, (int) (yOffset * 4.0f + 1.5f));
}

void TextEditor::setupStyling()
{
    editor.setMultiLine (false, false);

    if (auto colours = getScheme<ColourScheme>())
    {
        editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        editor.setColour (juce::TextEditor::textColourId, colours->get (ColourKind::text));
        editor.setColour (juce::TextEditor::highlightColourId, colours->get (ColourKind::accent).withAlpha ((juce::uint8) 0xcc));
        editor.setColour (juce::TextEditor::highlightedTextColourId, colours->get (ColourKind::text));
        editor.setColour (juce::CaretComponent::caretColourId, colours->get (ColourKind::accent));
        editor.setJustification (juce::Justification::centredLeft);
        editor.applyFontToAllText (getFont());
        updateIndents();
        editor.setTextToShowWhenEmpty (placeholder, colours->get (ColourKind::placeholder));
    }
}

void TextEditor::lookAndFeelChanged()
{
    setupStyling();
}

juce::Rectangle<float> TextEditor::getDesiredSize() const
{
    return { 0.0f, 0.0f, 120.0f, juce::jmax (getFont().getHeight(), 20.0f) };
}

void TextEditor::resized()
{
    updateIndents();
    const int w = getWidth(), h = getHeight();
    const int s = juce::jmin (w, h);
    clearButton.setBounds (w - s + 1, 1, juce::jmax (s - 2, 0), juce::jmax (h - 2, 0));
    const int r = w - s;
    const int s2 = juce::jmin (r, h);
    searchIcon.setBounds (4, 4, juce::jmax (s2 - 8, 0), juce::jmax (h - 8, 0));
    editor.setBounds (s2, 0, r - s2, h);
}

void TextEditor::paint (juce::Graphics& g)
{
    if (auto colours = getScheme<ColourScheme>())
    {
        g.setColour (colours->get (backgroundColourKind));
        const auto b = getLocalBounds().toFloat();
        g.fillRoundedRectangle (b, juce::jmin (b.getWidth(), b.getHeight()) * 0.5f);
    }
}
} // namespace kavi::gui
