#include <gtest/gtest.h>

#include "kavi_patterns/PatternIds.h"
#include "kavi_patterns/tests/TestSources.h"

#include <thread>

using namespace kavi;
using namespace kavi::test;
using P = ids::Patterns;
using Beats = std::vector<double>;

namespace
{
void setClip (LoopingNotePattern& loop, NoteList notes)
{
    loop.clip.setNotes (std::move (notes), nullptr);
}

NoteList ask (NotePattern& lens, double s, double e)
{
    NoteList out;
    lens.getNotesInWindow (s, e, out);
    return out;
}
} // namespace

TEST (LoopingNotePattern, LoopsTheClipAndPlaysABoundaryNoteOnce)
{
    LoopingNotePattern loop;
    loop.length.setValue (4.0);
    setClip (loop, { note (0) });

    auto whole = ask (loop, 0, 8);
    EXPECT_EQ (starts (whole), (Beats { 0, 4 }));
    EXPECT_EQ ((double) whole[1].metaData.getItem (ExpressiveNote::loopIndexId), 1.0);

    auto first = ask (loop, 0, 4), second = ask (loop, 4, 8);
    EXPECT_EQ (starts (first), (Beats { 0 }));
    EXPECT_EQ (starts (second), (Beats { 4 }));

    loop.transpose.setValue (-12);
    EXPECT_EQ (ask (loop, 0, 1)[0].noteNumber, 48);
    EXPECT_EQ (loop.clip.notes[0].noteNumber, 60);
}

TEST (GrooveKitPatterns, SelectorPicksAZone)
{
    GrooveKitPatterns kit;
    for (int i = 0; i < 4; ++i)
    {
        kit.clips[(size_t) i].length.setValue (4.0);
        setClip (kit.clips[(size_t) i], { note (0, 40 + i) });
    }
    struct Case
    {
        float selector;
        int clips, expected;
    };
    for (auto c : { Case { 0.24f, 4, 0 }, Case { 0.25f, 4, 1 }, Case { 1.0f, 4, 3 }, Case { 0.9f, 1, 0 } })
    {
        kit.numLoops.setValue (c.clips);
        kit.selector.setValue (c.selector);
        EXPECT_EQ (kit.getSelectedClipIndex(), c.expected);
        EXPECT_EQ (kit.normalisedSelector (c.selector), juce::String (c.expected));
        EXPECT_EQ (numbers (ask (kit, 0, 1)), (std::vector<int> { 40 + c.expected }));
    }
}

TEST (MetroPattern, PlaysItsStagesOnEveryStepWithoutRepeats)
{
    MetroPattern metro;
    auto notes = ask (metro, 0, 2);
    ASSERT_EQ (notes.size(), 8u);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (notes[i].startBeat, 0.25 * (double) i);
        EXPECT_EQ (notes[i].noteNumber, 48);
        EXPECT_DOUBLE_EQ (notes[i].lengthInBeats, 0.125);
    }
    EXPECT_EQ (metro.getLengthInBeats(), 2.0);

    // A window ending on a step boundary leaves that step to the next window.
    EXPECT_TRUE (ask (metro, 0.1, 0.25).empty());
    EXPECT_EQ (starts (ask (metro, 0.25, 0.5)), (Beats { 0.25 }));

    // Any window size gives the same pitches.
    metro.stages[1].noteNumber.setValue (7);
    NoteList small;
    for (int i = 0; i < 40; ++i)
        metro.getNotesInWindow (i * 0.1, (i + 1) * 0.1, small);
    EXPECT_EQ (numbers (small), numbers (ask (metro, 0, 4)));

    metro.stages[0].numSteps.setValue (4);
    metro.stages[0].stepBehaviour.setValue (2);
    auto held = ask (metro, 0, 1);
    ASSERT_EQ (held.size(), 1u);
    EXPECT_DOUBLE_EQ (held[0].lengthInBeats, 1.0);
    metro.stages[0].stepBehaviour.setValue (3);
    EXPECT_TRUE (ask (metro, 0, 1).empty());
}

