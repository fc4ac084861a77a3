#include "kavi_ostrel_gui_framework/OverlayView.h"

namespace kavi::gui
{
OverlayView::OverlayView() : background (BackgroundKind::shade, this)
{
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (shadowLayer);
    addAndMakeVisible (contentSlot);
}

OverlayView::~OverlayView() = default;

juce::Rectangle<int> OverlayView::getContentBounds() const
{
    if (! contentSlot.hasContent())
        return {};
    const auto preferred = contentSlot.getDesiredSize().getSmallestIntegerContainer();
    return getLocalBounds().withSizeKeepingCentre (preferred.getWidth(), preferred.getHeight());
}

void OverlayView::resized()
{
    shadowLayer.setBounds (getLocalBounds());
    contentSlot.setBounds (getContentBounds());
    if (auto* content = contentSlot.getContent())
        shadowRect = content->getShadowBounds() + contentSlot.getPosition();
    else
        shadowRect = {};
}

void OverlayView::ShadowLayer::paint (juce::Graphics& g)
{
    if (owner.shadowRect.isEmpty())
        return;
    juce::Path p;
    p.addRoundedRectangle (owner.shadowRect.toFloat(), 12.0f);
    owner.shadow.drawForPath (g, p);
}
} // namespace kavi::gui
