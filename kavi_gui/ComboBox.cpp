#include "kavi_gui/ComboBox.h"

#include "kavi_gui/Icons.h"

#include <cmath>

namespace kavi::gui
{
namespace
{
juce::Colour rowTint (juce::Colour base, juce::Colour text)
{
    return base.overlaidWith (getStateOverlay (text, false, true));
}

juce::Colour brighterRow (juce::Colour c)
{
    return c.brighter (0.3f);
}
} // namespace

ComboBox::ComboBox (const juce::String& tooltip)
    : juce::ComboBox (juce::String()),
      ThemeHolder (this),
      arrowIcon (Icons::getDownArrowIcon())
{
    setTooltip (tooltip);
    setLookAndFeel (static_cast<juce::LookAndFeel_V3*> (this));
    setEditableText (false);
    setMouseCursor (isEnabledWithAncestors (*this) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    juce::LookAndFeel_V3::setColour (juce::PopupMenu::backgroundColourId, juce::Colours::transparentBlack);
}

ComboBox::~ComboBox()
{
    setLookAndFeel (nullptr);
}

void ComboBox::enablementChanged()
{
    setMouseCursor (isEnabledWithAncestors (*this) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

float ComboBox::getStringWidth (const Typeface& typeface, const juce::String& text)
{
    return typeface.font.getStringWidthFloat (typeface.apply (text));
}

juce::Rectangle<float> ComboBox::getDesiredSize() const
{
    auto typefaces = getScheme<TypefaceScheme>();
    if (typefaces == nullptr)
        return {};

    const auto& tf = typefaces->get (TypefaceKind::label);
    const float height = juce::jmax (20.0f, tf.font.getHeight());
    float widest = getStringWidth (tf, getTextWhenNothingSelected());
    for (int i = 0; i < getNumItems(); ++i)
        widest = juce::jmax (widest, getStringWidth (tf, getItemText (i)));
    return { 0.0f, 0.0f, widest + height + 16.0f, height };
}

juce::Colour ComboBox::stateColour (ColourKind kind) const
{
    auto colours = getScheme<ColourScheme>();
    const auto c = colours != nullptr ? colours->get (kind) : juce::Colour();
    return getColourForState (c, c, *this, true);
}

juce::Colour ComboBox::getRowTint (juce::Colour base) const
{
    auto colours = getScheme<ColourScheme>();
    return rowTint (base, colours != nullptr ? colours->get (ColourKind::text) : juce::Colour());
}

void ComboBox::resized()
{
    cornerRadius = std::ceil (getDesiredSize().getHeight()) / 2.0f;
}

void ComboBox::paint (juce::Graphics& g)
{
    auto colours = getScheme<ColourScheme>();
    if (colours == nullptr)
        return;

    auto background = colours->get (ColourKind::well);
    if (isEnabledWithAncestors (*this))
        background = getColourForState (background, stateColour (ColourKind::text), *this, true);
    g.setColour (background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);

    const float w = (float) getWidth(), h = (float) getHeight();
    const float inset = cornerRadius / 4.0f;
    const juce::Rectangle<float> arrowArea (inset, 0.0f, juce::jmax (0.0f, w - 2.0f * inset), juce::jmax (0.0f, h));
    const float s = juce::jmin (arrowArea.getWidth(), arrowArea.getHeight());
    const juce::Rectangle<float> column (arrowArea.getRight() - s, arrowArea.getY(), s, arrowArea.getHeight());
    const float a = juce::jmin (8.0f, s);
    g.setColour (stateColour (ColourKind::text));
    arrowIcon.draw (g, juce::Rectangle<float> (a, a).withCentre (column.getCentre()));

    const auto text = getSelectedItemIndex() >= 0 ? getItemText (getSelectedItemIndex()) : getTextWhenNothingSelected();
    drawItem (g, { 0.0f, 0.0f, juce::jmax (0.0f, w - h), h }, text);
}

void ComboBox::drawItem (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text)
{
    auto typefaces = getScheme<TypefaceScheme>();
    if (typefaces == nullptr)
        return;

    const auto& tf = typefaces->get (TypefaceKind::label);
    g.setColour (stateColour (ColourKind::text));
    g.setFont (tf.font);
    g.drawText (tf.apply (text),
                juce::Rectangle<float> (area.getX() + 8.0f, area.getY() + tf.yOffset,
                                        juce::jmax (0.0f, area.getWidth() - 16.0f), juce::jmax (0.0f, area.getHeight())),
                juce::Justification::centredLeft, true);
}

void ComboBox::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    auto colours = getScheme<ColourScheme>();
    if (colours == nullptr)
        return;
    g.setColour (colours->get (ColourKind::well));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, cornerRadius);
}

void ComboBox::getIdealPopupMenuItemSize (const juce::String&, bool, int, int& idealWidth, int& idealHeight)
{
    const auto size = toOuterInt (getDesiredSize());
    idealWidth = size.getWidth();
    idealHeight = size.getHeight();
}

void ComboBox::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool, bool, bool isHighlighted,
                                  bool isTicked, bool, const juce::String& text, const juce::String&,
                                  const juce::Drawable*, const juce::Colour*)
{
    auto colours = getScheme<ColourScheme>();
    if (colours == nullptr)
        return;

    auto base = colours->get (ColourKind::well);
    if (isTicked)
        base = brighterRow (base);
    if (isHighlighted)
        base = getRowTint (base);

    g.setColour (base);
    g.fillRoundedRectangle (area.toFloat(), cornerRadius);
    drawItem (g, area.toFloat(), text);
}

void ComboBox::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (0, 0, box.getWidth(), box.getHeight());
}

