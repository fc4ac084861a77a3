#include "kavi_gui/Theme.h"

#include "kavi_gui/DefaultTheme.h"

#include <cmath>

namespace kavi::gui
{
juce::String Typeface::apply (const juce::String& text) const
{
    if (textCase == 1)
        return text.toUpperCase();
    if (textCase == 2)
        return text.toLowerCase();
    return text;
}

void Icon::draw (juce::Graphics& g, juce::Rectangle<float> area) const
{
    const auto target = area.withY (area.getY() + area.getHeight() * verticalOffset);
    const auto transform = placement.getTransformToFit (path.getBounds(), target);

    if (stroke)
        g.strokePath (path, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt), transform);
    else
        g.fillPath (path, transform);
}

namespace detail
{
void logUnresolvedKind (const char* schemeName, int kind)
{
    juce::Logger::writeToLog ("kavi::gui: kind " + juce::String (kind) + " resolves in no scheme of type "
                              + juce::String (schemeName) + "; a default value is used");
}
} // namespace detail

//==============================================================================
bool MouseStateSource::isMouseOver (const juce::Component& c, bool includeChildren) const
{
    return c.isMouseOver (includeChildren);
}

bool MouseStateSource::isMouseButtonDown (const juce::Component& c, bool includeChildren) const
{
    return c.isMouseButtonDown (includeChildren);
}

bool MouseStateSource::isMouseOverOrDragging (const juce::Component& c, bool includeChildren) const
{
    return c.isMouseOverOrDragging (includeChildren);
}

juce::Point<float> MouseStateSource::getDesktopMousePosition() const
{
    return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
}

namespace
{
const MouseStateSource& frameworkMouseState()
{
    static const MouseStateSource source;
    return source;
}

const MouseStateSource* currentMouseState = nullptr;
} // namespace

const MouseStateSource& getMouseState()
{
    return currentMouseState != nullptr ? *currentMouseState : frameworkMouseState();
}

void setMouseStateSource (const MouseStateSource* source)
{
    currentMouseState = source;
}

bool isEnabledWithAncestors (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return false;
    return true;
}

//==============================================================================
const juce::Identifier ThemeHolder::componentPropertyThemeVar { "kavi::gui::Theme" };

Theme::Ptr ThemeHolder::findThemeFor (const juce::Component* start)
{
    for (auto* c = start; c != nullptr; c = c->getParentComponent())
    {
        if (auto* value = c->getProperties().getVarPointer (componentPropertyThemeVar))
            if (auto* theme = dynamic_cast<Theme*> (value->getObject()))
                return Theme::Ptr (theme);
    }

    if (auto* singleton = DefaultThemeSingleton::getInstance())
        return singleton->theme;

    return nullptr;
}

Theme::Ptr ThemeHolder::getThemeInForce() const
{
    return findThemeFor (component.get());
}

void ThemeHolder::setTheme (Theme::Ptr theme)
{
    auto* c = component.get();
    if (c == nullptr)
        return;

    if (theme != nullptr)
        c->getProperties().set (componentPropertyThemeVar, juce::var (theme.get()));
    else
        c->getProperties().remove (componentPropertyThemeVar);

    c->sendLookAndFeelChange();
    if (auto* still = component.get())
        still->resized();
}

void ThemeHoldingComponent::enablementChanged()
{
    juce::Component::SafePointer<juce::Component> self (this);
    sendLookAndFeelChange();
    if (self != nullptr)
        resized();
}

//==============================================================================
JUCE_IMPLEMENT_SINGLETON (DefaultThemeSingleton)

DefaultThemeSingleton::DefaultThemeSingleton() : theme (new DefaultTheme()) {}

DefaultThemeSingleton::~DefaultThemeSingleton()
{
    clearSingletonInstance();
    theme = nullptr;
}

//==============================================================================
void setColours (ThemeHolder& holder, std::initializer_list<std::pair<ColourKind, juce::Colour>> colours)
{
    Theme::Ptr layered (new Theme (holder.getThemeInForce()));
    layered->merge<ColourScheme> (colours);
    holder.setTheme (layered);
}

float getPerceivedBrightness (juce::Colour c)
{
    const auto r = c.getRed() / 255.0, g = c.getGreen() / 255.0, b = c.getBlue() / 255.0;
    return (float) std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b);
}

juce::Colour getStateOverlay (juce::Colour highlight, bool pressed, bool hovered)
{
    const bool dark = getPerceivedBrightness (highlight) < 0.5f;
    if (pressed)
        return highlight.withAlpha ((juce::uint8) (dark ? 25 : 51));
    if (hovered)
        return highlight.withAlpha ((juce::uint8) (dark ? 5 : 10));
    return juce::Colours::transparentWhite;
}

juce::Colour getColourForState (juce::Colour base, juce::Colour highlight, const ThemeHolder& holder, bool includeChildren)
{
    auto* c = holder.getComponent();
    if (c == nullptr)
        return base.overlaidWith (juce::Colours::transparentWhite);

    if (! isEnabledWithAncestors (*c))
        return base.withAlpha ((juce::uint8) 0x33);

    const auto& mouse = getMouseState();
    const bool pressed = mouse.isMouseButtonDown (*c, includeChildren);
    const bool hovered = ! pressed && mouse.isMouseOver (*c, includeChildren);
    return base.overlaidWith (getStateOverlay (highlight, pressed, hovered));
}
} // namespace kavi::gui
