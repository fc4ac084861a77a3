#pragma once

#include "kavi_gui/Button.h"
#include "kavi_gui/ListItem.h"

namespace kavi::gui
{
/** A themed single-line search field: icon, text and a clear button on a pill. */
class TextEditor : public ThemeHoldingComponent,
                   public DesiredSize,
                   private juce::TextEditor::Listener
{
public:
    explicit TextEditor (const juce::String& tooltip);
    ~TextEditor() override;

    virtual void setTooltip (const juce::String& tooltip);
    void setupStyling();
    juce::Font getFont() const;
    void updateIndents();

    juce::Value& getTextValue() { return editor.getTextValue(); }

    juce::Rectangle<float> getDesiredSize() const override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void lookAndFeelChanged() override;

    juce::TextEditor editor;
    Button clearButton;
    IconComponent searchIcon;
    juce::String placeholder;
    ColourKind backgroundColourKind = ColourKind::control;
};
} // namespace kavi::gui