TEST (EuclidPattern, PlaysTheDefaultRhythm)
{
    EuclidPattern euclid;
    auto notes = ask (euclid, 0, 8);
    EXPECT_EQ (starts (notes), (Beats { 0, 2, 3.5, 5, 6.5 }));
    EXPECT_EQ (notes[0].noteNumber, 16);
    EXPECT_FLOAT_EQ ((float) notes[0].lengthInBeats, 0.5f);
    EXPECT_EQ (starts (ask (euclid, 0, 2)), (Beats { 0 }));
    EXPECT_EQ (starts (ask (euclid, 2, 4)), (Beats { 2, 3.5 }));
    EXPECT_TRUE (ask (euclid, 0.1, 0.2).empty());
    EXPECT_EQ (starts (ask (euclid, 8, 9)), (Beats { 8 }));

    ListSource src ({ note (2.0005, 16) });
    euclid.source = &src;
    EXPECT_EQ (starts (ask (euclid, 2, 3)), (Beats { 2.0005 }));
}

TEST (SimplifiedEuclidPattern, DerivesStepsAndLength)
{
    struct Case
    {
        int division, tuplet, steps;
        double length;
    };
    for (auto c : { Case { 12, 1, 16, 4.0 }, Case { 1, 2, 24, 32.0 }, Case { 100, 0, 16, 3.0 }, Case { 16, 0, 16, 6.0 }, Case { 5, 1, 16, 16.0 } })
    {
        auto [steps, length] = SimplifiedEuclidPattern::getStepsAndLength (c.division, c.tuplet);
        EXPECT_EQ (steps, c.steps) << c.division;
        EXPECT_DOUBLE_EQ (length, c.length) << c.division;
    }
    EXPECT_EQ (SimplifiedEuclidPattern::getTupletOptions()[2], juce::Identifier ("Triplet"));

    SimplifiedEuclidPattern simple;
    EXPECT_EQ (simple.getLengthInBeats(), 4.0);
    simple.division.setValue (8);
    EXPECT_EQ (simple.getLengthInBeats(), 8.0);
    EXPECT_EQ (simple.inner.numSteps.getFloat(), 16.0f);
}

//==============================================================================
TEST (TimingLenses, DelayEchoes)
{
    ListSource src ({ note (1.0, 60, 1.0) });
    DelayLens delay;
    delay.source = &src;

    delay.taps.setValue (-2);
    auto notes = ask (delay, 0, 2);
    EXPECT_EQ (starts (notes), (Beats { 1.0, 0.75, 0.5 }));
    EXPECT_EQ (notes[1].lengthInBeats, 0.25);

    ListSource shortNote ({ note (1.0, 60, 0.1) });
    delay.source = &shortNote;
    delay.noteLength.setValue (0.5f);
    delay.taps.setValue (3);
    notes = ask (delay, 0, 3);
    ASSERT_EQ (notes.size(), 4u);
    EXPECT_EQ (notes[1].startBeat, 1.25);
    EXPECT_EQ (notes[1].lengthInBeats, 0.25);
    EXPECT_EQ (notes[3].lengthInBeats, 0.5);
    EXPECT_NE (notes[1].noteUid, notes[0].noteUid);

    delay.taps.setValue (0);
    EXPECT_EQ (ask (delay, 0, 3).size(), 1u);

    // An echo landing on a sounding note of the same pitch is dropped.
    ListSource two ({ note (0.0, 60, 1.0), note (0.25, 62, 0.1) });
    delay.source = &two;
    delay.noteLength.setValue (0.0f);
    delay.taps.setValue (1);
    EXPECT_EQ (numbers (ask (delay, 0, 1)), (std::vector<int> { 60, 62, 62 }));
}

TEST (TimingLenses, ShuffleMovesOffBeats)
{
    ListSource src ({ note (0.25), note (0.5) });
    ShuffleLens shuffle;
    shuffle.source = &src;
    shuffle.swing.setValue (1.0f);
    auto notes = ask (shuffle, 0, 1);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_NEAR (notes[0].startBeat, 0.25 + 1.0 / 12.0, 1e-9);
    EXPECT_NEAR (notes[0].lengthInBeats, 0.25 - 1.0 / 12.0, 1e-9);
    EXPECT_EQ (notes[1].startBeat, 0.5);
    ShuffleLens alone;
    EXPECT_TRUE (ask (alone, 0, 1).empty());
}

TEST (TimingLenses, LegatoAndOverlapGuard)
{
    ListSource chord ({ note (0, 60, 0.1), note (0, 64, 0.1), note (0, 67, 0.1), note (1, 72, 0.1) });
    LegatoLens legato;
    legato.source = &chord;
    auto notes = ask (legato, 0, 0.5);
    ASSERT_EQ (notes.size(), 3u);
    for (auto& n : notes)
        EXPECT_NEAR (n.lengthInBeats, 0.985, 1e-6);

    ListSource twins ({ note (0, 60, 1.0), note (0, 60, 1.0), note (0.5, 62, 1.0) });
    OverlapGuardLens guard;
    guard.source = &twins;
    notes = ask (guard, 0, 1);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].lengthInBeats + notes[1].lengthInBeats, 2.0);
}

