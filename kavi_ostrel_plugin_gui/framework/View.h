#pragma once

// The base types of the editor's pages and overlays: views, controllers, the
// pair in which they are created and handed over, and the slot component
// that holds one content and passes its preferred size on.

#include "kavi_gui/Theme.h"

// The widget kit's list panels bring their own slot component of the same
// shape; where they exist, theirs is the one used.
#if __has_include("kavi_gui/lists/ListPanel.h")
 #include "kavi_gui/lists/ListPanel.h"
 #define KAVI_KIT_HAS_CONTENT_COMPONENT 1
#else
 #define KAVI_KIT_HAS_CONTENT_COMPONENT 0
#endif

#include <memory>
#include <type_traits>
#include <utility>

namespace kavi::gui
{
/** Everything the editor shows as a page, top bar, overlay or overlay content. */
class View : public ThemeHoldingComponent
{
public:
    View() = default;
};

/** The object that binds a view to the rest of the instance. Owned only
    through std::unique_ptr and destroyed before its view. */
class Controller
{
public:
    virtual ~Controller() = default;
};

/** The view of a page's top bar. */
class TopBarBase : public View,
                   public DesiredSize
{
};

/** Whether an overlay view's background layer shows (`gui::OverlayView`
    names it `BackgroundType`). */
enum class OverlayBackgroundType : std::int32_t
{
    shown = 0,
    none = 1
};

/** Whether a click beside an overlay's content closes it. */
enum class OverlayDismissByUserType : std::int32_t
{
    backgroundClick = 0,
    never = 1
};

// The overlay view and overlay content view (gui::OverlayView and
// gui::OverlayContentView, kavi_ostrel_plugin_cards/) are used by the page
// framework through: OverlayView() default construction;
// `using BackgroundType = OverlayBackgroundType;` inside OverlayView; its
// `background` (a gui::Background shown or hidden with setVisible); its
// content slot `contentSlot` (a ContentComponent<OverlayContentView>); the
// virtual `getContentBounds()` and `resized()`. OverlayContentView is a View
// and a DesiredSize with the virtual `getShadowBounds()`.

/** Views that build overlays reach the editor's object graph through this. */
class ViewFactory
{
public:
    virtual ~ViewFactory() = default;
};

template <typename ViewType, typename ControllerType> struct ViewControllerPair;

/** Builds a pair in place; specialised by the pair types that support
    `ViewControllerPair (std::in_place, ...)` (the overlay pairs). */
template <typename ViewType, typename ControllerType>
struct InPlacePairBuilder;

/** A view and its controller, created, handed over and owned together. */
template <typename ViewType, typename ControllerType>
struct ViewControllerPair
{
    ViewControllerPair() = default;
    ViewControllerPair (std::unique_ptr<ViewType> v, std::unique_ptr<ControllerType> c)
        : view (std::move (v)), controller (std::move (c)) {}

    /** A pair of subclasses becomes a pair of their bases. */
    template <typename V, typename C,
              typename = std::enable_if_t<std::is_convertible_v<V*, ViewType*> && std::is_convertible_v<C*, ControllerType*>>>
    ViewControllerPair (ViewControllerPair<V, C>&& other)
        : view (std::move (other.view)), controller (std::move (other.controller)) {}

    /** In-place construction, for the pair types that define it (overlays). */
    template <typename... Args>
    explicit ViewControllerPair (std::in_place_t, Args&&... args)
    {
        InPlacePairBuilder<ViewType, ControllerType>::build (*this, std::forward<Args> (args)...);
    }

    ViewControllerPair (ViewControllerPair&&) = default;
    ViewControllerPair& operator= (ViewControllerPair&&) = default;
    ViewControllerPair (const ViewControllerPair&) = delete;
    ViewControllerPair& operator= (const ViewControllerPair&) = delete;

    bool isComplete() const noexcept { return view != nullptr && controller != nullptr; }
    bool isEmpty() const noexcept    { return view == nullptr && controller == nullptr; }

    std::unique_ptr<ViewType> view;
    std::unique_ptr<ControllerType> controller;
};

#if ! KAVI_KIT_HAS_CONTENT_COMPONENT
namespace detail
{
/** The preferred size of a slot's content: its own when it has one. */
template <typename T>
juce::Rectangle<float> desiredSizeOf (const T* content)
{
    if (content == nullptr)
        return {};
    if constexpr (std::is_base_of_v<DesiredSize, T>)
        return content->getDesiredSize();
    else if (auto* d = dynamic_cast<const DesiredSize*> (content))
        return d->getDesiredSize();
    else
        return {};
}
} // namespace detail

/** A click-transparent slot holding one content component (optionally
    owned) that fills it, and reporting the content's preferred size. */
template <typename ContentType>
class ContentComponent : public juce::Component,
                         public DesiredSize
{
public:
    explicit ContentComponent (ContentType* newContent = nullptr, bool owned = false,
                               bool interceptsClicks = true, bool resizeNow = false)
    {
        setInterceptsMouseClicks (false, true);
        setContent (newContent, owned, interceptsClicks, resizeNow);
    }

    ~ContentComponent() override
    {
        if (auto* c = content.get())
            removeChildComponent (c);
        content.reset();
    }

    void setContent (ContentType* newContent, bool owned, bool interceptsClicks, bool resizeNow)
    {
        if (auto* c = content.get())
            removeChildComponent (c);

        if (newContent != content.get())
            content.set (newContent, owned);
        else
            content.setOwned (owned);

        if (newContent != nullptr)
        {
            newContent->setInterceptsMouseClicks (interceptsClicks, true);
            addAndMakeVisible (newContent);
            if (resizeNow)
                resized();
        }
    }

    ContentType* getContent() const noexcept { return content.get(); }
    bool hasContent() const noexcept         { return content != nullptr; }

    void resized() override
    {
        if (auto* c = content.get())
            c->setBounds (0, 0, getWidth(), getHeight());
    }

    juce::Rectangle<float> getDesiredSize() const override { return detail::desiredSizeOf (content.get()); }

private:
    /** juce::OptionalScopedPointer with the ownership switch it lacks. */
    struct Holder
    {
        ContentType* ptr = nullptr;
        bool owned = false;
        ~Holder() { reset(); }
        void reset()
        {
            if (owned)
                delete ptr;
            ptr = nullptr;
            owned = false;
        }
        void set (ContentType* p, bool o)
        {
            reset();
            ptr = p;
            owned = o;
        }
        void setOwned (bool o) { owned = o; }
        ContentType* get() const noexcept { return ptr; }
        bool operator!= (std::nullptr_t) const noexcept { return ptr != nullptr; }
    };
    Holder content;

    JUCE_DECLARE_NON_COPYABLE (ContentComponent)
};
#endif
} // namespace kavi::gui

// Code that still renames the framework's slot component (a macro
// ContentComponent -> FrameworkContentComponent, from before the kit and the
// framework shared one) keeps working: the renamed name is the shared slot.
#if KAVI_KIT_HAS_CONTENT_COMPONENT && defined (ContentComponent)
 #undef ContentComponent
namespace kavi::gui
{
template <typename T>
using FrameworkContentComponent = ContentComponent<T>;
}
 #define ContentComponent FrameworkContentComponent
#endif
