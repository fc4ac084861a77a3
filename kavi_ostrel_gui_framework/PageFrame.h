#pragma once

// The editor's root layout (top-bar slot, page slot, overlay layer) and the
// objects that show, replace and dismiss its page and its one overlay.
// Message thread only; overlays are always dismissed later, never inside the
// click or callback that asks for it.

#include "kavi_ostrel_gui_framework/View.h"

namespace kavi::gui
{
class OverlayView;
class OverlayContentView;

/** The layer above the page that holds the current overlay's view. It takes
    clicks only while an overlay is shown. */
class OverlayLayer : public juce::Component
{
public:
    OverlayLayer();
    ~OverlayLayer() override;

    void resized() override;

    /** Holds (never owns, here) the shown overlay view. */
    void setContent (juce::Component* newContent, bool owned);
    juce::Component* getContent() const noexcept { return content.get(); }

private:
    juce::OptionalScopedPointer<juce::Component> content;

    JUCE_DECLARE_NON_COPYABLE (OverlayLayer)
};

/** Top-bar slot, page slot and overlay layer, back to front: page, overlay
    layer, top bar. */
class PageFrame : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void overlayBackgroundClicked() = 0;
    };

    PageFrame();
    ~PageFrame() override;

    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    void addListener (Listener* l)    { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    ContentComponent<TopBarBase> topBarSlot;
    ContentComponent<View> pageSlot;
    OverlayLayer overlayLayer;

private:
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (PageFrame)
};

class OverlayContentController;

/** The controller of an overlay's content; it asks for its overlay to be
    closed through its listeners. */
class OverlayContentController : public Controller
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void contentWantsToBeDismissed (OverlayContentController*) = 0;
    };

    ~OverlayContentController() override = default;

    /** Called before a background click closes the overlay. */
    virtual void handleBgClickDismissal() {}

    void addListener (Listener* l)    { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    /** Asks every listener (the overlay's controller) to close the overlay. */
    void requestDismissal()
    {
        listeners.call ([this] (Listener& l) { l.contentWantsToBeDismissed (this); });
    }

protected:
    juce::ListenerList<Listener> listeners;
};

using OverlayContentPair = ViewControllerPair<OverlayContentView, OverlayContentController>;

/** Frames an overlay's content in an overlay view: owns the content
    controller, keeps the view laid out at the content's preferred size and
    passes the content's dismissal requests on. */
class OverlayController : public Controller,
                          private DesiredSize::SizeListener,
                          private OverlayContentController::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void overlayWantsToBeDismissed (OverlayController*) = 0;
    };

    OverlayController (OverlayView& view, OverlayContentPair content,
                       OverlayDismissByUserType dismissType, OverlayBackgroundType backgroundType);
    ~OverlayController() override;

    void addListener (Listener* l)    { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    OverlayView& getView() const noexcept                        { return view; }
    OverlayContentController* getContentController() const noexcept { return contentController.get(); }
    OverlayDismissByUserType getDismissType() const noexcept     { return dismissType; }

protected:
    void desiredSizeChanged (DesiredSize&) override;
    void contentWantsToBeDismissed (OverlayContentController*) override;

    OverlayView& view;
    std::unique_ptr<OverlayContentController> contentController;
    juce::ListenerList<Listener> listeners;
    OverlayDismissByUserType dismissType;

private:
    DesiredSize* watchedSize = nullptr;

    JUCE_DECLARE_NON_COPYABLE (OverlayController)
};

using OverlayPair = ViewControllerPair<OverlayView, OverlayController>;
using PagePair = ViewControllerPair<View, Controller>;

/** `OverlayPair (std::in_place, content, dismissType, backgroundType)`: a new
    overlay view with a controller over it. */
template <>
struct InPlacePairBuilder<OverlayView, OverlayController>
{
    static void build (OverlayPair& pair, OverlayContentPair content,
                       OverlayDismissByUserType dismissType, OverlayBackgroundType backgroundType);
};

/** Owns the current page pair and overlay pair and shows, replaces and
    dismisses them. */
class PageFrameController : private PageFrame::Listener,
                            private OverlayController::Listener,
                            private juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void overlayLayerWillBeShown() = 0;
        virtual void overlayLayerHasBeenHidden() = 0;
    };

    explicit PageFrameController (PageFrame& frame);
    ~PageFrameController() override;

    /** Takes the pair and makes it the page. An incomplete pair still
        replaces (and so destroys) the parts it carries but leaves the page
        slot empty, never pointing at a destroyed view. */
    void showPage (PagePair newPage);

    /** Shows, replaces or (with an empty pair) hides the overlay. Showing a
        complete pair cancels a dismissal still pending, so that a dismissal
        never removes an overlay shown after it was asked for. */
    void showOverlay (OverlayPair newOverlay);

    void addListener (Listener* l)    { listeners.add (l); }
    void removeListener (Listener* l) { listeners.remove (l); }

    View* getPageView() const noexcept                  { return page.view.get(); }
    Controller* getPageController() const noexcept      { return page.controller.get(); }
    OverlayView* getOverlayView() const noexcept        { return overlay.view.get(); }
    OverlayController* getOverlayController() const noexcept { return overlay.controller.get(); }
    bool isDismissalPending() const noexcept            { return isUpdatePending(); }
    PageFrame& getFrame() const noexcept                { return frame; }

private:
    void overlayBackgroundClicked() override;
    void overlayWantsToBeDismissed (OverlayController*) override;
    void handleAsyncUpdate() override;

    PagePair page;
    OverlayPair overlay;
    PageFrame& frame;
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (PageFrameController)
};
} // namespace kavi::gui
