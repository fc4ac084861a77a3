#include <gtest/gtest.h>

#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"
#include "kavi_CUBELS_controllers/programs/PadColours.h"
#include "kavi_ostrel_plugin_cards/DrumpadView.h"
#include "kavi_ostrel_plugin_core/processor/ZRQPresetUpgrades.h"
#include "kavi_internal_plugins/tests/MessagePump.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace kavi;

namespace
{
juce::StringArray childTypes (const juce::ValueTree& tree)
{
    juce::StringArray types;
    for (auto child : tree)
        types.add (child.getType().toString());
    return types;
}

const juce::StringArray defaultChain { "MidiInspector", "Ombrelith", "Vodiv", "Vodiv", "Vodiv", "Vodiv", "Volume" };

juce::ValueTree readState (OstrelPluginProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::ValueTree::readFromData (block.getData(), block.getSize());
}

/** The instance's saved state with the keyboard's hardware octave set to
    `octave`, as bytes; empty when the state has no keyboard. */
juce::MemoryBlock stateWithHardwareOctave (OstrelPluginProcessor& processor, int octave)
{
    auto changed = readState (processor);
    auto keyboard = changed.getChildWithName (ids::OstrelState::typeId).getChildWithName (ids::KeyboardState::typeId);
    if (! keyboard.isValid())
        return {};
    keyboard.setProperty (ids::KeyboardState::hardwareOctave, octave, nullptr);
    juce::MemoryOutputStream bytes;
    changed.writeToStream (bytes);
    return bytes.getMemoryBlock();
}

void restore (OstrelPluginProcessor& processor, const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    processor.setStateInformation (stream.getData(), (int) stream.getDataSize());
}

bool waitUntilBuilt (OstrelPluginProcessor& processor)
{
    auto& chain = processor.getCoreDependencies().pluginChain;
    return test::pumpUntil ([&] { return chain.getBuildState() == PluginChain::connected && ! chain.isUpdatePending(); }, 5000);
}

/** A host transport the tests move by hand. */
struct FakeHostPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (timeInSamples);
        info.setPpqPosition (ppq);
        info.setIsLooping (looping);
        info.setLoopPoints (LoopPoints { loopStart, loopStart + 4.0 });
        if (bpm > 0.0)
            info.setBpm (bpm);
        return info;
    }

    bool playing = true, looping = false;
    juce::int64 timeInSamples = 0;
    double ppq = 0.0, loopStart = 0.0, bpm = 0.0;
};

juce::MidiBuffer oneNote (int position)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), position);
    return midi;
}
} // namespace

TEST (Processor, FreshInstance)
{
    OstrelPluginProcessor processor;
    EXPECT_EQ (processor.getName(), "Kavi Kelvane Rodev");
    EXPECT_EQ (processor.getTailLengthSeconds(), 10.0);
    EXPECT_TRUE (processor.acceptsMidi() && processor.producesMidi());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBusCount (true), 0);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());

    juce::AudioProcessor::BusesLayout layout;
    for (auto [set, supported] : { std::pair { juce::AudioChannelSet::mono(), true }, { juce::AudioChannelSet::stereo(), true },
                                   { juce::AudioChannelSet::create5point1(), false }, { juce::AudioChannelSet::disabled(), false } })
    {
        layout.outputBuses = { set };
        layout.inputBuses = { juce::AudioChannelSet::stereo() };
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), supported) << set.getDescription();
    }

    auto& core = processor.getCoreDependencies();
    EXPECT_EQ (childTypes (core.synthChainArranger.getTree()), defaultChain);
    EXPECT_EQ (core.pluginChain.getGraph().getSampleRate(), 44100.0);
    EXPECT_EQ (core.pluginChain.getGraph().getBlockSize(), 128);
}

TEST (Processor, DefaultChainBuildsEveryPlugIn)
{
    OstrelPluginProcessor processor;
    ASSERT_TRUE (waitUntilBuilt (processor));
    auto& chain = processor.getCoreDependencies().pluginChain;
    auto tree = chain.getChainTree();
    EXPECT_EQ (childTypes (tree), defaultChain);
    for (int i = 0; i < tree.getNumChildren(); ++i) // inspector, engine, four racks, volume stage
        EXPECT_NE (chain.getNodeForTree (tree.getChild (i)), nullptr) << tree.getChild (i).getType().toString();
}

