#include <gtest/gtest.h>

#include "tests/support/FixedMPEConfigurationState.h"
#include "tests/support/TestEnvironment.h"

#include "kavi_internal_plugins/InternalPluginCatalogue.h"
#include "kavi_internal_plugins/MidiMessageTransmitter.h"
#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_ostrel_plugin_core/hooks/MidiHooks.h"
#include "kavi_ostrel_plugin_core/hooks/OstrelStateChangeHooks.h"
#include "kavi_midi_effects/MidiEffects.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_CUBELS_controllers/CubelsAttachments.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"

#include <climits>
#include <thread>

using namespace kavi;

namespace
{
/** The built-in format, with the arpeggiator and chord generator made by the
    stand-ins in place of the catalogue's factories (lookups take the first entry). */
juce::Array<juce::AudioPluginFormat*> formatsWithMidiEffects()
{
    auto* format = new InternalPluginFormat();
    format->addType ({ getPluginFormatType (PluginType::KelvaneArpeggiator).description,
                       [] { return std::unique_ptr<juce::AudioProcessor> (std::make_unique<KelvaneArpeggiator>()); } });
    format->addType ({ getPluginFormatType (PluginType::KelvaneChordGenerator).description,
                       [] { return std::unique_ptr<juce::AudioProcessor> (std::make_unique<KelvaneChordGenerator>()); } });
    for (const auto& [type, entry] : getListOfInternalPluginTypes())
        format->addType (entry);
    juce::Array<juce::AudioPluginFormat*> formats;
    formats.add (format);
    return formats;
}

juce::ValueTree entryOf (PluginType type) { return juce::ValueTree (PluginTypeHelpers::getFromType (type).identifier); }

juce::ValueTree makeTree (std::initializer_list<PluginType> types)
{
    juce::ValueTree tree (ids::PluginGraph::typeId);
    for (auto type : types)
        tree.appendChild (entryOf (type), nullptr);
    return tree;
}

struct ChainFixture : testing::Test
{
    /** Waits until the chain is wired and stays so (the hooks may add entries after a wiring). */
    bool settle()
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            if (! test::pumpUntil ([&] { return chain.getBuildState() == PluginChain::connected && ! chain.isUpdatePending(); }, 5000))
                return false;
            test::pumpFor (30);
            if (chain.getBuildState() == PluginChain::connected && ! chain.isUpdatePending())
                return true;
        }
        return false;
    }

    juce::StringArray types() const
    {
        juce::StringArray result;
        for (auto entry : chain.getChainTree())
            result.add (entry.getType().toString());
        return result;
    }

    KaviPluginChain chain { std::make_unique<juce::AudioProcessorGraph>(), formatsWithMidiEffects() };
};

juce::MidiMessage noteOn (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }

ExpressiveNote::MetaData metaWithNote (int index)
{
    ExpressiveNote::MetaData m;
    m.setItem (ExpressiveNote::noteIndexId, index);
    return m;
}

struct MidiRecord
{
    juce::MidiMessage message;
    ExpressiveNote::MetaData metaData;
};
} // namespace

