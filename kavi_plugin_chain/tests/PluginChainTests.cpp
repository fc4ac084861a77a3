#include <gtest/gtest.h>

#include "kavi_internal_plugins/LimiterAudioProcessor.h"
#include "kavi_internal_plugins/MidiMessageTransmitter.h"
#include "kavi_internal_plugins/UtilityStages.h"
#include "kavi_plugin_chain/tests/ChainTestSupport.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

using namespace kavi;
using namespace kavi::test;
namespace PG = kavi::ids::PluginGraph;

namespace
{
juce::String encode (const juce::MemoryBlock& block) { return block.toBase64Encoding(); }

juce::MemoryBlock decode (const juce::var& text)
{
    juce::MemoryBlock block;
    block.fromBase64Encoding (text.toString());
    return block;
}

juce::MemoryBlock floatBytes (float value)
{
    return juce::MemoryBlock (&value, sizeof (value));
}
} // namespace

TEST (PluginChain, BuildsAndWiresASerialChainThroughTheGraph)
{
    auto chain = makeTestChain();
    RebuildCounter counter;
    chain->addListener (&counter);

    auto tree = makeTree ({ "MidiInspector", "TestSynth", "TestStereoFx", "Volume" });
    chain->setSerialisedState (tree);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    EXPECT_EQ (counter.rebuilt, 1);
    EXPECT_EQ (counter.willRebuild, 1);

    for (auto entry : tree)
        EXPECT_NE (chain->getNodeForTree (entry), nullptr) << entry.getType().toString();

    EXPECT_EQ (describeConnections (chain->getGraph()),
               juce::StringArray ({ "MidiInspector>TestSynth:midi", "TestStereoFx>Volume:0-0", "TestStereoFx>Volume:1-1",
                                    "TestSynth>TestStereoFx:0-0", "TestSynth>TestStereoFx:1-1", "Volume>out:0-0", "Volume>out:1-1",
                                    "in>MidiInspector:midi" }));

    // The synth's constant output reaches the graph's output through the volume stage.
    auto& graph = chain->getGraph();
    graph.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i)
    {
        buffer.clear();
        graph.processBlock (buffer, midi);
    }
    EXPECT_NEAR (buffer.getSample (0, 255), 0.5f * VolumePlugin::gainForValue (VolumePlugin::defaultValue), 1e-5f);
    graph.releaseResources();

    // A listener added while connected hears about it at once.
    RebuildCounter late;
    chain->addListener (&late);
    EXPECT_EQ (late.rebuilt, 1);
}

TEST (PluginChain, LayoutWiresAroundPlugInsThatCannotBeCreatedYet)
{
    auto chain = makeTestChain();
    auto tree = makeTree ({ "MidiInspector", "TestBroken", "Volume" });
    testing::internal::CaptureStdout();
    chain->setSerialisedState (tree);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    const auto output = testing::internal::GetCapturedStdout();
    EXPECT_NE (output.find ("Failed to create plugin : No such plugin\n"), std::string::npos);

    EXPECT_EQ (chain->getNodeForTree (tree.getChild (1)), nullptr);
    EXPECT_EQ (describeConnections (chain->getGraph()),
               juce::StringArray ({ "Volume>out:0-0", "Volume>out:1-1", "in>MidiInspector:midi" }));
    EXPECT_NE (chain->getProcessorOfType<MidiMessageTransmitter>(), nullptr);
}

TEST (PluginChain, DefaultDrumLayoutBuildsEveryPlugIn)
{
    auto chain = makeTestChain();
    auto tree = makeTree ({ "MidiInspector", "Ombrelith", "Vodiv", "Vodiv", "Vodiv", "Vodiv", "Volume" });
    chain->setSerialisedState (tree);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    for (int i = 0; i < tree.getNumChildren(); ++i)
        EXPECT_NE (chain->getNodeForTree (tree.getChild (i)), nullptr) << tree.getChild (i).getType().toString();
}