TEST (SavedState, ExactTreeOfAFreshInstance)
{
    OstrelPluginProcessor processor;
    const auto root = readState (processor);
    EXPECT_EQ (root.getType(), ids::KaviKelvaneOstrel);
    ASSERT_EQ (root.getNumProperties(), 1);
    EXPECT_EQ (root[ids::version].toString(), "1.2.0");
    EXPECT_EQ (childTypes (root), juce::StringArray ({ "PluginGraph", "CubelsClient", "GUIState" }));
    EXPECT_EQ (childTypes (root.getChild (0)), defaultChain);
    EXPECT_EQ (childTypes (root.getChild (1)), juce::StringArray ({ "Devices" }));

    const auto instance = root.getChild (2);
    EXPECT_EQ (childTypes (instance), juce::StringArray ({ "ParameterState", "GUIState", "keyboardState", "cubelsConnectivityState" }));
    EXPECT_EQ (instance.getChild (0).getNumChildren(), 77);
    EXPECT_EQ ((int) instance.getChild (2)[ids::KeyboardState::hardwareOctave], 4);
    EXPECT_TRUE ((bool) instance.getChild (3)[ids::CubelsConnectivityState::enabled]);
    // The live parameter tree was never lent to the saved tree.
    EXPECT_FALSE (processor.getCoreDependencies().parameters->valueTreeState.state.getParent().isValid());
}

TEST (SavedState, RoundTripIntoAFreshInstance)
{
    juce::ValueTree saved;
    {
        OstrelPluginProcessor source;
        ASSERT_TRUE (waitUntilBuilt (source));
        auto& state = source.getCoreDependencies().state;
        auto& params = state.parameters;
        params.global.bpm->setValueNotifyingHost (params.global.bpm->convertTo0to1 (97.5f));
        params.vodiv.instances[2].x->setValueNotifyingHost (0.42f);
        state.guiState.state.setProperty (ids::GUIState::windowSize, "1 2 3 4", nullptr);
        state.keyboardState.hardwareOctave = 6;
        state.connectivityState.enabled = false;
        source.getCoreDependencies().hardwareClient.getOrCreateConfigNodeForUid (77).setProperty ("role", "synthPlayer", nullptr);
        saved = readState (source);
    }

    OstrelPluginProcessor target;
    ASSERT_TRUE (waitUntilBuilt (target));
    restore (target, saved);
    ASSERT_TRUE (waitUntilBuilt (target));

    auto& state = target.getCoreDependencies().state;
    EXPECT_FLOAT_EQ (state.parameters.global.bpm->get(), 97.5f);
    EXPECT_NEAR (state.parameters.vodiv.instances[2].x->get() / 100.0f, 0.42f, 0.01f);
    EXPECT_EQ (state.guiState.state[ids::GUIState::windowSize].toString(), "1 2 3 4");
    EXPECT_EQ ((int) state.keyboardState.hardwareOctave.getValue(), 6);
    EXPECT_FALSE ((bool) state.connectivityState.enabled.getValue());
    EXPECT_EQ (target.getCoreDependencies().hardwareClient.getOrCreateConfigNodeForUid (77)["role"].toString(), "synthPlayer");

    juce::MemoryBlock first, second;
    {
        juce::MemoryOutputStream stream (first, false);
        saved.writeToStream (stream);
    }
    target.getStateInformation (second);
    EXPECT_EQ (first, second);
}

