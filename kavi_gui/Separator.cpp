#include "kavi_gui/Separator.h"

namespace kavi::gui
{
Separator::Separator (ColourKind kind, int o) : colourKind (kind), orientation (o)
{
    setInterceptsMouseClicks (false, false);
}

juce::Rectangle<float> Separator::getDesiredSize() const
{
    if (orientation == vertical)
        return { 0.0f, 0.0f, 1.0f, -1.0f };
    return { 0.0f, 0.0f, -1.0f, 1.0f };
}

void Separator::paint (juce::Graphics& g)
{
    auto colours = getScheme<ColourScheme>();
    if (colours == nullptr)
        return;
    g.setColour (colours->get (colourKind));

    if (orientation == vertical)
    {
        if (getHeight() > 0)
            g.fillRect (getWidth() / 2, 0, 1, getHeight());
    }
    else if (getWidth() > 0)
    {
        g.fillRect (0, getHeight() / 2, getWidth(), 1);
    }
}

void ImageComponent::paint (juce::Graphics& g)
{
    if (image.isValid())
        g.drawImage (image, getLocalBounds().toFloat(), placement);
}
} // namespace kavi::gui