TEST (TimingLenses, HumaniseIsRepeatable)
{
    ListSource src ({ note (1.0), note (2.01) }, 4.0);
    HumaniseLens humanise;
    humanise.source = &src;
    humanise.length.setValue (0.2);
    auto a = ask (humanise, 0, 4), b = ask (humanise, 0.5, 3);
    ASSERT_EQ (a.size(), 2u);
    ASSERT_EQ (b.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (a[i].startBeat, b[i].startBeat);
        EXPECT_EQ (a[i].velocityOn, b[i].velocityOn);
        EXPECT_EQ (a[i].lengthInBeats, b[i].lengthInBeats);
    }

    ListSource onLoop ({ note (4.01) }, 4.0);
    humanise.source = &onLoop;
    auto pinned = ask (humanise, 4, 5);
    ASSERT_EQ (pinned.size(), 1u);
    EXPECT_EQ (pinned[0].startBeat, 4.01);
}

TEST (TimingLenses, QuantisePullsToTheGrid)
{
    struct Case
    {
        double start;
        float strength;
        double expected;
    };
    QuantiseTimeLens quantise;
    for (auto c : { Case { 0.13, 1.0f, 0.25 }, Case { 0.12, 1.0f, 0.0 }, Case { 0.125, 1.0f, 0.25 }, Case { 0.13, 0.5f, 0.19 } })
    {
        ListSource src ({ note (c.start, 60, 0.1) });
        quantise.source = &src;
        quantise.noteOnStrength.setValue (c.strength);
        auto notes = ask (quantise, -1, 1);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_NEAR (notes[0].startBeat, c.expected, 1e-9);
        EXPECT_NEAR (notes[0].lengthInBeats, 0.1, 1e-9);
    }
    ListSource src ({ note (0.0, 60, 0.1) });
    quantise.source = &src;
    quantise.noteOffStrength.setValue (1.0f);
    EXPECT_NEAR (ask (quantise, 0, 1)[0].lengthInBeats, 0.25, 1e-9);
}

//==============================================================================
TEST (ShapingLenses, AccentOnEvenSteps)
{
    ListSource src ({ note (0), note (0.25), note (0.5), note (0.6), note (0.7), note (1.0, 60, 0.25, 0.8f) });
    AccentLens accent;
    accent.source = &src;
    std::vector<float> v;
    for (auto& n : ask (accent, 0, 2))
        v.push_back (n.velocityOn);
    EXPECT_EQ (v, (std::vector<float> { 0.75f, 0.25f, 0.75f, 0.25f, 0.75f, 1.0f }));

    accent.startOffset.setValue (1);
    EXPECT_FLOAT_EQ (ask (accent, 0, 0.5)[1].velocityOn, 0.75f);

    accent.type.setValue (2);
    accent.deaccent.setValue (0.05f);
    ListSource shortNote ({ note (0.25, 60, 0.1) });
    accent.source = &shortNote;
    accent.startOffset.setValue (0);
    EXPECT_DOUBLE_EQ (ask (accent, 0, 1)[0].lengthInBeats, 0.01);
}

TEST (ShapingLenses, BindMuteAndCombine)
{
    ListSource src ({ note (0), note (1) });
    ExpressionBindLens bind;
    bind.source = &src;
    NoteList out { note (5) };
    bind.getNotesInWindow (0, 2, out);
    EXPECT_EQ (out[0].channel, 1);
    bind.bind ((uint8_t) 3, (uint16_t) 77);
    out = { note (5) };
    bind.getNotesInWindow (0, 2, out);
    for (auto& n : out)
    {
        EXPECT_EQ (n.channel, 3);
        EXPECT_EQ ((int) n.metaData.getItem (ExpressiveNote::mpeExpressionId), 77);
    }

    MutingLens mute;
    mute.source = &src;
    out = { note (5) };
    mute.getNotesInWindow (0, 2, out);
    EXPECT_TRUE (out.empty());
    mute.gate.hits.setValue (1);
    mute.gate.steps.setValue (2);
    mute.gate.length.setValue (2.0);
    out = { note (0.5), note (1.5) };
    mute.getNotesInWindow (0, 2, out);
    EXPECT_EQ (starts (out), (Beats { 0.5, 0.0 }));

    ListSource layer0 ({ note (0, 40) }), layer2 ({ note (0, 42) });
    CombiningLens combine;
    out = { note (9) };
    combine.getNotesInWindow (0, 1, out);
    EXPECT_EQ (out.size(), 1u);
    combine.resizeInputs (3);
    combine.setInput (0, &layer0);
    combine.setInput (2, &layer2);
    out.clear();
    combine.getNotesInWindow (0, 1, out);
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ ((int) out[0].metaData.getItem (ExpressiveNote::layerIndexId), 0);
    EXPECT_EQ ((int) out[1].metaData.getItem (ExpressiveNote::layerIndexId), 2);
}