TEST (SavedState, VersionsDecideUpgradeAndValidation)
{
    auto stateWith = [] (const juce::var& version, const juce::StringArray& chain) {
        juce::ValueTree root (ids::KaviKelvaneOstrel);
        if (! version.isVoid())
            root.setProperty (ids::version, version, nullptr);
        juce::ValueTree graph (ids::PluginGraph::typeId);
        graph.setProperty ("keep", 1, nullptr);
        for (auto& type : chain)
            graph.appendChild (juce::ValueTree (type).setProperty ("stateData", "x", nullptr), nullptr);
        root.appendChild (graph, nullptr);
        return root;
    };
    const juce::StringArray sixOfDefault { "MidiInspector", "Ombrelith", "Vodiv", "Vodiv", "Vodiv", "Vodiv" };
    const juce::StringArray badChain { "MidiInspector", "Halvern", "Vodiv", "Vodiv", "Vodiv", "Vodiv", "Volume" };

    const struct
    {
        juce::var version;
        juce::StringArray chain;
        const char* expectedVersion;
        juce::StringArray expectedChain;
        bool storedStatesKept;
    } cases[] = {
        { {}, sixOfDefault, "0.1.0", defaultChain, true },                     // no version: 0.0.0, upgraded
        { "0.0.7", sixOfDefault, "0.1.0", defaultChain, true },
        { "0.1.0", sixOfDefault, "0.1.0", defaultChain, false },               // not upgraded, then invalid
        { "0.10.3", defaultChain, "0.10.3", defaultChain, true },
        { "2.0.0", badChain, "2.0.0", defaultChain, false },
        { "1.2.0", juce::StringArray ({ "MidiInspector", "Ombrelith", "Bogus", "Vodiv", "Vodiv", "Vodiv", "Volume" }), "1.2.0", defaultChain, false },
        { "1.2.0", juce::StringArray(), "1.2.0", defaultChain, false },
        { "abc", badChain, "abc", badChain, true },                            // no version: handed on as read
        { "1.2", badChain, "1.2", badChain, true },
        { "99999999999.0.0", badChain, "99999999999.0.0", badChain, true },    // overflow counts as no version
    };

    for (const auto& c : cases)
    {
        const auto result = ZRQPresetUpgrades::upgradeAndValidate (stateWith (c.version, c.chain));
        const auto graph = result.getChildWithName (ids::PluginGraph::typeId);
        EXPECT_EQ (result[ids::version].toString(), c.expectedVersion) << c.version.toString();
        EXPECT_EQ (childTypes (graph), c.expectedChain) << c.version.toString();
        EXPECT_EQ ((int) graph["keep"], 1);
        EXPECT_EQ (graph.getChild (0).hasProperty ("stateData"), c.storedStatesKept) << c.version.toString();
    }
}

TEST (SavedState, ApplicatorAppliesKnownChildrenAndKeepsMissingValues)
{
    OstrelPluginProcessor processor;
    ASSERT_TRUE (waitUntilBuilt (processor));
    auto& state = processor.getCoreDependencies().state;
    state.keyboardState.hardwareOctave = 3;
    state.parameters.global.bpm->setValueNotifyingHost (state.parameters.global.bpm->convertTo0to1 (150.0f));

    // Another type at the root: no upgrade, no validation; only the first chain counts.
    juce::ValueTree root ("SomethingElse");
    juce::ValueTree instance (ids::OstrelState::typeId);
    juce::ValueTree gui (gui::ids::GUIState::typeId);
    gui.setProperty (ids::GUIState::windowSize, "5 5 5 5", nullptr).setProperty (ids::GUIState::overlayIsActive, true, nullptr);
    instance.appendChild (gui, nullptr);
    instance.appendChild (juce::ValueTree (ids::KeyboardState::typeId).setProperty (ids::KeyboardState::autoConnectToKaviSw, false, nullptr), nullptr);
    root.appendChild (instance, nullptr);
    for (auto type : { "Volume", "MidiInspector" })
    {
        juce::ValueTree graph (ids::PluginGraph::typeId);
        graph.appendChild (juce::ValueTree (type), nullptr);
        root.appendChild (graph, nullptr);
    }

    restore (processor, root);
    ASSERT_TRUE (waitUntilBuilt (processor));

    EXPECT_EQ (state.guiState.state.getNumProperties(), 2);
    EXPECT_FALSE (state.guiState.state.hasProperty (ids::GUIState::activeOverlayAdjacentBounds));
    EXPECT_EQ (state.guiState.state[ids::GUIState::windowSize].toString(), "5 5 5 5");
    EXPECT_EQ ((int) state.keyboardState.hardwareOctave.getValue(), 3); // absent: kept
    EXPECT_FALSE ((bool) state.keyboardState.autoConnect.getValue());
    EXPECT_FLOAT_EQ (state.parameters.global.bpm->get(), 150.0f);   // no "ParameterState": kept
    // The first chain was applied (the MIDI hooks then put an inspector first).
    const juce::StringArray expectedChain ({ "MidiInspector", "Volume" });
    auto& chain = processor.getCoreDependencies().pluginChain;
    test::pumpUntil ([&] { return childTypes (chain.getChainTree()) == expectedChain; }, 3000);
    EXPECT_EQ (childTypes (chain.getChainTree()), expectedChain);

    // Garbage changes nothing.
    const char garbage[] = "not a state at all";
    processor.setStateInformation (garbage, (int) sizeof (garbage));
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ ((int) state.keyboardState.hardwareOctave.getValue(), 3);
}

