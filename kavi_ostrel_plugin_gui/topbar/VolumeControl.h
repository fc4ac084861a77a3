#pragma once

// The top bar's master volume: the fader with its level meter inside a
// pill-shaped animated border.

#include "kavi_ostrel_plugin_cards/CardFrames.h"
#include "kavi_gui/FaderWithLabel.h"
#include "kavi_gui/Icons.h"

namespace kavi
{
class VolumeControl : public GenericComponentWithBorder<gui::FaderVU>,
                      public gui::DesiredSize
{
public:
    VolumeControl (gui::Icon icon, const juce::String& tooltip)
        : GenericComponentWithBorder<gui::FaderVU> (std::move (icon), tooltip)
    {
    }

    float getCornerRadius() const override { return (float) getHeight() * 0.5f; }
    juce::Rectangle<float> getDesiredSize() const override { return content.getDesiredSize(); }
};
} // namespace kavi