TEST (PluginChain, WiringFailuresLeaveTheChainUnannounced)
{
    struct Case
    {
        const char* what;
        std::initializer_list<const char*> types;
    };
    for (const auto& c : { Case { "empty tree: MIDI stream left open", {} },
                           Case { "MIDI effect after the synth", { "TestSynth", "TestMidiFx" } },
                           Case { "only MIDI effects", { "TestMidiFx" } } })
    {
        auto chain = makeTestChain();
        RebuildCounter counter;
        chain->addListener (&counter);
        chain->setSerialisedState (makeTree (c.types));
        ASSERT_TRUE (waitForState (*chain, PluginChain::connectionFailed)) << c.what;
        EXPECT_EQ (counter.rebuilt, 0) << c.what;
        EXPECT_TRUE (chain->getGraph().isSuspended()) << c.what;
    }

    auto chain = makeTestChain();
    chain->setSerialisedState (makeTree ({}));
    ASSERT_TRUE (waitForState (*chain, PluginChain::connectionFailed));
    EXPECT_EQ (chain->getGraph().getNumNodes(), 2);
    EXPECT_TRUE (chain->getGraph().getConnections().empty());
}

TEST (PluginChain, ChannelAndMidiRules)
{
    auto chain = makeTestChain();

    // Audio effects only: no audio reaches the first (no audio input node),
    // MIDI reaches it because it accepts MIDI; the last feeds the output.
    // A mono source feeds only channel 0 of a stereo effect.
    chain->setSerialisedState (makeTree ({ "TestStereoFx", "TestMonoSource", "TestStereoFx" }));
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    EXPECT_EQ (describeConnections (chain->getGraph()),
               juce::StringArray ({ "TestMonoSource>TestStereoFx:0-0", "TestStereoFx>out:0-0", "TestStereoFx>out:1-1",
                                    "in>TestStereoFx:midi" }));

    // A plug-in that produces no MIDI ends the stream: later ones get none.
    chain->setSerialisedState (makeTree ({ "Volume", "TestStereoFx" }));
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    EXPECT_FALSE (describeConnections (chain->getGraph()).joinIntoString (" ").contains ("midi"));
}

TEST (PluginChain, SavesAndRestoresEachStagesStateBytes)
{
    auto chain = makeTestChain();
    auto tree = makeTree ({ "MidiInspector", "TestSynth", "StereoPan", "Limiter", "Volume" });
    chain->setSerialisedState (tree);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));

    chain->getParametersById (tree.getChild (4), { "Volume" }).at ("Volume")->setValue (0.25f);
    chain->getParametersById (tree.getChild (2), { "StereoPan" }).at ("StereoPan")->setValue (0.1f);
    unwrapped<TestProcessor> (*chain, tree.getChild (1))->counter = 7;

    const auto saved = chain->getStateForSerialisation();
    EXPECT_FALSE (tree.getChild (4).hasProperty (PG::stateData)); // the live tree is untouched
    EXPECT_EQ (decode (saved.getChild (0)[PG::stateData]).getSize(), 0u);
    EXPECT_EQ (saved.getChild (0)[PG::stateData].toString(), "0.");
    EXPECT_EQ (decode (saved.getChild (1)[PG::stateData]).toString(), "TestSynth:7");
    EXPECT_EQ (decode (saved.getChild (2)[PG::stateData]), floatBytes (0.1f));
    EXPECT_EQ (decode (saved.getChild (3)[PG::stateData]).getSize(), 0u);
    EXPECT_EQ (decode (saved.getChild (4)[PG::stateData]), floatBytes (0.25f));

    // A new chain restores them after wiring.
    auto restoredChain = makeTestChain();
    auto restored = saved.createCopy();
    restoredChain->setSerialisedState (restored);
    ASSERT_TRUE (waitForState (*restoredChain, PluginChain::connected));
    EXPECT_EQ (restoredChain->getParametersById (restored.getChild (4), { "Volume" }).at ("Volume")->getValue(), 0.25f);
    EXPECT_EQ (restoredChain->getParametersById (restored.getChild (2), { "StereoPan" }).at ("StereoPan")->getValue(), 0.1f);
    EXPECT_EQ (unwrapped<TestProcessor> (*restoredChain, restored.getChild (1))->restored, juce::StringArray ("TestSynth:7"));

    EXPECT_TRUE (restoredChain->getParametersById (restored.getChild (4), {}).empty());
}

