#include <gtest/gtest.h>

#include "kavi_midi_effects/MidiEffects.h"
#include "kavi_midi_effects/ParameterValueWithRangeBinding.h"
#include "kavi_patterns/tests/TestSources.h"

using namespace kavi;

namespace
{
juce::MidiBuffer passThrough (juce::AudioProcessor& p)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 5);
    juce::AudioBuffer<float> audio (0, 64);
    p.prepareToPlay (48000.0, 64);
    p.processBlock (audio, midi);
    return midi;
}
} // namespace

TEST (MidiEffects, AreMidiEffectsThatPassNotesThrough)
{
    std::vector<std::unique_ptr<juce::AudioProcessor>> effects;
    effects.push_back (std::make_unique<KelvaneArpeggiator>());
    effects.push_back (std::make_unique<KelvaneChordGenerator>());
    effects.push_back (std::make_unique<Transposer>());
    effects.push_back (std::make_unique<CubelsArpeggiator>());
    effects.push_back (std::make_unique<CubelsChordGenerator>());
    for (auto& e : effects)
    {
        EXPECT_TRUE (e->isMidiEffect()) << e->getName();
        EXPECT_EQ (e->getTotalNumOutputChannels(), 0);
        const auto out = passThrough (*e);
        ASSERT_EQ (out.getNumEvents(), 1);
        EXPECT_EQ ((*out.begin()).getMessage().getNoteNumber(), 60);
    }

    juce::PluginDescription d;
    CubelsArpeggiator().fillInPluginDescription (d);
    EXPECT_EQ (d.fileOrIdentifier, "internal:arpeggiator");
    EXPECT_EQ (d.category, "MIDI");
    EXPECT_EQ (d.manufacturerName, "KAVI");
}

TEST (MidiEffects, TransposerAndArpeggiatorKeepTheirState)
{
    Transposer t;
    EXPECT_TRUE (t.parameters.state.hasType ("KAVITransposer"));
    for (auto* id : { "Bypass", "PitchShift", "Root", "Scale" })
        EXPECT_NE (t.parameters.getParameter (id), nullptr) << id;
    EXPECT_EQ (t.parameters.getParameter ("Scale")->getText (t.parameters.getParameter ("Scale")->convertTo0to1 (9.0f), 64), "Pentatonic Major");
    t.parameters.getParameter ("PitchShift")->setValueNotifyingHost (0.75f);
    juce::MemoryBlock block;
    t.getStateInformation (block);

    Transposer u;
    u.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (u.parameters.getParameter ("PitchShift")->getValue(), 0.75f);

    const juce::String path ("/tmp/anything.xml");
    u.parameters.getParameter ("PitchShift")->setValueNotifyingHost (0.25f);
    u.setStateInformation (path.toRawUTF8(), (int) path.getNumBytesAsUTF8());
    EXPECT_FLOAT_EQ (u.parameters.getParameter ("PitchShift")->getValue(), 0.25f);

    KelvaneArpeggiator arp;
    EXPECT_TRUE (arp.parameters.state.hasType (ArpParams::valueTreeId));
    EXPECT_EQ (arp.parameters.state[ArpParams::versionId].toString(), "1.0.0");
    EXPECT_EQ (arp.getParameters().size(), 15);
    int changes = 0;
    ScopedConnection c = arp.stateBroadcaster.onStateChanged.connect ([&] { ++changes; });
    arp.parameters.state.setProperty ("x", 1, nullptr);
    EXPECT_EQ (changes, 1);
}

TEST (MidiEffects, ChordGeneratorTakesKeyAndMpeSettings)
{
    KelvaneChordGenerator chords;
    chords.setKeyInformation (Scales::Type::minor, Scales::Root::D);
    EXPECT_EQ ((int) chords.chordState[ids::ChordGen::rootNote], 2);
    chords.setMPELegacyMode (12, { 1, 17 });
    EXPECT_TRUE (chords.instrument.isLegacyModeEnabled());
    juce::MPEZoneLayout layout;
    layout.setUpperZone (5);
    chords.setMPEZoneLayout (layout);
    EXPECT_FALSE (chords.instrument.isLegacyModeEnabled());
}

TEST (Scales, NamesAndSnapping)
{
    EXPECT_EQ (Scales::typeAsString (Scales::Type::major), "Major");
    EXPECT_EQ (Scales::typeAsString (Scales::Type::harmonicMinor), "Harmonic Minor");
    EXPECT_EQ (Scales::typeAsString (static_cast<Scales::Type> (19)), "");
    EXPECT_EQ (Scales::rootAsString (Scales::Root::FSharp), "F#");
    EXPECT_EQ (Scales::snapToScale (61, Scales::Type::major, Scales::Root::C), 60);
    EXPECT_EQ (Scales::snapToScale (61, Scales::Type::major, Scales::Root::D), 61);
}

TEST (BroadcastsMidiMetaData, DeliversInOrderOnTheMessageThread)
{
    KelvaneArpeggiator arp;
    std::vector<int> got;
    ScopedConnection c = arp.onMidiGenerated.connect ([&] (const juce::MidiMessage& m, const ExpressiveNote::MetaData& d) {
        got.push_back (m.getNoteNumber() * 1000 + (int) d.getItem (ExpressiveNote::noteIndexId));
    });
    for (int i = 0; i < 600; ++i)
    {
        ExpressiveNote::MetaData d;
        d.setItem (ExpressiveNote::noteIndexId, i % 100);
        arp.broadcastMidi (juce::MidiMessage::noteOn (1, 10 + i % 50, (juce::uint8) 1), d);
    }
    kavi::test::pumpMessages (100);
    ASSERT_EQ (got.size(), (size_t) BroadcastsMidiMetaData::fifoCapacity - 1);
    EXPECT_EQ (got[0], 10000);
    EXPECT_EQ (got[1], 11001);
}

TEST (ParameterValueWithRangeBinding, BindsBothWays)
{
    struct Host : juce::AudioProcessor
    {
        Host()
            : juce::AudioProcessor (BusesProperties()),
              state (*this, nullptr, "S", { std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Swing", 1 }, "Swing", juce::NormalisableRange<float> (0.0f, 2.0f), 0.5f) })
        {
        }
        const juce::String getName() const override { return "Host"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
        juce::AudioProcessorValueTreeState state;
    } host;

    juce::ValueTree tree ("Lens");
    tree.setProperty ("swingFeel", 0.0, nullptr);
    juce::Value value = tree.getPropertyAsValue ("swingFeel", nullptr);
    ParameterValueWithRangeBinding binding (host.state, "Swing", value, true);
    EXPECT_FLOAT_EQ ((float) (double) tree["swingFeel"], 0.5f);

    host.state.getParameter ("Swing")->setValueNotifyingHost (0.75f);
    kavi::test::pumpMessages (50);
    EXPECT_FLOAT_EQ ((float) (double) tree["swingFeel"], 1.5f);

    tree.setProperty ("swingFeel", 1.0, nullptr);
    kavi::test::pumpMessages (50);
    EXPECT_FLOAT_EQ (host.state.getParameter ("Swing")->getValue(), 0.5f);

    juce::Value plain;
    ParameterValueWithRangeBinding unknown (host.state, "Nope", plain, true);
    EXPECT_EQ (unknown.range.end, 1.0f);
}
