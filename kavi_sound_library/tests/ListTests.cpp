#include "Fixtures.h"

#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_sound_library/PresetListDataSource.h"

#include <gtest/gtest.h>

namespace kavi
{
using test::writeFile;
using namespace PresetList;

namespace
{
struct CountingFavouritesListener : FavouriteLibrary::Listener
{
    void favouriteLibraryChanged() override { ++calls; }
    int calls = 0;
};

juce::String fileText (const juce::File& f) { return f.loadFileAsString(); }

juce::ValueTree readBack (const juce::File& f)
{
    auto xml = juce::parseXML (f);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}
} // namespace

TEST (FavouriteLibrary, StartsEmptyAndWritesAfterChangesSettle)
{
    const auto file = test::makeScratchFolder ("favourites-new").getChildFile ("Shared/favourites.xml");
    FavouriteLibrary library (file);
    CountingFavouritesListener listener;
    library.addListener (&listener);
    EXPECT_TRUE (library.tree.hasType ("guest"));
    EXPECT_TRUE (library.serialiser.tree.hasType ("favourites"));
    EXPECT_EQ (library.tree.getNumChildren(), 0);

    ASSERT_TRUE (test::pumpUntil ([&] { return file.existsAsFile(); }, 2000));
    EXPECT_EQ (listener.calls, 0);
    EXPECT_TRUE (readBack (file).isEquivalentTo (library.serialiser.tree));

    auto a = makeFavouriteValue (library.tree, "A");
    auto b = makeFavouriteValue (library.tree, "B");
    int aChanges = 0;
    struct Counter : juce::Value::Listener
    {
        explicit Counter (int& n) : count (n) {}
        void valueChanged (juce::Value&) override { ++count; }
        int& count;
    } counter (aChanges);
    a.addListener (&counter);

    const auto before = file.getLastModificationTime();
    for (int i = 0; i < 10; ++i)
        a = (i % 2 == 0);
    EXPECT_EQ (aChanges, 10); // every toggle reaches the bound rows at once
    b = true;
    b = true; // already a favourite: nothing happens
    EXPECT_EQ (library.tree.getNumChildren(), 1);
    EXPECT_EQ (library.tree.getChild (0)["uid"].toString(), "B");
    EXPECT_FALSE ((bool) a.getValue());
    EXPECT_TRUE (FavouriteLibrary::isFavourite (library.tree, "B"));
    EXPECT_FALSE (FavouriteLibrary::isFavourite (library.tree, "b"));

    test::pumpFor (20);
    EXPECT_EQ (listener.calls, 1); // one notification for the burst
    ASSERT_TRUE (test::pumpUntil ([&] { return readBack (file).getChild (0).getNumChildren() == 1; }, 2000));
    EXPECT_GE (file.getLastModificationTime(), before);
    EXPECT_TRUE (fileText (file).contains ("<preset uid=\"B\"/>"));
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1); // no temporary file left behind

    // Property edits notify nobody and reach the file only with the next add or remove.
    library.tree.getChild (0).setProperty ("note", "x", nullptr);
    test::pumpFor (20);
    EXPECT_EQ (listener.calls, 1);
    library.removeListener (&listener);
}

TEST (FavouriteLibrary, KeepsOtherUsersAndDuplicateEntries)
{
    const auto file = writeFile (test::makeScratchFolder ("favourites-existing"), "favourites.xml",
                                 "<faves><other><preset uid=\"Z\"/></other><guest><preset uid=\"A\"/><item uid=\"B\"/><preset uid=\"A\"/></guest></faves>");
    {
        FavouriteLibrary library (file);
        EXPECT_EQ (library.tree.getNumChildren(), 3);
        auto a = makeFavouriteValue (library.tree, "A");
        auto b = makeFavouriteValue (library.tree, "B");
        EXPECT_TRUE ((bool) b.getValue()); // another element type counts too
        a = false;
        EXPECT_TRUE ((bool) a.getValue()); // the second entry remains
        b = false;
        EXPECT_EQ (library.tree.getNumChildren(), 1);
        makeFavouriteValue (library.tree, "C") = true;
        EXPECT_EQ (library.tree.getChild (0)["uid"].toString(), "C");
        // Destroyed before the write is due: the change is written all the same.
    }
    const auto root = readBack (file);
    EXPECT_TRUE (root.hasType ("faves"));
    EXPECT_EQ (root.getChild (0).getType().toString(), "other");
    EXPECT_EQ (root.getChild (0).getChild (0)["uid"].toString(), "Z");
    ASSERT_EQ (root.getChild (1).getNumChildren(), 2);
    EXPECT_EQ (root.getChild (1).getChild (0)["uid"].toString(), "C");

    // Two instances: each reads the file once; the last to write wins.
    FavouriteLibrary first (file), second (file);
    makeFavouriteValue (first.tree, "One") = true;
    first.serialiser.writeNow();
    makeFavouriteValue (second.tree, "Two") = true;
    second.serialiser.writeNow();
    EXPECT_FALSE (FavouriteLibrary::isFavourite (second.tree, "One"));
    EXPECT_FALSE (fileText (file).contains ("One"));
    EXPECT_TRUE (fileText (file).contains ("Two"));
}

