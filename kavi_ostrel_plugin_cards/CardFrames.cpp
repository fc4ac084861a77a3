#include "kavi_ostrel_plugin_cards/CardFrames.h"

#include "kavi_gui/Icons.h"

#include <cmath>

namespace kavi
{
//==============================================================================
ComponentWithBorder::ComponentWithBorder()
{
    updateGradient();
}

void ComponentWithBorder::updateGradient()
{
    auto scheme = getScheme<gui::ColourScheme>();
    const auto text = scheme != nullptr ? scheme->get (gui::ColourKind::text) : juce::Colours::white;
    const auto accent = scheme != nullptr ? scheme->get (gui::ColourKind::accent) : juce::Colours::white;
    gradient = juce::ColourGradient (juce::Colours::transparentBlack, 0.0f, 0.0f, accent, 1.0f, 0.0f, false);
    gradient.addColour (0.5, text.withAlpha ((juce::uint8) 0x66));
}

juce::Colour ComponentWithBorder::getBorderColour (float level) const
{
    return gradient.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) level));
}

void ComponentWithBorder::lookAndFeelChanged()
{
    updateGradient();
    repaint();
}

void ComponentWithBorder::paintOverChildren (juce::Graphics& g)
{
    const auto colour = getBorderColour (borderLevel);
    if (colour.isTransparent())
        return;
    const float r = getCornerRadius();
    const auto outer = getLocalBounds().toFloat();
    juce::Path ring;
    ring.addRoundedRectangle (outer, r);
    ring.addRoundedRectangle (outer.reduced (1.0f), juce::jmax (0.0f, r - 1.0f));
    ring.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (ring);
}

//==============================================================================
BorderAnimations::BorderAnimations()
{
    for (auto* t : { &flash, &assignedLevel })
    {
        t->easingFunction = gui::easing::quadraticEaseOut;
        t->onUpdate = [this] (double) { onChange(); };
    }
}

void BorderAnimations::animate (gui::Timeline& t, float target, juce::uint32 durationMs)
{
    animate (t, t.currentValue, target, durationMs);
}

void BorderAnimations::animate (gui::Timeline& t, float from, float target, juce::uint32 durationMs)
{
    t.startValue = from;
    t.currentValue = from;
    t.endValue = target;
    t.duration = durationMs;
    t.startTime = t.clock();
    t.finished = false;
    t.startTimer (16);
}

//==============================================================================
CardTop::CardTop() : title (gui::TypefaceKind::headingCaps, {}, {}, juce::Justification::centredLeft)
{
    addChildComponent (title);
    addAndMakeVisible (centreSlot);
}

void CardTop::setIcon (std::optional<gui::Icon> newIcon)
{
    icon = std::move (newIcon);
    resized();
    repaint();
}

void CardTop::setTitle (const juce::String& text)
{
    title.setText (text);
    title.setVisible (text.isNotEmpty());
    resized();
}

void CardTop::setCentre (juce::Component* component)
{
    centreSlot.removeAllChildren();
    centre = component;
    if (centre != nullptr)
        centreSlot.addAndMakeVisible (*centre);
    resized();
}

void CardTop::addControl (juce::Component* control)
{
    if (control == nullptr || controls.contains (control))
        return;
    controls.add (control);
    addAndMakeVisible (*control);
    resized();
}

bool CardTop::showsAnything() const
{
    return icon.has_value() || title.getText().isNotEmpty() || centre != nullptr || ! controls.isEmpty();
}

juce::Rectangle<float> CardTop::getDesiredSize() const
{
    return { 0.0f, 0.0f, -1.0f, 36.0f };
}

void CardTop::paint (juce::Graphics& g)
{
    if (! icon.has_value())
        return;
    auto scheme = getScheme<gui::ColourScheme>();
    g.setColour (scheme != nullptr ? scheme->get (gui::ColourKind::text) : juce::Colours::white);
    const float side = (float) getHeight() * 0.5f;
    icon->draw (g, { 8.0f, ((float) getHeight() - side) * 0.5f, side, side });
}

void CardTop::resized()
{
    auto area = getLocalBounds().reduced (6, 0);
    if (icon.has_value())
        area.removeFromLeft (getHeight() / 2 + 8);
    if (title.isVisible())
        title.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), (int) std::ceil (title.getDesiredSize().getWidth()) + 4)));

    for (int i = controls.size(); --i >= 0;)
    {
        auto* c = controls.getUnchecked (i);
        const int side = juce::jmin (area.getWidth(), juce::roundToInt (area.getHeight() * 0.7f));
        auto slot = area.removeFromRight (side);
        c->setBounds (slot.withSizeKeepingCentre (side, side));
        area.removeFromRight (juce::jmin (4, area.getWidth()));
    }
    centreSlot.setBounds (area);
    if (centre != nullptr)
        centre->setBounds (centreSlot.getLocalBounds());
}

//==============================================================================
CubelsAssignButton::CubelsAssignButton() : juce::Button ("assign"), gui::ThemeHolder (this)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool CubelsAssignButton::setAssigned (bool isAssigned)
{
    if (assigned == isAssigned)
        return false;
    assigned = isAssigned;
    return true;
}

juce::Rectangle<float> CubelsAssignButton::getDesiredSize() const
{
    return { 0.0f, 0.0f, assigned ? 44.0f : 24.0f, 24.0f };
}

void CubelsAssignButton::enablementChanged()
{
    setMouseCursor (isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void CubelsAssignButton::paintButton (juce::Graphics& g, bool, bool)
{
    auto scheme = getScheme<gui::ColourScheme>();
    const auto well = scheme != nullptr ? scheme->get (gui::ColourKind::well) : juce::Colours::darkgrey;
    const auto iconColour = scheme != nullptr ? scheme->get (gui::ColourKind::onControl) : juce::Colours::white;
    auto bounds = getLocalBounds().toFloat();
    const float h = bounds.getHeight();

    const auto pelloran = gui::Icons::getPelloranIcon();
    if (assigned)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (bounds, h * 0.5f);
        g.setColour (gui::getColourForState (iconColour, colour, *this, false));
        auto left = bounds.removeFromLeft (bounds.getWidth() * 0.5f).reduced (h * 0.2f);
        pelloran.draw (g, left);
        gui::Icons::getCheckIcon().draw (g, bounds.reduced (h * 0.25f));
    }
    else
    {
        const float side = juce::jmin (bounds.getWidth(), h);
        auto circle = bounds.withSizeKeepingCentre (side, side);
        g.setColour (well);
        g.fillEllipse (circle);
        g.setColour (gui::getColourForState (iconColour, well, *this, false));
        pelloran.draw (g, circle.reduced (side * 0.22f));
    }
}

//==============================================================================
PluginCardContainer::PluginCardContainer (const juce::String& title, std::optional<gui::Icon> icon)
    : card (gui::BackgroundKind::card),
      cardTop (card.top),
      contentSlot (card.contentSlot),
      onOffButton (gui::ButtonKind::iconPlain, gui::Icons::getPowerIcon(), {})
{
    onOffButton.setClickingTogglesState (true);
    cardTop.setTitle (title);
    cardTop.setIcon (std::move (icon));
    cardTop.addControl (&onOffButton);
    cardTop.addControl (&assignButton);
    addAndMakeVisible (card);
}

void PluginCardContainer::resized()
{
    card.setBounds (getLocalBounds());
}
} // namespace kavi
