#include "kavi_ostrel_gui_framework/PageFrame.h"
#include "kavi_ostrel_gui_framework/OverlayView.h"

namespace kavi::gui
{
//==============================================================================
OverlayLayer::OverlayLayer()
{
    setInterceptsMouseClicks (false, true);
}

OverlayLayer::~OverlayLayer()
{
    if (auto* c = content.get())
        removeChildComponent (c);
}

void OverlayLayer::setContent (juce::Component* newContent, bool owned)
{
    if (auto* c = content.get(); c != nullptr && c != newContent)
        removeChildComponent (c);
    content.set (newContent, owned);
}

void OverlayLayer::resized()
{
    if (auto* c = content.get())
        c->setBounds (getLocalBounds());
}

//==============================================================================
PageFrame::PageFrame()
{
    addAndMakeVisible (pageSlot);
    addAndMakeVisible (overlayLayer);
    addAndMakeVisible (topBarSlot);
    overlayLayer.addMouseListener (this, false);
}

PageFrame::~PageFrame()
{
    overlayLayer.removeMouseListener (this);
}

void PageFrame::resized()
{
    const int w = getWidth(), h = getHeight();
    int t = 0;

    if (topBarSlot.hasContent())
    {
        t = juce::jmin (h, (int) std::ceil (topBarSlot.getDesiredSize().getHeight()));
        topBarSlot.setBounds (0, 0, w, t);
    }

    pageSlot.setBounds (0, t, w, h - t);
    overlayLayer.setBounds (0, 0, w, h);
}

void PageFrame::mouseUp (const juce::MouseEvent& e)
{
    // Only a click on the layer's bare background, beside the overlay content.
    if (e.eventComponent != &overlayLayer)
        return;

    listeners.call ([] (Listener& l) { l.overlayBackgroundClicked(); });
}

//==============================================================================
OverlayController::OverlayController (OverlayView& v, OverlayContentPair content,
                                      OverlayDismissByUserType type, OverlayBackgroundType backgroundType)
    : view (v), contentController (std::move (content.controller)), dismissType (type)
{
    view.background.setVisible (backgroundType != OverlayBackgroundType::none);

    if (auto* contentView = content.view.release())
    {
        view.contentSlot.setContent (contentView, true, true, false);
        watchedSize = contentView;
        watchedSize->addSizeListener (this);
    }

    if (contentController != nullptr)
        contentController->addListener (this);
}

OverlayController::~OverlayController()
{
    if (watchedSize != nullptr)
        watchedSize->removeSizeListener (this);

    if (contentController != nullptr)
        contentController->removeListener (this);
    contentController.reset();

    view.contentSlot.setContent (nullptr, false, true, false); // deletes the owned content view
}

void OverlayController::desiredSizeChanged (DesiredSize&)
{
    view.resized();
    view.repaint();
}

void OverlayController::contentWantsToBeDismissed (OverlayContentController*)
{
    listeners.call ([this] (Listener& l) { l.overlayWantsToBeDismissed (this); });
}

void InPlacePairBuilder<OverlayView, OverlayController>::build (OverlayPair& pair, OverlayContentPair content,
                                                                OverlayDismissByUserType dismissType,
                                                                OverlayBackgroundType backgroundType)
{
    pair.view = std::make_unique<OverlayView>();
    pair.controller = std::make_unique<OverlayController> (*pair.view, std::move (content), dismissType, backgroundType);
}

//==============================================================================
PageFrameController::PageFrameController (PageFrame& f)
    : frame (f)
{
    frame.addListener (this);
}

PageFrameController::~PageFrameController()
{
    cancelPendingUpdate();
    frame.removeListener (this);

    if (overlay.view != nullptr)
        frame.overlayLayer.setContent (nullptr, false);
    overlay.controller.reset();
    overlay.view.reset();

    frame.pageSlot.setContent (nullptr, false, true, false);
    page.controller.reset();
    page.view.reset();
}

void PageFrameController::showPage (PagePair newPage)
{
    page.controller = std::move (newPage.controller);

    // The slot lets go of the view before it is destroyed, so that an
    // incomplete pair never leaves the slot pointing at a dead view.
    if (newPage.view.get() != page.view.get())
        frame.pageSlot.setContent (nullptr, false, true, false);
    page.view = std::move (newPage.view);

    if (! page.isComplete())
        return;

    frame.pageSlot.setContent (page.view.get(), false, true, true);
}

void PageFrameController::showOverlay (OverlayPair newOverlay)
{
    const bool wasShown = overlay.isComplete();
    const bool isComplete = newOverlay.isComplete();

    if (isComplete && ! wasShown)
        listeners.call ([] (Listener& l) { l.overlayLayerWillBeShown(); });

    if (overlay.view != nullptr && newOverlay.view.get() != overlay.view.get())
        frame.overlayLayer.setContent (nullptr, false);

    if (overlay.controller != nullptr)
        overlay.controller->removeListener (this);
    overlay.controller = std::move (newOverlay.controller);
    overlay.view = std::move (newOverlay.view);

    if (isComplete)
    {
        // A dismissal asked for before this overlay came must not remove it.
        cancelPendingUpdate();

        auto& layer = frame.overlayLayer;
        layer.setContent (overlay.view.get(), false);
        layer.addAndMakeVisible (overlay.view.get());
        layer.setAlwaysOnTop (true);
        layer.setInterceptsMouseClicks (true, true);
        layer.resized();
        overlay.controller->addListener (this);
        return;
    }

    if (wasShown)
    {
        triggerAsyncUpdate();
        listeners.call ([] (Listener& l) { l.overlayLayerHasBeenHidden(); });
    }
}

void PageFrameController::overlayBackgroundClicked()
{
    if (overlay.controller == nullptr || overlay.controller->getDismissType() != OverlayDismissByUserType::backgroundClick)
        return;

    if (auto* content = overlay.controller->getContentController())
        content->handleBgClickDismissal();

    triggerAsyncUpdate();
}

void PageFrameController::overlayWantsToBeDismissed (OverlayController* asking)
{
    if (asking != nullptr && asking == overlay.controller.get())
        triggerAsyncUpdate();
}

void PageFrameController::handleAsyncUpdate()
{
    auto& layer = frame.overlayLayer;
    if (layer.getContent() != nullptr)
    {
        layer.setContent (nullptr, false);
        layer.setAlwaysOnTop (false);
        layer.resized();
    }
    layer.setInterceptsMouseClicks (false, true);

    if (overlay.controller != nullptr)
        overlay.controller->removeListener (this);
    overlay.controller.reset();
    overlay.view.reset();

    listeners.call ([] (Listener& l) { l.overlayLayerHasBeenHidden(); });
}
} // namespace kavi::gui
