#include <gtest/gtest.h>

#include "tests/support/TestEnvironment.h"

#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_ostrel_plugin_core/ProductFolders.h"
#include "kavi_ostrel_plugin_core/processor/AnalyticsSession.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"
#include "kavi_ostrel_plugin_core/sync/StartupSynchroniser.h"

using namespace kavi;

namespace
{
const juce::String kitA = "0000000000000000000000000000000a";
const juce::String kitB = "0000000000000000000000000000000b";
const juce::String drumPartUid = "0000000000000000000000000000000d";

/** A preset whose state file exists in a scratch folder (unless told otherwise). */
Preset makePreset (PluginType type, const juce::String& name, const juce::String& uid, juce::StringArray tags = {},
                   const juce::String& extension = ".preset", bool withFile = true)
{
    static const auto folder = test::makeScratchFolder ("startup-presets");
    Preset preset (uid, {});
    preset.type = type;
    preset.name = name;
    preset.tags = tags;
    preset.file = folder.getChildFile (uid + extension);
    if (withFile)
        preset.file.replaceWithText ("<state name=\"" + name + "\"/>");
    else
        preset.file.deleteFile();
    return preset;
}

/** Hands the library a finished scan's presets once its own scan (of the
    empty folders below the test home) is over. */
void installPresets (SoundLibrary& library, std::vector<Preset> presets)
{
    test::pumpUntil ([&] { return ! library.isLoading(); }, 5000);
    library.installResults ({}, std::move (presets), {});
}

/** A library whose loading state the test sets. */
struct ScriptedLibrary : SoundLibrary
{
    bool isLoading() const override { return loading; }

    /** Tells the listeners, as a delivery of the scan would. */
    void deliver (bool stillLoading, std::vector<Preset> presets)
    {
        loading = stillLoading;
        installResults ({}, std::move (presets), {});
    }

    bool loading = false;
};

Preset rackPreset (int rack) { return makePreset (PluginType::Vodiv, "Rack " + juce::String (rack), StartupSynchroniser::rackDefaultUids[(size_t) rack]); }

/** A drum part first, two kits and the four racks' named presets. */
std::vector<Preset> fullLibrary()
{
    std::vector<Preset> presets { makePreset (PluginType::Ombrelith, "Part", drumPartUid, { "Kick" }, ".Ombrelith_single"),
                                  makePreset (PluginType::Ombrelith, "Kit A", kitA),
                                  makePreset (PluginType::Ombrelith, "Kit B", kitB) };
    for (int rack = 0; rack < StartupSynchroniser::numRacks; ++rack)
        presets.push_back (rackPreset (rack));
    return presets;
}

juce::StringArray strings (std::initializer_list<juce::String> items)
{
    juce::StringArray result;
    for (auto& item : items)
        result.add (item);
    return result;
}

bool waitUntilBuilt (OstrelPluginProcessor& processor)
{
    auto& chain = processor.getCoreDependencies().pluginChain;
    return test::pumpUntil ([&] { return chain.getBuildState() == PluginChain::connected && ! chain.isUpdatePending(); }, 5000);
}

juce::StringArray rackUids (CoreDependencyManager& core)
{
    juce::StringArray uids;
    for (int rack = 0; rack < StartupSynchroniser::numRacks; ++rack)
        uids.add (core.multiVodivManager.getPresetUid (rack));
    return uids;
}

juce::StringArray namedRackUids()
{
    juce::StringArray uids;
    for (auto* uid : StartupSynchroniser::rackDefaultUids)
        uids.add (uid);
    return uids;
}
} // namespace

