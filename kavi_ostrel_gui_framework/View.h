#pragma once

// The base types of the editor's pages and overlays: views, controllers, the
// pair in which they are created and handed over, and the slot component
// that holds one content and passes its preferred size on.

#include "kavi_gui/Theme.h"

// The slot component that holds one content is the widget kit's.
#include "kavi_gui/lists/ListPanel.h"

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

} // namespace kavi::gui
