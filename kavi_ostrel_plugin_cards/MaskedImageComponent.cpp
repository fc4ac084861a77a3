#include "kavi_ostrel_plugin_cards/MaskedImageComponent.h"

namespace kavi::gui
{
void MaskedImageComponent::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;

    auto scheme = getScheme<ColourScheme>();
    const auto base = scheme != nullptr ? scheme->get (ColourKind::text) : juce::Colours::white;
    if (tracked != nullptr)
    {
        const auto& mouse = getMouseState();
        g.setColour (base.overlaidWith (getStateOverlay (base, mouse.isMouseButtonDown (*tracked, true),
                                                         mouse.isMouseOver (*tracked, true))));
    }
    else
    {
        g.setColour (base);
    }

    if (clipPath.has_value())
        g.reduceClipRegion (*clipPath);
    g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
} // namespace kavi::gui
