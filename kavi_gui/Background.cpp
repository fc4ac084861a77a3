#include "kavi_gui/Background.h"

namespace kavi::gui
{
Background::Background (BackgroundKind k, juce::Component* component)
    : kind (k), attachedComponent (component)
{
    if (component != nullptr)
    {
        component->addComponentListener (this);
        setVisible (true);
        component->addChildComponent (this, -2);
    }

    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
    toBack();
}

Background::~Background()
{
    if (auto* c = attachedComponent.get())
        c->removeComponentListener (this);
}

void Background::componentMovedOrResized (juce::Component& c, bool, bool)
{
    setBounds (0, 0, c.getWidth(), c.getHeight());
}

void Background::resized()
{
    shape.clear();
    shape.setUsingNonZeroWinding (true);

    const auto w = (float) getWidth(), h = (float) getHeight();
    switch (kind)
    {
        case BackgroundKind::page:
        case BackgroundKind::shade:
            shape.addRectangle (0.0f, 0.0f, w, h);
            break;
        case BackgroundKind::card:
        case BackgroundKind::panel:
        case BackgroundKind::cardAlt:
            shape.addRoundedRectangle (0.0f, 0.0f, w, h, 12.0f);
            break;
        case BackgroundKind::cardHeader:
        {
            shape.addRoundedRectangle (0.0f, 0.0f, w, h, 12.0f);
            const float b = juce::jmin (12.0f, h);
            shape.addRectangle (0.0f, h - b, w, b);
            break;
        }
        default:
            break;
    }
}

void Background::paint (juce::Graphics& g)
{
    auto colours = getScheme<ColourScheme>();
    if (colours == nullptr)
        return;

    juce::Colour colour;
    switch (kind)
    {
        case BackgroundKind::page:       colour = colours->get (ColourKind::background).withAlpha ((juce::uint8) 255); break;
        case BackgroundKind::card:
        case BackgroundKind::cardAlt:    colour = colours->get (ColourKind::card); break;
        case BackgroundKind::cardHeader:
        case BackgroundKind::panel:      colour = colours->get (ColourKind::divider); break;
        case BackgroundKind::shade:      colour = colours->get (ColourKind::background).withAlpha ((juce::uint8) (0.6 * 255.996)); break;
        default:                         return;
    }

    g.setColour (colour);
    g.fillPath (shape);
}
} // namespace kavi::gui
