#include "kavi_gui/Content.h"

#include <limits>

namespace kavi::gui
{
ContentBase::ContentBase (ListPanelAxis a) : axis (a)
{
    defaultItem.flexGrow = 0.0f;
    defaultItem.flexShrink = 1.0f;
    defaultItem.flexBasis = 0.0f;
    defaultItem.alignSelf = juce::FlexItem::AlignSelf::center;
    defaultItem.width = 100.0f;
    defaultItem.height = 40.0f;
    defaultItem.minWidth = 0.0f;
    defaultItem.minHeight = 0.0f;
    defaultItem.maxWidth = juce::FlexItem::notAssigned;
    defaultItem.maxHeight = juce::FlexItem::notAssigned;
    defaultItem.margin = juce::FlexItem::Margin (16.0f);
    defaultItem.associatedComponent = nullptr;

    flexBox.flexDirection = axis == ListPanelAxis::horizontal ? juce::FlexBox::Direction::row : juce::FlexBox::Direction::column;
    flexBox.flexWrap = juce::FlexBox::Wrap::noWrap;
    flexBox.alignContent = juce::FlexBox::AlignContent::stretch;
    flexBox.alignItems = juce::FlexBox::AlignItems::stretch;
    flexBox.justifyContent = juce::FlexBox::JustifyContent::flexStart;
}

juce::FlexBox ContentBase::buildFlexBox (bool associate) const
{
    auto box = flexBox;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    box.items.clear();

    for (int i = 0; i < getNumItems(); ++i)
    {
        auto* c = getItemAtIndex (i);
        juce::FlexItem item;
        if (auto* own = dynamic_cast<const DesiredFlexItem*> (c))
        {
            item = own->getFlexItem();
        }
        else
        {
            item = defaultItem;
            if (auto* sized = dynamic_cast<const DesiredSize*> (c))
            {
                const auto size = sized->getDesiredSize();
                item.flexBasis = axis == ListPanelAxis::horizontal ? size.getWidth() : size.getHeight();
            }
        }

        if (associate)
            item.associatedComponent = const_cast<juce::Component*> (c);
        box.items.add (item);
    }

    return box;
}

void ContentBase::resized()
{
    const int m = margin;
    const juce::Rectangle<int> area (m, m, juce::jmax (getWidth() - 2 * m, 0), juce::jmax (getHeight() - 2 * m, 0));
    auto box = buildFlexBox (true);
    box.performLayout (area.toFloat());
}

float ContentBase::getDesiredHeightForWidth (float width) const
{
    auto box = buildFlexBox (false);
    const float m = (float) margin;
    if (box.items.isEmpty())
        return 2.0f * m;
    box.performLayout (juce::Rectangle<float> (0.0f, 0.0f, width - 2.0f * m, std::numeric_limits<float>::max()));
    return 2.0f * m + box.items.getLast().currentBounds.getBottom() - box.items.getFirst().currentBounds.getY();
}

float ContentBase::getDesiredWidthForHeight (float height) const
{
    auto box = buildFlexBox (false);
    const float m = (float) margin;
    if (box.items.isEmpty())
        return 2.0f * m;
    box.performLayout (juce::Rectangle<float> (0.0f, 0.0f, std::numeric_limits<float>::max(), height - 2.0f * m));
    return 2.0f * m + box.items.getLast().currentBounds.getRight() - box.items.getFirst().currentBounds.getX();
}
} // namespace kavi::gui
