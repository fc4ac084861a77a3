#include <gtest/gtest.h>

#include "kavi_core_framework/state/StandardPluginSerialisation.h"
#include "kavi_kelvane_grooves_core/KelvaneGrooveGen.h"
#include "kavi_patterns/PatternIds.h"
#include "kavi_patterns/tests/TestSources.h"

using namespace kavi;
using P = ids::Patterns;

namespace
{
struct TestPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        return info;
    }
    double bpm = 120.0, ppq = 0.0;
    bool playing = true;
};

juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MidiBuffer runBlock (juce::AudioProcessor& p, juce::MidiBuffer midi = {}, int samples = 512)
{
    juce::AudioBuffer<float> audio (0, samples);
    p.processBlock (audio, midi);
    return midi;
}

GrooveKitPatterns* kitOf (PatternGroupProcessor& p, int layer)
{
    return dynamic_cast<GrooveKitPatterns*> (p.group.layers[layer]->lenses.getFirst());
}

void fillLayer (PatternGroupProcessor& p, int layer, int noteNumber)
{
    auto* kit = kitOf (p, layer);
    ASSERT_NE (kit, nullptr);
    ExpressiveNote n;
    n.noteNumber = noteNumber;
    n.lengthInBeats = 0.5;
    kit->clips[0].clip.setNotes ({ n }, nullptr);
    p.group.enablePattern (layer, true);
}

int countNoteOns (const juce::MidiBuffer& midi, int noteNumber)
{
    int count = 0;
    for (const auto e : midi)
        count += e.getMessage().isNoteOn() && e.getMessage().getNoteNumber() == noteNumber ? 1 : 0;
    return count;
}
} // namespace

TEST (PatternGroupProcessor, BuildsItsStateAndParameters)
{
    PatternGroupProcessor p;
    EXPECT_EQ (p.getName(), "KAVI Patterns");
    EXPECT_TRUE (p.isMidiEffect());
    EXPECT_EQ (p.getParameters().size(), 7);
    for (auto* type : { "PatternGroup", "PatternModulations", "MultiPointLine", "PatternGroupProcessorParameters" })
        EXPECT_TRUE (p.state.getChildWithName (type).isValid()) << type;
    EXPECT_EQ (p.group.layers.size(), 16);
    EXPECT_FALSE (p.isPatternEnabled (-1));
    EXPECT_FALSE (p.isPatternEnabled (20));
    EXPECT_FALSE (p.isPatternEnabled (0));

    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (p.liveExpressionInterval, 689);
}

TEST (PatternGroupProcessor, AdvancesTimeAndPlaysEnabledLayers)
{
    PatternGroupProcessor p;
    p.prepareToPlay (48000.0, 512);
    fillLayer (p, 0, 36);
    EXPECT_TRUE (p.isPatternEnabled (0));

    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 90), 3);
    auto out = runBlock (p, in);
    EXPECT_EQ (countNoteOns (out, 100), 0); // input is consumed
    EXPECT_EQ (countNoteOns (out, 36), 1);
    EXPECT_DOUBLE_EQ (p.beatPosition, 512.0 / 48000.0 * 2.0);

    // The loop comes round every 8 beats; a note on a block boundary once.
    int total = 0;
    for (int i = 0; i < 375; ++i)
        total += countNoteOns (runBlock (p, {}, 512), 36);
    EXPECT_EQ (total, 1);
}

TEST (PatternGroupProcessor, BypassPassesMidiButStillWritesPendingMessages)
{
    PatternGroupProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.scheduler.add (0.0, juce::MidiMessage::noteOff (2, 50), {});
    p.bypassParameter->setValueNotifyingHost (1.0f);
    fillLayer (p, 0, 36);

    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (1, 100, (juce::uint8) 90), 3);
    auto out = runBlock (p, in);
    EXPECT_EQ (countNoteOns (out, 100), 1);
    EXPECT_EQ (countNoteOns (out, 36), 0);
    EXPECT_EQ (out.getNumEvents(), 2);
    EXPECT_GT (p.beatPosition, 0.0);
}

TEST (PatternGroupProcessor, FollowsTheHostTransportAcrossAJump)
{
    PatternGroupProcessor p;
    TestPlayHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 480);
    fillLayer (p, 0, 36);

    head.ppq = 7.99;
    auto out = runBlock (p, {}, 4800); // 7.99 ... 8.19: the loop's note at 8
    EXPECT_EQ (countNoteOns (out, 36), 1);
    head.ppq = 0.0; // looped back
    out = runBlock (p, {}, 4800);
    EXPECT_EQ (countNoteOns (out, 36), 1);
    head.ppq = 0.2;
    out = runBlock (p, {}, 4800);
    int offs = 0;
    for (const auto e : out)
        offs += e.getMessage().isNoteOff() && e.getMessage().getNoteNumber() == 36 ? 1 : 0;
    EXPECT_EQ (offs, 1); // the note started before the jump still ends
    p.setPlayHead (nullptr);
}

TEST (PatternGroupProcessor, StateRoundTripsAndBadStatesChangeNothing)
{
    PatternGroupProcessor a;
    kitOf (a, 2)->numLoops.setValue (9);
    const auto saved = stateOf (a);

    PatternGroupProcessor b;
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (kitOf (b, 2)->numLoops.getFloat(), 9.0f);

    const juce::String wrong ("<Other/>");
    b.setStateInformation (wrong.toRawUTF8(), (int) wrong.getNumBytesAsUTF8());
    EXPECT_EQ (kitOf (b, 2)->numLoops.getFloat(), 9.0f);
    EXPECT_TRUE (b.state.hasType (P::PatternGroupProcessor));

    // A host's state that names a file is not read; the plug-in's own
    // callers may name one.
    PatternGroupProcessor c;
    kitOf (c, 2)->numLoops.setValue (3);
    auto file = juce::File::createTempFile ("xml");
    file.replaceWithData (saved.getData(), saved.getSize());
    const auto path = file.getFullPathName();
    c.setStateInformation (path.toRawUTF8(), (int) path.getNumBytesAsUTF8());
    EXPECT_EQ (kitOf (c, 2)->numLoops.getFloat(), 3.0f);
    EXPECT_TRUE (c.restoreState (path.toRawUTF8(), (int) path.getNumBytesAsUTF8(), true));
    EXPECT_EQ (kitOf (c, 2)->numLoops.getFloat(), 9.0f);
    file.deleteFile();
}