//==============================================================================
TEST (SliceLenses, RepeatChooseAndRearrange)
{
    ListSource src ({ note (0, 60), note (1, 61), note (2, 62), note (3, 63) }, 4.0);

    SliceRepeatLens repeat;
    repeat.source = &src;
    auto notes = ask (repeat, 0, 4);
    EXPECT_EQ (numbers (notes), (std::vector<int> { 60, 60, 60, 60 }));
    EXPECT_EQ (starts (notes), (Beats { 0, 1, 2, 3 }));

    SliceChooseLens choose;
    EXPECT_TRUE (ask (choose, 0, 1).empty());
    choose.source = &src;
    choose.sourceChanged();
    EXPECT_EQ (numbers (ask (choose, 1, 2)), numbers (ask (choose, 1, 2)));

    SliceRearrangeLens rearrange;
    rearrange.source = &src;
    rearrange.length.setValue (4.0);
    rearrange.division.setValue (4);
    struct Case
    {
        int permute;
        std::vector<int> order;
    };
    for (auto c : { Case { 1, { 60, 61, 63, 62 } }, Case { 23, { 63, 62, 61, 60 } }, Case { 24, { 60, 61, 62, 63 } } })
    {
        rearrange.permutation.setValue (c.permute);
        EXPECT_EQ (numbers (ask (rearrange, 0, 4)), c.order) << c.permute;
    }
    EXPECT_EQ (rearrange.getDefiniteLength()->getLengthInBeats(), 4.0);

    // Slices before beat 0 and a division the table was not built for stay
    // inside the table.
    EXPECT_EQ (rearrange.slotFor (-1, 4), -1);
    EXPECT_EQ (rearrange.slotFor (-5, 4), -5);
    EXPECT_EQ (rearrange.slotFor (37, 32), 37);
    ask (rearrange, -3, 0);
}

//==============================================================================
namespace
{
juce::MPENote held (int noteNumber, int channel = 2)
{
    juce::MPENote n (channel, noteNumber, juce::MPEValue::from7BitInt (100), juce::MPEValue::centreValue(), juce::MPEValue::centreValue(),
                     juce::MPEValue::centreValue(), juce::MPENote::keyDown);
    n.noteID = (juce::uint16) (noteNumber + 1000);
    return n;
}

struct Arp
{
    Arp (std::vector<int> keys, int mode, int octaves)
    {
        arp.pattern.setValue (mode);
        arp.octaves.setValue (octaves);
        LiveNotes live;
        for (auto k : keys)
            live.add (held (k));
        arp.handOverNotes (live);
    }

    std::vector<int> steps (int count)
    {
        std::vector<int> out;
        NoteList notes;
        for (int s = 0; s < count; ++s)
        {
            auto n = note (s);
            notes.clear();
            arp.addNoteToBuffer (s, s, n, notes, currentHeld());
            out.push_back (notes.empty() ? -1 : notes[0].noteNumber);
        }
        return out;
    }

    LiveNotes currentHeld() { return arp.currentHeldNotes(); }

    ArpeggiateLens arp;
};
} // namespace

TEST (ArpeggiateLens, ModesWalkTheHeldNotes)
{
    struct Case
    {
        std::vector<int> keys;
        int mode, octaves;
        std::vector<int> expected;
    };
    for (auto c : { Case { { 60, 64, 67 }, 2, 2, { 60, 64, 67, 72, 76, 79, 60 } },
                    Case { { 60, 64, 67 }, 4, 1, { 60, 64, 67, 64, 60, 64 } },
                    Case { { 60, 64, 67 }, 5, 1, { 67, 64, 60, 64, 67 } },
                    Case { { 60, 62 }, 6, 1, { 60, 62, 60, 62, 60 } },
                    Case { { 60 }, 3, 3, { 60, 72, 84, 60 } } })
    {
        Arp a (c.keys, c.mode, c.octaves);
        EXPECT_EQ (a.steps ((int) c.expected.size()), c.expected) << c.mode;
    }

    Arp random ({ 60, 64, 67 }, 8, 2);
    EXPECT_EQ (random.steps (8), random.steps (8));

    Arp high ({ 120 }, 2, 1);
    high.arp.transpose.setValue (24);
    EXPECT_EQ (high.steps (1), (std::vector<int> { 120 }));
}

