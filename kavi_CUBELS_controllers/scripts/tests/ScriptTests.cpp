#include <gtest/gtest.h>

#include "kavi_CUBELS_controllers/scripts/MultiXyPadScript.h"
#include "kavi_CUBELS_controllers/scripts/QuilletLibrary.h"
#include "kavi_CUBELS_controllers/scripts/QuilletRuntime.h"
#include "kavi_CUBELS_controllers/scripts/ScriptLoader.h"
#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_khwd_client/ScriptFiles.h"
#include "kavi_khwd_client/testing/FakeDriverService.h"

using namespace kavi;
using kavi::testing::FakeDriverService;
using kavi::test::pumpUntil;
namespace IDs = KHWDProtocol::IDs;
using Include = QuilletLibrary::Include;

TEST (QuilletRuntime, ScriptsAreCheckedAsText)
{
    const juce::String script = "#heap: 12\n"
                                "// calls in comments do not count: ghost()\n"
                                "int helper (int a) { return max (a, 1); }\n"
                                "void repaint() { helper (2); clearDisplay(); fillRect (int (1.5), 0, 0, 1, 1); missing (\"text()\"); }\n";
    EXPECT_EQ (quillet::getDeclaredHeapSize (script), std::optional<int> (12));
    EXPECT_EQ (quillet::getDefinedFunctions (script), juce::StringArray ({ "helper", "repaint" }));
    EXPECT_EQ (quillet::getUnresolvedCalls (script), juce::StringArray ({ "missing" }));
    EXPECT_EQ (quillet::makeHeapFor (script).getSize(), 12);
    EXPECT_FALSE (quillet::getDeclaredHeapSize ("void repaint() {}").has_value());
    EXPECT_FALSE (quillet::getDeclaredHeapSize ("#heap: x").has_value());
}

TEST (QuilletLibrary, IncludesBringTheirDependenciesFirst)
{
    const struct { std::unordered_set<Include> requested; std::vector<Include> expected; } cases[] = {
        { {}, {} },
        { { Include::ClusterSync }, { Include::ConfigId, Include::ClusterSync } },
        { { Include::NoteGridBase }, { Include::Scale, Include::ConfigId, Include::NoteGridBase } },
        { { Include::Scale }, { Include::Scale } },
    };
    for (const auto& c : cases)
    {
        juce::String text ("head");
        QuilletLibrary::addIncludes (text, c.requested);
        juce::String expected ("head");
        for (auto include : c.expected)
            expected << QuilletLibrary::getPiece (include);
        EXPECT_EQ (text, expected) << c.expected.size();
    }

    // Every piece links against the runtime; only ClusterSync leaves its hook
    // to the script that includes it.
    juce::String all;
    QuilletLibrary::addIncludes (all, { Include::NoteGridBase, Include::ClusterSync });
    EXPECT_EQ (quillet::getUnresolvedCalls (all), juce::StringArray ({ "ClusterSync_Overrride_clusterChanged" }));
    EXPECT_TRUE (all.contains ("int ConfigId_gammaCorrection = 33;"));
    EXPECT_TRUE (all.contains ("int ConfigId_user31 = 95;"));
    for (const auto* mask : { "0xab5", "0x5ad", "0x9ad", "0x4a5", "0x295", "0x4a9", "0x4e9", "0x6ad", "0x5ab", "0xad5",
                              "0x6b5", "0x56b", "0x555", "0xb6d", "0x575", "0x8d1", "0x8b1", "0x57b", "0xfff" })
        EXPECT_TRUE (all.contains (mask)) << mask;
}

TEST (ScriptLoader, WritesTheFileAndAsksOnlyForGrantedUnits)
{
    FakeDriverService service;
    service.grants = { { 1, true } };
    KHWDClient client;
    client.getConnection().stopTimer();
    client.getConnection().setPort (service.getPort());
    client.getConnection().timerCallback();
    ASSERT_TRUE (pumpUntil ([&] { return client.getConnection().isAnnounced(); }));
    client.requestCubel (1, false, false);
    ASSERT_TRUE (pumpUntil ([&] { return client.activeCubels.contains (1); }));
    service.clearReceived();

    int loaded = 0;
    struct Loaded : KHWDClient::Listener
    {
        int& count;
        explicit Loaded (int& c) : count (c) {}
        void scriptUploadFinished (unsigned long long, const std::vector<ConfigMetaData>&) override { ++count; }
    } listener (loaded);
    client.addListener (&listener);

    const auto file = ScriptFiles::getFile ("KelvaneDrumGridScript");
    EXPECT_TRUE (ScriptLoader::load (1, client, "KelvaneDrumGridScript", "line one\nline two\r\nend"));
    EXPECT_TRUE (ScriptLoader::load (1, client, "KelvaneDrumGridScript", "second\nversion\n"));
    ASSERT_TRUE (service.waitForReceived (2));
    ASSERT_TRUE (pumpUntil ([&] { return loaded == 2; }));
    client.removeListener (&listener);

    juce::MemoryBlock written;
    ASSERT_TRUE (file.loadFileAsData (written));
    EXPECT_EQ (written.toString(), "second\r\nversion\r\n");
    const auto request = service.getReceived()[0];
    EXPECT_EQ (request.getType(), IDs::configureCubel);
    EXPECT_EQ (request.getChild (0).getType(), IDs::quillet);
    EXPECT_EQ (request.getChild (0)[IDs::file].toString(), file.getFullPathName());
    EXPECT_FALSE ((bool) request.getChild (0)[IDs::saveToFlash]);
    EXPECT_TRUE (request.getChild (0)[IDs::saveToFlash].isBool());

    // A unit not granted: the file is written and recorded, nothing is sent.
    EXPECT_TRUE (ScriptLoader::load (2, client, "KelvaneMultiXyPadScript", MultiXyPadScript::getProgram()));
    juce::Thread::sleep (50);
    EXPECT_EQ (service.getReceived().size(), 2u);
    EXPECT_EQ (client.getConfigNodeForUid (2).getChildWithName (IDs::quillet)[IDs::file].toString(),
               ScriptFiles::getFile ("KelvaneMultiXyPadScript").getFullPathName());
    EXPECT_EQ (client.getConfigNodeForUid (1).getNumChildren(), 1) << "one record per unit, rewritten";
}