TEST (PluginChain, StateDataIsAppliedAfterWiringOrAtOnce)
{
    auto chain = makeTestChain();
    auto tree = makeTree ({ "TestSynth" });
    chain->setSerialisedState (tree);

    auto entry = tree.getChild (0);
    for (const char* text : { "one", "two", "three" })
        entry.setProperty (PG::stateData, encode (juce::MemoryBlock (text, std::strlen (text))), nullptr);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    auto* synth = unwrapped<TestProcessor> (*chain, entry);
    EXPECT_EQ (synth->restored, juce::StringArray ("three"));

    entry.setProperty (PG::stateData, encode (juce::MemoryBlock ("four", 4)), nullptr);
    entry.setProperty (PG::stateData, encode (juce::MemoryBlock ("five", 4)), nullptr);
    EXPECT_EQ (synth->restored, juce::StringArray ({ "three", "four", "five" }));

    // Empty or undecodable texts change nothing.
    for (const char* text : { "", "no dot", "abc.def" })
        entry.setProperty (PG::stateData, text, nullptr);
    EXPECT_EQ (synth->restored.size(), 3);
}

TEST (PluginChain, OnlyTheLastTreeGivenDuringABuildIsApplied)
{
    auto chain = makeTestChain();
    auto last = makeTree ({ "TestSynth", "Limiter" });
    int builds = 0;
    onTestPluginCreated() = [&] (const juce::String& label) {
        if (label != "TestSynth" || builds++ > 0)
            return;
        ASSERT_EQ (chain->getBuildState(), PluginChain::building);
        chain->setSerialisedState (makeTree ({ "TestStereoFx" }));
        chain->setSerialisedState (last);
    };
    chain->setSerialisedState (makeTree ({ "TestSynth", "Volume" }));
    const bool connected = waitForState (*chain, PluginChain::connected);
    onTestPluginCreated() = nullptr;
    ASSERT_TRUE (connected);
    EXPECT_EQ (chain->getChainTree(), last);
    EXPECT_EQ (describeConnections (chain->getGraph()),
               juce::StringArray ({ "Limiter>out:0-0", "Limiter>out:1-1", "TestSynth>Limiter:0-0", "TestSynth>Limiter:1-1",
                                    "in>TestSynth:midi" }));
}

TEST (PluginChain, AChildAddedBeforeAPendingRebuildDoesNotLoseTheRestoredChain)
{
    auto chain = makeTestChain();
    auto restored = makeTree ({ "TestSynth", "Volume" });
    chain->setSerialisedState (restored);
    ASSERT_TRUE (chain->isUpdatePending());

    restored.addChild (juce::ValueTree ("MidiInspector"), 0, nullptr);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    for (auto entry : restored)
        EXPECT_NE (chain->getNodeForTree (entry), nullptr) << entry.getType().toString();
    EXPECT_EQ (describeConnections (chain->getGraph()).size(), 6);
}

TEST (PluginChain, AChildAddedToABuiltChainIsCreatedAlone)
{
    auto chain = makeTestChain();
    auto tree = makeTree ({ "TestSynth" });
    chain->setSerialisedState (tree);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    auto* synthNode = chain->getNodeForTree (tree.getChild (0));

    tree.appendChild (juce::ValueTree ("Volume"), nullptr);
    EXPECT_EQ (chain->getBuildState(), PluginChain::building);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    EXPECT_EQ (chain->getNodeForTree (tree.getChild (0)), synthNode); // not recreated
    EXPECT_NE (chain->getNodeForTree (tree.getChild (1)), nullptr);
}

