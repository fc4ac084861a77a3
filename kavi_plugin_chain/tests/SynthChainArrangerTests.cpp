#include <gtest/gtest.h>

#include "kavi_plugin_chain/SynthChainArranger.h"
#include "kavi_plugin_chain/tests/ChainTestSupport.h"

#include <atomic>
#include <climits>
#include <thread>

using namespace kavi;
using namespace kavi::test;
namespace PG = kavi::ids::PluginGraph;

namespace
{
struct PresetListener : SynthChainArranger::Listener
{
    void synthPresetChanged (const juce::String& uid) override { calls.add ("synth " + uid); }
    void synthStateChanged() override { ++stateChanges; }
    void midiEffectPresetChanged (int p, const juce::String& uid) override { calls.add ("midi " + juce::String (p) + " " + uid); }
    void audioEffectPresetChanged (int p, const juce::String& uid) override { calls.add ("audio " + juce::String (p) + " " + uid); }
    juce::StringArray calls;
    int stateChanges = 0;
};

struct ArrangerFixture : ::testing::Test
{
    ArrangerFixture() : chain (makeTestChain()), arranger (*chain, &undoManager) {}

    void add (PluginType type, int index = INT_MAX)
    {
        arranger.addPlugin (getPluginFormatType (type).description, PluginTypeHelpers::getFromType (type).identifier, index);
    }

    void addTest (const char* name, int index = INT_MAX)
    {
        arranger.addPlugin (testDescription (name, testTypes().at (name)), juce::Identifier (name), index);
    }

    juce::StringArray types() const
    {
        juce::StringArray result;
        for (const auto& entry : arranger.getTree())
            result.add (entry.getType().toString());
        return result;
    }

    juce::UndoManager undoManager;
    std::unique_ptr<TestChain> chain;
    KadiZeruvChainArranger arranger;
};
} // namespace

TEST_F (ArrangerFixture, DefaultDrumLayoutLandsInSlotOrderAndIsBuilt)
{
    const std::vector<PluginType> layout { PluginType::MidiInspector, PluginType::Ombrelith, PluginType::Vodiv, PluginType::Vodiv,
                                           PluginType::Vodiv, PluginType::Vodiv, PluginType::Volume };
    testing::internal::CaptureStdout();
    for (auto type : layout)
        add (type);
    EXPECT_EQ (types(), juce::StringArray ({ "MidiInspector", "Ombrelith", "Vodiv", "Vodiv", "Vodiv", "Vodiv", "Volume" }));
    EXPECT_EQ (arranger.getTree(), chain->getChainTree());

    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ (arranger.getSynthType(), PluginType::Ombrelith);
    EXPECT_NE (arranger.getSynthProcessor(), nullptr);
    EXPECT_EQ (getTypesMatchingDescription (isAudioEffect, arranger.getTree(), *chain),
               juce::Array<PluginType> ({ PluginType::Vodiv, PluginType::Vodiv, PluginType::Vodiv, PluginType::Vodiv, PluginType::Volume }));

    // Both calls the processor core makes after a wiring find the inspector in place.
    arranger.addPluginIfNotAlreadyThere (PluginType::MidiInspector, -1);
    arranger.addPluginIfNotAlreadyThere (PluginType::MidiInspector, INT_MAX);
    EXPECT_EQ (types().size(), 7);
}

TEST_F (ArrangerFixture, PlacesEachClassWhereItBelongs)
{
    add (PluginType::MidiInspector);
    addTest ("TestSynth");
    add (PluginType::Volume);
    EXPECT_EQ (types(), juce::StringArray ({ "MidiInspector", "TestSynth", "Volume" }));

    addTest ("TestSynth", 0); // a second synth is never added
    add (PluginType::Ombrelith);
    EXPECT_EQ (types().size(), 3);

    struct Case
    {
        const char* what;
        bool midi;
        int index;
        int expectedPosition;
    };
    for (const auto& c : { Case { "MIDI effect at 0", true, 0, 0 }, Case { "MIDI effect at 9", true, 9, 2 },
                           Case { "MIDI effect at -5", true, -5, 0 }, Case { "audio effect at 0", false, 0, 4 },
                           Case { "audio effect at end", false, INT_MAX, 7 } })
    {
        const auto before = types();
        if (c.midi)
            addTest ("TestMidiFx", c.index);
        else
            add (PluginType::Limiter, c.index);
        const auto after = types();
        ASSERT_EQ (after.size(), before.size() + 1) << c.what;
        EXPECT_EQ (after[c.expectedPosition], c.midi ? "TestMidiFx" : "Limiter") << c.what << " " << after.joinIntoString (",");
    }
}

TEST_F (ArrangerFixture, AudioEffectAtZeroGoesBeforeTheSynth)
{
    add (PluginType::MidiInspector);
    addTest ("TestSynth");
    add (PluginType::Volume, 0);
    EXPECT_EQ (types(), juce::StringArray ({ "MidiInspector", "Volume", "TestSynth" }));
}

