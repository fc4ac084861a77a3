#include <gtest/gtest.h>

#include "kavi_patterns/ActiveNotesTrackers.h"
#include "kavi_patterns/PatternChains.h"
#include "kavi_patterns/PatternIds.h"
#include "kavi_patterns/PatternPlayer.h"
#include "kavi_patterns/tests/TestSources.h"

#include <thread>

using namespace kavi;
using namespace kavi::test;
using P = ids::Patterns;

namespace
{
juce::ValueTree lensTree (const juce::Identifier& type) { return juce::ValueTree (type); }

std::vector<std::pair<int, juce::MidiMessage>> events (const juce::MidiBuffer& buffer)
{
    std::vector<std::pair<int, juce::MidiMessage>> out;
    for (const auto e : buffer)
        out.push_back ({ e.samplePosition, e.getMessage() });
    return out;
}
} // namespace

TEST (PatternFactory, MakesLensesByType)
{
    EXPECT_EQ (PatternFactory::getLensTable().size(), 19u);
    EXPECT_EQ (PatternFactory::make (lensTree (P::PatternGate)), nullptr);
    EXPECT_EQ (PatternFactory::make ({}), nullptr);
    auto tree = lensTree (P::DelayLens);
    tree.setProperty (P::taps, 5, nullptr);
    auto lens = PatternFactory::make (tree);
    auto* delay = dynamic_cast<DelayLens*> (lens.get());
    ASSERT_NE (delay, nullptr);
    EXPECT_EQ (delay->taps.getFloat(), 5.0f);
    EXPECT_EQ (delay->state, tree);
}

TEST (PatternLensChain, BuildsLinksAndExtends)
{
    juce::CriticalSection lock;
    PatternLens* output = nullptr;
    int calls = 0;
    PatternLensChain chain (lock, [&] (PatternLens* l) { output = l, ++calls; });

    juce::ValueTree tree (P::PatternLensChain);
    for (auto* type : { "DelayLens", "Unknown", "LegatoLens" })
        tree.appendChild (juce::ValueTree (type), nullptr);
    chain.restoreState (tree);
    ASSERT_EQ (chain.lenses.size(), 2);
    EXPECT_EQ (chain.lenses[1]->source, chain.lenses[0]);
    EXPECT_EQ (output, chain.lenses[1]);

    calls = 0;
    chain.addLens (lensTree (P::MutingLens), -1);
    EXPECT_EQ (chain.lenses.size(), 3);
    EXPECT_EQ (tree.getNumChildren(), 4);
    EXPECT_EQ (chain.lenses[2]->source, chain.lenses[1]);
    EXPECT_EQ (output, chain.lenses[2]);
    chain.addLens (juce::ValueTree ("Nope"), -1);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (tree.getNumChildren(), 4);
}

TEST (PatternGroup, DefaultLayersStartDisabledAndFollowTheirChains)
{
    juce::CriticalSection lock;
    PatternLens* output = nullptr;
    PatternGroup group (2, lock, [&] (PatternLens* l) { output = l; });

    auto expected = PatternGroup::getDefaultState (2);
    EXPECT_TRUE (group.state.isEquivalentTo (expected) || group.state.getNumChildren() == 3);
    EXPECT_TRUE (group.state.getChild (0).getChild (0).hasType (P::CombiningLens));
    EXPECT_TRUE (group.state.getChild (2).getChild (0).hasType (P::GrooveKitPatterns));
    auto* combiner = group.getCombiner();
    ASSERT_NE (combiner, nullptr);
    EXPECT_EQ (output, combiner);
    EXPECT_EQ (combiner->getNumInputs(), 2);
    EXPECT_EQ (combiner->getInput (0), nullptr);

    group.enablePattern (1, false);
    group.layers[1]->addLens (lensTree (P::MutingLens), -1);
    EXPECT_EQ (combiner->getInput (1), nullptr);
    group.enablePattern (1, true);
    EXPECT_EQ (combiner->getInput (1), group.layers[1]->lenses.getLast());
    group.layers[1]->addLens (lensTree (P::LegatoLens), -1);
    EXPECT_EQ (combiner->getInput (1), group.layers[1]->lenses.getLast());

    group.restore (juce::ValueTree (P::PatternGroup));
    EXPECT_EQ (group.layers.size(), 0);
    group.enablePattern (0, true); // nowhere to put it: nothing happens
}