TEST (StartupSynchroniser, DefaultPresetOffers)
{
    const auto brokenKit = makePreset (PluginType::Ombrelith, "Gone", "0000000000000000000000000000000e", {}, ".preset", false);
    const auto firstRack = makePreset (PluginType::Vodiv, "First rack", "000000000000000000000000000000f1");
    const struct
    {
        const char* what;
        std::vector<Preset> presets;
        PluginType type;
        const char* defaultUid;
        juce::String expectedUid;
        bool usable;
    } cases[] = {
        { "named rack preset", { firstRack, rackPreset (1) }, PluginType::Vodiv, StartupSynchroniser::rackDefaultUids[1], rackPreset (1).uid, true },
        { "named uid in upper case", { firstRack, rackPreset (1) }, PluginType::Vodiv, "AE1F3A9487BD43FBB5404AB8A4DC54D8", rackPreset (1).uid, true },
        { "named preset missing", { firstRack, rackPreset (0) }, PluginType::Vodiv, StartupSynchroniser::rackDefaultUids[1], firstRack.uid, true },
        { "drum part skipped", fullLibrary(), PluginType::Ombrelith, nullptr, kitA, true },
        { "first kit's file deleted: offered, unusable", { brokenKit, makePreset (PluginType::Ombrelith, "Kit A", kitA) }, PluginType::Ombrelith, nullptr, brokenKit.uid, false },
        { "no preset of the type", fullLibrary(), PluginType::Halvern, nullptr, {}, false },
    };

    for (const auto& c : cases)
    {
        SoundLibrary library;
        library.installResults ({}, c.presets, {});
        const auto offer = getDefaultPresetCallback (c.type, c.defaultUid) (library);
        EXPECT_EQ (offer.uid, c.expectedUid) << c.what;
        EXPECT_EQ (PresetHelpers::isUsable (offer), c.usable) << c.what;
    }
}

TEST (StartupSynchroniser, PresetSynchroniserWaitsForAConfiguredLoadedLibrary)
{
    ScriptedLibrary library;
    juce::StringArray chosen, shown;
    StartupPresetSynchroniser sync (
        library, getDefaultPresetCallback (PluginType::Ombrelith, nullptr),
        [&] (const Preset& p) { chosen.add (p.uid); }, [&] (const Preset& p) { shown.add (p.uid); });

    library.deliver (false, fullLibrary()); // not configured: nothing remembered, nothing picked
    EXPECT_TRUE (chosen.isEmpty() && shown.isEmpty());

    library.setLocations ({ PluginType::Ombrelith }, { {}, { test::makeScratchFolder ("startup-user-presets") } }, {});
    library.deliver (true, {});
    EXPECT_TRUE (chosen.isEmpty());
    library.deliver (false, fullLibrary());
    EXPECT_EQ (chosen, juce::StringArray (kitA));
    EXPECT_EQ (shown, juce::StringArray (kitA));
    EXPECT_EQ (sync.presetUid, kitA);

    // A remembered uid is shown again at each change, never re-chosen; while
    // loading only a uid the library can already supply is shown.
    sync.presetUid = kitB;
    library.deliver (true, fullLibrary());
    EXPECT_EQ (shown, strings ({ kitA, kitB }));
    sync.presetUid = "ffffffffffffffffffffffffffffffff";
    library.deliver (false, fullLibrary());
    EXPECT_EQ (chosen.size(), 1);
    EXPECT_EQ (shown.size(), 2);
}

namespace
{
struct StartupCase
{
    const char* what;
    bool libraryFirst;
};
} // namespace

TEST (StartupSynchroniser, FreshInstanceGetsDefaultsAndCompletes)
{
    for (const auto c : { StartupCase { "library first", true }, StartupCase { "chain first", false } })
    {
        OstrelPluginProcessor processor;
        auto& core = processor.getCoreDependencies();
        ASSERT_NE (core.stateSynchroniser.getStartupSynchroniser(), nullptr) << c.what;

        juce::StringArray synthSignal;
        auto connection = core.state.synthState.onPresetChanged.connect ([&] (const Preset& p) { synthSignal.add (p.uid); });

        if (c.libraryFirst)
        {
            installPresets (core.soundLibrary, fullLibrary());
            // Nothing can be loaded before the chain exists; the uids are remembered.
            if (core.pluginChain.getBuildState() != PluginChain::connected)
            {
                EXPECT_EQ (core.stateSynchroniser.getStartupSynchroniser()->getSynthSynchroniser().getRememberedUid(), kitA) << c.what;
                EXPECT_TRUE (core.synthChainArranger.getSynthPresetUid().isEmpty()) << c.what;
            }
            ASSERT_TRUE (waitUntilBuilt (processor)) << c.what;
        }
        else
        {
            ASSERT_TRUE (waitUntilBuilt (processor)) << c.what;
            EXPECT_TRUE (core.synthChainArranger.getSynthPresetUid().isEmpty()) << c.what;
            EXPECT_NE (core.stateSynchroniser.getStartupSynchroniser(), nullptr) << c.what;
            installPresets (core.soundLibrary, fullLibrary());
        }

        ASSERT_TRUE (test::pumpUntil ([&] { return core.stateSynchroniser.getStartupSynchroniser() == nullptr; }, 5000)) << c.what;
        EXPECT_EQ (core.synthChainArranger.getSynthPresetUid(), kitA) << c.what;
        EXPECT_EQ (rackUids (core), namedRackUids()) << c.what;
        EXPECT_TRUE (synthSignal.contains (kitA)) << c.what;
        // The start-up loads cannot be undone.
        EXPECT_FALSE (core.undoManager.canUndo()) << c.what;
    }
}