TEST (SavedState, OffThreadRestoresCoalesceAndDestructionCancels)
{
    auto stateWithOctave = [] (int octave) {
        juce::ValueTree root ("Other");
        juce::ValueTree instance (ids::OstrelState::typeId);
        instance.appendChild (juce::ValueTree (ids::KeyboardState::typeId).setProperty (ids::KeyboardState::hardwareOctave, octave, nullptr), nullptr);
        root.appendChild (instance, nullptr);
        return root;
    };

    {
        OstrelPluginProcessor processor;
        auto& octave = processor.getCoreDependencies().state.keyboardState.hardwareOctave;
        int changes = 0;
        struct Counter : juce::Value::Listener
        {
            int& n;
            explicit Counter (int& c) : n (c) {}
            void valueChanged (juce::Value&) override { ++n; }
        } counter (changes);
        octave.addListener (&counter);

        std::thread worker ([&] {
            restore (processor, stateWithOctave (1));
            restore (processor, stateWithOctave (2));
        });
        worker.join();
        EXPECT_EQ ((int) octave.getValue(), 4); // not applied yet
        test::pumpUntil ([&] { return (int) octave.getValue() == 2; }, 1000);
        test::pumpFor (50);
        EXPECT_EQ ((int) octave.getValue(), 2);
        EXPECT_EQ (changes, 1);
        octave.removeListener (&counter);
    }

    {
        auto processor = std::make_unique<OstrelPluginProcessor>();
        std::thread worker ([&] { restore (*processor, stateWithOctave (1)); });
        worker.join();
        processor.reset(); // the pending restore is dropped with the instance
        test::pumpFor (50);
    }
}

TEST (SavedState, HostThreadRestoreSetsEveryParameterBeforeReturning)
{
    OstrelPluginProcessor processor;
    ASSERT_TRUE (waitUntilBuilt (processor));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // Every automatable parameter is moved away from its saved value, then
    // the state is restored from a host thread and read back at once, as a
    // VST3 host does through its edit controller.
    std::vector<juce::AudioProcessorParameter*> moved;
    std::vector<float> savedValues;
    for (auto* parameter : processor.getParameters())
    {
        if (! parameter->isAutomatable())
            continue;
        const float before = parameter->getValue();
        parameter->setValueNotifyingHost (before > 0.5f ? 0.0f : 1.0f);
        if (parameter->getValue() == before)
            continue;
        moved.push_back (parameter);
        savedValues.push_back (before);
    }
    ASSERT_GE (moved.size(), (size_t) 60);

    std::vector<float> readBack;
    std::thread host ([&] {
        processor.setStateInformation (saved.getData(), (int) saved.getSize());
        for (auto* parameter : moved)
            readBack.push_back (parameter->getValue());
    });
    host.join();

    for (size_t i = 0; i < moved.size(); ++i)
        EXPECT_NEAR (readBack[i], savedValues[i], 1e-5f) << moved[i]->getName (64);

    // The message thread then applies the rest of the state; the parameters
    // keep their values and the saved state comes back byte for byte.
    test::pumpFor (100);
    for (size_t i = 0; i < moved.size(); ++i)
        EXPECT_NEAR (moved[i]->getValue(), savedValues[i], 1e-5f) << moved[i]->getName (64);
    juce::MemoryBlock again;
    processor.getStateInformation (again);
    EXPECT_TRUE (again == saved);
}

TEST (SavedState, HostThreadSaveRightAfterRestoreGivesTheRestoredState)
{
    OstrelPluginProcessor processor;
    ASSERT_TRUE (waitUntilBuilt (processor));
    auto& octave = processor.getCoreDependencies().state.keyboardState.hardwareOctave;

    const auto changedBytes = stateWithHardwareOctave (processor, 1);
    ASSERT_FALSE (changedBytes.isEmpty());

    // The host restores and saves at once from its own thread, while the
    // message loop runs here.
    juce::MemoryBlock saved;
    std::atomic<bool> done { false };
    std::thread host ([&] {
        processor.setStateInformation (changedBytes.getData(), (int) changedBytes.getSize());
        processor.getStateInformation (saved);
        done = true;
    });
    EXPECT_TRUE (test::pumpUntil ([&] { return done.load(); }, 5000));
    host.join();

    EXPECT_EQ ((int) octave.getValue(), 1);
    EXPECT_TRUE (saved == changedBytes);
}