TEST (FavouriteLibrary, UnreadableFileIsKeptAndFailedWritesAreRetried)
{
    const auto folder = test::makeScratchFolder ("favourites-broken");
    const auto file = writeFile (folder, "favourites.xml", "<favourites><guest><preset uid=\"A\"");
    test::LogCapture log;
    {
        FavouriteLibrary library (file);
        EXPECT_EQ (library.tree.getNumChildren(), 0);
        EXPECT_TRUE (log.contains ("could not be read"));
        const auto aside = folder.findChildFiles (juce::File::findFiles, false, "*.unreadable*.xml");
        ASSERT_EQ (aside.size(), 1);
        EXPECT_EQ (fileText (aside[0]), "<favourites><guest><preset uid=\"A\"");
    }
    EXPECT_TRUE (readBack (file).isValid()); // a fresh file beside the kept one

    // A write that fails is logged, and the next change tries again.
    const auto blocked = folder.getChildFile ("blocked/favourites.xml");
    FavouriteLibrary library (blocked);
    blocked.getParentDirectory().deleteRecursively();
    writeFile (folder, "blocked", "a file where the folder should be");
    makeFavouriteValue (library.tree, "A") = true;
    EXPECT_FALSE (library.serialiser.writeNow());
    EXPECT_TRUE (log.contains ("trying again at the next change"));
    folder.getChildFile ("blocked").deleteFile();
    makeFavouriteValue (library.tree, "B") = true;
    ASSERT_TRUE (test::pumpUntil ([&] { return blocked.existsAsFile(); }, 2000));
    EXPECT_EQ (readBack (blocked).getChild (0).getNumChildren(), 2);
}

//==============================================================================
namespace
{
Preset make (PluginType type, const char* name, juce::StringArray tags = {}, const char* extension = ".Ombrelith",
             const char* pack = "com.kavi.legacysounds", int location = 0, const juce::String& id = {})
{
    Preset p (type, name, id.isEmpty() ? juce::String (name) : id, pack, juce::File ("/p/" + juce::String (name) + extension), {}, {}, tags, {}, {}, {});
    p.location = location;
    return p;
}
} // namespace