//==============================================================================
CustomComponentComboBox::CustomComponentComboBox (const juce::String& tooltip) : ComboBox (tooltip) {}

void CustomComponentComboBox::refreshMenu()
{
    getRootMenu()->clear();
    if (! itemFactory)
        return;

    for (int i = 0; i < juce::jmax (0, numItems); ++i)
    {
        juce::PopupMenu::Item item;
        item.itemID = i + 1;
        item.isTicked = (i == getSelectedItemIndex());
        item.customComponent = itemFactory (i).release();
        getRootMenu()->addItem (std::move (item));
    }
}

void CustomComponentComboBox::updateSelectedItem()
{
    if (! itemFactory)
    {
        selectedItemComponent.reset();
        return;
    }

    std::unique_ptr<juce::Component> made (itemFactory (getSelectedItemIndex()).release());
    selectedItemComponent = std::move (made);
    if (selectedItemComponent != nullptr)
    {
        addAndMakeVisible (*selectedItemComponent);
        selectedItemComponent->setInterceptsMouseClicks (false, false);
        selectedItemComponent->setAlwaysOnTop (true);
        resized();
    }
}

void CustomComponentComboBox::resized()
{
    ComboBox::resized();
    if (selectedItemComponent != nullptr)
        selectedItemComponent->setBounds (toOuterInt ({ 0.0f, 0.0f, (float) juce::jmax (0, getWidth() - getHeight()), (float) getHeight() }));
}

void CustomComponentComboBox::showPopup()
{
    for (juce::PopupMenu::MenuItemIterator it (*getRootMenu(), true); it.next();)
        if (auto* custom = it.getItem().customComponent.get())
        {
            custom->setHighlighted (false);
            custom->repaint();
        }

    juce::ComboBox::showPopup();
}

void CustomComponentComboBox::valueChanged (juce::Value& value)
{
    juce::ComboBox::valueChanged (value);
    updateSelectedItem();
}

//==============================================================================
ColourfulTagItem::ColourfulTagItem (DesiredSize& source, const juce::String& tag, const juce::String& name, juce::Colour tagColour)
    : juce::PopupMenu::CustomComponent (true),
      ThemeHolder (this),
      sizeSource (source),
      tagLabel (TypefaceKind::label, juce::String(), juce::String(), juce::Justification::centred),
      nameLabel (TypefaceKind::label, juce::String(), juce::String(), juce::Justification::centredLeft)
{
    tagLabel.setText (tag);
    nameLabel.setText (name);
    tagLabel.justification = juce::Justification::centred;
    setColours (tagLabel, { { ColourKind::text, tagColour } });
    addAndMakeVisible (tagLabel);
    addAndMakeVisible (nameLabel);
}

void ColourfulTagItem::paint (juce::Graphics& g)
{
    auto colours = getScheme<ColourScheme>();
    if (colours == nullptr)
        return;

    juce::Colour colour = juce::Colours::transparentBlack;
    if (isEnabledWithAncestors (*this))
    {
        bool ticked = false;
        if (auto* item = getItem())
            ticked = item->isTicked;

        colour = ticked ? colours->get (ColourKind::well).brighter (0.3f) : juce::Colours::transparentBlack;
        if (isItemHighlighted())
            colour = rowTint (colour, colours->get (ColourKind::text));
    }

    g.setColour (colour);
    const auto b = getLocalBounds().toFloat();
    g.fillRoundedRectangle (b, juce::jmin (b.getWidth(), b.getHeight()) / 2.0f);
}

void ColourfulTagItem::resized()
{
    auto area = getLocalBounds().reduced (8, 0);
    area.setWidth (juce::jmax (0, getWidth() - 16));
    tagLabel.setBounds (area.removeFromLeft (juce::jmin (tagWidth, area.getWidth())));
    area.removeFromLeft (juce::jmin (8, area.getWidth()));
    nameLabel.setBounds (area);
}

void ColourfulTagItem::getIdealSize (int& idealWidth, int& idealHeight)
{
    const auto box = toOuterInt (sizeSource.getDesiredSize());
    const auto tag = toOuterInt (tagLabel.getDesiredSize());
    const auto name = toOuterInt (nameLabel.getDesiredSize());
    idealWidth = juce::jmax (box.getWidth(), tagWidth + name.getWidth() + 24);
    idealHeight = juce::jmax (tag.getHeight(), name.getHeight(), box.getHeight());
}
} // namespace kavi::gui
