#pragma once

#include "kavi_gui/Theme.h"

namespace kavi::gui
{
/** A 1-pixel divider line in a theme colour. */
class Separator : public ThemeHoldingComponent,
                  public DesiredSize
{
public:
    enum Orientation { horizontal = 0, vertical = 1 };

    Separator (ColourKind colourKind = ColourKind::divider, int orientation = horizontal);

    juce::Rectangle<float> getDesiredSize() const override;
    void paint (juce::Graphics&) override;

    ColourKind colourKind;
    int orientation;
};

/** A theme-holding component that shows one image, fitted and centred. */
class ImageComponent : public ThemeHoldingComponent
{
public:
    ImageComponent() { setInterceptsMouseClicks (false, false); }
    explicit ImageComponent (juce::Image i) : ImageComponent() { image = std::move (i); }

    void paint (juce::Graphics&) override;

    juce::Image image;
    juce::RectanglePlacement placement { juce::RectanglePlacement::centred };
};
} // namespace kavi::gui