TEST (PresetListFilters, MatchingRules)
{
    const auto kit = make (PluginType::Ombrelith, "Big Room Kit");
    const auto grooveKit = make (PluginType::Ombrelith, "Funk groove kit 2");
    const auto part = make (PluginType::Ombrelith, "Snare", { "Rodev", "Acoustic" }, ".Ombrelith_single");
    const auto untagged = make (PluginType::Vodiv, "Snare 3", {}, ".vodiv");
    const auto packed = make (PluginType::Vodiv, "Big KICK 01", { "FX" }, ".vodiv", "p");
    const auto userLoose = make (PluginType::Vodiv, "Kick-Drum", {}, ".vodiv", "com.kavi.legacysounds", 1);

    Filters::InstrumentType instruments ({ "DRUMS", "Rodev" });
    EXPECT_TRUE (instruments.matches (kit));
    EXPECT_FALSE (instruments.matches (grooveKit));
    EXPECT_TRUE (instruments.matches (part));
    EXPECT_FALSE (instruments.matches (untagged));
    instruments.setInstrumentTypes ({ "" });
    EXPECT_TRUE (instruments.matches (untagged));

    Filters::SourceType sources ({ "acoustic" });
    EXPECT_TRUE (sources.matches (part));
    EXPECT_FALSE (sources.matches (packed));

    juce::Value search;
    Filters::TextSearch text (search);
    EXPECT_TRUE (text.matches (untagged));
    search = "kick";
    EXPECT_TRUE (text.matches (packed));
    EXPECT_FALSE (text.matches (untagged));
    search = "kick drum";
    EXPECT_FALSE (text.matches (userLoose));
    search = " ";
    EXPECT_TRUE (text.matches (untagged));
    EXPECT_FALSE (text.matches (part));

    Filters::Locations locations ({ Filters::Locations::factory });
    EXPECT_TRUE (locations.matches (kit));
    EXPECT_FALSE (locations.matches (userLoose));
    EXPECT_FALSE (locations.matches (packed));

    Filters::DrumPresetKind kinds ({ Filters::DrumPresetKind::kit });
    EXPECT_TRUE (kinds.matches (kit));
    EXPECT_FALSE (kinds.matches (part));
    EXPECT_FALSE (kinds.matches (untagged));

    Filters::Whitelist whitelist ({ { PluginType::Ombrelith, { "a" } } });
    const auto other = make (PluginType::Ombrelith, "Other", {}, ".Ombrelith", "p", 0, "b");
    EXPECT_TRUE (whitelist.matches (other));
    whitelist.soundpacks = { "q" };
    EXPECT_FALSE (whitelist.matches (other));
    EXPECT_TRUE (whitelist.matches (make (PluginType::Ombrelith, "Listed", {}, ".Ombrelith", "p", 0, "a")));
    EXPECT_TRUE (whitelist.matches (untagged)); // no entry for its type

    Filters::Dimensions dimensions ({ Filters::Dimensions::standard });
    EXPECT_FALSE (dimensions.matches (kit)); // a kit plays in five dimensions
    EXPECT_TRUE (dimensions.matches (make (PluginType::Ombrelith, "Flat", { "2D" })));
}

TEST (PresetListFilters, ChainCombinesAndRelaysChanges)
{
    FavouriteLibrary favourites (test::makeScratchFolder ("chain").getChildFile ("favourites.xml"));
    juce::Value search;
    FilterChain chain (FilterChainMatchType::all, std::set<PluginType> {}, std::set<juce::String> {}, std::set<juce::String> {},
                       std::set<juce::String> {}, std::set<Filters::Dimensions::Kind> {}, search, favourites,
                       std::set<Filters::Locations::Location> {}, std::set<Filters::DrumPresetKind::Kind> {}, Filters::Whitelist::UidMap {});
    int changes = 0;
    chain.chainChanged.connect ([&] { ++changes; });

    const auto rack = make (PluginType::Vodiv, "Rack", {}, ".vodiv");
    EXPECT_TRUE (chain.matches (rack));
    chain.matchType = FilterChainMatchType::any;
    EXPECT_TRUE (chain.matches (rack));

    auto& types = chain.get<Filters::PluginType>().filter;
    types.setPluginTypes ({ PluginType::Ombrelith });
    types.setPluginTypes ({ PluginType::Ombrelith }); // the same set still counts
    EXPECT_EQ (changes, 2);
    chain.matchType = FilterChainMatchType::all;
    EXPECT_FALSE (chain.matches (rack));

    auto& favourite = chain.get<Filters::Favourite>().filter;
    makeFavouriteValue (favourites.tree, "Rack") = true;
    test::pumpFor (20);
    EXPECT_EQ (changes, 2); // favourites-only is off
    favourite.setFavouritesOnly (true);
    makeFavouriteValue (favourites.tree, "Rack") = false;
    test::pumpFor (20);
    EXPECT_EQ (changes, 4);
    EXPECT_FALSE (favourite.matches (rack));

    search = "x";
    test::pumpFor (20);
    EXPECT_EQ (changes, 5);
}

//==============================================================================
namespace
{
struct ListListener : PresetList::DataSource::Listener
{
    void presetListDataUpdated() override { ++updates; }
    void validLocationsChanged (const std::set<Filters::Locations::Location>& now) override { locations.push_back (now); }
    int updates = 0;
    std::vector<std::set<Filters::Locations::Location>> locations;
};

juce::StringArray names (const PresetList::DataSource& source)
{
    juce::StringArray result;
    for (auto& group : source.getData().groups)
        for (auto& item : group.items)
            result.add (item.preset.name);
    return result;
}
} // namespace