TEST (SavedState, SaveWhileTheMessageThreadIsBusyGivesTheRestoredState)
{
    OstrelPluginProcessor processor;
    ASSERT_TRUE (waitUntilBuilt (processor));

    const auto changedBytes = stateWithHardwareOctave (processor, 2);
    ASSERT_FALSE (changedBytes.isEmpty());

    // The message thread (this one) stays busy until the save has given up
    // waiting for it: the restore is still pending when the host saves.
    juce::MemoryBlock saved;
    std::atomic<bool> done { false };
    std::thread host ([&] {
        processor.setStateInformation (changedBytes.getData(), (int) changedBytes.getSize());
        processor.getStateInformation (saved);
        done = true;
    });
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (! done && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (10);
    EXPECT_TRUE (done.load()) << "the save waits for a busy message thread without bound";
    EXPECT_TRUE (test::pumpUntil ([&] { return done.load(); }, 5000));
    host.join();

    EXPECT_TRUE (saved == changedBytes);
    // Applied once the message thread is free again.
    EXPECT_TRUE (waitUntilBuilt (processor));
    EXPECT_TRUE (test::pumpUntil ([&] { return (int) processor.getCoreDependencies().state.keyboardState.hardwareOctave.getValue() == 2; }, 5000));
}

TEST (SavedState, StoredParameterValuesSkipUnknownAndNonNumbers)
{
    OstrelPluginProcessor processor;
    auto& parameters = *processor.getCoreDependencies().parameters;
    juce::AudioProcessorParameter* volume = parameters.global.volume;
    auto* bpm = parameters.global.bpm;
    const float volumeBefore = volume->getValue();

    juce::ValueTree stored (ids::ParameterState);
    stored.appendChild (juce::ValueTree ("PARAM").setProperty ("id", bpm->getParameterID(), nullptr).setProperty ("value", 100.0, nullptr), nullptr);
    stored.appendChild (juce::ValueTree ("PARAM").setProperty ("id", "noSuchParameter", nullptr).setProperty ("value", 1.0, nullptr), nullptr);
    stored.appendChild (juce::ValueTree ("PARAM").setProperty ("id", parameters.global.volume->getParameterID(), nullptr).setProperty ("value", std::nan (""), nullptr), nullptr);
    stored.appendChild (juce::ValueTree ("PARAM").setProperty ("id", parameters.global.volume->getParameterID(), nullptr), nullptr);

    EXPECT_EQ (parameters.applyStoredValues (stored), 1);
    EXPECT_FLOAT_EQ (bpm->get(), 100.0f);
    EXPECT_EQ (volume->getValue(), volumeBefore);
    EXPECT_EQ (parameters.applyStoredValues (juce::ValueTree ("Other")), 0);
}

//==============================================================================
namespace
{
struct BlockFixture : testing::Test
{
    static constexpr int blockSize = 64;
    OstrelPluginProcessor processor;
    FakeHostPlayHead host;
    juce::AudioBuffer<float> buffer { 2, blockSize };

    void SetUp() override
    {
        ASSERT_TRUE (waitUntilBuilt (processor));
        processor.setPlayHead (&host);
        processor.prepareToPlay (48000.0, blockSize);
    }

    juce::MidiBuffer process (juce::MidiBuffer midi, int numSamples = blockSize)
    {
        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
        processor.processBlock (buffer, midi);
        return midi;
    }

    static std::vector<std::pair<int, int>> describe (const juce::MidiBuffer& midi)
    {
        std::vector<std::pair<int, int>> events; // (position, controller or -note)
        for (const auto event : midi)
        {
            const auto m = event.getMessage();
            events.emplace_back (event.samplePosition, m.isController() ? m.getControllerNumber() * 100 + m.getChannel() : -m.getNoteNumber());
        }
        return events;
    }
};
} // namespace

TEST_F (BlockFixture, PositionJumpSilencesNotesAndKeepsEventsInsideTheBlock)
{
    struct Case
    {
        const char* what;
        bool playing, looping;
        double ppqAfterLoopStart;
        juce::int64 move;
        bool expectJump;
    };
    const Case cases[] = {
        { "move beyond two blocks", true, false, 1.0, 2 * blockSize + 1, true },
        { "move of exactly two blocks", true, false, 1.0, 2 * blockSize, false },
        { "loop restart inside the window", true, true, 0.005, -100000, false },
        { "backward jump past the window", true, true, 0.02, -100000, true },
        { "host stopped", false, false, 1.0, 100000, false },
    };

    for (const auto& c : cases)
    {
        host.playing = true;
        host.looping = false;
        host.timeInSamples = 1000000;
        process ({});

        host.playing = c.playing;
        host.looping = c.looping;
        host.loopStart = 10.0;
        host.ppq = 10.0 + c.ppqAfterLoopStart;
        host.timeInSamples += c.move;
        const auto out = describe (process (oneNote (5)));

        if (c.expectJump)
        {
            // All notes off on every channel at the first sample, then the
            // note where it was.
            ASSERT_EQ (out.size(), 17u) << c.what;
            for (int channel = 0; channel < 16; ++channel)
                EXPECT_EQ (out[(size_t) channel], std::make_pair (0, 12300 + channel + 1)) << c.what;
            EXPECT_EQ (out[16], std::make_pair (5, -60)) << c.what;
        }
        else
        {
            EXPECT_EQ (out, (std::vector<std::pair<int, int>> { { 5, -60 } })) << c.what;
        }
    }

    // A stopped block still stores its position (the internal transport's, at
    // 0, while the host is stopped): the next playing block compares with it.
    host.playing = true;
    host.looping = false;
    EXPECT_EQ (describe (process (oneNote (1))).size(), 17u);
    EXPECT_EQ (describe (process (oneNote (1))).size(), 1u);

    // In a short block too, the notes keep their samples, after the sixteen
    // all-notes-off messages.
    host.timeInSamples += 100000;
    juce::MidiBuffer twoNotes;
    twoNotes.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    twoNotes.addEvent (juce::MidiMessage::noteOff (1, 60), 3);
    const auto shortBlock = process (twoNotes, 8);
    ASSERT_EQ (shortBlock.getNumEvents(), 18);
    int index = 0;
    for (const auto event : shortBlock)
    {
        EXPECT_EQ (event.samplePosition, index == 17 ? 3 : 0);
        EXPECT_EQ (event.getMessage().isController(), index < 16);
        if (index == 17)
        {
            EXPECT_TRUE (event.getMessage().isNoteOff());
        }
        ++index;
    }
}

TEST_F (BlockFixture, MidiOutIsThisBlocksMidiOnly)
{
    host.playing = false;
    EXPECT_EQ (process (oneNote (3)).getNumEvents(), 1);
    EXPECT_EQ (process ({}).getNumEvents(), 0);
}

// A host that prepares and runs the plug-in on its own thread gets this
// block's MIDI back from the first block after every prepare.
TEST (BlockProcessing, PrepareOffTheMessageThreadIsReadyForTheFirstBlock)
{
    OstrelPluginProcessor processor;
    ASSERT_TRUE (waitUntilBuilt (processor));

    std::vector<int> returned;
    std::atomic<bool> finished { false };
    std::thread host ([&] {
        juce::AudioBuffer<float> buffer (2, 32);
        for (const auto& [rate, block] : { std::pair { 48000.0, 32 }, { 44100.0, 32 }, { 96000.0, 32 } })
        {
            processor.prepareToPlay (rate, block);
            auto midi = oneNote (block - 1);
            processor.processBlock (buffer, midi);
            returned.push_back (midi.getNumEvents() == 1 ? midi.getFirstEventTime() : -1);
        }
        finished = true;
    });
    test::pumpUntil ([&] { return finished.load(); }, 10000);
    host.join();
    EXPECT_EQ (returned, (std::vector<int> { 31, 31, 31 }));
}

TEST (BlockProcessing, OfflineBlockRightAfterARestoreSoundsAndNeverHangs)
{
    // A host bounces right after restoring, while the plug-in's message
    // thread is held up: the block must neither wait for that thread while
    // holding what it needs, nor come out silent.
    OstrelPluginProcessor processor;
    ASSERT_TRUE (waitUntilBuilt (processor));
    processor.prepareToPlay (48000.0, 512);
    const auto saved = readState (processor);

    std::atomic<bool> finished { false };
    std::thread watchdog ([&] {
        for (int i = 0; i < 600 && ! finished; ++i)
            juce::Thread::sleep (100);
        if (! finished)
        {
            std::fprintf (stderr, "FAIL: the offline block after a restore never returned (deadlock)\n");
            std::_Exit (1);
        }
    });

    float firstBlock = 0.0f, laterBlocks = 0.0f;
    std::thread host ([&] {
        processor.setNonRealtime (true);
        processor.releaseResources(); // the graph drops its processing order
        auto passed = std::make_shared<juce::WaitableEvent>();
        juce::MessageManager::callAsync ([passed] { passed->signal(); });
        passed->wait (10000);

        juce::MessageManager::callAsync ([] { juce::Thread::sleep (2500); }); // a busy message thread
        restore (processor, saved);
        processor.prepareToPlay (48000.0, 512); // gives up waiting for the message thread
        for (int block = 0; block < 4; ++block)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            buffer.clear();
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36, 0.8f), 10);
            processor.processBlock (buffer, midi);
            (block == 0 ? firstBlock : laterBlocks) += buffer.getRMSLevel (0, 0, 512) + buffer.getRMSLevel (1, 0, 512);
        }
        finished = true;
    });
    test::pumpUntil ([&] { return finished.load(); }, 60000);
    host.join();
    watchdog.join();
    EXPECT_GT (firstBlock, 1e-4f);
    EXPECT_GT (laterBlocks, 1e-4f);
}

