#pragma once

// The theme model of the widget kit: themes made of typed schemes, looked up
// through the component tree, and the small interfaces every widget shares.

#include "kavi_gui/ThemeKinds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace kavi::gui
{
/** A text style: a font plus the few adjustments the kit makes around it. */
struct Typeface
{
    juce::Font font;
    int textCase = 0;          // 0 as written, 1 upper case, 2 lower case
    float yOffset = 0.0f;      // added to the top of single-line text rectangles
    float extraHeight = 0.0f;  // added to a label's height and the first baseline
    float lineSpacing = 0.0f;  // extra leading between lines

    /** The text as this typeface shows it. */
    juce::String apply (const juce::String& text) const;
};

/** A vector icon fitted into the rectangle it is drawn in. */
struct Icon
{
    juce::Path path;
    bool stroke = false;
    juce::RectanglePlacement placement { juce::RectanglePlacement::centred };
    float verticalOffset = 0.0f;

    void draw (juce::Graphics& g, juce::Rectangle<float> area) const;
};

class AbstractScheme
{
public:
    virtual ~AbstractScheme() = default;
};

namespace detail
{
struct KindHash
{
    template <typename Kind>
    std::size_t operator() (Kind k) const noexcept { return std::hash<std::int32_t>() (static_cast<std::int32_t> (k)); }
};

void logUnresolvedKind (const char* schemeName, int kind);
} // namespace detail

/** Values of one kind enumeration, layered over an optional parent scheme. */
template <typename Kind, typename Value>
class Scheme : public AbstractScheme
{
public:
    using KindType = Kind;
    using ValueType = Value;
    using List = std::initializer_list<std::pair<Kind, Value>>;

    Scheme (List list, std::shared_ptr<Scheme> parentScheme)
        : parent (parentScheme)
    {
        values.max_load_factor (1.0f);
        values.reserve ((std::size_t) KindCount<Kind>::value);
        for (const auto& pair : list)
            values[pair.first] = pair.second;
    }

    /** The value of a kind, from this scheme or its parents. A kind that
        resolves nowhere is logged and answered with a default value. */
    const Value& get (Kind kind) const
    {
        if (auto it = values.find (kind); it != values.end())
            return it->second;

        if (auto p = parent.lock())
            return p->get (kind);

        detail::logUnresolvedKind (typeid (Scheme).name(), static_cast<int> (kind));
        static const Value fallback {};
        return fallback;
    }

    bool isComplete() const
    {
        if ((int) values.size() == KindCount<Kind>::value)
            return true;

        if (auto p = parent.lock())
            return p->isComplete();

        return false;
    }

    std::size_t getNumOwnValues() const noexcept { return values.size(); }
    std::shared_ptr<Scheme> getParent() const    { return parent.lock(); }

private:
    std::unordered_map<Kind, Value, detail::KindHash> values;
    std::weak_ptr<Scheme> parent;
};

using ColourScheme = Scheme<ColourKind, juce::Colour>;
using TypefaceScheme = Scheme<TypefaceKind, Typeface>;

/** A reference-counted bag of schemes, one per scheme type, with a parent. */
class Theme : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Theme>;

    explicit Theme (Ptr parentTheme = nullptr) : parent (std::move (parentTheme))
    {
        schemes.max_load_factor (1.0f);
    }

    ~Theme() override = default;

    /** The scheme of type S from this theme or its ancestors. */
    template <typename S>
    std::shared_ptr<S> find() const
    {
        if (auto it = schemes.find (std::type_index (typeid (S))); it != schemes.end())
            return std::dynamic_pointer_cast<S> (it->second);

        if (parent != nullptr)
        {
            const Ptr keep (parent);
            return keep->template find<S>();
        }

        return {};
    }

    /** Installs a parentless scheme when this theme has none of the type and
        the list is complete. */
    template <typename S>
    void set (typename S::List list)
    {
        const std::type_index key (typeid (S));
        if (schemes.count (key) != 0)
            return;

        auto scheme = std::make_shared<S> (list, std::shared_ptr<S>());
        if (scheme->isComplete())
            schemes.emplace (key, std::move (scheme));
    }

    /** Layers the list over the scheme of the type inherited from the parent. */
    template <typename S>
    void merge (typename S::List list)
    {
        if (parent == nullptr)
            return;

        const std::type_index key (typeid (S));
        bool inherited = false;
        for (auto* t = parent.get(); t != nullptr; t = t->parent.get())
            if (t->schemes.count (key) != 0)
                inherited = true;

        if (! inherited || schemes.count (key) != 0)
            return;

        schemes.emplace (key, std::make_shared<S> (list, parent->template find<S>()));
    }

    /** Stores a scheme as it is (an empty pointer included); for themes
        built by hand. */
    template <typename S>
    void setSchemePointer (std::shared_ptr<S> scheme)
    {
        schemes[std::type_index (typeid (S))] = std::move (scheme);
    }

    Ptr getParent() const { return parent; }

private:
    std::unordered_map<std::type_index, std::shared_ptr<AbstractScheme>> schemes;
    Ptr parent;
};

/** Where mouse state comes from. The kit asks this rather than the
    components themselves, so that tests can give widgets a mouse. */
