// The patch library: folders scanned, records filled from file names and
// folders, and favourite and hidden marks kept as marker files.

#include "synth_engine/CPatchManager.h"
#include "foundation/VFoundationLibrary.h"
#include "foundation/VStringMap.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <sys/stat.h>

using namespace SynthEngine;

namespace
{
struct PatchTest : ::testing::Test
{
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        root = juce::File::createTempFile ("patches");
        root.createDirectory();
        factory = root.getChildFile ("factory");
        user = root.getChildFile ("user");
        categories.Add ("SNARE", "Snares");
        manager.loader = &loader;
        manager.factoryRoot = factory.getFullPathName().toStdString();
        manager.userRoot = user.getFullPathName().toStdString();
        manager.engineName = "Ombrelith";
    }
    void TearDown() override
    {
        root.deleteRecursively();
        VFoundation::UninitializeLibrary (false, false, true);
    }
    static void touch (const juce::File& f)
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("<root/>");
    }
    const CPatchData* find (const char* name) const { return manager.patches.FindPatchMatchingName (name); }

    juce::File root, factory, user;
    VFoundation::VStringMap categories { "categories" };
    CPatchLoaderSynth2 loader { "Ombrelith", &categories };
    CPatchManager manager;
};
} // namespace

TEST_F (PatchTest, RecordsTakeSourceBankAndCategoryFromWhereTheyLie)
{
    touch (user.getChildFile ("Presets/Acoustic/Snare Tight.Ombrelith"));
    touch (factory.getChildFile ("Presets/Kick.Ombrelith"));
    touch (factory.getChildFile ("Presets/Loud.OMBRELITH"));
    touch (factory.getChildFile ("Presets/notes.txt"));
    factory.getChildFile ("Presets/Folder.Ombrelith").createDirectory();
    manager.RescanPatches();
    ASSERT_EQ (manager.patches.size(), 3u);

    const CPatchData* snare = find ("Snare Tight");
    ASSERT_NE (snare, nullptr);
    EXPECT_EQ (snare->source, "User");
    EXPECT_EQ (snare->bank, "Acoustic");
    EXPECT_EQ (snare->category, "Snares");
    EXPECT_EQ (snare->type, "Synth");
    EXPECT_EQ (snare->product, "Ombrelith");

    const CPatchData* kick = find ("Kick");
    ASSERT_NE (kick, nullptr);
    EXPECT_EQ (kick->source, "Factory");
    EXPECT_EQ (kick->bank, "");
    EXPECT_EQ (kick->category, "");
    EXPECT_NE (find ("Loud"), nullptr);
    EXPECT_EQ (find ("notes"), nullptr);
    EXPECT_EQ (find ("Folder"), nullptr);
}

TEST_F (PatchTest, CollectionsAndCustomFolders)
{
    touch (factory.getChildFile ("Collections/Ostrel/A.Ombrelith"));
    touch (factory.getChildFile ("Collections/Grooves/B.Ombrelith"));
    touch (user.getChildFile ("Collections/ostrel/C.Ombrelith"));
    const juce::File custom = root.getChildFile ("custom");
    touch (custom.getChildFile ("D.Ombrelith"));
    manager.AddCustomPath (custom.getFullPathName().toRawUTF8());
    manager.AddCustomPath (custom.getFullPathName().toRawUTF8());
    manager.RescanPatches();
    EXPECT_EQ (find ("A"), nullptr); // the factory's own collection of that name is skipped
    ASSERT_NE (find ("B"), nullptr);
    EXPECT_EQ (find ("B")->source, "Grooves");
    EXPECT_EQ (find ("B")->bank, "Grooves");
    ASSERT_NE (find ("C"), nullptr);
    EXPECT_EQ (find ("C")->source, "ostrel");
    ASSERT_NE (find ("D"), nullptr);
    EXPECT_EQ (manager.customPaths.size(), 1u);
    EXPECT_EQ (manager.patches.size(), 3u);
}

TEST_F (PatchTest, MarksReadBackWhateverTheNameHolds)
{
    struct Case
    {
        const char* source;
        const char* bank;
        const char* name;
    };
    for (const Case c : { Case { "User", "", "Kick" }, Case { "Factory", "Acoustic", "Snare @ 2" },
                          Case { "User", "a@@b", "100% / wet" } })
    {
        CPatchData p;
        p.source = c.source;
        p.bank = c.bank;
        p.name = c.name;
        manager.SetPatchFavourite (p, true);
        EXPECT_TRUE (manager.IsPatchFavourite (p)) << c.name;
        manager.RescanFavourites();
        EXPECT_TRUE (manager.IsPatchFavourite (p)) << c.name; // read back from its marker
        manager.SetPatchFavourite (p, false);
        EXPECT_FALSE (manager.IsPatchFavourite (p)) << c.name;
    }
    // Markers never leave their folder, and the folder is the user's alone.
    EXPECT_EQ (user.getChildFile ("Favourites").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    struct stat st {};
    ASSERT_EQ (::stat (user.getChildFile ("Favourites").getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_EQ (st.st_mode & 0777, 0700u);

    CPatchData plain;
    ASSERT_TRUE (CPatchManager::ParseMarkerName ("Fav__User@@@@Kick", plain));
    EXPECT_EQ (plain.bank, "");
    EXPECT_EQ (plain.name, "Kick");
    EXPECT_FALSE (CPatchManager::ParseMarkerName ("Fav__User@@Kick", plain));
}

TEST_F (PatchTest, HiddenMarksShowAfterTheNextRescan)
{
    CPatchData p;
    p.source = "User";
    p.name = "Ghost";
    manager.SetPatchHidden (p, true);
    EXPECT_FALSE (manager.IsPatchHidden (p));
    manager.RescanFavourites();
    EXPECT_TRUE (manager.IsPatchHidden (p));
    manager.SetPatchHidden (p, false);
    manager.RescanPatches();
    EXPECT_FALSE (manager.IsPatchHidden (p));
}
