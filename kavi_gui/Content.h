#pragma once

#include "kavi_gui/Theme.h"

namespace kavi::gui
{
enum class ListPanelAxis : std::int32_t { vertical = 0, horizontal = 1 };

/** A child that describes its own flex item. */
class DesiredFlexItem
{
public:
    virtual ~DesiredFlexItem() = default;
    virtual juce::FlexItem getFlexItem() const = 0;
};

/** Lays a list of children out with a flex box inside a small margin, and
    measures how much room they need. */
class ContentBase : public juce::Component
{
public:
    explicit ContentBase (ListPanelAxis axis);
    ~ContentBase() override = default;

    void resized() override;

    virtual int getNumItems() const = 0;
    virtual juce::Component* getItemAtIndex (int index) = 0;
    virtual const juce::Component* getItemAtIndex (int index) const = 0;

    float getDesiredHeightForWidth (float width) const;
    float getDesiredWidthForHeight (float height) const;

    ListPanelAxis axis;
    juce::FlexItem defaultItem;
    juce::FlexBox flexBox;
    int margin = 3;

private:
    juce::FlexBox buildFlexBox (bool associateComponents) const;
};

/** Content that owns its children. */
template <typename Item>
class Content : public ContentBase
{
public:
    using ContentBase::ContentBase;

    int getNumItems() const override { return items.size(); }
    juce::Component* getItemAtIndex (int i) override { return juce::isPositiveAndBelow (i, items.size()) ? items[i] : nullptr; }
    const juce::Component* getItemAtIndex (int i) const override { return juce::isPositiveAndBelow (i, items.size()) ? items[i] : nullptr; }

    juce::OwnedArray<Item> items;
};
} // namespace kavi::gui
