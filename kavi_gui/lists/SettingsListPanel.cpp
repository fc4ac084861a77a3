#include "kavi_gui/lists/SettingsListPanel.h"

namespace kavi
{
SettingsListPanel::Item::Item (const juce::String& text, bool initiallySelected)
    : gui::ThemeHolder (this),
      label (gui::TypefaceKind::body, text, {}, juce::Justification::centredLeft)
{
    addAndMakeVisible (label);
    setRepaintsOnMouseActivity (true);
    setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    selected = initiallySelected;
    label.setEnabled (selected);
}

void SettingsListPanel::Item::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    label.setEnabled (selected);
    repaint();
}

juce::FlexItem SettingsListPanel::Item::getFlexItem() const
{
    juce::FlexItem item;
    item.order = 0;
    item.flexGrow = 0.0f;
    item.flexShrink = 1.0f;
    item.flexBasis = 0.0f;
    item.alignSelf = juce::FlexItem::AlignSelf::stretch;
    item.width = juce::FlexItem::notAssigned;
    item.minWidth = 0.0f;
    item.maxWidth = juce::FlexItem::notAssigned;
    item.height = juce::jmax (label.getDesiredSize().getHeight() + 2.0f, 20.0f);
    item.minHeight = 0.0f;
    item.maxHeight = juce::FlexItem::notAssigned;
    item.margin = juce::FlexItem::Margin (1.0f, 3.0f, 1.0f, 3.0f);
    return item;
}

void SettingsListPanel::Item::paint (juce::Graphics& g)
{
    auto scheme = getScheme<gui::Scheme<gui::ColourKind, juce::Colour>>();
    if (scheme == nullptr)
        return;
    const auto base = scheme->get (backgroundColourKinds[selected ? 1 : 0]);
    const auto tint = scheme->get (gui::ColourKind::onControl);
    g.setColour (gui::getColourForState (base, tint, *this, true));
    const auto b = getLocalBounds().toFloat();
    g.fillRoundedRectangle (b, juce::jmin (b.getWidth(), b.getHeight()) * 0.5f);
}

void SettingsListPanel::Item::resized()
{
    const int h = (int) std::ceil (label.getDesiredSize().getHeight());
    label.setBounds (12, (juce::jmax (0, getHeight()) - h) / 2, juce::jmax (0, getWidth() - 24), h);
}

SettingsListPanel::SettingsListPanel (gui::SelectionType type) : panel (gui::ListPanelAxis::vertical, type)
{
    panel.getListPanel().showScrollBar();
    addAndMakeVisible (panel);
}

void SettingsListPanel::paint (juce::Graphics& g)
{
    if (auto scheme = getScheme<gui::Scheme<gui::ColourKind, juce::Colour>>())
    {
        g.setColour (scheme->get (gui::ColourKind::well));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    }
}

void SettingsListPanel::resized() { panel.setBounds (getLocalBounds()); }
} // namespace kavi
