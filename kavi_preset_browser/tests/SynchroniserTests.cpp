#include "Fixture.h"

#include "kavi_preset_browser/FilterDataSynchroniser.h"

#include <gtest/gtest.h>

namespace kavi::PresetBrowser
{
using browsertest::FixtureLibrary;
using browsertest::PartSource;
using Names = std::vector<juce::String>;
using Location = PresetList::Filters::Locations::Location;

namespace
{
Names namesOf (const FilterData::Group& group)
{
    Names names;
    for (auto& item : group.getItems())
        names.push_back (item.name);
    return names;
}

struct ChangeCounter
{
    explicit ChangeCounter (PresetList::Filters::ChangeSignal& s) : connection (s.connect ([this] { ++count; })) {}
    ScopedConnection connection;
    int count = 0;
};

PresetCollection pack (const juce::String& id, const juce::String& name, juce::StringArray authors, const Preset& preset)
{
    PresetCollection c;
    c.kind = PresetCollection::Kind::soundpack;
    c.publicId = id;
    c.name = name;
    c.authors = authors;
    c.presets.push_back (preset);
    return c;
}

Preset packPreset (int id, const juce::String& packId)
{
    return Preset (PluginType::Ombrelith, "Pack part " + juce::String (id), browsertest::uid (id), packId,
                   juce::File ("/tmp/p" + juce::String (id) + ".Ombrelith_single"), {}, {}, { "Kick" }, {}, {}, {});
}
} // namespace

TEST (FilterDataSynchroniser, FillsEveryGroupFromTheLibraryAndFixedLists)
{
    FixtureLibrary fixture ("sync-groups");
    fixture.writeParts();
    fixture.write ("user/mine.Ombrelith_single", "<part uuid=\"" + browsertest::uid (20) + "\" name=\"Mine\" tags=\"Kick\"/>");
    ASSERT_TRUE (fixture.load());
    PartSource parts (fixture.library);

    FilterData data;
    FilterDataSynchroniser sync (fixture.library, parts.source, data);

    EXPECT_EQ (namesOf (data.engine), Names { "Ombrelith" });
    EXPECT_EQ (data.engine.getItems()[0].tooltip, "Filter by Ombrelith engine");
    EXPECT_EQ (namesOf (data.instrument), (Names { "Cymbal", "Fx", "Hi Hat", "Kick", "Perc", "Snare", "Tom" }));
    EXPECT_EQ (data.instrument.getItems()[3].tooltip, "Filter by Kick instrument tag");
    EXPECT_EQ (namesOf (data.source), (Names { "Acoustic", "Analog", "Digital", "Electric", "Hybrid" }));
    EXPECT_EQ (data.source.getItems()[1].tooltip, "Filter by Analog source tag");
    EXPECT_EQ (namesOf (data.soundType), (Names { "Standard", "MPE" }));
    EXPECT_EQ (data.soundType.getItems()[1].tooltip, "Filter by presets only designed for MPE controllers");
    EXPECT_EQ (namesOf (data.location), (Names { "Factory", "User" }));
    EXPECT_EQ (data.location.getItems()[0].tooltip, "Filter by full synth factory presets");
    EXPECT_TRUE (data.soundpack.getItems().empty());
}

TEST (FilterDataSynchroniser, SelectionsFlowBothWaysAcrossEveryFilterDataOfOneSource)
{
    FixtureLibrary fixture ("sync-both-ways");
    fixture.writeParts();
    ASSERT_TRUE (fixture.load());
    PartSource parts (fixture.library);
    auto& instruments = parts.source.getFilter<PresetList::Filters::InstrumentType>();

    // Values already in the filters are selected; the filter is rewritten once while building.
    instruments.setInstrumentTypes ({ "Kick", "Nothing" });
    parts.source.getFilter<PresetList::Filters::Dimensions>().setDimensions ({ PresetList::Filters::Dimensions::mpe });
    ChangeCounter instrumentWrites (instruments.changed);
    FilterData first;
    FilterDataSynchroniser firstSync (fixture.library, parts.source, first);
    EXPECT_EQ (first.instrument.getSelected(), Names { "Kick" });
    EXPECT_EQ (first.soundType.getSelected(), Names { "MPE" });
    EXPECT_EQ (instruments.getInstrumentTypes(), std::set<juce::String> { "Kick" }); // unmatched value dropped after loading
    EXPECT_EQ (instrumentWrites.count, 1);

    FilterData second;
    FilterDataSynchroniser secondSync (fixture.library, parts.source, second);
    instrumentWrites.count = 0;

    int secondSignals = 0;
    ScopedConnection watch = second.instrument.selectionChanged.connect ([&] (const Names&) { ++secondSignals; });
    first.instrument.toggleItem ("Snare");
    EXPECT_EQ (instrumentWrites.count, 1);
    EXPECT_EQ (instruments.getInstrumentTypes(), (std::set<juce::String> { "Kick", "Snare" }));
    EXPECT_EQ (second.instrument.getSelected(), (Names { "Kick", "Snare" }));
    EXPECT_EQ (secondSignals, 1);

    // The list refilters once for the burst of changes.
    PartSource::settle();
    EXPECT_EQ (parts.names(), juce::StringArray ("Crack Snare", "Deep Kick"));

    // Clearing every filter of the source reaches every group.
    parts.source.clearAllFilters();
    EXPECT_TRUE (first.instrument.getSelected().empty());
    EXPECT_TRUE (second.soundType.getSelected().empty());
}

TEST (FilterDataSynchroniser, EngineNamesMapToTypes)
{
    FixtureLibrary fixture ("sync-engines");
    PresetList::DataSource source (fixture.library, { PluginType::Ombrelith, PluginType::TAVEMFlute, PluginType::TAVEMCello, PluginType::TAVEMOboe });
    FilterData data;
    FilterDataSynchroniser sync (fixture.library, source, data);

    EXPECT_EQ (namesOf (data.engine), (Names { "Ombrelith", "TAVEM", "TAVEM", "TAVEM" }));
    data.engine.toggleItem ("TAVEM");
    const auto types = source.getFilter<PresetList::Filters::PluginType>().getPluginTypes();
    EXPECT_EQ (types.size(), 18u);
    EXPECT_EQ (types.count (PluginType::TAVEMBaritoneSax), 1u);
    EXPECT_EQ (types.count (PluginType::TAVEMDoubleBass), 1u);
    EXPECT_EQ (data.engine.getSelected(), Names { "TAVEM" });
    EXPECT_EQ (namesOf (data.instrument).front(), "Acoustic");
}

TEST (FilterDataSynchroniser, SoundpackItemsSubtitlesAndCoverArt)
{
    FixtureLibrary fixture ("sync-packs");
    const auto packFolder = fixture.root.getChildFile ("packs/Deep/manifest.json");
    packFolder.create();

    auto withPath = pack ("pack.deep", "Deep", { "Ana", "Bo" }, packPreset (40, "pack.deep"));
    withPath.file = packFolder;
    auto noAuthors = pack ("pack.lone", "Lone", {}, packPreset (41, "pack.lone"));
    auto defaultArt = pack ("pack.def", "Default", { "Cy" }, packPreset (42, "pack.def"));
    defaultArt.usesDefaultCoverArt = true;
    defaultArt.file = packFolder;
    auto hostile = pack ("pack.evil", "../../etc/passwd", {}, packPreset (43, "pack.evil"));
    fixture.library.installResults ({ withPath, noAuthors, defaultArt, hostile },
                                    { packPreset (40, "pack.deep"), packPreset (41, "pack.lone"), packPreset (42, "pack.def"), packPreset (43, "pack.evil") },
                                    {});

    PresetList::DataSource source (fixture.library, { PluginType::Ombrelith });
    FilterData data;
    FilterDataSynchroniser sync (fixture.library, source, data);

    std::map<juce::String, FilterData::Item> byName;
    for (auto& item : data.soundpack.getItems())
        byName.emplace (item.name, item);
    ASSERT_EQ (byName.size(), 4u);

    const auto& deep = byName.at ("Deep");
    EXPECT_EQ (deep.subtitle.value_or ("absent"), "by Ana, Bo");
    EXPECT_EQ (deep.image.value_or (juce::File()), packFolder.getSiblingFile ("CoverArt").getChildFile ("Deep.jpg"));
    EXPECT_EQ (deep.tooltip, "Filter by presets in Deep soundpack");

    const auto& lone = byName.at ("Lone");
    ASSERT_TRUE (lone.subtitle.has_value());
    EXPECT_TRUE (lone.subtitle->isEmpty());
    EXPECT_EQ (*lone.image, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("soundpack_store_cache/Lone.jpg"));

    EXPECT_EQ (byName.at ("Default").image->getFileName(), "SoundpackMainCoverArt.png");

    // A manifest's name never leads the cover-art path out of its folder.
    const auto evil = *byName.at ("../../etc/passwd").image;
    EXPECT_EQ (evil.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("soundpack_store_cache"));
    EXPECT_FALSE (evil.getFileName().contains ("/"));
    EXPECT_FALSE (evil.getFileName().contains (".."));

    // Selecting by name writes ids; a reload without the pack drops it from the filter.
    data.soundpack.toggleItem ("Deep");
    auto& packs = source.getFilter<PresetList::Filters::Soundpack>();
    EXPECT_EQ (packs.getSoundpacks(), std::set<juce::String> { "pack.deep" });
    ChangeCounter writes (packs.changed);
    fixture.library.installResults ({ noAuthors }, { packPreset (41, "pack.lone") }, {});
    EXPECT_EQ (namesOf (data.soundpack), Names { "Lone" });
    EXPECT_TRUE (packs.getSoundpacks().empty());
    EXPECT_EQ (writes.count, 1);
}

TEST (FilterDataSynchroniser, LocationChangesRebuildOnlyTheLocationGroup)
{
    FixtureLibrary fixture ("sync-locations");
    fixture.writeParts();
    ASSERT_TRUE (fixture.load());
    PartSource parts (fixture.library);
    FilterData data;
    FilterDataSynchroniser sync (fixture.library, parts.source, data);
    EXPECT_EQ (namesOf (data.location), Names { "Factory" });

    int otherSignals = 0, locationSignals = 0;
    std::vector<ScopedConnection> watch;
    for (auto* g : { &data.engine, &data.instrument, &data.source, &data.soundpack, &data.soundType })
    {
        watch.emplace_back (g->itemsChanged.connect ([&] { ++otherSignals; }));
        watch.emplace_back (g->selectionChanged.connect ([&] (const Names&) { ++otherSignals; }));
    }
    watch.emplace_back (data.location.itemsChanged.connect ([&] { ++locationSignals; }));

    sync.presetListDataUpdated();
    sync.validLocationsChanged ({});
    EXPECT_EQ (otherSignals, 0);
    EXPECT_EQ (locationSignals, 1);
}

TEST (FilterDataSynchroniser, ValuesRestoredWhileTheLibraryLoadsAreKept)
{
    FixtureLibrary fixture ("sync-loading");
    fixture.writeParts();
    fixture.write ("user/mine.Ombrelith_single", "<part uuid=\"" + browsertest::uid (20) + "\" name=\"Mine\" tags=\"Kick\"/>");
    PartSource parts (fixture.library);
    auto& locations = parts.source.getFilter<PresetList::Filters::Locations>();

    // A saved state restores a filter before the scan has found anything.
    locations.setLocations ({ Location::user });

    fixture.setLocations();
    fixture.library.launchLoadingThread();
    FilterData data;
    FilterDataSynchroniser sync (fixture.library, parts.source, data);
    // The user toggles a tag meanwhile.
    data.instrument.toggleItem ("Kick");

    ASSERT_TRUE (test::pumpUntil ([&] { return ! fixture.library.isLoading(); }, 10000));
    PartSource::settle();
    EXPECT_EQ (locations.getLocations(), std::set<Location> { Location::user });
    EXPECT_EQ (data.location.getSelected(), Names { "User" });
    EXPECT_EQ (parts.names(), juce::StringArray ("Mine"));
    EXPECT_EQ (parts.source.getFilter<PresetList::Filters::InstrumentType>().getInstrumentTypes(), std::set<juce::String> { "Kick" });
}
} // namespace kavi::PresetBrowser