TEST (ScriptLoader, RefusesUnknownNamesAndUnwritableFiles)
{
    KHWDClient client;
    client.getConnection().stopTimer();
    client.activeCubels.add (1);

    for (const auto* name : { "../escape", "Other", "", "KelvaneDrumGridScript/x" })
    {
        EXPECT_FALSE (ScriptLoader::load (1, client, name, "x")) << name;
        EXPECT_FALSE (client.getConfigNodeForUid (1).isValid()) << name;
    }

    // The script's path taken by a folder that holds a file: it cannot be
    // replaced, so it is neither requested nor recorded.
    const auto file = ScriptFiles::getFile ("KelvaneLiveCubelScript");
    file.deleteRecursively();
    ASSERT_TRUE (file.getChildFile ("keep").create().wasOk());
    EXPECT_FALSE (ScriptLoader::load (1, client, "KelvaneLiveCubelScript", "x"));
    EXPECT_FALSE (client.getConfigNodeForUid (1).isValid());
    file.deleteRecursively();
}

TEST (MultiXyPadScript, TextDeclaresItsHeapAndLinks)
{
    const auto& program = MultiXyPadScript::getProgram();
    EXPECT_EQ (&program, &MultiXyPadScript::getProgram()) << "built once per process";
    EXPECT_TRUE (program.startsWith ("#heap: 32"));
    EXPECT_EQ (quillet::getDeclaredHeapSize (program), std::optional<int> (32));
    EXPECT_TRUE (quillet::getUnresolvedCalls (program).isEmpty()) << quillet::getUnresolvedCalls (program).joinIntoString (",");

    const auto defined = quillet::getDefinedFunctions (program);
    for (const auto* name : { "isMultiPadView", "getSelectedPadIndex", "initialise", "repaint", "paintCloseup", "paintMultiPad",
                              "paintButton", "getNormalisedX", "getNormalisedY", "getNormalisedZ", "getPadColour", "paintXYPadView",
                              "paintMarker", "getHeapColourWithAlpha", "getHeapColour", "getBlendedHeapColour" })
        EXPECT_TRUE (defined.contains (name)) << name;

    // The offsets stand where the heap is read.
    for (const auto* use : { "getHeapByte (30)", "getHeapByte (31)", "getHeapByte (18 + index)", "getHeapByte (22 + index)",
                             "getHeapByte (26 + index)", "getHeapColour (8, padIndex)", "getBlendedHeapColour (0, 8, padIndex)",
                             "getHeapColour (0, padIndex)", "getHeapColour (16, 0)", "setLocalConfig (33, 1)",
                             "// Enable gamma correction if supported on hardware", "paintXYPadView (index, 0, 4, 15, 11)",
                             "paintXYPadView (3, 8, 8, 7, 7)", "index * 4, 0, 3, 3" })
        EXPECT_TRUE (program.contains (use)) << use;
}

TEST (MultiXyPadScript, HeapColoursRoundTripThroughTheScriptsReading)
{
    // What the program writes with setHeapBits, read back the way the script
    // reads it: each channel keeps its top bits, the low bits read as 0.
    auto heap = quillet::makeHeapFor (MultiXyPadScript::getProgram());
    const struct { int start, index; juce::uint32 argb, expected; } cases[] = {
        { MultiXyPadScript::Heap::bgColours1, 2, 0xff515151, 0xff505050 },
        { MultiXyPadScript::Heap::bgColours2, 3, 0xffffffff, 0xfff8fcf8 },
        { MultiXyPadScript::Heap::trailColour, 0, 0xff987bd3, 0xff9878d0 },
    };
    for (const auto& c : cases)
    {
        const int bit = c.start * 8 + 16 * c.index;
        heap.setHeapBits (bit, 16, MultiXyPadScript::toHeapColour (c.argb));
        const auto read = 0xff000000u | (heap.getHeapBits (bit, 5) << 3 << 16) | (heap.getHeapBits (bit + 5, 6) << 2 << 8) | (heap.getHeapBits (bit + 11, 5) << 3);
        EXPECT_EQ (read, c.expected) << std::hex << c.argb;
    }
    EXPECT_EQ (heap.getHeapByte (MultiXyPadScript::Heap::bgColours1), 0) << "slot 0 untouched";
    heap.setHeapByte (MultiXyPadScript::Heap::xValues + 1, 127);
    EXPECT_EQ (heap.getHeapByte (MultiXyPadScript::Heap::xValues + 1) / 127.0, 1.0);
}
