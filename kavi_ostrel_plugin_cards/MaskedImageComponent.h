#pragma once

// The kit's image component with what the cards and welcome screens add: an
// optional clip path, drawing stretched to fill, and the tint of colour kind
// 13 following the hover and press state of a tracked component.

#include "kavi_gui/Separator.h"

#include <optional>

namespace kavi::gui
{
class MaskedImageComponent : public ImageComponent
{
public:
    MaskedImageComponent() = default;
    explicit MaskedImageComponent (juce::Image i) : ImageComponent (std::move (i)) {}

    void setClipPath (std::optional<juce::Path> path) { clipPath = std::move (path); }
    /** The component whose hover and press state modulates the tint; null for none. */
    void setTrackedComponent (juce::Component* c) { tracked = c; }

    void paint (juce::Graphics&) override;

    std::optional<juce::Path> clipPath;

private:
    juce::Component::SafePointer<juce::Component> tracked;
};
} // namespace kavi::gui
