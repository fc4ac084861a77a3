#include "kavi_sound_library/PresetListFilters.h"

#include "kavi_sound_library/PresetParser.h"

namespace kavi::PresetList::Filters
{
namespace
{
std::set<juce::String> toLower (const std::set<juce::String>& strings)
{
    std::set<juce::String> lowered;
    for (const auto& s : strings)
        lowered.insert (s.toLowerCase());
    return lowered;
}

template <typename Set, typename Key>
bool emptyOrContains (const Set& set, const Key& key)
{
    return set.empty() || set.count (key) > 0;
}

bool isKit (const Preset& preset)
{
    return preset.type == kavi::PluginType::Ombrelith && ! preset.isDrumPart();
}
} // namespace

void PluginType::setPluginTypes (std::set<kavi::PluginType> types)
{
    pluginTypes = std::move (types);
    changed();
}

bool PluginType::matches (const Preset& preset) const { return emptyOrContains (pluginTypes, preset.type); }

//==============================================================================
InstrumentType::InstrumentType (std::set<juce::String> types)
    : instrumentTypes (std::move (types)), lowerCaseInstrumentTypes (toLower (instrumentTypes))
{
}

void InstrumentType::setInstrumentTypes (std::set<juce::String> types)
{
    instrumentTypes = std::move (types);
    lowerCaseInstrumentTypes = toLower (instrumentTypes);
    changed();
}

bool InstrumentType::matches (const Preset& preset) const
{
    if (lowerCaseInstrumentTypes.empty())
        return true;

    juce::String text;
    if (isKit (preset))
        text = preset.name.containsIgnoreCase ("Groove Kit") ? "Groove" : "Rodev";
    else
        text = preset.tags.isEmpty() ? juce::String() : preset.tags[0];
    return lowerCaseInstrumentTypes.count (text.toLowerCase()) > 0;
}

//==============================================================================
SourceType::SourceType (std::set<juce::String> types) : sourceTypes (std::move (types)), lowerCaseSourceTypes (toLower (sourceTypes)) {}

void SourceType::setSourceTypes (std::set<juce::String> types)
{
    sourceTypes = std::move (types);
    lowerCaseSourceTypes = toLower (sourceTypes);
    changed();
}

bool SourceType::matches (const Preset& preset) const
{
    if (lowerCaseSourceTypes.empty())
        return true;
    const auto text = preset.tags.size() < 2 ? juce::String() : preset.tags[1];
    return lowerCaseSourceTypes.count (text.toLowerCase()) > 0;
}

//==============================================================================
void Soundpack::setSoundpacks (std::set<juce::String> ids)
{
    soundpacks = std::move (ids);
    changed();
}

bool Soundpack::matches (const Preset& preset) const { return emptyOrContains (soundpacks, preset.soundpackId); }

//==============================================================================
const std::set<Dimensions::Kind>& Dimensions::getAllKinds()
{
    static const std::set<Kind> all { standard, mpe };
    return all;
}

void Dimensions::setDimensions (std::set<Kind> newKinds)
{
    kinds = std::move (newKinds);
    changed();
}

bool Dimensions::matches (const Preset& preset) const
{
    if (kinds.empty())
        return true;
    return kinds.count (PresetHelpers::is5DPreset (preset) ? mpe : standard) > 0;
}

//==============================================================================
TextSearch::TextSearch (juce::Value& searchText)
{
    text.referTo (searchText);
    text.addListener (this);
}

TextSearch::~TextSearch() { text.removeListener (this); }

bool TextSearch::matches (const Preset& preset) const
{
    const auto search = text.getValue().toString();
    return search.isEmpty() || preset.name.indexOfIgnoreCase (search) >= 0;
}

void TextSearch::valueChanged (juce::Value& value)
{
    if (value.refersToSameSourceAs (text))
        changed();
}

//==============================================================================
Favourite::Favourite (FavouriteLibrary& favourites) : library (favourites) { library.addListener (this); }

Favourite::~Favourite() { library.removeListener (this); }

void Favourite::setFavouritesOnly (bool shouldShowFavouritesOnly)
{
    favouritesOnly = shouldShowFavouritesOnly;
    changed();
}

bool Favourite::matches (const Preset& preset) const
{
    return ! favouritesOnly || FavouriteLibrary::isFavourite (library.tree, preset.uid);
}

void Favourite::favouriteLibraryChanged()
{
    if (favouritesOnly)
        changed();
}

//==============================================================================
const std::set<Locations::Location>& Locations::getAllKnownLocations()
{
    static const std::set<Location> all { soundpacks, factory, user };
    return all;
}

Locations::Location Locations::getLocation (const Preset& preset)
{
    if (preset.soundpackId != legacyCollectionId)
        return soundpacks;
    return preset.location == 1 ? user : factory;
}

void Locations::setLocations (std::set<Location> newLocations)
{
    locations = std::move (newLocations);
    changed();
}

bool Locations::matches (const Preset& preset) const { return emptyOrContains (locations, getLocation (preset)); }

//==============================================================================
void DrumPresetKind::setKinds (std::set<Kind> newKinds)
{
    kinds = std::move (newKinds);
    changed();
}

bool DrumPresetKind::matches (const Preset& preset) const
{
    if (kinds.empty())
        return true;
    if (preset.isDrumPart())
        return kinds.count (part) > 0;
    if (isKit (preset))
        return kinds.count (kit) > 0;
    return false;
}

//==============================================================================
bool Whitelist::matches (const Preset& preset) const
{
    const auto found = presetUids.find (preset.type);
    if (found == presetUids.end() || found->second.empty())
        return true;
    if (found->second.count (preset.uid) > 0)
        return true;
    return emptyOrContains (soundpacks, preset.soundpackId);
}
} // namespace kavi::PresetList::Filters