TEST (PluginChain, RemovingAndReorderingEntries)
{
    auto chain = makeTestChain();
    RebuildCounter counter;
    chain->addListener (&counter);
    auto tree = makeTree ({ "TestSynth", "Limiter", "Volume" });
    chain->setSerialisedState (tree);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    const int nodes = chain->getGraph().getNumNodes();

    tree.removeChild (1, nullptr);
    EXPECT_EQ (counter.deleted, juce::StringArray ("internal:limiter"));
    EXPECT_EQ (chain->getGraph().getNumNodes(), nodes - 1);
    EXPECT_EQ (chain->getBuildState(), PluginChain::connectPending);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    EXPECT_TRUE (describeConnections (chain->getGraph()).contains ("TestSynth>Volume:0-0"));

    auto* volumeNode = chain->getNodeForTree (tree.getChild (1));
    tree.moveChild (1, 0, nullptr); // rewired, not recreated
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    EXPECT_EQ (chain->getNodeForTree (tree.getChild (0)), volumeNode);
    EXPECT_TRUE (describeConnections (chain->getGraph()).contains ("TestSynth>out:0-0"));
    EXPECT_EQ (counter.rebuilt, 3);
}

TEST (PluginChain, AnEntryRemovedWhileBeingCreatedIsDropped)
{
    auto chain = makeTestChain();
    auto tree = makeTree ({ "TestStereoFx", "TestSynth" });
    onTestPluginCreated() = [&] (const juce::String& label) {
        if (label == "TestSynth")
            tree.removeChild (1, nullptr); // its instance is on its way
    };
    chain->setSerialisedState (tree);
    const bool connected = waitForState (*chain, PluginChain::connected);
    onTestPluginCreated() = nullptr;
    ASSERT_TRUE (connected);
    EXPECT_EQ (chain->getGraph().getNumNodes(), 3); // the effect and the two I/O nodes
    EXPECT_EQ (chain->getProcessorOfType<TestProcessor>()->label, "TestStereoFx");
}

TEST (PluginChain, SavingNeverAttributesAStateToAnotherEntry)
{
    // A restored tree whose stored node IDs name nodes that now belong to
    // other entries.
    auto chain = makeTestChain();
    auto live = makeTree ({ "TestSynth", "Volume" });
    chain->setSerialisedState (live);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    unwrapped<TestProcessor> (*chain, live.getChild (0))->counter = 3;

    auto restored = makeTree ({ "Volume", "TestSynth" });
    restored.getChild (0).setProperty (PG::graphNodeId, live.getChild (0)[PG::graphNodeId], nullptr);
    restored.getChild (0).setProperty (PG::stateData, encode (floatBytes (0.5f)), nullptr);
    restored.getChild (1).setProperty (PG::graphNodeId, live.getChild (1)[PG::graphNodeId], nullptr);
    restored.getChild (1).setProperty (PG::stateData, encode (juce::MemoryBlock ("TestSynth:9", 11)), nullptr);

    chain->setSerialisedState (restored);
    const auto beforeRebuild = chain->getStateForSerialisation();
    EXPECT_EQ (decode (beforeRebuild.getChild (0)[PG::stateData]), floatBytes (0.5f));
    EXPECT_EQ (decode (beforeRebuild.getChild (1)[PG::stateData]).toString(), "TestSynth:9");

    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    const auto afterRebuild = chain->getStateForSerialisation();
    EXPECT_EQ (decode (afterRebuild.getChild (0)[PG::stateData]), floatBytes (0.5f));
    EXPECT_EQ (decode (afterRebuild.getChild (1)[PG::stateData]).toString(), "TestSynth:0");
}