TEST (StartupSynchroniser, FreshInstanceFindsItsPresetsInTheScannedFolders)
{
    // A small library on disk, in the user's preset folders that the instance scans.
    const auto kits = ProductFolders::getUserDocumentsFolder().getChildFile ("KAVI/Ombrelith");
    const auto racks = ProductFolders::getUserDocumentsFolder().getChildFile ("KAVI/Vodiv");
    const auto write = [] (const juce::File& folder, const juce::String& name, const juce::String& text) {
        folder.createDirectory();
        folder.getChildFile (name).replaceWithText (text);
    };
    write (kits, "part.Ombrelith_single", "<part uuid=\"" + drumPartUid + "\" name=\"Aaa part\"/>");
    write (kits, "Alpha Kit 4x4.Ombrelith", "<kit uuid=\"" + kitA + "\"/>");
    write (kits, "Beta Kit.Ombrelith", "<kit uuid=\"" + kitB + "\"/>");
    write (racks, "a-first.vodiv", "<FilterChain uuid=\"000000000000000000000000000000f1\" VodivVersion=\"2.0.0\" tags=\"Misc,Aaa Rack\"/>");
    for (int rack = 0; rack < StartupSynchroniser::numRacks; ++rack)
        write (racks, "rack" + juce::String (rack) + ".vodiv",
               juce::String ("<FilterChain uuid=\"") + StartupSynchroniser::rackDefaultUids[(size_t) rack] + "\" VodivVersion=\"2.1.0\" tags=\"Misc,Rack "
                   + juce::String (rack) + "\"/>");

    {
        OstrelPluginProcessor processor;
        auto& core = processor.getCoreDependencies();
        ASSERT_TRUE (test::pumpUntil ([&] { return core.stateSynchroniser.getStartupSynchroniser() == nullptr; }, 10000));
        EXPECT_FALSE (core.soundLibrary.isLoading());
        EXPECT_EQ (core.soundLibrary.getPresets().size(), 8u);
        EXPECT_EQ (core.synthChainArranger.getSynthPresetUid(), kitA); // the first kit, drum parts left out
        EXPECT_EQ (rackUids (core), namedRackUids());
        EXPECT_FALSE (core.undoManager.canUndo());
    }
    kits.deleteRecursively();
    racks.deleteRecursively();
}

TEST (StartupSynchroniser, RackWithoutPresetsKeepsStartupOpen)
{
    OstrelPluginProcessor processor;
    auto& core = processor.getCoreDependencies();
    ASSERT_TRUE (waitUntilBuilt (processor));

    auto presets = fullLibrary();
    presets.erase (presets.begin() + 3 + 2); // rack 2's named preset...
    presets.erase (std::remove_if (presets.begin(), presets.end(), [] (const Preset& p) { return p.type == PluginType::Vodiv; }),
                   presets.end()); // ...and every other rack preset
    installPresets (core.soundLibrary, presets);
    test::pumpFor (300);

    EXPECT_EQ (core.synthChainArranger.getSynthPresetUid(), kitA);
    ASSERT_NE (core.stateSynchroniser.getStartupSynchroniser(), nullptr);
    EXPECT_TRUE (core.stateSynchroniser.getStartupSynchroniser()->getSynthSynchroniser().hasShownPreset());
    EXPECT_FALSE (core.stateSynchroniser.getStartupSynchroniser()->getRackSynchroniser (0).hasShownPreset());
    EXPECT_TRUE (core.undoManager.canUndo()); // history not cleared
}

