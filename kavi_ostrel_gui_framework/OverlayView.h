#pragma once

// The overlay content base and the default overlay view: a background layer,
// a drop shadow around the content, and the content slot centred at the
// content's preferred size.

#include "kavi_gui/Background.h"
#include "kavi_ostrel_gui_framework/View.h"

namespace kavi::gui
{
/** The content of an overlay: a view that reports its preferred size. */
class OverlayContentView : public View,
                           public DesiredSize
{
public:
    OverlayContentView() = default;

    /** The rectangle the overlay draws its shadow around, in local coordinates. */
    virtual juce::Rectangle<int> getShadowBounds() const { return getLocalBounds(); }
};

/** The default overlay view. It takes no clicks itself, only its children do. */
class OverlayView : public View
{
public:
    using BackgroundType = OverlayBackgroundType;

    OverlayView();
    ~OverlayView() override;

    /** The content's preferred size centred in the view; empty without content. */
    virtual juce::Rectangle<int> getContentBounds() const;

    void resized() override;

    Background background;
    juce::DropShadow shadow { juce::Colour (0x7F000000), 30, { 0, 2 } };
    ContentComponent<OverlayContentView> contentSlot;
    juce::Rectangle<int> shadowRect;

private:
    /** Paints the shadow above the background layer and below the content. */
    struct ShadowLayer : juce::Component
    {
        explicit ShadowLayer (OverlayView& o) : owner (o) { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override;
        OverlayView& owner;
    };
    ShadowLayer shadowLayer { *this };
public:

    JUCE_DECLARE_NON_COPYABLE (OverlayView)
};
} // namespace kavi::gui