TEST (PluginChain, SavingOnAnotherThreadWhileTheChainRebuilds)
{
    auto chain = makeTestChain();
    auto tree = makeTree ({ "TestSynth", "StereoPan", "Volume" });
    chain->setSerialisedState (tree);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));

    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 }, misattributed { 0 };
    std::thread host ([&] {
        while (! done)
        {
            const auto saved = chain->getStateForSerialisation();
            for (const auto& entry : saved)
            {
                if (! entry.hasProperty (PG::stateData))
                    continue;
                const auto bytes = decode (entry[PG::stateData]);
                const bool isSynth = entry.getType().toString() == "TestSynth";
                if (isSynth != bytes.toString().startsWith ("TestSynth"))
                    ++misattributed;
            }
            ++saves;
        }
    });

    for (int i = 0; i < 30 || (saves < 50 && i < 3000); ++i)
    {
        auto next = i % 2 == 0 ? makeTree ({ "Volume", "TestSynth", "StereoPan" }) : makeTree ({ "TestSynth", "StereoPan", "Volume" });
        chain->setSerialisedState (next);
        ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    }
    done = true;
    host.join();
    pumpFor (20);
    EXPECT_GT (saves.load(), 0);
    EXPECT_EQ (misattributed.load(), 0);
}

TEST (PluginChain, RestoresDuringARebuildMeetNoBlockAndNoSave)
{
    // A host plays and saves on threads of its own while restored chains are
    // built; every restore takes a while, so that any overlap is seen.
    auto chain = makeTestChain();
    chain->getGraph().prepareToPlay (44100.0, 64);
    const auto restoredTree = [] (int i) {
        auto tree = makeTree ({ "TestSynth", "TestStereoFx", "Volume" });
        for (int c = 0; c < 2; ++c)
            tree.getChild (c).setProperty (PG::stateData, encode (juce::MemoryBlock ("state", 5)), nullptr);
        tree.getChild (i % 2).setProperty (PG::stateData, encode (floatBytes ((float) i)), nullptr);
        return tree;
    };
    chain->setSerialisedState (restoredTree (0));
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));

    TestProcessor::restoreMilliseconds() = 2;
    TestProcessor::overlaps() = 0;
    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 }, soundingBlocks { 0 }, saves { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (! done)
        {
            buffer.clear();
            if (chain->processBlock (buffer, midi, true) && buffer.getMagnitude (0, 64) > 0.0f)
                ++soundingBlocks;
            ++blocks;
        }
    });
    std::thread host ([&] {
        while (! done)
        {
            chain->getStateForSerialisation();
            ++saves;
        }
    });

    for (int i = 1; i <= 12; ++i)
    {
        auto tree = restoredTree (i);
        chain->setSerialisedState (tree);
        // A state given while the build runs is applied when it is wired.
        tree.getChild (2).setProperty (PG::stateData, encode (floatBytes (0.5f)), nullptr);
        ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (unwrapped<TestProcessor> (*chain, tree.getChild (c))->restored.size(), 1) << i;
        test::pumpUntil ([&] { return soundingBlocks > 0; });
    }
    done = true;
    audio.join();
    host.join();
    TestProcessor::restoreMilliseconds() = 0;

    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (soundingBlocks.load(), 0);
    EXPECT_GT (saves.load(), 0);
    EXPECT_EQ (TestProcessor::overlaps().load(), 0);
}

