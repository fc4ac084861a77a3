#pragma once

#include "kavi_preset_browser/FilterData.h"
#include "kavi_sound_library/PresetListDataSource.h"

namespace kavi::PresetBrowser
{
/** Fills the six groups of a FilterData and keeps each group's selection
    equal to one filter of a preset-list data source, both ways. */
class FilterDataSynchroniser : public SoundLibrary::Listener,
                               public PresetList::DataSource::Listener
{
public:
    FilterDataSynchroniser (SoundLibrary& library, PresetList::DataSource& dataSource, FilterData& filterData);
    ~FilterDataSynchroniser() override;

    void soundLibraryChanged() override;
    /** Fires no group signal; notes that the list has caught up with the library. */
    void presetListDataUpdated() override { awaitingFreshData = false; }
    void allowedPluginTypesUpdated() override;
    void validLocationsChanged (const std::set<PresetList::Filters::Locations::Location>&) override;

    /** The cover-art file shown for a soundpack. */
    static juce::File getCoverArtFile (const PresetCollection& collection);
    /** The instrument tags of a plug-in type, in list order. */
    static const juce::StringArray& getInstrumentTags (PluginType type);

private:
    struct GroupConnections
    {
        ScopedConnection filterSide, groupSide;
    };

    void initialiseAll();
    bool isLibraryStillLoading() const;
    void initialisePluginTypeSync();
    void initialiseInstrumentSync();
    void initialiseSourceSync();
    void initialiseSoundpackSync();
    void initialiseLocationSync();
    void initialiseDimensionsSync();

    template <typename Filter, typename ToNames, typename WriteNames>
    void setUpGroup (FilterData::Group& group, Filter& filter, GroupConnections& connections,
                     std::vector<FilterData::Item> items, ToNames toNames, WriteNames writeNames);

    std::set<juce::String> getSoundpackNames (const std::set<juce::String>& ids) const;

    SoundLibrary& library;
    PresetList::DataSource& dataSource;
    PresetList::Filters::PluginType& pluginTypeFilter;
    PresetList::Filters::InstrumentType& instrumentTypeFilter;
    PresetList::Filters::SourceType& sourceTypeFilter;
    PresetList::Filters::Soundpack& soundpackFilter;
    PresetList::Filters::Locations& locationsFilter;
    PresetList::Filters::Dimensions& dimensionsFilter;
    FilterData& filterData;
    std::vector<PresetCollection> allowedSoundpacks;
    GroupConnections engineConnections, instrumentConnections, sourceConnections, soundpackConnections,
        locationConnections, soundTypeConnections;
    bool updating = false;
    /** The library delivered scan results the list has not filtered yet. */
    bool awaitingFreshData = false;

    JUCE_DECLARE_NON_COPYABLE (FilterDataSynchroniser)
};
} // namespace kavi::PresetBrowser