TEST (StartupSynchroniser, RestoredProjectShowsItsStoredPresets)
{
    juce::MemoryBlock saved;
    juce::StringArray storedRacks;
    {
        OstrelPluginProcessor processor;
        auto& core = processor.getCoreDependencies();
        ASSERT_TRUE (waitUntilBuilt (processor));
        // The project was saved with kit B and rack 0 holding rack 3's preset.
        auto presets = fullLibrary();
        installPresets (core.soundLibrary, presets);
        ASSERT_TRUE (test::pumpUntil ([&] { return core.stateSynchroniser.getStartupSynchroniser() == nullptr; }, 5000));
        core.state.synthState.setSynthPreset (presets[2]);
        core.multiVodivManager.setPreset (0, presets[3 + 3]);
        storedRacks = rackUids (core);
        ASSERT_EQ (core.synthChainArranger.getSynthPresetUid(), kitB);
        processor.getStateInformation (saved);
    }

    OstrelPluginProcessor processor;
    auto& core = processor.getCoreDependencies();
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    installPresets (core.soundLibrary, fullLibrary());
    ASSERT_TRUE (test::pumpUntil ([&] { return core.stateSynchroniser.getStartupSynchroniser() == nullptr; }, 5000));
    EXPECT_EQ (core.synthChainArranger.getSynthPresetUid(), kitB); // no default loaded over it
    EXPECT_EQ (rackUids (core), storedRacks);
}

TEST (AnalyticsSession, MachineIdentifierAndSessionStart)
{
    struct Recorder : AnalyticsImpl
    {
        juce::StringArray& calls;
        explicit Recorder (juce::StringArray& c) : calls (c) {}
        void setUserId (const juce::String& id) override { calls.add ("user " + id); }
        void setSessionProperties (const juce::StringPairArray& p) override
        {
            calls.add ("properties " + p.getAllKeys().joinIntoString (",") + "=" + p.getAllValues().joinIntoString (","));
        }
        void enablementChanged (bool on) override { calls.add ("enabled " + juce::String ((int) on)); }
        void logSessionStart() override { calls.add ("start"); }
        void logSessionEnd (std::optional<float> length) override { calls.add (length.has_value() ? "end" : "end without start"); }
        void logEvent (const juce::String& name, const std::vector<NameValuePair>& properties) override
        {
            juce::StringArray names;
            for (auto& p : properties)
                names.add (p.name == "device_model" ? p.name : p.name + "=" + p.value.text);
            calls.add ("event " + name + " " + names.joinIntoString (","));
        }
    };

    // The real file lives with the user's data, below the tests' temporary
    // home: nothing is written to system folders such as /opt.
    EXPECT_TRUE (AnalyticsSession::getMachineIdFile().isAChildOf (test::getTemporaryHome()));

    const auto folder = test::makeScratchFolder ("machine-id");
    const auto idFile = folder.getChildFile ("KAVI").getChildFile ("Shared").getChildFile ("machine.id");
    juce::StringArray calls;
    juce::String machineId;
    {
        Analytics analytics ("Kavi Kelvane Rodev", "1.2.2");
        analytics.addEndpoint (std::make_unique<Recorder> (calls));
        AnalyticsSession::start (analytics, idFile, juce::AudioProcessor::wrapperType_VST3, 2);

        machineId = idFile.loadFileAsString();
        EXPECT_EQ (machineId.length(), 36);
        EXPECT_TRUE (machineId.containsOnly ("0123456789abcdef-"));
        EXPECT_EQ (machineId.substring (8, 9) + machineId.substring (13, 14) + machineId.substring (18, 19) + machineId.substring (23, 24), "----");
        EXPECT_EQ (calls.joinIntoString ("|"),
                   strings ({ "user " + machineId, "properties format,instance_index=VST3,2", "enabled 1", "start",
                              "event session_initialised plugin_host=Unknown,os=Mac OSX " + juce::SystemStats::getOperatingSystemName()
                                  + ",device_manufacturer=Apple,device_model" })
                       .joinIntoString ("|"));
        EXPECT_TRUE (analytics.sessionStarted && analytics.sessionStartTime.has_value());

        // A started session is only identified again.
        calls.clear();
        AnalyticsSession::start (analytics, idFile, juce::AudioProcessor::wrapperType_VST3, 2);
        EXPECT_EQ (calls.joinIntoString ("|"), "user " + machineId);
        calls.clear();
    }
    EXPECT_EQ (calls.joinIntoString ("|"), "end");
    EXPECT_EQ (AnalyticsSession::readOrCreateMachineId (idFile), machineId); // never rewritten

    // A folder in the way of the file's folders: no user id, the session still starts.
    const auto blocked = folder.getChildFile ("blocked");
    blocked.replaceWithText ("not a folder");
    calls.clear();
    {
        Analytics analytics ("Kavi Kelvane Rodev", "1.2.2");
        analytics.addEndpoint (std::make_unique<Recorder> (calls));
        AnalyticsSession::start (analytics, blocked.getChildFile ("Shared").getChildFile ("machine.id"), juce::AudioProcessor::wrapperType_Undefined, 1);
        EXPECT_FALSE (calls.joinIntoString ("|").contains ("user"));
        EXPECT_TRUE (calls.contains ("properties format,instance_index=Unknown,1"));
        EXPECT_TRUE (calls.contains ("start"));
    }
}