TEST (PluginChain, NewAudioSettingsOffTheMessageThreadMeetNoBlock)
{
    // A host deactivates and activates the instance again on a thread of its
    // own and plays at once; the graph releases and prepares its instances
    // on the message thread, which here gets to the release only after the
    // host has prepared again with the same settings.
    auto chain = makeTestChain();
    chain->prepareToPlay (44100.0, 64);
    auto tree = makeTree ({ "TestSynth", "TestStereoFx", "Volume" });
    chain->setSerialisedState (tree);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    auto* synth = unwrapped<TestProcessor> (*chain, tree.getChild (0));
    ASSERT_NE (synth, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return synth->prepares > 0; }));

    TestProcessor::restoreMilliseconds() = 20;
    TestProcessor::overlaps() = 0;
    std::atomic<bool> done { false };
    std::atomic<int> soundingBlocks { 0 };
    std::thread host ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        for (int round = 0; round < 8; ++round)
        {
            chain->releaseResources();
            juce::Thread::sleep (2); // the message thread starts releasing meanwhile
            chain->prepareToPlay (44100.0, 64);
            for (int i = 0; i < 100; ++i)
            {
                buffer.clear();
                if (chain->processBlock (buffer, midi, false) && buffer.getMagnitude (0, 64) > 0.0f)
                    ++soundingBlocks;
                juce::Thread::sleep (1);
            }
        }
        done = true;
    });
    pumpUntil ([&] { return done.load(); }, 20000);
    host.join();
    pumpFor (20);
    TestProcessor::restoreMilliseconds() = 0;

    EXPECT_EQ (TestProcessor::overlaps().load(), 0);
    EXPECT_GT (soundingBlocks.load(), 0);

    // Once the message thread has passed the new settings, blocks sound.
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    EXPECT_TRUE (chain->processBlock (buffer, midi, false));
    EXPECT_GT (buffer.getMagnitude (0, 64), 0.0f);
}

TEST (PluginChain, OfflineReachesEveryInstanceButNeverTheGraph)
{
    auto chain = makeTestChain();
    chain->setNonRealtime (true);
    auto tree = makeTree ({ "TestSynth", "Volume" });
    chain->setSerialisedState (tree);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    auto* synth = unwrapped<TestProcessor> (*chain, tree.getChild (0));
    ASSERT_NE (synth, nullptr);
    EXPECT_TRUE (synth->isNonRealtime());
    // JUCE's graph would wait inside its block for the message thread when offline.
    EXPECT_FALSE (chain->getGraph().isNonRealtime());

    chain->setNonRealtime (false);
    EXPECT_FALSE (synth->isNonRealtime());
}

TEST (PluginChain, FindsProcessorsAndParametersThroughWrappers)
{
    auto chain = makeTestChain();
    auto tree = makeTree ({ "MidiInspector", "TestSynth", "Volume" });
    chain->setSerialisedState (tree);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));

    auto* synth = chain->getProcessorOfType<TestProcessor>();
    ASSERT_NE (synth, nullptr); // found inside its wrapper
    EXPECT_EQ (synth->label, "TestSynth");
    EXPECT_EQ (chain->getNthMatchingProcessor ([] (juce::AudioProcessor* p) { return p->getName() == "Volume"; }, 0, false),
               processorOf (*chain, tree.getChild (2)));
    EXPECT_EQ (chain->getProcessorOfType<LimiterAudioProcessor>(), nullptr);

    const auto parameters = chain->getParametersById (tree.getChild (2), { "Volume", "Missing" });
    ASSERT_EQ (parameters.size(), 1u);
    EXPECT_EQ (parameters.at ("Volume")->getDefaultValue(), VolumePlugin::defaultValue);
    EXPECT_TRUE (chain->getParametersById (juce::ValueTree ("Volume"), { "Volume" }).empty());
}