//==============================================================================
TEST (BroadcastsMidiMetaData, DeliversOnTheMessageThreadInOrderAndDropsWhatDoesNotFit)
{
    KelvaneArpeggiator arp;
    std::vector<MidiRecord> received;
    ScopedConnection c = arp.onMidiGenerated.connect ([&] (const juce::MidiMessage& m, const ExpressiveNote::MetaData& d) { received.push_back ({ m, d }); });

    // The audio thread queues; nothing is delivered until the message thread runs.
    std::thread audio ([&] {
        for (int i = 0; i < 3; ++i)
            arp.broadcastMidi (noteOn (60 + i), metaWithNote (i));
    });
    audio.join();
    EXPECT_TRUE (received.empty());
    ASSERT_TRUE (test::pumpUntil ([&] { return received.size() == 3; }, 1000));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (received[(size_t) i].message.getNoteNumber(), 60 + i);
        EXPECT_EQ ((int) received[(size_t) i].metaData.getItem (ExpressiveNote::noteIndexId), i);
        EXPECT_TRUE (received[(size_t) i].metaData.getItem (ExpressiveNote::layerIndexId).isVoid());
    }

    // A message thread that falls behind loses the newest pairs, never the order.
    received.clear();
    for (int i = 0; i < 700; ++i)
        arp.broadcastMidi (juce::MidiMessage::controllerEvent (1, 1, i % 128), metaWithNote (i));
    test::pumpFor (50);
    ASSERT_GE (received.size(), (size_t) BroadcastsMidiMetaData::fifoCapacity - 1);
    ASSERT_LE (received.size(), (size_t) BroadcastsMidiMetaData::fifoCapacity);
    for (size_t i = 0; i < received.size(); ++i)
        ASSERT_EQ ((int) received[i].metaData.getItem (ExpressiveNote::noteIndexId), (int) i);
}

TEST (ValueTreeStateChangeBroadcaster, FiresAtOnceAndLaterForAcceptedChangesOnly)
{
    juce::ValueTree state ("Arp"), ui ("UI");
    state.appendChild (ui, nullptr);
    ValueTreeStateChangeBroadcaster filtered (state, [] (const juce::ValueTree& t) { return ! t.hasType ("UI"); });
    ValueTreeStateChangeBroadcaster everything (state);

    int sync = 0, async = 0, all = 0;
    ScopedConnection c1 = filtered.onStateChanged.connect ([&] { ++sync; });
    ScopedConnection c2 = filtered.onStateChangedAsync.connect ([&] { ++async; });
    ScopedConnection c3 = everything.onStateChanged.connect ([&] { ++all; });

    const struct { const char* what; std::function<void()> change; int accepted; } cases[] = {
        { "property of the root", [&] { state.setProperty ("rate", 3, nullptr); }, 1 },
        { "property of the filtered child", [&] { ui.setProperty ("zoom", 2, nullptr); }, 0 },
        { "child added to the root", [&] { state.appendChild (juce::ValueTree ("Step"), nullptr); }, 1 },
        { "child added to the filtered child", [&] { ui.appendChild (juce::ValueTree ("Panel"), nullptr); }, 0 },
        { "child removed from the root", [&] { state.removeChild (1, nullptr); }, 1 },
    };
    for (const auto& t : cases)
    {
        sync = async = all = 0;
        t.change();
        EXPECT_EQ (sync, t.accepted) << t.what;
        EXPECT_EQ (all, 1) << t.what;
        EXPECT_EQ (async, 0) << t.what;
        test::pumpFor (20);
        EXPECT_EQ (async, t.accepted) << t.what;
    }
}

//==============================================================================
TEST_F (ChainFixture, StateChangeHooksFollowTheFirstArpeggiator)
{
    OstrelStateChangeHooks hooks (chain);
    int fired = 0;
    ScopedConnection c = hooks.onStateChanged.connect ([&] { ++fired; });

    // A chain without an arpeggiator never fires.
    auto plain = makeTree ({ PluginType::MidiInspector, PluginType::Volume });
    chain.setSerialisedState (plain);
    ASSERT_TRUE (settle());
    EXPECT_EQ (chain.getProcessorOfType<KelvaneArpeggiator>(), nullptr);
    plain.getChild (0).setProperty ("x", 1, nullptr);
    plain.removeChild (0, nullptr);
    ASSERT_TRUE (settle());
    EXPECT_EQ (fired, 0);

    // One filtered change fires exactly once, however often the chain was rebuilt.
    auto tree = makeTree ({ PluginType::MidiInspector, PluginType::KelvaneArpeggiator, PluginType::Volume });
    for (int rebuild = 1; rebuild <= 3; ++rebuild)
    {
        chain.setSerialisedState (tree);
        ASSERT_TRUE (settle());
        auto* arp = chain.getProcessorOfType<KelvaneArpeggiator>();
        ASSERT_NE (arp, nullptr);
        fired = 0;
        arp->state.setProperty ("rate", rebuild, nullptr);
        EXPECT_EQ (fired, 1) << "after rebuild " << rebuild;
    }

    // Deleting any node, here the MIDI inspector, disconnects until the next rebuild.
    auto* arp = chain.getProcessorOfType<KelvaneArpeggiator>();
    tree.removeChild (0, nullptr);
    fired = 0;
    arp->state.setProperty ("rate", 10, nullptr);
    EXPECT_EQ (fired, 0);
    ASSERT_TRUE (settle());
    ASSERT_EQ (chain.getProcessorOfType<KelvaneArpeggiator>(), arp);
    arp->state.setProperty ("rate", 11, nullptr);
    EXPECT_EQ (fired, 1);
}

