#include "Fixtures.h"

#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_sound_library/SoundLibrary.h"

#include <gtest/gtest.h>

namespace kavi
{
using test::uid;
using test::writeFile;

namespace
{
struct RecordingListener : SoundLibrary::Listener
{
    explicit RecordingListener (SoundLibrary& l) : library (l) {}
    void soundLibraryChanged() override
    {
        calls.add ("changed");
        loadingDuringCalls.push_back (library.isLoading());
        progress.push_back (library.getProgress().current);
    }
    void userCollectionLibraryChanged() override { calls.add ("collections"); }
    void soundLibraryFinishedLoading() override { calls.add ("finished"); }

    SoundLibrary& library;
    juce::StringArray calls;
    std::vector<bool> loadingDuringCalls;
    std::vector<int> progress;
};

juce::String vodiv (const juce::String& id, const juce::String& version, const juce::String& extra = {})
{
    return "<FilterChain uuid=\"" + id + "\" VodivVersion=\"" + version + "\" " + extra + "/>";
}

const Preset* find (const std::vector<Preset>& presets, const juce::String& name)
{
    for (auto& p : presets)
        if (p.name == name)
            return &p;
    return nullptr;
}

bool scanned (SoundLibrary& library)
{
    return test::pumpUntil ([&] { return ! library.isLoading(); }, 10000);
}
} // namespace

TEST (SoundLibrary, ScansFoldersAndReadsEveryKind)
{
    const auto root = test::makeScratchFolder ("library-scan");
    const auto factory = root.getChildFile ("factory"), user = root.getChildFile ("user");
    const auto deepKit = "<kit uuid=\"" + uid (1) + "\" range=\"24,36\" description=\"Warm\" Colours=\"ff000001;;ff000003\"/>";
    writeFile (factory, "Kits/Deep 3x3.Ombrelith", deepKit);
    writeFile (factory, "Parts/p.Ombrelith_single", "<part uuid=\"" + uid (2) + "\" name=\"Snare\" range=\"36,24\" tags=\"Snare,Acoustic\"/>");
    writeFile (factory, "Parts/lower.ombrelith_single", "<part name=\"Tom\" range=\"60\"/>");
    writeFile (factory, "Racks/old.vodiv", vodiv (uid (3), "1.9.9"));
    writeFile (factory, "Racks/next.vodiv", vodiv (uid (4), "3.0.0"));
    writeFile (factory, "Racks/first.vodiv", vodiv (uid (5), "2.0.0", "tags=\"Space,Hall Verb\""));
    writeFile (factory, "Racks/late.vodiv", vodiv (uid (6), "2.9.9"));
    writeFile (factory, "Racks/unversioned.vodiv", "<FilterChain uuid=\"" + uid (7) + "\"/>");
    writeFile (factory, "Racks/broken.vodiv", "not xml");
    writeFile (factory, "Arp/plain.arp", "<KAVIArpeggiator uuid=\"" + uid (8) + "\"/>");
    writeFile (factory, "Arp/other.arp", "<Other uuid=\"" + uid (9) + "\"/>");
    writeFile (factory, "Arp/unreadable.arp", "<KAVIArpeggiator version=\"one\"/>");
    writeFile (factory, "Kits/More/Deep 3x3.Ombrelith", deepKit); // the same uid twice in one folder: one survives
    writeFile (factory, "Kits/ignored.txt", "<kit/>");
    writeFile (user, "Deep 3x3.Ombrelith", "<kit uuid=\"" + uid (1) + "\"/>");
    writeFile (user, "Mine.Ombrelith", "<kit/>");
    // Two loose files whose paths hold the same hexadecimal digits stay two presets.
    writeFile (user, "ab/c.Ombrelith", "<kit/>");
    writeFile (user, "ab-c.Ombrelith", "<kit/>");

    SoundLibrary library (root.getChildFile ("favourites.xml"));
    RecordingListener listener (library);
    library.addListener (&listener);
    library.setLocations ({ PluginType::Vodiv, PluginType::Ombrelith, PluginType::KelvaneArpeggiator, PluginType::Vodiv },
                          { { factory, root.getChildFile ("missing") }, { user } }, root.getChildFile ("collections"));
    EXPECT_TRUE (library.hasLocations());
    EXPECT_TRUE (root.getChildFile ("collections").isDirectory());
    library.launchLoadingThread();
    EXPECT_TRUE (library.isLoading());
    library.launchLoadingThread(); // a second launch while one runs does nothing
    ASSERT_TRUE (scanned (library));

    // One delivery per folder, then the final one; only the final one comes with loading over.
    EXPECT_EQ (listener.progress, (std::vector<int> { 0, 0, 1, 2, 3 }));
    EXPECT_EQ (listener.loadingDuringCalls, (std::vector<bool> { false, true, true, true, false }));
    EXPECT_EQ (library.getProgress().total, 3);
    EXPECT_EQ (listener.calls[1], "changed");
    EXPECT_EQ (listener.calls[2], "collections");
    EXPECT_EQ (listener.calls[3], "finished");

    const auto& presets = library.getPresets();
    const auto* deep = find (presets, "Deep");
    ASSERT_NE (deep, nullptr);
    EXPECT_EQ (deep->gridSize, 3);
    EXPECT_EQ (deep->location, 0); // the factory copy wins over the user copy
    EXPECT_EQ (deep->range, juce::Range<int> (24, 36));
    EXPECT_EQ (deep->description, "Warm");
    EXPECT_EQ (deep->colours, (juce::Array<juce::Colour> { juce::Colour (0xff000001), juce::Colour (0x00000000), juce::Colour (0xff000003) }));
    EXPECT_EQ (deep->soundpackId, "com.kavi.legacysounds");

    const auto* snare = find (presets, "Snare");
    ASSERT_NE (snare, nullptr);
    EXPECT_EQ (snare->range, juce::Range<int> (36, 36));
    EXPECT_EQ (snare->tags, juce::StringArray ("Snare", "Acoustic"));
    EXPECT_EQ (find (presets, "Tom")->range, juce::Range<int> (60, 60));
    EXPECT_EQ (find (presets, "Tom")->uid, factory.getChildFile ("Parts/lower.ombrelith_single").getFullPathName());

    const auto* mine = find (presets, "Mine");
    ASSERT_NE (mine, nullptr);
    EXPECT_EQ (mine->uid, user.getChildFile ("Mine.Ombrelith").getFullPathName());
    EXPECT_EQ (mine->range, juce::Range<int> (0, 127));
    EXPECT_EQ (mine->location, 1);

    EXPECT_EQ (find (presets, "old"), nullptr);
    EXPECT_EQ (find (presets, "next"), nullptr);
    EXPECT_EQ (find (presets, "unversioned"), nullptr);
    EXPECT_EQ (find (presets, "broken"), nullptr);
    EXPECT_NE (find (presets, "Hall Verb"), nullptr); // a rack takes its second tag as its name
    EXPECT_NE (find (presets, "late"), nullptr);
    EXPECT_NE (find (presets, "plain"), nullptr);
    EXPECT_EQ (find (presets, "other"), nullptr);
    EXPECT_EQ (find (presets, "unreadable"), nullptr);
    EXPECT_EQ (find (presets, "ignored"), nullptr);
    EXPECT_NE (find (presets, "c"), nullptr);
    EXPECT_NE (find (presets, "ab-c"), nullptr);
    EXPECT_EQ (presets.size(), 9u); // Deep, Snare, Tom, Mine, c, ab-c, Hall Verb, late, plain

    ASSERT_EQ (library.getCollections().size(), 1u);
    EXPECT_EQ (library.getCollections()[0].publicId, "com.kavi.legacysounds");

    // Lookups by uid ignore case; an unknown uid gives the no-preset value.
    EXPECT_EQ (library.getPresetWithUid (uid (1).toUpperCase()).name, "Deep");
    const auto none = library.getPresetWithUid ("nothing");
    EXPECT_EQ (none.type, PluginType::None);
    EXPECT_TRUE (none.name.isEmpty() && none.uid.isEmpty());
    EXPECT_EQ (library.getPresetsForPluginType (PluginType::Vodiv).size(), 2u);

    // A listener registered after loading gets one call and sees everything.
    RecordingListener late (library);
    library.addListener (&late);
    library.addListener (&late);
    EXPECT_EQ (late.calls, juce::StringArray ("changed", "changed"));

    // A new launch scans again and replaces the lists.
    writeFile (user, "Fresh.Ombrelith", "<kit/>");
    library.launchLoadingThread();
    ASSERT_TRUE (scanned (library));
    EXPECT_NE (find (library.getPresets(), "Fresh"), nullptr);

    library.removeListener (&late);
    library.removeListener (&listener);
}

TEST (SoundLibrary, CollectionsAndSoundpacksTakeOverScannedPresets)
{
    const auto root = test::makeScratchFolder ("library-collections");
    const auto factory = root.getChildFile ("factory"), packs = root.getChildFile ("packs"), collections = root.getChildFile ("collections");
    writeFile (factory, "Loose.Ombrelith", "<kit uuid=\"" + uid (1) + "\"/>");
    writeFile (factory, "Packed.Ombrelith", "<kit uuid=\"" + uid (2) + "\" tags=\"House\" range=\"1,2\" description=\"From file\"/>");
    // Two uids whose hexadecimal digits are the same: still two presets, and
    // the collection binds to the one it names.
    writeFile (factory, "Dashed.Ombrelith", "<kit uuid=\"aaaa-bbbb\"/>");
    writeFile (factory, "Plain.Ombrelith", "<kit uuid=\"aaaabbbb\"/>");
    writeFile (packs, "p/Packed.Ombrelith", "<kit uuid=\"" + uid (2) + "\"/>");
    writeFile (packs, "p/pack.manifest", "<SoundPack name=\"Pack\" publicId=\"com.pack\"><Preset engine=\"Ombrelith\" name=\"Packed\" uuid=\""
                                             + uid (2) + "\" path=\"Packed.Ombrelith\"/></SoundPack>");
    writeFile (collections, "mine.kavicollection", "<Collection uid=\"col\" name=\"Mine\"><Preset uid=\"" + uid (1)
                                                       + "\" name=\"Listed\"/><Preset uid=\"aaaabbbb\" name=\"P\"/><Preset uid=\"missing\" name=\"Gone\"/></Collection>");

    SoundLibrary library (root.getChildFile ("favourites.xml"));
    library.setLocations ({ PluginType::Ombrelith }, { { factory, packs }, {} }, collections);
    library.launchLoadingThread();
    ASSERT_TRUE (scanned (library));

    const auto& all = library.getCollections();
    ASSERT_EQ (all.size(), 3u);
    EXPECT_EQ (all[0].publicId, "com.kavi.legacysounds");
    EXPECT_EQ (all[1].name, "Mine");
    EXPECT_EQ (all[2].name, "Pack");

    const auto& mine = all[1].presets;
    ASSERT_EQ (mine.size(), 3u);
    EXPECT_EQ (mine[0].name, "Loose");
    EXPECT_EQ (mine[0].type, PluginType::Ombrelith);
    EXPECT_EQ (mine[1].name, "Plain");
    EXPECT_EQ (mine[2].name, "Gone");
    EXPECT_EQ (mine[2].type, PluginType::None);

    EXPECT_EQ (library.getPresetWithUid (uid (1)).soundpackId, "col");
    EXPECT_EQ (library.getPresetWithUid ("aaaabbbb").soundpackId, "col");
    EXPECT_EQ (library.getPresetWithUid ("aaaa-bbbb").soundpackId, "com.kavi.legacysounds");

    const auto packed = library.getPresetWithUid (uid (2));
    EXPECT_EQ (packed.soundpackId, "com.pack");
    EXPECT_EQ (packed.file, packs.getChildFile ("p/Packed.Ombrelith"));
    EXPECT_EQ (packed.tags, juce::StringArray ("House"));
    EXPECT_EQ (packed.range, juce::Range<int> (1, 2));
    EXPECT_EQ (packed.description, "From file");
    EXPECT_EQ (library.getPresets().size(), 4u);
}

TEST (SoundLibrary, InstrumentFilesWhosePathHoldsTheSeparatorAreLeftOut)
{
    const auto folder = test::makeScratchFolder ("library-tavem");
    const auto program = juce::String ("<root><program value=\"Cello\"/><UUID value=\"") + uid (1) + "\"/></root>";
    writeFile (folder, "Bowed.swam", program);
    writeFile (folder, "odd$*&*$name.swam", program.replace (uid (1), uid (2)));

    test::LogCapture log;
    SoundLibrary library (folder.getChildFile ("favourites.xml"));
    library.setLocations ({ PluginType::TAVEMCello }, { { folder }, {} }, {});
    library.launchLoadingThread();
    ASSERT_TRUE (scanned (library));
    ASSERT_EQ (library.getPresets().size(), 1u);
    EXPECT_EQ (library.getPresets()[0].name, "Bowed");
    EXPECT_EQ (library.getPresets()[0].uid, uid (1));
    EXPECT_EQ (library.getPresets()[0].type, PluginType::TAVEMCello);
    EXPECT_TRUE (log.contains ("separator"));
}

TEST (SoundLibrary, InstallKeepsLegacyFirstAndRemovesDuplicates)
{
    SoundLibrary library (test::makeScratchFolder ("install").getChildFile ("favourites.xml"));
    auto named = [] (const char* name) {
        PresetCollection c;
        c.name = name;
        c.publicId = name;
        return c;
    };
    library.installResults ({ named ("b"), named ("a") }, {}, {});
    EXPECT_EQ (library.getCollections()[0].name, "a");
    library.installResults ({ named ("b"), named ("a"), PresetCollection::getLegacyCollection() }, {}, {});
    EXPECT_EQ (library.getCollections()[0].name, "No Soundpack");
    EXPECT_EQ (library.getCollections()[1].name, "a");

    const auto make = [] (const char* uidText, const char* name, int location = 0) {
        Preset p (uidText, name);
        p.location = location;
        return p;
    };
    library.installResults ({}, { make ("", "Kit 10"), make ("", "Kit 2"), make ("b", "kit 2"), make ("a", "Kit 2"), make ("c", "x", 1), make ("", "X") }, {});
    juce::StringArray order;
    for (auto& p : library.getPresets())
        order.add (p.uid + ":" + p.name);
    EXPECT_EQ (order, juce::StringArray ("b:kit 2", "a:Kit 2", ":Kit 10", "c:x"));
    EXPECT_EQ (library.getPresetWithUid ("A").name, "Kit 2");
}

TEST (SoundLibrary, ClosingDuringAScanDoesNotWaitForTheWholeFolder)
{
    const auto root = test::makeScratchFolder ("library-slow");
    const auto big = root.getChildFile ("big");
    for (int i = 0; i < 3000; ++i)
        writeFile (big, "k" + juce::String (i) + ".Ombrelith", "<kit uuid=\"" + uid (i) + "\"/>");

    const auto started = juce::Time::getMillisecondCounterHiRes();
    {
        SoundLibrary library (root.getChildFile ("favourites.xml"));
        library.setLocations ({ PluginType::Ombrelith }, { std::vector<juce::File> (8, big), {} }, {});
        library.launchLoadingThread();
        juce::Thread::sleep (20);
    }
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 1000.0);
    test::pumpFor (50); // late deliveries find no library and do nothing
}
} // namespace kavi

namespace kavi
{
TEST (SoundLibrary, BuiltInSelfTestPasses)
{
    juce::UnitTestRunner runner;
    runner.setAssertOnFailure (false);
    runner.runTestsInCategory ("Sound Library");
    ASSERT_EQ (runner.getNumResults(), 7);
    int passes = 0;
    for (int i = 0; i < runner.getNumResults(); ++i)
    {
        EXPECT_EQ (runner.getResult (i)->failures, 0) << runner.getResult (i)->subcategoryName;
        passes += runner.getResult (i)->passes;
    }
    EXPECT_EQ (passes, 17);
}
} // namespace kavi