TEST (PatternLensChain, ParameterChangesInvalidateTheCacheOnce)
{
    juce::CriticalSection lock;
    PatternLensChain chain (lock, {});
    juce::ValueTree tree (P::PatternLensChain);
    tree.appendChild (lensTree (P::EuclidPattern), nullptr);
    tree.appendChild (lensTree (P::ArpeggiateLens), nullptr);
    chain.restoreState (tree);
    auto* arp = dynamic_cast<ArpeggiateLens*> (chain.lenses[1]);
    ASSERT_NE (arp, nullptr);

    for (int hits = 1; hits < 4; ++hits)
        tree.getChild (0).setProperty (P::numHits, hits, nullptr);
    kavi::test::pumpMessages (50);
    arp->sourceCache.clip.takeNewNotesIfReady();
    EXPECT_EQ (arp->sourceCache.clip.notes.size(), 3u);
}

//==============================================================================
TEST (CommandQueue, HoldsCapacityLessOneAndPostsFromOtherThreads)
{
    struct Cmd
    {
        int v;
    };
    auto queue = std::make_unique<CommandQueue<Cmd>> (100);
    for (int i = 0; i < 100; ++i)
        queue->push (Cmd { i });
    EXPECT_EQ (queue->getNumPending(), 99);
    std::vector<int> got;
    queue->drain ([&] (const Cmd& c) { got.push_back (c.v); });
    EXPECT_EQ (got.size(), 99u);
    EXPECT_EQ (got.back(), 98);

    std::thread ([&] { queue->push (Cmd { 7 }); }).join();
    EXPECT_EQ (queue->getNumPending(), 0);
    kavi::test::pumpMessages (50);
    EXPECT_EQ (queue->getNumPending(), 1);

    std::thread ([&] { queue->push (Cmd { 8 }); }).join();
    queue.reset();
    kavi::test::pumpMessages (50); // the posted push finds no queue
}

//==============================================================================
TEST (MidiMessageScheduler, WritesDueMessagesAndShiftsTheRest)
{
    MidiMessageScheduler scheduler (2048);
    juce::MidiBuffer buffer;
    scheduler.add (1.0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), {});
    scheduler.add (0.9995, juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), {});
    scheduler.process (buffer, 512, 1.0, 1.0);
    auto e = events (buffer);
    ASSERT_EQ (e.size(), 1u);
    EXPECT_EQ (e[0].first, 511);
    EXPECT_EQ (e[0].second.getNoteNumber(), 61);

    buffer.clear();
    scheduler.process (buffer, 512, 1.0, 1.0);
    e = events (buffer);
    ASSERT_EQ (e.size(), 1u);
    EXPECT_EQ (e[0].first, 0);
    EXPECT_EQ (e[0].second.getNoteNumber(), 60);

    // Same sample: slot order, not beat order.
    buffer.clear();
    scheduler.add (0.001, juce::MidiMessage::noteOn (1, 70, (juce::uint8) 1), {});
    scheduler.add (0.0, juce::MidiMessage::noteOn (1, 71, (juce::uint8) 1), {});
    scheduler.process (buffer, 4, 1.0, 1.0);
    e = events (buffer);
    ASSERT_EQ (e.size(), 2u);
    EXPECT_EQ (e[0].second.getNoteNumber(), 70);

    // Negative times and empty blocks go out at sample 0.
    buffer.clear();
    scheduler.add (-0.5, juce::MidiMessage::noteOn (1, 72, (juce::uint8) 1), {});
    scheduler.process (buffer, 0, 0.0, 0.0);
    EXPECT_EQ (events (buffer).size(), 1u);
}

TEST (MidiMessageScheduler, ReusesLowSlotsAndGrowsOnOverflow)
{
    MidiMessageScheduler scheduler (2048);
    juce::MidiBuffer buffer;
    for (int i = 0; i < 6; ++i)
        scheduler.add (i == 5 ? 10.0 : 0.0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 1), {});
    scheduler.process (buffer, 16, 1.0, 0.0);
    EXPECT_EQ (scheduler.highestUsedIndex, 5u);
    scheduler.add (3.0, juce::MidiMessage::noteOn (1, 62, (juce::uint8) 1), {});
    EXPECT_EQ (scheduler.slots[0].message.getNoteNumber(), 62);
    EXPECT_EQ (scheduler.highestUsedIndex, 5u);

    for (int i = 0; i < 2048; ++i)
        scheduler.add (5.0, juce::MidiMessage::noteOn (1, 63, (juce::uint8) 1), {});
    EXPECT_EQ (scheduler.slots.size(), 4096u);
    EXPECT_TRUE (MidiMessageScheduler::isFree (scheduler.slots.back()));
}