class MouseStateSource
{
public:
    virtual ~MouseStateSource() = default;
    virtual bool isMouseOver (const juce::Component&, bool includeChildren) const;
    virtual bool isMouseButtonDown (const juce::Component&, bool includeChildren) const;
    virtual bool isMouseOverOrDragging (const juce::Component&, bool includeChildren) const;
    virtual juce::Point<float> getDesktopMousePosition() const;
};

/** The mouse-state source in use. */
const MouseStateSource& getMouseState();
/** Replaces the mouse-state source; null restores the framework's. The
    caller keeps ownership. */
void setMouseStateSource (const MouseStateSource* source);

/** Whether a component and all its ancestors are enabled. */
bool isEnabledWithAncestors (const juce::Component& component);

/** Finds the theme in force for a component and the schemes in it. */
class ThemeHolder
{
public:
    explicit ThemeHolder (juce::Component* owner) : component (owner) {}
    virtual ~ThemeHolder() = default;

    static const juce::Identifier componentPropertyThemeVar;

    /** The theme in force: the nearest theme on the component or its
        ancestors, else the default theme. */
    Theme::Ptr getThemeInForce() const;

    template <typename S>
    std::shared_ptr<S> getScheme() const
    {
        auto theme = getThemeInForce();
        if (theme == nullptr)
            return {};
        return theme->template find<S>();
    }

    /** Attaches a theme to the component (null removes it) and restyles its subtree. */
    void setTheme (Theme::Ptr theme);

    juce::Component* getComponent() const { return component.get(); }

    /** The theme in force for any component. */
    static Theme::Ptr findThemeFor (const juce::Component* component);

protected:
    juce::WeakReference<juce::Component> component;
};

template <typename Widget> class Style;

/** The mixin of a widget class that has styles. */
template <typename Widget, typename Kind>
class Themeable : public ThemeHolder
{
public:
    using ThemeHolder::ThemeHolder;
    using StyleScheme = Scheme<Kind, std::shared_ptr<Style<Widget>>>;

    std::shared_ptr<Style<Widget>> getStyle (Kind kind) const
    {
        auto scheme = getScheme<StyleScheme>();
        if (scheme == nullptr)
            return {};
        return scheme->get (kind);
    }
};

/** The drawing strategy for one widget class, shared by all widgets of a kind. */
template <typename Widget>
class Style
{
public:
    virtual ~Style() = default;
    virtual void paint (juce::Graphics&, const Widget&) const {}
    virtual void paint (juce::Graphics& g, Widget& widget) const { paint (g, static_cast<const Widget&> (widget)); }
    virtual juce::Rectangle<float> getDesiredSize (const Widget&) const { return {}; }
    virtual juce::LookAndFeel* getLAF() { return nullptr; }
};

/** Widgets that report a preferred size. */
class DesiredSize
{
public:
    virtual ~DesiredSize() = default;
    virtual juce::Rectangle<float> getDesiredSize() const = 0;

    struct SizeListener
    {
        virtual ~SizeListener() = default;
        virtual void desiredSizeChanged (DesiredSize&) = 0;
    };

    void addSizeListener (SizeListener* l)    { sizeListeners.add (l); }
    void removeSizeListener (SizeListener* l) { sizeListeners.remove (l); }

    /** Tells every listener that the desired size changed. */
    void notifyDesiredSizeChanged()
    {
        sizeListeners.call ([this] (SizeListener& l) { l.desiredSizeChanged (*this); });
    }

protected:
    juce::ListenerList<SizeListener> sizeListeners;
};

/** Widgets whose height depends on their width. */
class AdaptiveDesiredSize
{
public:
    virtual ~AdaptiveDesiredSize() = default;
    virtual float getDesiredHeightForWidth (float width) const = 0;
    virtual float getDesiredWidthForHeight (float height) const = 0;
};

/** The base of most views and widgets of the kit. */
class ThemeHoldingComponent : public juce::Component,
                              public ThemeHolder,
                              public juce::SettableTooltipClient
{
public:
    ThemeHoldingComponent() : ThemeHolder (this) {}

protected:
    void enablementChanged() override;
};

/** Holds the process-wide default theme. */
class DefaultThemeSingleton : public juce::DeletedAtShutdown
{
public:
    DefaultThemeSingleton();
    ~DefaultThemeSingleton() override;

    Theme::Ptr theme;

    JUCE_DECLARE_SINGLETON (DefaultThemeSingleton, false)
};

/** Overrides colours for the holder's component and its subtree. */
void setColours (ThemeHolder& holder, std::initializer_list<std::pair<ColourKind, juce::Colour>> colours);

/** Perceived brightness of a colour, 0 to 1. */
float getPerceivedBrightness (juce::Colour colour);

/** The state overlay for a highlight colour: pressed, hovered or none. */
juce::Colour getStateOverlay (juce::Colour highlight, bool pressed, bool hovered);

/** The colour of an interactive surface by enablement and mouse state. */
juce::Colour getColourForState (juce::Colour base, juce::Colour highlight, const ThemeHolder& holder, bool includeChildren);

/** The smallest integer rectangle containing a float rectangle. */
inline juce::Rectangle<int> toOuterInt (juce::Rectangle<float> r) { return r.getSmallestIntegerContainer(); }
} // namespace kavi::gui
