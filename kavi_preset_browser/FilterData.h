#pragma once

#include "kavi_core_framework/signals/PolicyMulticallback.h"

#include <juce_core/juce_core.h>

#include <map>
#include <optional>
#include <vector>

namespace kavi::PresetBrowser
{
/** The model behind every filter display of the preset browser: six named
    groups of selectable items. Message thread only. */
class FilterData
{
public:
    struct Item
    {
        Item (const juce::String& itemName, const juce::String& itemTooltip) : name (itemName), tooltip (itemTooltip) {}
        Item (const juce::String& itemName, const juce::String& itemSubtitle, const juce::File& itemImage, const juce::String& itemTooltip)
            : name (itemName), subtitle (itemSubtitle), image (itemImage), tooltip (itemTooltip)
        {
        }

        juce::String name;
        std::optional<juce::String> subtitle;
        std::optional<juce::File> image;
        juce::String tooltip;
    };

    class Group
    {
    public:
        struct ItemWithMetadata
        {
            Item item;
            bool selected = false;
        };

        explicit Group (const juce::String& displayName) : name (displayName) {}

        const juce::String& getName() const noexcept { return name; }
        const std::vector<Item>& getItems() const noexcept { return items; }

        /** Replaces the items and drops the selection without a signal; fires itemsChanged. */
        void setItems (std::vector<Item> newItems);
        /** Names of the selected items in ascending name order. */
        std::vector<juce::String> getSelected() const;

        /** Selects exactly the listed names that exist; always fires selectionChanged. */
        template <typename Container>
        void setSelected (const Container& names)
        {
            for (auto& entry : itemsWithMetadata)
                entry.second.selected = false;
            for (const auto& n : names)
            {
                auto it = itemsWithMetadata.find (juce::String (n));
                if (it != itemsWithMetadata.end())
                    it->second.selected = true;
            }
            selectionChanged (getSelected());
        }

        /** Flips the named item (exact match); always fires selectionChanged. */
        void toggleItem (juce::StringRef itemName);
        /** Deselects everything; always fires selectionChanged. */
        void clearSelection();
        /** Whether an item of that exact name exists. */
        bool hasItem (const juce::String& itemName) const { return itemsWithMetadata.count (itemName) != 0; }

        PolicyMulticallback<detail::NoLockingPolicy, const std::vector<juce::String>&> selectionChanged;
        PolicyMulticallback<detail::NoLockingPolicy> itemsChanged;

    private:
        juce::String name;
        std::vector<Item> items;
        std::map<juce::String, ItemWithMetadata> itemsWithMetadata;

        JUCE_DECLARE_NON_COPYABLE (Group)
    };

    FilterData() = default;

    Group location { "Location" };
    Group engine { "Engine" };
    Group instrument { "Instrument" };
    Group source { "Source" };
    Group soundpack { "Soundpack" };
    Group soundType { "Sound Type" };

    JUCE_DECLARE_NON_COPYABLE (FilterData)
};
} // namespace kavi::PresetBrowser