//==============================================================================
namespace
{
struct ChunkEffect
{
    AEffect effect {};
    juce::MemoryBlock chunk { "engine-chunk", 12 };
    VstIntPtr reportedSize = -1; // -1: the chunk's own size
    bool giveAddress = true;
    juce::MemoryBlock lastSet;
    int setCalls = 0;
};

ChunkEffect* lastChunkEffect = nullptr;

VstIntPtr chunkDispatch (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float)
{
    auto* self = reinterpret_cast<ChunkEffect*> (effect->object);
    switch (opcode)
    {
        case effGetEffectName:
        case effGetProductString:
            std::strcpy (static_cast<char*> (ptr), "Chunky");
            return 1;
        case effGetVstVersion:
            return 2400;
        case effGetChunk:
            EXPECT_EQ (index, 0);
            *static_cast<void**> (ptr) = self->giveAddress ? self->chunk.getData() : nullptr;
            return self->reportedSize >= 0 ? self->reportedSize : (VstIntPtr) self->chunk.getSize();
        case effSetChunk:
            EXPECT_EQ (index, 0);
            self->lastSet = juce::MemoryBlock (ptr, (size_t) value);
            ++self->setCalls;
            return 1;
        case effClose:
            if (lastChunkEffect == self)
                lastChunkEffect = nullptr;
            delete self;
            return 0;
        default:
            return 0;
    }
}

void chunkProcess (AEffect*, float**, float**, int) {}
void chunkSetParameter (AEffect*, int, float) {}
float chunkGetParameter (AEffect*, int) { return 0.0f; }

AEffect* chunkMain (audioMasterCallback)
{
    auto* self = new ChunkEffect();
    auto& e = self->effect;
    e.magic = 0x56737450;
    e.object = self;
    e.dispatcher = chunkDispatch;
    e.setParameter = chunkSetParameter;
    e.getParameter = chunkGetParameter;
    e.processReplacing = chunkProcess;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing | effFlagsIsSynth | effFlagsProgramChunks;
    e.uniqueID = 0x4b505243;
    e.version = 1;
    lastChunkEffect = self;
    return &e;
}

InternalPluginFormat::Type engineWithChunks()
{
    // The engine's entry, started from a stand-in entry function.
    auto entry = kavi::getOmbrelithPluginType();
    entry.factory = [] { return kavi::createHostedVstFromMainFunction (reinterpret_cast<void*> (&chunkMain), 44100.0, 256); };
    return entry;
}
} // namespace

TEST (PluginChain, HostedEngineStateTravelsAsItsChunk)
{
    // A format of its own with the engine entry comes before the catalogue's.
    juce::Array<juce::AudioPluginFormat*> formats;
    auto* format = new InternalPluginFormat();
    format->addType (engineWithChunks());
    formats.add (format);
    formats.add (makeTestFormat());
    auto chain = std::make_unique<TestChain> (std::make_unique<juce::AudioProcessorGraph>(), formats);

    auto tree = makeTree ({ "MidiInspector", "Ombrelith", "Volume" });
    tree.getChild (1).setProperty (PG::stateData, encode (juce::MemoryBlock ("restored-chunk", 14)), nullptr);
    chain->setSerialisedState (tree);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    ASSERT_NE (lastChunkEffect, nullptr);
    auto* effect = lastChunkEffect;
    EXPECT_EQ (effect->setCalls, 1);
    EXPECT_EQ (effect->lastSet.toString(), "restored-chunk");
    EXPECT_TRUE (describeConnections (chain->getGraph()).contains ("Chunky>Volume:0-0"));

    EXPECT_EQ (decode (chain->getStateForSerialisation().getChild (1)[PG::stateData]).toString(), "engine-chunk");

    effect->reportedSize = 0; // an empty chunk with an address
    EXPECT_EQ (chain->getStateForSerialisation().getChild (1)[PG::stateData].toString(), "0.");

    effect->reportedSize = 134217729; // too large: saved as its state information
    const auto fallback = chain->getStateForSerialisation().getChild (1)[PG::stateData].toString();
    EXPECT_NE (decode (fallback).toString(), "engine-chunk");

    effect->reportedSize = -1;
    effect->giveAddress = false; // no address: state information too
    EXPECT_EQ (chain->getStateForSerialisation().getChild (1)[PG::stateData].toString(), fallback);
}

