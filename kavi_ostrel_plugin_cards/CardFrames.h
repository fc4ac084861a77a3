#pragma once

// The frames of the editor's cards: a themed card with a top bar and a
// content slot, the card border with its animation state, the plug-in card
// frame with its on/off and assign buttons.

#include <juce_gui_basics/juce_gui_basics.h>

#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_gui/Background.h"
#include "kavi_gui/Button.h"
#include "kavi_gui/Label.h"
#include "kavi_gui/Theme.h"

#include <memory>
#include <optional>

namespace kavi
{
//==============================================================================
/** A themed component that paints a 1-pixel rounded ring over its children in
    the colour its border gradient gives for `borderLevel` (clamped to 0..1). */
class ComponentWithBorder : public gui::ThemeHoldingComponent
{
public:
    ComponentWithBorder();

    virtual float getCornerRadius() const { return 12.0f; }

    /** The ring colour for a level: transparent black at 0, colour kind 13
        with alpha 0x66 at 0.5, colour kind 0 at 1. */
    juce::Colour getBorderColour (float level) const;

    void paintOverChildren (juce::Graphics&) override;
    void lookAndFeelChanged() override;

    float borderLevel = 0.0f;

private:
    void updateGradient();
    juce::ColourGradient gradient;
};

/** A ComponentWithBorder that owns one component as its content, filling it. */
template <typename ContentType>
class GenericComponentWithBorder : public ComponentWithBorder
{
public:
    template <typename... Args>
    explicit GenericComponentWithBorder (Args&&... args) : content (std::forward<Args> (args)...)
    {
        addAndMakeVisible (content);
    }

    void resized() override { content.setBounds (getLocalBounds()); }

    ContentType content;
};

//==============================================================================
/** The animation state of a card's border: a flash and a steady highlight. */
class BorderAnimations
{
public:
    BorderAnimations();
    virtual ~BorderAnimations() = default;

    /** Animates a timeline from its current value to a target. */
    static void animate (gui::Timeline& timeline, float target, juce::uint32 durationMs);
    static void animate (gui::Timeline& timeline, float from, float target, juce::uint32 durationMs);

    gui::Timeline flash;
    gui::Timeline assignedLevel;
    PolicyMulticallback<detail::NoLockingPolicy> onChange;

    /** The part of the border level these animations contribute. */
    virtual float getLevel() const { return flash.currentValue + assignedLevel.currentValue; }

    JUCE_DECLARE_NON_COPYABLE (BorderAnimations)
};

/** Drives a component's border level from animations; repaints only when the
    level changes. */
template <typename Animations>
Connection connectBorder (Animations& animations, ComponentWithBorder& component)
{
    juce::Component::SafePointer<ComponentWithBorder> safe (&component);
    return animations.onChange.connect ([&animations, safe] {
        if (safe == nullptr)
            return;
        const float level = animations.getLevel();
        if (level != safe->borderLevel)
        {
            safe->borderLevel = level;
            safe->repaint();
        }
    });
}

//==============================================================================
/** The top bar of a card: an optional icon and title at the left, a centre
    slot, and controls at the right. */
class CardTop : public gui::ThemeHoldingComponent,
                public gui::DesiredSize
{
public:
    CardTop();

    void setIcon (std::optional<gui::Icon> icon);
    void setTitle (const juce::String& title);
    /** Puts a component (not owned) into the centre slot; null empties it. */
    void setCentre (juce::Component* component);
    /** Adds a control (not owned) at the right end, after the earlier ones. */
    void addControl (juce::Component* control);

    /** Whether the top shows anything at all. */
    bool showsAnything() const;

    juce::Rectangle<float> getDesiredSize() const override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Component centreSlot;
    gui::Label title;
    std::optional<gui::Icon> icon;

private:
    juce::Array<juce::Component*> controls;
    juce::Component* centre = nullptr;
};

/** A card: a themed background, a top bar and a content slot, 6 pixels of
    margin. A top that shows nothing leaves the whole inset to the content. */
template <typename ContentBase = juce::Component, typename Top = CardTop>
class GenericCardContainer : public gui::ThemeHoldingComponent
{
public:
    explicit GenericCardContainer (gui::BackgroundKind kind) : background (kind, this)
    {
        addAndMakeVisible (top);
        addAndMakeVisible (contentSlot);
    }

    /** Puts a component (not owned) into the content slot. */
    void setContent (ContentBase* content)
    {
        contentSlot.removeAllChildren();
        current = content;
        if (content != nullptr)
        {
            contentSlot.addAndMakeVisible (*content);
            content->setBounds (contentSlot.getLocalBounds());
        }
    }

    void resized() override
    {
        constexpr int margin = 6;
        auto area = getLocalBounds();
        if (top.showsAnything())
        {
            const int h = juce::jmin (area.getHeight(), (int) std::ceil (top.getDesiredSize().getHeight()));
            top.setBounds (area.removeFromTop (h));
            area = area.withTrimmedLeft (margin).withTrimmedRight (margin).withTrimmedBottom (margin).withTrimmedTop (margin);
        }
        else
        {
            top.setBounds ({});
            area = area.reduced (margin);
        }
        contentSlot.setBounds (area.getWidth() < 0 ? area.withWidth (0) : area);
        if (current != nullptr)
            current->setBounds (contentSlot.getLocalBounds());
    }

    gui::Background background;
    Top top;
    juce::Component contentSlot;

private:
    ContentBase* current = nullptr;
};

/** A card that owns its content. */
template <typename Content, typename Top = CardTop>
class Card : public GenericCardContainer<juce::Component, Top>
{
public:
    template <typename... Args>
    explicit Card (gui::BackgroundKind kind, Args&&... args)
        : GenericCardContainer<juce::Component, Top> (kind), content (std::forward<Args> (args)...)
    {
        content.setVisible (true);
        this->setContent (&content);
        this->resized();
    }

    Content content;
};

//==============================================================================
/** The cards' assign button: a round button in colour kind 7, or, with the
    assigned mark on, a pill in the role colour with a second icon. */
class CubelsAssignButton : public juce::Button,
                           public gui::ThemeHolder,
                           public gui::DesiredSize
{
public:
    CubelsAssignButton();

    void setColour (juce::Colour c) { colour = c; }
    juce::Colour getColour() const noexcept { return colour; }
    /** Returns whether the mark changed. */
    bool setAssigned (bool isAssigned);
    bool isAssigned() const noexcept { return assigned; }

    juce::Rectangle<float> getDesiredSize() const override;

protected:
    void paintButton (juce::Graphics&, bool, bool) override;
    void enablementChanged() override;

private:
    juce::Colour colour;
    bool assigned = false;
};

//==============================================================================
/** The card frame of a plug-in: a bordered card with a top bar holding the
    on/off toggle and the assign button at its right, and a content slot. */
class PluginCardContainer : public ComponentWithBorder
{
public:
    PluginCardContainer (const juce::String& title, std::optional<gui::Icon> icon);

    void resized() override;

    /** Puts a component (not owned) into the content slot. */
    void setContent (juce::Component* content) { card.setContent (content); }

    GenericCardContainer<> card;
    CardTop& cardTop;
    juce::Component& contentSlot;
    gui::Button onOffButton;
    CubelsAssignButton assignButton;
};
} // namespace kavi