TEST (AnalyticsSession, NoTokenNoEndpointAndInstancesCount)
{
    OstrelPluginProcessor first, second;
    auto& core = second.getCoreDependencies();
    EXPECT_EQ (core.analytics.getNumEndpoints(), getAnalyticsProjectToken().isEmpty() ? 0 : 1);
    EXPECT_TRUE (core.analytics.sessionStarted);
    EXPECT_EQ (core.state.sharedInstanceState.instanceIndex, first.getCoreDependencies().state.sharedInstanceState.instanceIndex + 1);
}

TEST (DataSources, EffectRackOrderAndKindFilters)
{
    const struct
    {
        juce::StringArray tagsA;
        const char* nameA;
        juce::StringArray tagsB;
        const char* nameB;
        bool aFirst;
    } order[] = {
        { { "Drive" }, "B", { "Drive" }, "A", false },
        { { "Drive" }, "Zed", { "Echo" }, "Alpha", true },
        { {}, "Zed", { "Amp" }, "Alpha", true },
        { { "amp" }, "A", { "Zoo" }, "B", false },
        { { "Echo" }, "Same", { "Echo" }, "Same", false },
    };
    for (const auto& c : order)
    {
        const auto a = makePreset (PluginType::Vodiv, c.nameA, "00000000000000000000000000000001", c.tagsA);
        const auto b = makePreset (PluginType::Vodiv, c.nameB, "00000000000000000000000000000002", c.tagsB);
        EXPECT_EQ (AnalyticsSession::comparePresetsByFirstTagThenName (a, b), c.aFirst) << c.tagsA[0] << c.nameA << " vs " << c.tagsB[0] << c.nameB;
    }

    OstrelPluginProcessor processor;
    auto& core = processor.getCoreDependencies();
    auto presets = fullLibrary();
    presets.push_back (makePreset (PluginType::Vodiv, "Aaa", "00000000000000000000000000000003", { "Reverb" }));
    presets.push_back (makePreset (PluginType::Vodiv, "Zzz", "00000000000000000000000000000004", { "Chorus" }));
    installPresets (core.soundLibrary, presets);
    test::pumpFor (100);

    const auto names = [] (const PresetList::DataSource& source)
    {
        juce::StringArray result;
        for (auto& group : source.getData().groups)
            for (auto& item : group.items)
                result.add (item.preset.name);
        return result;
    };
    EXPECT_EQ (names (core.synthDataSource), strings ({ "Kit A", "Kit B" }));
    EXPECT_EQ (names (core.padDataSource), juce::StringArray ("Part"));
    core.padDataSource.clearAllFilters();
    core.padDataSource.handleAsyncUpdate();
    EXPECT_EQ (names (core.padDataSource), juce::StringArray ("Part"));
    EXPECT_EQ (names (core.vodivDataSource), strings ({ "Rack 0", "Rack 1", "Rack 2", "Rack 3", "Zzz", "Aaa" }));
}