TEST (PresetListDataSource, FiltersSortsAndGroups)
{
    SoundLibrary library (test::makeScratchFolder ("data-source").getChildFile ("favourites.xml"));
    PresetList::DataSource source (library, { PluginType::Ombrelith });
    ListListener listener;
    source.addListener (&listener);

    test::pumpFor (20);
    ASSERT_EQ (source.getData().groups.size(), 1u);
    EXPECT_TRUE (source.getData().groups[0].items.empty());
    EXPECT_EQ (listener.updates, 1);
    EXPECT_TRUE (listener.locations.empty());

    library.installResults ({}, { make (PluginType::Ombrelith, "Kit 10"), make (PluginType::Ombrelith, "Kit 2"),
                                  make (PluginType::Ombrelith, "kit a"), make (PluginType::Ombrelith, "Kit B"),
                                  make (PluginType::Ombrelith, "Part", {}, ".Ombrelith_single", "com.kavi.legacysounds", 1),
                                  make (PluginType::Vodiv, "Rack", {}, ".vodiv") },
                            {});
    source.setDrumPresetKind ({ Filters::DrumPresetKind::kit });
    source.getFilter<Filters::Locations>().setLocations ({ Filters::Locations::user });
    source.getFilter<Filters::Locations>().setLocations ({});
    test::pumpFor (20);
    EXPECT_EQ (listener.updates, 2); // one refresh for the delivery and the three filter changes
    EXPECT_EQ (names (source), juce::StringArray ("Kit 2", "Kit 10", "kit a", "Kit B"));
    ASSERT_EQ (listener.locations.size(), 1u);
    EXPECT_EQ (listener.locations[0], (std::set<Filters::Locations::Location> { Filters::Locations::factory, Filters::Locations::user }));

    // The valid locations ignore the search text; the kind filter survives clearing.
    source.getSearchText() = "zzz";
    test::pumpFor (20);
    EXPECT_TRUE (names (source).isEmpty());
    EXPECT_EQ (listener.locations.size(), 1u);
    source.clearAllFilters();
    test::pumpFor (20);
    EXPECT_EQ (names (source), juce::StringArray ("Kit 2", "Kit 10", "kit a", "Kit B"));

    // Each item's favourite value follows and edits the favourites.
    auto item = source.getData().groups[0].items[0];
    item.isFavourite = true;
    EXPECT_TRUE (FavouriteLibrary::isFavourite (library.getFavourites().tree, "Kit 2"));
    source.getFilter<Filters::Favourite>().setFavouritesOnly (true);
    test::pumpFor (20);
    EXPECT_EQ (names (source), juce::StringArray ("Kit 2"));

    source.setSortFunction ([] (const Preset& a, const Preset& b) { return a.name.compare (b.name) > 0; });
    source.getFilter<Filters::Favourite>().setFavouritesOnly (false);
    test::pumpFor (20);
    EXPECT_EQ (names (source), juce::StringArray ("kit a", "Kit B", "Kit 2", "Kit 10"));
    source.removeListener (&listener);
}

TEST (PresetListDataSource, EngineGroupsAndSoundpacks)
{
    SoundLibrary library (test::makeScratchFolder ("data-source-groups").getChildFile ("favourites.xml"));
    PresetList::DataSource grouped (library, { PluginType::Ombrelith, PluginType::Vodiv }, PresetList::DataSource::GroupType::engineGroups);

    PresetCollection full, empty, user;
    full.name = "Full";
    full.publicId = "full";
    full.presets.push_back (make (PluginType::Vodiv, "In pack", {}, ".vodiv", "full"));
    empty.name = "Empty";
    empty.publicId = "empty";
    user = full;
    user.kind = PresetCollection::Kind::user;
    library.installResults ({ full, empty, user, PresetCollection::getLegacyCollection() },
                            { make (PluginType::Vodiv, "B"), make (PluginType::Vodiv, "A") }, {});
    test::pumpFor (20);
    ASSERT_EQ (grouped.getData().groups.size(), 1u);
    EXPECT_EQ (grouped.getData().groups[0].name, "Vodiv");
    EXPECT_EQ (names (grouped), juce::StringArray ("A", "B"));

    const auto packs = grouped.getAllowedSoundpacks();
    ASSERT_EQ (packs.size(), 1u);
    EXPECT_EQ (packs[0].publicId, "full");
    grouped.getFilter<Filters::Whitelist>().soundpacks = { "missing", "full" };
    EXPECT_EQ (grouped.getAllowedSoundpacks().size(), 1u);
}
} // namespace kavi
