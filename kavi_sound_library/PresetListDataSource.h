#pragma once

#include "kavi_sound_library/PresetListFilters.h"
#include "kavi_sound_library/SoundLibrary.h"

#include <functional>
#include <memory>

namespace kavi::PresetList
{
/** A published preset list: groups of items in display order. */
struct Data
{
    struct Item
    {
        Preset preset;
        /** True while the preset is a favourite; setting it adds or removes it. */
        juce::Value isFavourite;
    };

    struct Group
    {
        juce::String name;
        std::vector<Item> items;
    };

    std::vector<Group> groups;
};

/** The library's presets of some plug-in types that pass a chain of
    filters, sorted and grouped. Rebuilt asynchronously on the message thread
    after every library or filter change. */
class DataSource : public SoundLibrary::Listener, public juce::AsyncUpdater
{
public:
    enum class GroupType : int32_t
    {
        simpleList = 0,
        engineGroups = 1
    };

    enum class SortType : int32_t
    {
        byName = 0
    };

    using SortFunction = std::function<bool (const Preset&, const Preset&)>;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void presetListDataUpdated() = 0;
        virtual void allowedPluginTypesUpdated() {}
        virtual void validLocationsChanged (const std::set<Filters::Locations::Location>&) {}
    };

    struct FilterChainImpl
    {
        explicit FilterChainImpl (FavouriteLibrary& favourites);

        juce::Value searchText;
        FilterChain filters;
    };

    DataSource (SoundLibrary& library,
                std::vector<PluginType> allowedTypes,
                GroupType groupType = GroupType::simpleList,
                SortType sortType = SortType::byName);
    ~DataSource() override;

    void soundLibraryChanged() override;
    void handleAsyncUpdate() override;

    Data::Item getItemData (const Preset& preset) const;
    const Data& getData() const noexcept { return data; }

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void setSortType (SortType sortType);
    void setSortFunction (SortFunction function);
    void setDrumPresetKind (std::set<Filters::DrumPresetKind::Kind> kinds);
    /** Empties every filter marked clearable. */
    void clearAllFilters();

    /** Soundpacks with presets, in the library's order, or the whitelisted
        ones sorted by name. */
    std::vector<PresetCollection> getAllowedSoundpacks() const;
    const std::set<Filters::Locations::Location>& getValidLocations() const noexcept { return validLocations; }
    const std::vector<PluginType>& getAllowedPluginTypes() const noexcept { return allowedTypes; }

    template <typename Filter>
    Filter& getFilter() noexcept { return filterChain->filters.get<Filter>().filter; }
    template <typename Filter>
    FilterChain::FilterData<Filter>& getFilterData() noexcept { return filterChain->filters.get<Filter>(); }

    juce::Value& getSearchText() noexcept { return filterChain->searchText; }

private:
    void refreshData();
    bool isAllowed (const Preset& preset) const;

    SoundLibrary& library;
    FavouriteLibrary& favourites;
    Data data;
    Listeners<Listener> listeners;
    std::unique_ptr<FilterChainImpl> filterChain;
    std::vector<PluginType> allowedTypes;
    GroupType groupType;
    SortFunction sortFunction;
    std::set<Filters::Locations::Location> validLocations;

    JUCE_DECLARE_NON_COPYABLE (DataSource)
};
} // namespace kavi::PresetList
