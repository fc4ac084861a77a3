#include "kavi_preset_browser/FilterDataSynchroniser.h"

namespace kavi::PresetBrowser
{
namespace
{
using Location = PresetList::Filters::Locations::Location;
using DimensionKind = PresetList::Filters::Dimensions::Kind;

const char* const soundpacksLocation = "soundpacks";
const char* const factoryLocation = "factory";
const char* const userLocation = "user";
const char* const dimension2D = "Standard";
const char* const dimension5D = "MPE";
const char* const instrumentTagType = "instrument";
const char* const sourceTagType = "source";

template <typename Fn>
std::vector<FilterData::Item> getItemsFromNames (const juce::StringArray& names, Fn tooltip)
{
    std::vector<FilterData::Item> items;
    items.reserve ((size_t) names.size());
    for (auto& n : names)
        items.emplace_back (n, tooltip (n));
    return items;
}

juce::String getTooltipForLocation (const juce::String& name)
{
    if (name.equalsIgnoreCase (soundpacksLocation))
        return "Filter by presets in soundpacks";
    if (name.equalsIgnoreCase (factoryLocation))
        return "Filter by full synth factory presets";
    if (name.equalsIgnoreCase (userLocation))
        return "Filter by your own presets";
    return {};
}

juce::String getTooltipForPlugin (const juce::String& name) { return "Filter by " + name + " engine"; }

juce::String getTooltipForDimension (const juce::String& name)
{
    if (name.equalsIgnoreCase (dimension2D))
        return "Filter by presets only designed for Standard MIDI controllers";
    if (name.equalsIgnoreCase (dimension5D))
        return "Filter by presets only designed for MPE controllers";
    return {};
}

juce::String getTooltipForTag (const juce::String& tagType, const juce::String& name)
{
    return "Filter by " + name + " " + tagType + " tag";
}

juce::String getTooltipForInstrument (const juce::String& name) { return getTooltipForTag (instrumentTagType, name); }

juce::String locationText (Location l)
{
    switch (l)
    {
        case Location::soundpacks: return "Soundpacks";
        case Location::factory: return "Factory";
        case Location::user: return "User";
    }
    return {};
}

juce::String dimensionText (DimensionKind k) { return k == DimensionKind::mpe ? "MPE" : "Standard"; }

juce::StringArray toStrings (const std::set<DimensionKind>& kinds)
{
    juce::StringArray names;
    for (auto k : kinds)
        names.add (dimensionText (k));
    return names;
}

bool isTavem (PluginType t) { return (int) t >= 19 && (int) t <= 36; }

/** Adds back the values no item of the group stands for, so that a value
    restored or chosen while the library still loads is not lost. */
template <typename Value, typename NameOf>
void keepUnmatchedWhileLoading (bool loading, const FilterData::Group& group, const std::set<Value>& current, std::set<Value>& result, NameOf nameOf)
{
    if (! loading)
        return;
    for (const auto& v : current)
    {
        const auto n = nameOf (v);
        if (n.isEmpty() || ! group.hasItem (n))
            result.insert (v);
    }
}
} // namespace

const juce::StringArray& FilterDataSynchroniser::getInstrumentTags (PluginType type)
{
    static const juce::StringArray halvern { "Bass", "Bells", "Brass", "Rodev", "Effect", "Lead", "Mallet", "Orchestral", "Organ",
                                             "Pad", "Percussion", "Piano", "Pluck", "Strings", "Synth", "Keys", "Vocal", "Woodwind" };
    static const juce::StringArray ombrelith { "Kick", "Snare", "Hi Hat", "Cymbal", "Tom", "Perc", "Fx" };
    static const juce::StringArray velmar { "Arpeggiated", "Bass", "Chord", "Elec Piano", "Effect", "Lead", "Keys", "Organ", "Pad",
                                            "Percussion", "Pluck", "Sequence", "Strings", "Synth", "Texture", "Unison", "Woodwind" };
    static const juce::StringArray quorin { "Arpeggiated", "Bass", "Bells", "Brass", "Chord", "Rodev", "Effect",
                                            "Lead", "Loop", "Keys", "Mallet", "Organ", "Pad", "Percussion",
                                            "Pluck", "Sequence", "Strings", "Synth", "Unison", "Vocal", "Woodwind" };
    static const juce::StringArray tavem { "Acoustic" };
    static const juce::StringArray none;

    switch (type)
    {
        case PluginType::Halvern:
        case PluginType::Halvern2: return halvern;
        case PluginType::Ombrelith: return ombrelith;
        case PluginType::Velmar2: return velmar;
        case PluginType::Quorin2: return quorin;
        default: return isTavem (type) ? tavem : none;
    }
}

juce::File FilterDataSynchroniser::getCoverArtFile (const PresetCollection& collection)
{
    if (collection.usesDefaultCoverArt)
        return juce::File::getSpecialLocation (juce::File::currentApplicationFile)
            .getChildFile ("Contents/Resources/DefaultCoverArt")
            .getChildFile ("SoundpackMainCoverArt.png");

    // The name comes from a downloaded manifest: it only ever names a file
    // inside the cover-art folder.
    auto safeName = juce::File::createLegalFileName (collection.name.replaceCharacters ("/\\", "__"));
    while (safeName.contains (".."))
        safeName = safeName.replace ("..", ".");
    if (safeName.isEmpty() || safeName == ".")
        safeName = "_";
    const auto fileName = safeName + ".jpg";

    const auto& path = collection.file;
    if (path != juce::File() && path.exists())
        return path.getSiblingFile ("CoverArt").getChildFile (fileName);

    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("soundpack_store_cache").getChildFile (fileName);
}

FilterDataSynchroniser::FilterDataSynchroniser (SoundLibrary& l, PresetList::DataSource& ds, FilterData& fd)
    : library (l),
      dataSource (ds),
      pluginTypeFilter (ds.getFilter<PresetList::Filters::PluginType>()),
      instrumentTypeFilter (ds.getFilter<PresetList::Filters::InstrumentType>()),
      sourceTypeFilter (ds.getFilter<PresetList::Filters::SourceType>()),
      soundpackFilter (ds.getFilter<PresetList::Filters::Soundpack>()),
      locationsFilter (ds.getFilter<PresetList::Filters::Locations>()),
      dimensionsFilter (ds.getFilter<PresetList::Filters::Dimensions>()),
      filterData (fd)
{
    allowedSoundpacks = dataSource.getAllowedSoundpacks();
    initialiseAll();
    library.addListener (this);
    dataSource.addListener (this);
}

FilterDataSynchroniser::~FilterDataSynchroniser()
{
    dataSource.removeListener (this);
    library.removeListener (this);
}

bool FilterDataSynchroniser::isLibraryStillLoading() const
{
    // While the scan runs, or while the list has not yet caught up with its
    // last results, items are missing that saved filter values refer to.
    return library.isLoading() || awaitingFreshData;
}

void FilterDataSynchroniser::initialiseAll()
{
    initialisePluginTypeSync();
    initialiseInstrumentSync();
    initialiseSourceSync();
    initialiseSoundpackSync();
    initialiseLocationSync();
    initialiseDimensionsSync();
}

void FilterDataSynchroniser::soundLibraryChanged()
{
    if (library.isLoading())
        awaitingFreshData = true;
    allowedSoundpacks = dataSource.getAllowedSoundpacks();
    initialiseAll();
}

void FilterDataSynchroniser::allowedPluginTypesUpdated() { soundLibraryChanged(); }

void FilterDataSynchroniser::validLocationsChanged (const std::set<PresetList::Filters::Locations::Location>&)
{
    initialiseLocationSync();
}

template <typename Filter, typename ToNames, typename WriteNames>
void FilterDataSynchroniser::setUpGroup (FilterData::Group& group, Filter& filter, GroupConnections& connections,
                                         std::vector<FilterData::Item> items, ToNames toNames, WriteNames writeNames)
{
    group.setItems (std::move (items));
    group.setSelected (toNames());

    connections.groupSide = group.selectionChanged.connect ([this, writeNames] (const std::vector<juce::String>& names) {
        if (updating)
            return;
        writeNames (names);
    });

    connections.filterSide = filter.changed.connect ([this, &group, toNames] {
        const auto previous = updating;
        updating = true;
        try
        {
            group.setSelected (toNames());
        }
        catch (...)
        {
            updating = previous;
            throw;
        }
        updating = previous;
    });
}

void FilterDataSynchroniser::initialisePluginTypeSync()
{
    juce::StringArray names;
    for (auto t : dataSource.getAllowedPluginTypes())
        names.add (PluginTypeHelpers::getUserFriendlyPluginTypeName (t));

    auto& group = filterData.engine;
    setUpGroup (
        group, pluginTypeFilter, engineConnections, getItemsFromNames (names, getTooltipForPlugin),
        [this] {
            std::vector<juce::String> result;
            for (auto t : pluginTypeFilter.getPluginTypes())
                result.push_back (PluginTypeHelpers::getUserFriendlyPluginTypeName (t));
            return result;
        },
        [this, &group] (const std::vector<juce::String>& selected) {
            std::set<PluginType> types;
            for (auto& n : selected)
            {
                if (n == "TAVEM")
                {
                    for (auto& row : PluginTypeHelpers::getAllTypesData())
                        if (isTavem (row.type))
                            types.insert (row.type);
                }
                else
                {
                    types.insert (PluginTypeHelpers::getFromName (n).type);
                }
            }
            keepUnmatchedWhileLoading (isLibraryStillLoading(), group, pluginTypeFilter.getPluginTypes(), types,
                                       [] (PluginType t) { return PluginTypeHelpers::getUserFriendlyPluginTypeName (t); });
            pluginTypeFilter.setPluginTypes (types);
        });
}

void FilterDataSynchroniser::initialiseInstrumentSync()
{
    std::set<juce::String> tags;
    for (auto t : dataSource.getAllowedPluginTypes())
        for (auto& tag : getInstrumentTags (t))
            tags.insert (tag);
    juce::StringArray names;
    for (auto& t : tags)
        names.add (t);

    auto& group = filterData.instrument;
    setUpGroup (
        group, instrumentTypeFilter, instrumentConnections, getItemsFromNames (names, getTooltipForInstrument),
        [this] { return instrumentTypeFilter.getInstrumentTypes(); },
        [this, &group] (const std::vector<juce::String>& selected) {
            std::set<juce::String> result (selected.begin(), selected.end());
            keepUnmatchedWhileLoading (isLibraryStillLoading(), group, instrumentTypeFilter.getInstrumentTypes(), result,
                                       [] (const juce::String& s) { return s; });
            instrumentTypeFilter.setInstrumentTypes (result);
        });
}

void FilterDataSynchroniser::initialiseSourceSync()
{
    const juce::StringArray names { "Acoustic", "Analog", "Digital", "Electric", "Hybrid" };
    auto& group = filterData.source;
    setUpGroup (
        group, sourceTypeFilter, sourceConnections,
        getItemsFromNames (names, [] (const juce::String& n) { return getTooltipForTag (sourceTagType, n); }),
        [this] { return sourceTypeFilter.getSourceTypes(); },
        [this, &group] (const std::vector<juce::String>& selected) {
            std::set<juce::String> result (selected.begin(), selected.end());
            keepUnmatchedWhileLoading (isLibraryStillLoading(), group, sourceTypeFilter.getSourceTypes(), result,
                                       [] (const juce::String& s) { return s; });
            sourceTypeFilter.setSourceTypes (result);
        });
}

std::set<juce::String> FilterDataSynchroniser::getSoundpackNames (const std::set<juce::String>& ids) const
{
    std::set<juce::String> names;
    for (auto& pack : allowedSoundpacks)
        if (ids.count (pack.publicId) != 0)
            names.insert (pack.name);
    return names;
}

void FilterDataSynchroniser::initialiseSoundpackSync()
{
    std::vector<FilterData::Item> items;
    for (auto& pack : allowedSoundpacks)
    {
        const auto subtitle = pack.authors.isEmpty() ? juce::String() : "by " + pack.authors.joinIntoString (", ");
        items.emplace_back (pack.name, subtitle, getCoverArtFile (pack), "Filter by presets in " + pack.name + " soundpack");
    }

    setUpGroup (
        filterData.soundpack, soundpackFilter, soundpackConnections, std::move (items),
        [this] { return getSoundpackNames (soundpackFilter.getSoundpacks()); },
        [this] (const std::vector<juce::String>& selected) {
            std::set<juce::String> ids;
            for (auto& pack : allowedSoundpacks)
                if (std::find (selected.begin(), selected.end(), pack.name) != selected.end())
                    ids.insert (pack.publicId);
            if (isLibraryStillLoading())
            {
                for (auto& id : soundpackFilter.getSoundpacks())
                {
                    const bool known = std::any_of (allowedSoundpacks.begin(), allowedSoundpacks.end(),
                                                    [&id] (const PresetCollection& p) { return p.publicId == id; });
                    if (! known)
                        ids.insert (id);
                }
            }
            soundpackFilter.setSoundpacks (ids);
        });
}

void FilterDataSynchroniser::initialiseLocationSync()
{
    juce::StringArray names;
    for (auto l : dataSource.getValidLocations())
        names.add (locationText (l));

    auto& group = filterData.location;
    setUpGroup (
        group, locationsFilter, locationConnections, getItemsFromNames (names, getTooltipForLocation),
        [this] {
            std::vector<juce::String> result;
            for (auto l : locationsFilter.getLocations())
                result.push_back (locationText (l));
            return result;
        },
        [this, &group] (const std::vector<juce::String>& selected) {
            std::set<Location> result;
            for (auto& n : selected)
            {
                if (n == "Soundpacks")
                    result.insert (Location::soundpacks);
                else if (n == "Factory")
                    result.insert (Location::factory);
                else if (n == "User")
                    result.insert (Location::user);
            }
            keepUnmatchedWhileLoading (isLibraryStillLoading(), group, locationsFilter.getLocations(), result, locationText);
            locationsFilter.setLocations (result);
        });
}

void FilterDataSynchroniser::initialiseDimensionsSync()
{
    setUpGroup (
        filterData.soundType, dimensionsFilter, soundTypeConnections,
        getItemsFromNames (toStrings (PresetList::Filters::Dimensions::getAllKinds()), getTooltipForDimension),
        [this] {
            std::vector<juce::String> result;
            for (auto k : dimensionsFilter.getDimensionsCount())
                result.push_back (dimensionText (k));
            return result;
        },
        [this] (const std::vector<juce::String>& selected) {
            std::set<DimensionKind> result;
            for (auto& n : selected)
                result.insert (n == "MPE" ? DimensionKind::mpe : DimensionKind::standard);
            dimensionsFilter.setDimensions (result);
        });
}
} // namespace kavi::PresetBrowser
