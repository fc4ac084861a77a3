#include "kavi_sound_library/PresetListDataSource.h"

#include <algorithm>

namespace kavi::PresetList
{
namespace
{
bool isTavem (PluginType type)
{
    const auto value = static_cast<int> (type);
    return value >= 19 && value <= 36;
}

void reset (Filters::PluginType& f) { f.setPluginTypes ({}); }
void reset (Filters::InstrumentType& f) { f.setInstrumentTypes ({}); }
void reset (Filters::SourceType& f) { f.setSourceTypes ({}); }
void reset (Filters::Soundpack& f) { f.setSoundpacks ({}); }
void reset (Filters::Dimensions& f) { f.setDimensions ({}); }
void reset (Filters::TextSearch& f) { f.text.setValue (juce::String()); }
void reset (Filters::Favourite& f) { f.setFavouritesOnly (false); }
void reset (Filters::Locations& f) { f.setLocations ({}); }
void reset (Filters::DrumPresetKind& f) { f.setKinds ({}); }
void reset (Filters::Whitelist&) {}
} // namespace

DataSource::FilterChainImpl::FilterChainImpl (FavouriteLibrary& favouriteLibrary)
    : filters (FilterChainMatchType::all,
               std::set<PluginType> {},
               std::set<juce::String> {},
               std::set<juce::String> {},
               std::set<juce::String> {},
               std::set<Filters::Dimensions::Kind> {},
               searchText,
               favouriteLibrary,
               std::set<Filters::Locations::Location> {},
               std::set<Filters::DrumPresetKind::Kind> {},
               Filters::Whitelist::UidMap {})
{
}

DataSource::DataSource (SoundLibrary& soundLibrary, std::vector<PluginType> types, GroupType grouping, SortType sortType)
    : library (soundLibrary),
      favourites (soundLibrary.getFavourites()),
      filterChain (std::make_unique<FilterChainImpl> (favourites)),
      allowedTypes (std::move (types)),
      groupType (grouping)
{
    setSortType (sortType);
    filterChain->filters.get<Filters::DrumPresetKind>().clearable = false;
    filterChain->filters.get<Filters::Whitelist>().clearable = false;
    filterChain->filters.chainChanged.connect ([this] { triggerAsyncUpdate(); });
    library.addListener (this);
}

DataSource::~DataSource()
{
    library.removeListener (this);
    cancelPendingUpdate();
}

void DataSource::soundLibraryChanged() { triggerAsyncUpdate(); }

void DataSource::handleAsyncUpdate() { refreshData(); }

Data::Item DataSource::getItemData (const Preset& preset) const
{
    return { preset, makeFavouriteValue (favourites.tree, preset.uid) };
}

void DataSource::setSortType (SortType)
{
    sortFunction = [] (const Preset& a, const Preset& b) { return a.name.compareNatural (b.name, false) < 0; };
    triggerAsyncUpdate();
}

void DataSource::setSortFunction (SortFunction function)
{
    sortFunction = std::move (function);
    triggerAsyncUpdate();
}

void DataSource::setDrumPresetKind (std::set<Filters::DrumPresetKind::Kind> kinds)
{
    getFilter<Filters::DrumPresetKind>().setKinds (std::move (kinds));
}

void DataSource::clearAllFilters()
{
    filterChain->filters.forEach ([] (auto& filterData) {
        if (filterData.clearable)
            reset (filterData.filter);
    });
}

bool DataSource::isAllowed (const Preset& preset) const
{
    return std::find (allowedTypes.begin(), allowedTypes.end(), preset.type) != allowedTypes.end();
}

void DataSource::refreshData()
{
    const auto& presets = library.getPresets();
    const auto& chain = filterChain->filters;

    if (groupType == GroupType::simpleList)
    {
        std::vector<Preset> shown;
        it::copy_if (presets, shown, [&] (const Preset& p) { return isAllowed (p) && chain.matches (p); });
        if (sortFunction)
            std::sort (shown.begin(), shown.end(), sortFunction);

        Data::Group group;
        group.items.reserve (shown.size());
        for (const auto& preset : shown)
            group.items.push_back (getItemData (preset));

        data.groups.clear();
        data.groups.push_back (std::move (group));
    }
    else if (groupType == GroupType::engineGroups)
    {
        data.groups.clear();
        for (const auto& engineName : PluginTypeHelpers::getPluginTypeNames (allowedTypes))
        {
            std::vector<PluginType> groupTypes;
            if (engineName == "TAVEM")
                std::copy_if (allowedTypes.begin(), allowedTypes.end(), std::back_inserter (groupTypes), isTavem);
            else
                groupTypes.push_back (PluginTypeHelpers::getFromName (engineName).type);

            std::vector<Preset> candidates;
            it::copy_if (presets, candidates, [&] (const Preset& p) {
                return std::find (groupTypes.begin(), groupTypes.end(), p.type) != groupTypes.end();
            });
            if (sortFunction)
                std::sort (candidates.begin(), candidates.end(), sortFunction);

            Data::Group group;
            group.name = engineName;
            for (const auto& preset : candidates)
                if (isAllowed (preset) && chain.matches (preset))
                    group.items.push_back (getItemData (preset));

            if (! group.items.empty())
                data.groups.push_back (std::move (group));
        }
    }

    listeners.call ([] (Listener& l) { l.presetListDataUpdated(); });

    std::set<Filters::Locations::Location> locationsNow;
    const auto& whitelist = chain.get<Filters::Whitelist>().filter;
    for (auto location : Filters::Locations::getAllKnownLocations())
    {
        const auto found = std::find_if (presets.begin(), presets.end(), [&] (const Preset& p) {
            return isAllowed (p) && Filters::Locations::getLocation (p) == location && whitelist.matches (p);
        });
        if (found != presets.end())
            locationsNow.insert (location);
    }

    if (locationsNow != validLocations)
    {
        validLocations = std::move (locationsNow);
        listeners.call ([this] (Listener& l) { l.validLocationsChanged (validLocations); });
    }
}

std::vector<PresetCollection> DataSource::getAllowedSoundpacks() const
{
    std::vector<const PresetCollection*> packs;
    for (const auto& collection : library.getCollections())
        if (collection.kind == PresetCollection::Kind::soundpack && ! collection.presets.empty())
            packs.push_back (&collection);

    const auto& whitelisted = filterChain->filters.get<Filters::Whitelist>().filter.soundpacks;
    std::vector<PresetCollection> result;
    if (whitelisted.empty())
    {
        for (const auto* pack : packs)
            result.push_back (*pack);
        return result;
    }

    for (const auto& id : whitelisted)
    {
        const auto found = std::find_if (packs.begin(), packs.end(), [&id] (const PresetCollection* p) { return p->publicId == id; });
        if (found != packs.end())
            result.push_back (**found);
    }
    std::sort (result.begin(), result.end());
    return result;
}
} // namespace kavi::PresetList