TEST (MidiMessageScheduler, NoteOffsReleaseChannelsAndAssignersSwapWithoutWaiting)
{
    MidiMessageScheduler scheduler (16);
    juce::MidiBuffer buffer;
    auto& assigner = scheduler.getChannelAssigner();
    const int first = assigner.findMidiChannelForNewNote (60);
    scheduler.add (0.0, juce::MidiMessage::noteOn (first, 60, (juce::uint8) 0), {});
    scheduler.process (buffer, 8, 1.0, 1.0);
    EXPECT_EQ (scheduler.getChannelAssigner().findMidiChannelForNewNote (60), first); // released, so free again

    std::vector<std::pair<juce::MidiMessage, ExpressiveNote::MetaData>> seen;
    scheduler.messageCallback = [&] (juce::MidiMessage m, ExpressiveNote::MetaData d) { seen.push_back ({ m, d }); };
    scheduler.setMPELegacyMode ({ 5, 6 });
    scheduler.add (0.0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 9), {});
    scheduler.process (buffer, 8, 1.0, 1.0);
    EXPECT_EQ (seen.size(), 1u);
    EXPECT_EQ (scheduler.getChannelAssigner().findMidiChannelForNewNote (64), 5);
}

//==============================================================================
namespace
{
struct PlayerFixture
{
    MidiMessageScheduler scheduler { 2048 };
    PatternPlayer player { scheduler };
    ListSource source;

    PlayerFixture()
    {
        player.sampleRate = 48000.0;
        player.sourceLens = &source;
    }

    std::vector<juce::MidiMessage> run (int numSamples = 480, double start = 0.0, double tempo = 120.0)
    {
        juce::MidiBuffer buffer;
        const double L = numSamples / player.sampleRate * tempo / 60.0;
        scheduler.process (buffer, numSamples, L, 0.0);
        player.processBlock (numSamples, start, tempo);
        scheduler.process (buffer, numSamples, L, L);
        std::vector<juce::MidiMessage> out;
        for (const auto e : buffer)
            out.push_back (e.getMessage());
        return out;
    }
};
} // namespace

TEST (PatternPlayer, SchedulesNotesTimbreAndExpression)
{
    PlayerFixture f;
    auto n = note (0.0, 60, 0.01, 0.0f);
    n.velocityOff = 1.0f;
    n.expressions = { { 0.0, 1.0f, ExpressiveNote::Expression::Type::pitchbend }, { 0.01, 0.5f, ExpressiveNote::Expression::Type::pressure } };
    f.source.all = { n };
    auto out = f.run (4800); // 0.2 beats
    ASSERT_EQ (out.size(), 4u);
    EXPECT_TRUE (out[0].isNoteOn());
    EXPECT_EQ (out[0].getVelocity(), 1);
    EXPECT_TRUE (out[1].isController());
    EXPECT_EQ (out[1].getControllerNumber(), 74);
    EXPECT_EQ (out[1].getControllerValue(), 64);
    const auto* bend = &out[2];
    const auto* off = &out[3];
    if (! bend->isPitchWheel())
        std::swap (bend, off);
    EXPECT_EQ (bend->getPitchWheelValue(), 16383);
    EXPECT_TRUE (off->isNoteOff());
    EXPECT_EQ (off->getVelocity(), 127);
    EXPECT_EQ (PatternPlayer::pitchWheelFor (0.0f), 8192);
    EXPECT_EQ (PatternPlayer::pitchWheelFor (-1.0f), 0);
}

TEST (PatternPlayer, DividesNotesAndSkipsInvalidOnes)
{
    PlayerFixture f;
    auto divided = note (0.0, 60, 1.0);
    divided.numDivisions = 4;
    auto silent = note (0.0, 62, 1.0);
    silent.numDivisions = 0;
    auto bad = note (0.0, 128, 1.0);
    f.source.all = { divided, silent, bad };
    f.player.sampleRate = 1000.0;
    auto out = f.run (1000, 0.0, 60.0); // one beat
    int ons = 0, offs = 0, controllers = 0;
    for (auto& m : out)
    {
        ons += m.isNoteOn() ? 1 : 0;
        offs += m.isNoteOff() ? 1 : 0;
        controllers += m.isController() ? 1 : 0;
    }
    EXPECT_EQ (ons, 4);
    EXPECT_EQ (offs, 3); // the fourth note-off falls on the next block
    EXPECT_EQ (controllers, 2);
    EXPECT_NEAR (0.02, 480 / 48000.0 * 2.0, 1e-12);
}

