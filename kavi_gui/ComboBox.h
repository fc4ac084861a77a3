#pragma once

#include "kavi_gui/Label.h"

#include <functional>
#include <memory>

namespace kavi::gui
{
/** A themed drop-down choice that is also the look of its own pop-up menu. */
class ComboBox : public juce::ComboBox,
                 public ThemeHolder,
                 public DesiredSize,
                 private juce::LookAndFeel_V3
{
public:
    explicit ComboBox (const juce::String& tooltip);
    ~ComboBox() override;

    static float getStringWidth (const Typeface& typeface, const juce::String& text);

    juce::Rectangle<float> getDesiredSize() const override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    int getPopupMenuBorderSize() override { return 0; }
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    virtual void drawItem (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The look-and-feel the box and its menu use. */
    juce::LookAndFeel& getOwnLookAndFeel() { return *this; }

    /** The tint of a menu row under the mouse, laid over a base colour. */
    juce::Colour getRowTint (juce::Colour base) const;

    Icon arrowIcon;
    float cornerRadius = 0.0f;

protected:
    void enablementChanged() override;

private:
    juce::Colour stateColour (ColourKind kind) const;
};

/** A combo box whose menu rows and shown selection are made by a factory. */
class CustomComponentComboBox : public ComboBox
{
public:
    explicit CustomComponentComboBox (const juce::String& tooltip);

    void refreshMenu();
    void updateSelectedItem();

    void resized() override;
    void showPopup() override;
    void valueChanged (juce::Value&) override;

    std::function<std::unique_ptr<juce::PopupMenu::CustomComponent> (int)> itemFactory;
    std::unique_ptr<juce::Component> selectedItemComponent;
    int numItems = 0;
};

/** A menu row: a coloured tag and a name. */
class ColourfulTagItem : public juce::PopupMenu::CustomComponent,
                         public ThemeHolder
{
public:
    ColourfulTagItem (DesiredSize& sizeSource, const juce::String& tag, const juce::String& name, juce::Colour tagColour);

    void paint (juce::Graphics&) override;
    void resized() override;
    void getIdealSize (int& idealWidth, int& idealHeight) override;

    DesiredSize& sizeSource;
    Label tagLabel;
    Label nameLabel;
    int tagWidth = 60;
};
} // namespace kavi::gui