//==============================================================================
struct MidiHooksFixture : ChainFixture
{
    MidiHooksFixture()
    {
        for (auto type : { PluginType::KelvaneArpeggiator, PluginType::KelvaneChordGenerator, PluginType::Volume })
            arranger.addPlugin (getPluginFormatType (type).description, PluginTypeHelpers::getFromType (type).identifier, INT_MAX);
    }

    void record()
    {
        connections.push_back (hooks.onArpeggiatorMidi.connect ([this] (const juce::MidiMessage& m, const ExpressiveNote::MetaData& d) { arpeggiator.push_back ({ m, d }); }));
        connections.push_back (hooks.onChordGeneratorMidi.connect ([this] (const juce::MidiMessage& m, const ExpressiveNote::MetaData& d) { chords.push_back ({ m, d }); }));
        connections.push_back (hooks.onMidiInputMessage.connect ([this] (juce::MidiInput* input, const juce::MidiMessage& m) {
            inputs.push_back (m);
            inputWasNull = inputWasNull && input == nullptr;
        }));
    }

    void clear()
    {
        arpeggiator.clear();
        chords.clear();
        inputs.clear();
    }

    juce::UndoManager undoManager;
    KadiZeruvChainArranger arranger { chain, &undoManager };
    test::FixedMPEConfigurationState mpe;
    MidiHooks hooks { chain, arranger, mpe };

    std::vector<MidiRecord> arpeggiator, chords;
    std::vector<juce::MidiMessage> inputs;
    bool inputWasNull = true;
    std::vector<ScopedConnection> connections;
};

TEST_F (MidiHooksFixture, RelaysTheArpeggiatorAndChordGeneratorOncePerMessage)
{
    record();
    ASSERT_TRUE (settle());
    EXPECT_EQ (types(), juce::StringArray ({ "MidiInspector", "KelvaneArpeggiator", "KelvaneChordGenerator", "MidiInspector", "Volume" }));

    // Rebuilt several times, each relay is connected once.
    for (int rebuild = 0; rebuild < 3; ++rebuild)
    {
        chain.setSerialisedState (arranger.getTree());
        ASSERT_TRUE (settle());
    }
    auto* arp = chain.getProcessorOfType<KelvaneArpeggiator>();
    auto* chordGen = chain.getProcessorOfType<KelvaneChordGenerator>();
    ASSERT_NE (arp, nullptr);
    ASSERT_NE (chordGen, nullptr);

    clear();
    arp->broadcastMidi (noteOn (60), metaWithNote (7));
    chordGen->broadcastMidi (noteOn (64), metaWithNote (8));
    chordGen->broadcastMidi (noteOn (67), metaWithNote (9));
    ASSERT_TRUE (test::pumpUntil ([&] { return arpeggiator.size() == 1 && chords.size() == 2; }, 1000));
    test::pumpFor (20);
    ASSERT_EQ (arpeggiator.size(), 1u);
    ASSERT_EQ (chords.size(), 2u);
    EXPECT_EQ (arpeggiator[0].message.getNoteNumber(), 60);
    EXPECT_EQ ((int) arpeggiator[0].metaData.getItem (ExpressiveNote::noteIndexId), 7);
    EXPECT_EQ (chords[0].message.getNoteNumber(), 64);
    EXPECT_EQ (chords[1].message.getNoteNumber(), 67);
    EXPECT_EQ ((int) chords[1].metaData.getItem (ExpressiveNote::noteIndexId), 9);
    EXPECT_TRUE (inputs.empty()); // generated notes are not the inspector's
}