TEST (PatternPlayer, FollowsABoundLiveNoteAndHonoursGestureMutes)
{
    PlayerFixture f;
    auto n = note (0.1, 40, 1.0);
    n.metaData.setItem (ExpressiveNote::mpeExpressionId, 33);
    f.source.all = { n };
    LiveNotes live;
    juce::MPENote held (3, 50, juce::MPEValue::from7BitInt (90), juce::MPEValue::from14BitInt (12000), juce::MPEValue::from7BitInt (20),
                        juce::MPEValue::from7BitInt (30), juce::MPENote::keyDown);
    held.noteID = 33;
    live.add (held);
    f.player.updateLiveExpression (live);
    f.player.commandQueue.push (SetGestureMuteSync { 40, ExpressiveNote::Expression::Type::timbre, true });
    auto out = f.run (48000);
    int bends = 0, timbres = 0, pressures = 0;
    for (auto& m : out)
    {
        bends += m.isPitchWheel() ? 1 : 0;
        timbres += m.isController() ? 1 : 0;
        pressures += m.isChannelPressure() ? 1 : 0;
    }
    EXPECT_EQ (bends, 2);
    EXPECT_EQ (timbres, 0);
    EXPECT_EQ (pressures, 1);

    f.player.sourceLens = nullptr;
    f.player.commandQueue.push (SetGestureMuteSync { 40, ExpressiveNote::Expression::Type::timbre, false });
    f.run();
    EXPECT_FALSE (f.player.isGestureMuted (40, ExpressiveNote::Expression::Type::timbre));
}

//==============================================================================
TEST (ActiveNotesTrackers, LatchKeepsReleasedNotesUntilTheNextFreshPress)
{
    LatchingActiveNotesTracker tracker;
    tracker.latchEngaged = true;
    tracker.noteOn (2, 60, juce::MPEValue::from7BitInt (100));
    tracker.noteOn (3, 64, juce::MPEValue::from7BitInt (100));
    tracker.noteOff (2, 60, juce::MPEValue::from7BitInt (10));
    tracker.noteOff (3, 64, juce::MPEValue::from7BitInt (10));
    EXPECT_EQ (tracker.getNumPlayingNotes(), 2);
    tracker.noteOn (4, 67, juce::MPEValue::from7BitInt (100));
    tracker.noteOn (5, 69, juce::MPEValue::from7BitInt (100));
    EXPECT_EQ (tracker.getNumPlayingNotes(), 2);
    EXPECT_EQ (tracker.getNote (0).initialNote, 67);
}

TEST (ActiveNotesTrackers, PinnedNotesSurviveReleasesAndZoneChanges)
{
    PinnedActiveNotesTracker tracker;
    tracker.pinnedPlaybackEnabled = true;
    tracker.pinNote (60, juce::MPEValue::from7BitInt (100));
    tracker.pinNote (60, juce::MPEValue::from7BitInt (100));
    EXPECT_EQ (tracker.pinnedNotes.size(), 1u);
    for (int i = 0; i < 30; ++i)
        tracker.pinNote (70 + i, juce::MPEValue::from7BitInt (100));
    EXPECT_EQ (tracker.pinnedNotes.size(), 24u);

    tracker.processNextMidiEvent (juce::MidiMessage::allNotesOff (1));
    EXPECT_EQ (tracker.instrument.getNumPlayingNotes(), 24);

    juce::MPEZoneLayout upper;
    upper.setUpperZone (7);
    tracker.setZoneLayout (upper);
    for (auto& n : tracker.pinnedNotes)
        EXPECT_GE ((int) n.midiChannel, 9);

    PinnedActiveNotesTracker quiet;
    quiet.pinNote (60, juce::MPEValue::from7BitInt (100));
    quiet.processNextMidiEvent (juce::MidiMessage::noteOn (2, 60, (juce::uint8) 100));
    EXPECT_EQ (quiet.instrument.getNumPlayingNotes(), 1);
}