TEST (PatternGroupProcessor, RepeatedRestoresBeforeABlockKeepEveryGestureMute)
{
    PatternGroupProcessor source;
    source.group.layers[3]->state.setProperty (P::timbreBypassed, true, nullptr);
    source.group.layers[5]->state.setProperty (P::pressureBypassed, true, nullptr);
    const auto saved = stateOf (source);

    PatternGroupProcessor p;
    p.prepareToPlay (48000.0, 512);
    for (int i = 0; i < 3; ++i)
        p.setStateInformation (saved.getData(), (int) saved.getSize());
    runBlock (p);
    using T = ExpressiveNote::Expression::Type;
    EXPECT_TRUE (p.player.isGestureMuted (39, T::timbre));
    EXPECT_TRUE (p.player.isGestureMuted (41, T::pressure));
    EXPECT_FALSE (p.player.isGestureMuted (39, T::pressure));
    EXPECT_FALSE (p.player.isGestureMuted (36, T::timbre));
}

TEST (PatternGroupProcessor, MacrosModulateMappedParameters)
{
    PatternGroupProcessor source;
    auto* kit = kitOf (source, 0);
    juce::ValueTree modulation ("Modulation");
    modulation.setProperty (P::modulationSource, "Macro2", nullptr);
    modulation.setProperty (P::paramId, "selector", nullptr);
    modulation.setProperty (P::intensity, 1.0, nullptr);
    modulation.setProperty (P::lensUid, kit->lensUid, nullptr);
    source.state.getChildWithName (P::PatternModulations).appendChild (modulation, nullptr);
    juce::ValueTree stray ("Modulation");
    stray.setProperty (P::modulationSource, "Macro1", nullptr);
    stray.setProperty (P::paramId, "selector", nullptr);
    stray.setProperty (P::lensUid, 999999, nullptr);
    source.state.getChildWithName (P::PatternModulations).appendChild (stray, nullptr);
    const auto saved = stateOf (source);

    PatternGroupProcessor p;
    for (int i = 0; i < 2; ++i) // the second restore replaces lenses the map points into
        p.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (p.modulationMap.getNumEntries(), 1u);
    p.valueTreeState.getParameter ("Macro2")->setValueNotifyingHost (0.5f);
    EXPECT_FLOAT_EQ (kitOf (p, 0)->selector.getFloat(), 0.5f);
}

TEST (PatternGroupProcessor, SwingFollowsTheMasterShuffle)
{
    PatternGroupProcessor p;
    p.group.masterChain.addLens (juce::ValueTree (P::ShuffleLens), -1);
    p.attachState();
    auto* shuffle = dynamic_cast<ShuffleLens*> (p.group.masterChain.lenses.getLast());
    ASSERT_NE (shuffle, nullptr);
    p.swingParameter->setValueNotifyingHost (1.0f);
    kavi::test::pumpMessages (100);
    EXPECT_FLOAT_EQ (shuffle->swing.getFloat(), 1.0f);
}

//==============================================================================
TEST (KelvaneGrooveGen, BindsPadsAndSwitchesLayers)
{
    KelvaneGrooveGen gen;
    gen.prepareToPlay (48000.0, 512);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_TRUE (gen.isPatternEnabled (i));
        EXPECT_TRUE (dynamic_cast<ExpressionBindLens*> (gen.group.layers[i]->lenses.getLast()) != nullptr);
    }
    EXPECT_EQ (gen.getModulationCurves().size(), 5u);
    EXPECT_EQ (gen.state.getChildWithName (MultiPointLine::valueTreeId).getNumChildren(), 5);

    juce::MidiBuffer in;
    in.addEvent (juce::MidiMessage::noteOn (3, 38, (juce::uint8) 100), 0);
    runBlock (gen, in);
    auto* binder = dynamic_cast<ExpressionBindLens*> (gen.group.layers[2]->lenses.getLast());
    EXPECT_EQ (binder->boundChannel.load(), 3);

    gen.commands.push (KelvaneGrooveGen::SoloPattern { 4, true });
    runBlock (gen);
    EXPECT_TRUE (gen.isPatternEnabled (4));
    EXPECT_FALSE (gen.isPatternEnabled (5));
    gen.commands.push (KelvaneGrooveGen::SoloPattern { 4, false });
    gen.commands.push (KelvaneGrooveGen::BypassPattern { 5, true });
    runBlock (gen);
    EXPECT_FALSE (gen.isPatternEnabled (5));
    EXPECT_TRUE (gen.isPatternEnabled (6));
    gen.group.layers[6]->state.setProperty (P::bypassed, true, nullptr);
    runBlock (gen);
    EXPECT_FALSE (gen.isPatternEnabled (6));

    juce::MPEZoneLayout upper;
    upper.setUpperZone (15);
    gen.setMPEZoneLayout (upper);
    runBlock (gen);
    EXPECT_EQ (gen.scheduler.getChannelAssigner().findMidiChannelForNewNote (60), 15);

    const auto saved = stateOf (gen);
    KelvaneGrooveGen other;
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (other.group.layers[0]->lenses.size(), 2); // one binder per layer, not two
}