TEST_F (MidiHooksFixture, DeletingANodeReleasesNotesOnEverySignalAndDetaches)
{
    ASSERT_TRUE (settle());
    auto* arp = chain.getProcessorOfType<KelvaneArpeggiator>();
    auto* chordGen = chain.getProcessorOfType<KelvaneChordGenerator>();
    ASSERT_NE (arp, nullptr);
    ASSERT_NE (chordGen, nullptr);
    record();

    const auto before = juce::Time::getMillisecondCounterHiRes() * 0.001;
    auto tree = arranger.getTree();
    tree.removeChild (0, nullptr); // the first MIDI inspector
    const auto after = juce::Time::getMillisecondCounterHiRes() * 0.001;

    ASSERT_EQ (arpeggiator.size(), 48u);
    ASSERT_EQ (chords.size(), 48u);
    ASSERT_EQ (inputs.size(), 48u);
    EXPECT_TRUE (inputWasNull);
    for (int i = 0; i < 48; ++i)
    {
        const int channel = i / 3 + 1;
        const int controller = std::array<int, 3> { 123, 120, 121 }[(size_t) (i % 3)];
        for (const auto* m : { &arpeggiator[(size_t) i].message, &chords[(size_t) i].message, &inputs[(size_t) i] })
        {
            ASSERT_EQ (m->getRawDataSize(), 3) << i;
            EXPECT_EQ (m->getRawData()[0], 0xB0 + channel - 1) << i;
            EXPECT_EQ (m->getControllerNumber(), controller) << i;
            EXPECT_EQ (m->getControllerValue(), 0) << i;
            EXPECT_GE (m->getTimeStamp(), before - 1e-6);
            EXPECT_LE (m->getTimeStamp(), after + 1e-6);
        }
        EXPECT_TRUE (arpeggiator[(size_t) i].metaData.isEmpty());
        EXPECT_TRUE (chords[(size_t) i].metaData.isEmpty());
        EXPECT_EQ (arpeggiator[(size_t) i].message.getTimeStamp(), inputs[0].getTimeStamp()); // one time for all
    }

    // Until the chain is wired again, what the effects generate reaches no listener.
    clear();
    arp->broadcastMidi (noteOn (60), {});
    arp->handleAsyncUpdate();
    chordGen->broadcastMidi (noteOn (64), {});
    chordGen->handleAsyncUpdate();
    EXPECT_TRUE (arpeggiator.empty());
    EXPECT_TRUE (chords.empty());

    ASSERT_TRUE (settle());
    ASSERT_EQ (chain.getProcessorOfType<KelvaneArpeggiator>(), arp);
    arp->broadcastMidi (noteOn (62), {});
    arp->handleAsyncUpdate();
    ASSERT_EQ (arpeggiator.size(), 1u);
    EXPECT_EQ (arpeggiator[0].message.getNoteNumber(), 62);
}

//==============================================================================
namespace
{
template <typename A, typename B>
bool declaredBefore (const A& a, const B& b)
{
    return reinterpret_cast<const char*> (&a) < reinterpret_cast<const char*> (&b);
}

/** Hands the library a finished scan's presets once its own scan (of the
    empty folders below the test home) is over. */
void installPresets (SoundLibrary& library, std::vector<Preset> presets)
{
    test::pumpUntil ([&] { return ! library.isLoading(); }, 5000);
    library.installResults ({}, std::move (presets), {});
}

Preset makePreset (const juce::String& name, const juce::String& uid, const juce::String& extension)
{
    static const auto folder = test::makeScratchFolder ("hook-presets");
    Preset preset (uid, {});
    preset.type = PluginType::Ombrelith;
    preset.name = name;
    preset.file = folder.getChildFile (uid + extension);
    preset.file.replaceWithText ("<state name=\"" + name + "\"/>");
    return preset;
}
} // namespace

