#pragma once

#include "kavi_gui/Button.h"
#include "kavi_gui/Label.h"

#include <variant>

namespace kavi::gui
{
/** Anything a list can select. */
class SelectableItem : public juce::Component,
                       public juce::SettableTooltipClient
{
public:
    ~SelectableItem() override { masterReference.clear(); }

    virtual bool isSelected() const = 0;
    virtual void setSelected (bool) = 0;

private:
    juce::WeakReference<SelectableItem, juce::ReferenceCountedObject>::Master masterReference;
    friend class juce::WeakReference<SelectableItem, juce::ReferenceCountedObject>;
};

/** A component that paints one icon in a theme colour. */
class IconComponent : public ThemeHoldingComponent,
                      public DesiredSize
{
public:
    explicit IconComponent (Icon icon);

    void paint (juce::Graphics&) override;
    juce::Rectangle<float> getDesiredSize() const override { return { 0.0f, 0.0f, 20.0f, 20.0f }; }

    ColourKind colourKind = ColourKind::text;
    Icon icon;
};

/** The kit's standard list row: an optional leading element, the row's text
    and a square button at the right end. */
class ListItem : public SelectableItem,
                 public ThemeHolder,
                 public DesiredSize
{
public:
    explicit ListItem (const juce::String& text);
    ~ListItem() override;

    bool isSelected() const override { return selected; }
    void setSelected (bool) override;

    juce::Rectangle<float> getDesiredSize() const override;
    void paint (juce::Graphics&) override;
    void resized() override;

    Button button;
    std::variant<std::monostate, IconComponent, Label> leading;
    Label mainLabel;
    bool selected = false;
    float minHeight = 22.0f;
    float horizontalPadding = 11.0f;
    float verticalPadding = 6.0f;
    ColourKind stateColour = ColourKind::onControl;

protected:
    void enablementChanged() override;

private:
    void updateCursor();
    void construct();
};
} // namespace kavi::gui
