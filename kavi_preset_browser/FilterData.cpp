#include "kavi_preset_browser/FilterData.h"

namespace kavi::PresetBrowser
{
void FilterData::Group::setItems (std::vector<Item> newItems)
{
    items = std::move (newItems);
    itemsWithMetadata.clear();
    for (const auto& item : items)
        if (itemsWithMetadata.count (item.name) == 0)
            itemsWithMetadata.emplace (item.name, ItemWithMetadata { item, false });
    itemsChanged();
}

std::vector<juce::String> FilterData::Group::getSelected() const
{
    std::vector<juce::String> result;
    for (const auto& entry : itemsWithMetadata)
        if (entry.second.selected)
            result.push_back (entry.first);
    return result;
}

void FilterData::Group::toggleItem (juce::StringRef itemName)
{
    auto it = itemsWithMetadata.find (juce::String (itemName));
    if (it != itemsWithMetadata.end())
        it->second.selected = ! it->second.selected;
    selectionChanged (getSelected());
}

void FilterData::Group::clearSelection()
{
    for (auto& entry : itemsWithMetadata)
        entry.second.selected = false;
    selectionChanged (getSelected());
}
} // namespace kavi::PresetBrowser