namespace
{
/** A host transport that plays from bar 1 at 120 bpm and advances with every block. */
struct PlayingTransport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / rate);
        info.setPpqPosition ((double) samples / rate * 2.0);
        return info;
    }
    juce::int64 samples = 0;
    double rate = 48000.0;
};
} // namespace

TEST (PluginChain, GrooveGeneratorAndMidiEffectsPassNotesToTheEngine)
{
    // The generator and the MIDI effects sit between the inspector and the
    // engine; a note sent into the chain plays a pad at every block size.
    // The groove generator replaces incoming notes with its patterns' (none
    // here) unless it is bypassed: the note plays only through a bypassed one.
    const std::vector<std::vector<const char*>> layouts {
        { "MidiInspector", "KelvaneGrooveGen", "Ombrelith", "Volume" },
        { "MidiInspector", "KelvaneArpeggiator", "Ombrelith", "Volume" },
        { "MidiInspector", "KelvaneChordGenerator", "Ombrelith", "Volume" },
        { "MidiInspector", "Transposer", "Ombrelith", "Volume" },
        { "MidiInspector", "KelvaneGrooveGen", "KelvaneArpeggiator", "KelvaneChordGenerator", "Transposer", "Ombrelith",
          "Vodiv", "Volume" },
    };
    for (const auto& [layout, bypassGenerator] : std::vector<std::pair<std::vector<const char*>, bool>> {
             { layouts[0], false }, { layouts[0], true }, { layouts[1], false }, { layouts[2], false },
             { layouts[3], false }, { layouts[4], true } })
    {
        SCOPED_TRACE (bypassGenerator ? "generator bypassed" : "");
        SCOPED_TRACE (layout[1]);
        auto chain = makeTestChain();
        juce::ValueTree tree (ids::PluginGraph::typeId);
        for (const auto* type : layout)
            tree.appendChild (juce::ValueTree (juce::Identifier (type)), nullptr);
        chain->setSerialisedState (tree);
        ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
        for (int i = 0; i < tree.getNumChildren(); ++i)
            ASSERT_NE (chain->getNodeForTree (tree.getChild (i)), nullptr) << tree.getChild (i).getType().toString();
        const bool hasGenerator = juce::String (layout[1]) == "KelvaneGrooveGen";
        if (hasGenerator)
        {
            juce::AudioProcessorParameter* bypass = nullptr;
            for (auto* parameter : processorOf (*chain, tree.getChild (1))->getParameters())
                if (parameter->getName (64) == "Bypass")
                    bypass = parameter;
            ASSERT_NE (bypass, nullptr);
            bypass->setValue (bypassGenerator ? 1.0f : 0.0f);
        }
        const bool shouldSound = ! hasGenerator || bypassGenerator;

        auto& graph = chain->getGraph();
        for (const int blockSize : { 1, 64, 4096 })
        {
            SCOPED_TRACE (blockSize);
            PlayingTransport transport;
            graph.setPlayHead (&transport);
            graph.prepareToPlay (transport.rate, blockSize);
            juce::AudioBuffer<float> buffer (2, blockSize);
            float peak = 0.0f;
            bool finite = true;
            const int total = 24000;
            for (int done = 0; done < total; done += blockSize)
            {
                juce::MidiBuffer midi;
                if (done == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110), 0);
                buffer.clear();
                graph.processBlock (buffer, midi);
                transport.samples += blockSize;
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < blockSize; ++s)
                    {
                        const float v = buffer.getSample (c, s);
                        finite = finite && std::isfinite (v);
                        peak = std::max (peak, std::abs (v));
                    }
            }
            graph.releaseResources();
            EXPECT_TRUE (finite);
            if (shouldSound)
                EXPECT_GT (peak, 1.0e-3f);
            else
                EXPECT_EQ (peak, 0.0f);
            EXPECT_LT (peak, 4.0f);
        }
        graph.setPlayHead (nullptr);
    }
}