TEST (BlockProcessing, HeldStateLockSilencesTheBlock)
{
    OstrelPluginProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    auto& transport = processor.getKelvanePlayHead().internalTransport;
    transport.playing = true;

    juce::AudioBuffer<float> buffer (2, 64);
    buffer.applyGain (0.0f);
    buffer.setSample (1, 10, 0.7f);
    auto midi = oneNote (7);
    {
        const juce::SpinLock::ScopedLockType writing (processor.getStateLock());
        processor.processBlock (buffer, midi);
    }
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
    EXPECT_EQ (midi.getNumEvents(), 1);
    EXPECT_EQ (midi.getFirstEventTime(), 7);
    EXPECT_EQ (transport.timeInSamples, 0);
}

TEST (BlockProcessing, InternalTransportAdvancesWithoutHostPlayHead)
{
    OstrelPluginProcessor processor;
    processor.prepareToPlay (48000.0, 480);
    auto& transport = processor.getKelvanePlayHead().internalTransport;
    transport.playing = true;
    transport.bpm = 120.0;

    juce::AudioBuffer<float> buffer (1, 480);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (transport.timeInSamples, 480);
    EXPECT_NEAR (transport.ppqPosition, 0.02, 1e-12);

    // With a host play head that gives no tempo, host sync keeps the last tempo.
    FakeHostPlayHead host;
    host.playing = false;
    processor.setPlayHead (&host);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (transport.bpm.load(), 120.0);
    EXPECT_EQ (transport.timeInSamples, 480); // a host play head exists: no advance
    host.bpm = 133.0;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (transport.bpm.load(), 133.0);
}

TEST (BlockProcessing, APadNoteSoundsOnBothChannelsThroughTheWholeChain)
{
    OstrelPluginProcessor processor;
    ASSERT_TRUE (waitUntilBuilt (processor));
    processor.prepareToPlay (48000.0, 512);
    float left = 0.0f, right = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        if (block == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, 0.8f), 10);
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
        left += buffer.getRMSLevel (0, 0, 512);
        right += buffer.getRMSLevel (1, 0, 512);
    }
    EXPECT_GT (left, 1e-3f);
    EXPECT_GT (right, 1e-3f);
}

TEST (Instance, DeviceProgramsLightPadsInTheEditorsPartColours)
{
    OstrelPluginProcessor processor;
    for (auto kind : { DrumPad::PartKind::kick, DrumPad::PartKind::snare, DrumPad::PartKind::hiHat })
    {
        EXPECT_EQ (CubelPadColours::getPartColour (kind), DrumPad::getColour (kind));
        EXPECT_NE (CubelPadColours::getPartColour (kind), CubelPadColours::unknownPartColour);
    }
}