TEST (ArpeggiateLens, OrdersPermutesAndPlaysTheCachedSource)
{
    ArpeggiateLens arp;
    LiveNotes live;
    for (auto k : { 67, 60, 64 })
        live.add (held (k));
    arp.handOverNotes (live);

    EuclidPattern rhythm;
    rhythm.numHits.setValue (4);
    rhythm.numSteps.setValue (4);
    rhythm.patternLength.setValue (1.0);
    arp.source = &rhythm;
    arp.cacheInvalidated();
    EXPECT_EQ (numbers (ask (arp, 0, 1)), (std::vector<int> { 67, 60, 64, 67 }));

    arp.pattern.setValue (2);
    EXPECT_EQ (numbers (ask (arp, 0, 1)), (std::vector<int> { 60, 64, 67, 60 }));
    arp.permutation.setValue (1);
    EXPECT_EQ (numbers (ask (arp, 0, 0.75)), (std::vector<int> { 60, 67, 64 }));
    arp.permutation.setValue (6);
    EXPECT_EQ (numbers (ask (arp, 0, 0.75)), (std::vector<int> { 60, 64, 67 }));
    arp.permutation.setValue (0);

    // Steps run on across loops unless the loop resets them.
    EXPECT_EQ (numbers (ask (arp, 1, 2)), (std::vector<int> { 64, 67, 60, 64 }));
    arp.resetOnLoop.setValue (1);
    EXPECT_EQ (numbers (ask (arp, 1, 2)), (std::vector<int> { 60, 64, 67, 60 }));
    EXPECT_EQ ((int) ask (arp, 0, 1)[0].metaData.getItem (ExpressiveNote::mpeExpressionId), 1060);

    arp.handOverNotes ({});
    EXPECT_TRUE (ask (arp, 0, 1).empty());
}

TEST (TimingLenses, ANoteOnAWindowBoundaryPlaysOnce)
{
    DelayLens delay;
    delay.taps.setValue (0);
    ShuffleLens shuffle;
    shuffle.swing.setValue (0.0f);
    LegatoLens legato;
    QuantiseTimeLens quantise;
    HumaniseLens humanise;
    humanise.position.setValue (0.0);
    AccentLens accent;
    ListSource src ({ note (1.0, 60, 0.1) });

    for (PatternLens* lens : std::initializer_list<PatternLens*> { &delay, &shuffle, &legato, &quantise, &humanise, &accent })
    {
        lens->source = &src;
        const auto total = ask (*lens, 0, 1).size() + ask (*lens, 1, 2).size();
        EXPECT_EQ (total, 1u) << lens->state.getType().toString();
    }
}

TEST (SliceLenses, TheChooserLeavesItsInnerTreeAlone)
{
    ListSource src ({ note (0, 60), note (1, 61), note (2, 62), note (3, 63) }, 4.0);
    SliceChooseLens choose;
    choose.source = &src;
    choose.sourceChanged();
    const auto before = choose.innerLens.state.createCopy();
    NoteList fromWorker;
    std::thread ([&] { choose.getNotesInWindow (0, 4, fromWorker); }).join();
    EXPECT_TRUE (choose.innerLens.state.isEquivalentTo (before));
    EXPECT_EQ (numbers (fromWorker), numbers (ask (choose, 0, 4)));
}

TEST (ArpeggiateLens, HeldNotesHandedOverFromTheAudioSide)
{
    ArpeggiateLens arp;
    EuclidPattern rhythm;
    rhythm.numHits.setValue (4);
    rhythm.numSteps.setValue (4);
    rhythm.patternLength.setValue (1.0);
    arp.source = &rhythm;
    arp.cacheInvalidated();
    arp.pattern.setValue (2);

    NoteList played;
    std::thread ([&] {
        LiveNotes live;
        for (auto k : { 64, 60 })
            live.add (held (k));
        arp.handOverNotes (live);
        arp.getNotesInWindow (0, 1, played);
    }).join();
    EXPECT_EQ (numbers (played), (std::vector<int> { 60, 64, 60, 64 }));
    EXPECT_EQ (numbers (ask (arp, 0, 0.5)), (std::vector<int> { 60, 64 }));
}