TEST_F (ArrangerFixture, UnknownTypesCountAsMidiEffects)
{
    arranger.getTree().appendChild (juce::ValueTree ("NoSuchPlugin"), nullptr);
    addTest ("TestSynth");
    EXPECT_EQ (types(), juce::StringArray ({ "NoSuchPlugin", "TestSynth" }));
    EXPECT_EQ (getIdentifiersMatchingDescription (isMidiEffect, arranger.getTree(), *chain),
               juce::Array<juce::Identifier> ({ juce::Identifier ("NoSuchPlugin") }));
    EXPECT_EQ (getIndexToInsertSynth (arranger.getTree(), *chain), 1);
    EXPECT_EQ (getIndexToInsertSynth (juce::ValueTree(), *chain), 0);
}

TEST_F (ArrangerFixture, AddsTheInspectorWhenAnotherMidiEffectLeads)
{
    addTest ("TestMidiFx");
    addTest ("TestSynth");
    arranger.addPluginIfNotAlreadyThere (PluginType::MidiInspector, -1);
    EXPECT_EQ (types(), juce::StringArray ({ "MidiInspector", "TestMidiFx", "TestSynth" }));
    arranger.addPluginIfNotAlreadyThere (PluginType::Volume, INT_MAX);
    arranger.addPluginIfNotAlreadyThere (PluginType::Volume, INT_MAX);
    EXPECT_EQ (types(), juce::StringArray ({ "MidiInspector", "TestMidiFx", "TestSynth", "Volume" }));
}

TEST_F (ArrangerFixture, ReportsPresetChanges)
{
    PresetListener listener;
    arranger.addListener (&listener);
    add (PluginType::MidiInspector);
    addTest ("TestSynth");
    add (PluginType::Limiter);
    add (PluginType::StereoPan);
    add (PluginType::Volume);
    auto tree = arranger.getTree();

    tree.getChild (1).setProperty (PG::presetUid, "kit-1", nullptr);
    tree.getChild (1).setProperty (PG::presetUid, "", nullptr);
    tree.getChild (4).setProperty (PG::presetUid, "fx-3", nullptr); // third audio effect, first is entry 2
    tree.getChild (0).setProperty (PG::presetUid, "arp", nullptr);
    EXPECT_EQ (listener.calls, juce::StringArray ({ "synth kit-1", "audio 2 fx-3", "midi 0 arp" }));

    EXPECT_EQ (arranger.getSynthPresetUid(), "");
    tree.getChild (1).setProperty (PG::presetUid, "kit-2", nullptr);
    EXPECT_EQ (arranger.getSynthPresetUid(), "kit-2");
    EXPECT_EQ (arranger.getPresetUidFromAudioEffect (2), "fx-3");
    EXPECT_EQ (arranger.getPresetUidFromAudioEffect (-1), "");
    EXPECT_EQ (arranger.getPresetUidFromAudioEffect (3), "");
    arranger.removeListener (&listener);
}

TEST_F (ArrangerFixture, BypassesTheSynthOnceAndListensToIt)
{
    PresetListener listener;
    arranger.addListener (&listener);
    add (PluginType::MidiInspector);
    addTest ("TestSynth");
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));

    auto* synth = chain->getProcessorOfType<TestProcessor>();
    ASSERT_NE (synth, nullptr);
    const int resets = synth->resets;

    arranger.setSynthBypassed (false); // not bypassed: nothing
    arranger.setSynthBypassed (true);
    arranger.setSynthBypassed (true);
    EXPECT_EQ (synth->resets, resets + 1);
    EXPECT_TRUE (chain->getNodeForTree (arranger.getTree().getChild (1))->isBypassed());
    arranger.setSynthBypassed (false);
    EXPECT_FALSE (chain->getNodeForTree (arranger.getTree().getChild (1))->isBypassed());

    synth->updateHostDisplay();
    EXPECT_EQ (listener.stateChanges, 1);
    arranger.removeListener (&listener);
}

TEST_F (ArrangerFixture, BypassingTheSynthWhilePlayingNeverResetsItDuringABlock)
{
    // The engine switch is flipped on this (the message) thread while a host
    // plays in real time on its own; every reset takes a while, so that a
    // reset meeting a block is seen.
    add (PluginType::MidiInspector);
    addTest ("TestSynth");
    chain->getGraph().prepareToPlay (44100.0, 64);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    auto* synth = chain->getProcessorOfType<TestProcessor>();
    ASSERT_NE (synth, nullptr);

    TestProcessor::restoreMilliseconds() = 2;
    TestProcessor::overlaps() = 0;
    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        while (! done)
        {
            chain->processBlock (buffer, midi, false);
            ++blocks;
        }
    });

    const int resets = synth->resets;
    for (int i = 0; i < 40; ++i)
    {
        arranger.setSynthBypassed (i % 2 == 0);
        const int before = blocks;
        while (blocks - before < 2)
            std::this_thread::yield();
    }
    done = true;
    audio.join();
    TestProcessor::restoreMilliseconds() = 0;

    EXPECT_EQ (synth->resets, resets + 20);
    EXPECT_EQ (TestProcessor::overlaps().load(), 0);
}

TEST_F (ArrangerFixture, InsertionsCanBeUndone)
{
    add (PluginType::MidiInspector);
    undoManager.beginNewTransaction();
    add (PluginType::Volume);
    ASSERT_TRUE (waitForState (*chain, PluginChain::connected));
    const int nodes = chain->getGraph().getNumNodes();

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (types(), juce::StringArray ("MidiInspector"));
    EXPECT_EQ (chain->getGraph().getNumNodes(), nodes - 1);
}