TEST (CoreDependencyManager, ScrollersHooksAndControllerAttachmentsInPlace)
{
    OstrelPluginProcessor processor;
    auto& core = processor.getCoreDependencies();

    // Members are built in declaration order, and go in reverse.
    EXPECT_TRUE (declaredBefore (core.synthDataSource, core.synthPresetScroller));
    EXPECT_TRUE (declaredBefore (core.synthPresetScroller, core.vodivDataSource));
    EXPECT_TRUE (declaredBefore (core.midiHooks, core.stateChangeHooks));
    EXPECT_TRUE (declaredBefore (core.stateChangeHooks, core.padDataSource));
    EXPECT_TRUE (declaredBefore (core.padDataSource, core.padPresetScroller));
    EXPECT_TRUE (declaredBefore (core.padPresetScroller, core.padsSynchroniser));
    EXPECT_TRUE (declaredBefore (core.hardwareAnalyticsTracker, core.cubelsAttachments));
    EXPECT_TRUE (declaredBefore (core.cubelsAttachments, core.stateSynchroniser));

    const juce::String kitA = "0000000000000000000000000000001a", kitB = "0000000000000000000000000000001b";
    const juce::String partA = "0000000000000000000000000000002a", partB = "0000000000000000000000000000002b";
    installPresets (core.soundLibrary, { makePreset ("Kit A", kitA, ".preset"), makePreset ("Kit B", kitB, ".preset"),
                                    makePreset ("Part A", partA, ".Ombrelith_single"), makePreset ("Part B", partB, ".Ombrelith_single") });
    test::pumpFor (100);
    core.synthDataSource.handleAsyncUpdate();
    core.padDataSource.handleAsyncUpdate();

    // The kit scroller steps the chain's synth preset through the kits, wrapping.
    juce::StringArray kits;
    for (bool next : { true, true, true, false })
    {
        core.synthPresetScroller.setNextOrPreviousPreset (next);
        kits.add (core.synthChainArranger.getSynthPresetUid());
    }
    ASSERT_TRUE (kits[0] == kitA || kits[0] == kitB) << kits[0];
    EXPECT_NE (kits[1], kits[0]);
    EXPECT_EQ (kits[2], kits[0]);
    EXPECT_EQ (kits[3], kits[1]);

    // The pad scroller loads parts into the selected pad only.
    auto& pads = core.state.modeMembers.padState;
    pads.selectPad (3);
    core.padPresetScroller.setNextOrPreviousPreset (true);
    EXPECT_EQ (pads.pads[3].preset.uid, partA);
    core.padPresetScroller.setNextOrPreviousPreset (true);
    EXPECT_EQ (pads.pads[3].preset.uid, partB);
    core.padPresetScroller.setNextOrPreviousPreset (true);
    EXPECT_EQ (pads.pads[3].preset.uid, partA);
    core.padPresetScroller.setNextOrPreviousPreset (false);
    EXPECT_EQ (pads.pads[3].preset.uid, partB);
    EXPECT_TRUE (pads.pads[2].preset.uid.isEmpty());

    // The controller attachments follow the assignment signal: one entry per unit.
    auto* attachments = dynamic_cast<CubelsAttachments*> (core.cubelsAttachments.get());
    ASSERT_NE (attachments, nullptr);
    EXPECT_TRUE (attachments->getAttachments().empty());
    core.state.assignmentState.onAssignmentChanged (42u, CubelsAssignmentState::AssignmentType::synthPlayer);
    ASSERT_EQ (attachments->getAttachments().count (42u), 1u);
    EXPECT_EQ (attachments->getAttachments().at (42u), nullptr); // no device programs yet
}
