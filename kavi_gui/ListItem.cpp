#include "kavi_gui/ListItem.h"

#include "kavi_gui/Icons.h"

namespace kavi::gui
{
IconComponent::IconComponent (Icon i) : icon (std::move (i))
{
    setInterceptsMouseClicks (false, false);
}

void IconComponent::paint (juce::Graphics& g)
{
    auto colours = getScheme<ColourScheme>();
    if (colours == nullptr)
        return;
    const auto c = colours->get (colourKind);
    g.setColour (getColourForState (c, c, *this, true));
    icon.draw (g, { 2.0f, 2.0f, (float) juce::jmax (getWidth() - 4, 0), (float) juce::jmax (getHeight() - 4, 0) });
}

//==============================================================================
ListItem::ListItem (const juce::String& text)
    : ThemeHolder (this),
      button (ButtonKind::favourite, juce::String(), Icons::getHeartIcon(), juce::String()),
      mainLabel (TypefaceKind::label, text, juce::String(), juce::Justification::centredLeft)
{
    construct();
}

void ListItem::construct()
{
    addAndMakeVisible (button);
    addAndMakeVisible (mainLabel);
    mainLabel.setInterceptsMouseClicks (false, false);

    setSelected (false);

    button.addMouseListener (this, true);
    setRepaintsOnMouseActivity (true);
    updateCursor();
}

ListItem::~ListItem()
{
    button.removeMouseListener (this);
}

void ListItem::updateCursor()
{
    setMouseCursor (isEnabledWithAncestors (*this) ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void ListItem::enablementChanged()
{
    updateCursor();
    repaint();
}

void ListItem::setSelected (bool s)
{
    selected = s;
    mainLabel.setTypefaceKind (TypefaceKind::label);
    mainLabel.repaint();
    mainLabel.colourKind = s ? ColourKind::onControl : ColourKind::placeholder;
    mainLabel.repaint();
    repaint();
}

void ListItem::paint (juce::Graphics& g)
{
    auto colours = getScheme<ColourScheme>();
    if (colours == nullptr)
        return;
    const auto base = colours->get (selected ? ColourKind::control : ColourKind::track);
    const auto highlight = colours->get (stateColour);
    g.setColour (getColourForState (base, highlight, *this, false));
    const auto bounds = getLocalBounds().toFloat();
    g.fillRoundedRectangle (bounds, juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f);
}

void ListItem::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float p = horizontalPadding;
    const float x0 = p;
    const float w1 = juce::jmax (juce::jmax (W - p, 0.0f) - 2.0f, 0.0f);

    const float s = juce::jmin (w1, H);
    button.setBounds (toOuterInt ({ x0 + w1 - s + (s - H) / 2.0f, 0.0f, H, H }));
    const float w2 = w1 - s;

    float textX = x0, textW = w2;
    if (auto* icon = std::get_if<IconComponent> (&leading))
    {
        const float k = juce::jmin (w2, H + p - 4.0f);
        icon->setBounds (toOuterInt ({ x0, 0.0f, juce::jmax (k - p, 0.0f), H }));
        textX = x0 + k;
        textW = w2 - k;
    }
    else if (auto* label = std::get_if<Label> (&leading))
    {
        const float k = juce::jmin (w2, 55.0f);
        label->setBounds (toOuterInt ({ x0, 0.0f, juce::jmax (k - p, 0.0f), H }));
        textX = x0 + k;
        textW = w2 - k;
    }

    mainLabel.setBounds (toOuterInt ({ textX, 0.0f, textW, H }));
}

juce::Rectangle<float> ListItem::getDesiredSize() const
{
    float fontHeight = 0.0f;
    if (auto typefaces = getScheme<TypefaceScheme>())
        fontHeight = typefaces->get (TypefaceKind::label).font.getHeight();

    const float height = juce::jmax (minHeight, fontHeight + verticalPadding);
    const float width = mainLabel.getDesiredSize().getWidth() + 2.0f * horizontalPadding + height + verticalPadding;
    return { 0.0f, 0.0f, width, height };
}
} // namespace kavi::gui
