#include <gtest/gtest.h>

#include "kavi_patterns/PatternIds.h"
#include "kavi_patterns/PatternSources.h"
#include "kavi_patterns/tests/TestSources.h"

#include <thread>

using namespace kavi;
using kavi::test::note;
using P = ids::Patterns;

TEST (ExpressiveNote, RoundTripsThroughTheClipTreeExceptMetadata)
{
    ExpressiveNote n = note (1.25, 64, 0.5, 0.3f);
    n.channel = 5;
    n.velocityOff = 0.7f;
    n.initialTimbre = 0.1f;
    n.numDivisions = 3;
    n.complete = false;
    n.metaData.setItem (ExpressiveNote::layerIndexId, 2);
    n.expressions = { { 0.25, -0.5f, ExpressiveNote::Expression::Type::pitchbend }, { 0.5, 0.9f, ExpressiveNote::Expression::Type::pressure } };

    auto tree = ExpressiveNote::serialiseClip ({ n });
    ASSERT_TRUE (tree.hasType (P::ExpressiveNoteClip));
    auto back = ExpressiveNote::restoreClip (tree);
    ASSERT_EQ (back.size(), 1u);
    const auto& r = back[0];
    EXPECT_EQ (r.noteUid, n.noteUid);
    EXPECT_EQ (r.channel, 5);
    EXPECT_EQ (r.noteNumber, 64);
    EXPECT_EQ (r.velocityOn, 0.3f);
    EXPECT_EQ (r.velocityOff, 0.7f);
    EXPECT_EQ (r.initialTimbre, 0.1f);
    EXPECT_EQ (r.startBeat, 1.25);
    EXPECT_EQ (r.lengthInBeats, 0.5);
    EXPECT_EQ (r.numDivisions, 3);
    EXPECT_FALSE (r.complete);
    EXPECT_TRUE (r.metaData.isEmpty());
    ASSERT_EQ (r.expressions.size(), 2u);
    EXPECT_EQ (r.expressions[0].type, ExpressiveNote::Expression::Type::pitchbend);
    EXPECT_EQ (r.expressions[1].value, 0.9f);

    EXPECT_EQ (ExpressiveNote::serialiseClip ({}).getNumChildren(), 0);
    EXPECT_TRUE (ExpressiveNote::restoreClip ({}).empty());
}

TEST (ExpressiveNote, RestoresDefaultsForMissingProperties)
{
    juce::ValueTree clip (P::ExpressiveNoteClip);
    juce::ValueTree bare ("Anything");
    juce::ValueTree point ("ExpressionValue");
    point.setProperty (P::type, "wobble", nullptr);
    bare.appendChild (point, nullptr);
    bare.appendChild (juce::ValueTree ("ExpressionValue"), nullptr);
    clip.appendChild (bare, nullptr);
    clip.appendChild (juce::ValueTree (P::ExpressiveNote), nullptr);

    auto notes = ExpressiveNote::restoreClip (clip);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_NE (notes[0].noteUid, notes[1].noteUid);
    EXPECT_EQ (notes[0].channel, 1);
    EXPECT_EQ (notes[0].noteNumber, 60);
    EXPECT_EQ (notes[0].velocityOn, 0.5f);
    EXPECT_EQ (notes[0].initialTimbre, 0.5f);
    EXPECT_EQ (notes[0].numDivisions, 1);
    EXPECT_TRUE (notes[0].complete);
    ASSERT_EQ (notes[0].expressions.size(), 2u);
    EXPECT_EQ (notes[0].expressions[0].type, ExpressiveNote::Expression::Type::timbre);
    EXPECT_EQ (notes[0].expressions[1].type, ExpressiveNote::Expression::Type::timbre);

    ExpressiveNote odd;
    odd.expressions = { { 0.0, 0.0f, static_cast<ExpressiveNote::Expression::Type> (7) } };
    EXPECT_EQ (ExpressiveNote::serialiseClip ({ odd }).getChild (0).getChild (0)[P::type].toString(), "");
}

TEST (ExpressiveNote, MetadataKeepsFourKeysAndReplacesInPlace)
{
    ExpressiveNote::MetaData m;
    for (auto* id : { "a", "b", "c", "d" })
        m.setItem (juce::Identifier (id), 1);
    m.setItem ("e", 5);
    EXPECT_TRUE (m.getItem ("e").isVoid());
    m.setItem ("b", 9);
    EXPECT_EQ ((int) m.getItem ("b"), 9);
    EXPECT_EQ (m.items[1].first, juce::Identifier ("b"));
    EXPECT_TRUE (m.getItem ("never").isVoid());

    EXPECT_TRUE (NoteOps::startsFirstAndLowerNote (note (1, 60), note (1, 61)));
    EXPECT_FALSE (NoteOps::startsFirstAndLowerNote (note (1, 60), note (1, 60)));
}

TEST (ExpressiveNoteClip, HandsNewNotesToTheAudioSideOnlyWhenTheLockIsFree)
{
    juce::ValueTree parent ("Lens");
    ExpressiveNoteClip clip;
    clip.setState (parent);
    ASSERT_TRUE (parent.getChildWithName (P::ExpressiveNoteClip).isValid());

    clip.setNotes ({ note (0), note (1) }, nullptr);
    {
        const juce::ScopedLock held (clip.lock);
        std::thread ([&] { clip.takeNewNotesIfReady(); }).join();
        EXPECT_TRUE (clip.notes.empty()); // busy: keeps playing the old list
    }
    clip.takeNewNotesIfReady();
    EXPECT_EQ (clip.notes.size(), 2u);
    EXPECT_EQ (clip.hasNewNotes.load(), 0);
}

TEST (ExpressiveNoteClip, SetNotesFromAnotherThreadAfterDestructionDoesNothing)
{
    auto clip = std::make_unique<ExpressiveNoteClip>();
    juce::ValueTree parent ("Lens");
    clip->setState (parent);
    std::thread ([&] { clip->setNotes ({ note (0) }, nullptr); }).join();
    clip.reset();
    kavi::test::pumpMessages (50);
    EXPECT_EQ (parent.getChildWithName (P::ExpressiveNoteClip).getNumChildren(), 0);
}

//==============================================================================
TEST (PatternParameter, SnapsClampsAndModulates)
{
    juce::ValueTree tree ("T");
    PatternParameter<int> steps ("steps", 4, "Steps", 1, 16, 1);
    steps.referOrAddToTree (tree);
    EXPECT_EQ ((int) tree["steps"], 4);
    tree.setProperty ("steps", 20, nullptr);
    EXPECT_EQ (steps.getFloat(), 16.0f);
    EXPECT_EQ (steps.getFloatWithoutModulations(), 20.0f);

    PatternParameter<float> amount ("a", 0.5f, "A", 0.0f, 1.0f, 0.05f);
    EXPECT_TRUE (amount.addModulation ("m", 0.5f));
    amount.updateSource ("m", nullptr, 1.0f);
    EXPECT_FLOAT_EQ (amount.getFloat(), 1.0f);

    PatternParameter<float> fine ("f", 0.0374f, "F", 0.0f, 1.0f, 0.025f);
    EXPECT_FLOAT_EQ (fine.getFloat(), 0.025f);
    PatternParameter<float> fine2 ("f", 0.0376f, "F", 0.0f, 1.0f, 0.025f);
    EXPECT_FLOAT_EQ (fine2.getFloat(), 0.05f);

    PatternParameter<double> empty ("e", 3.0, "E", 2.0, 2.0, 0.0);
    EXPECT_EQ (empty.getFloat(), 2.0f);
}

TEST (PatternParameter, TwelveSlotsAndSourceRemoval)
{
    PatternParameter<float> p ("p", 0.0f, "P", 0.0f, 1.0f, 0.0f);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE (p.addModulation (juce::Identifier ("s" + juce::String (i % 11)), 0.01f));
    EXPECT_FALSE (p.addModulation ("late", 1.0f));
    p.removeModulationSource ("s0"); // held by slots 0 and 11
    int free = 0;
    for (auto& m : p.modulations)
        free += m.sourceId.isNull() ? 1 : 0;
    EXPECT_EQ (free, 2);
}

TEST (PatternParameter, BipolarLineShapesTheSourceValue)
{
    MultiPointLine line;
    line.bipolar = true;
    line.points.clearQuick();
    line.points.add ({ 0.0f, 0.25f });
    line.points.add ({ 1.0f, 0.75f });
    PatternParameter<float> p ("p", 0.0f, "P", -10.0f, 10.0f, 0.0f);
    p.addModulation ("lfo", 1.0f);
    p.updateSource ("lfo", &line, -1.0f); // x 0 -> y 0.25 -> -0.5
    EXPECT_FLOAT_EQ (p.modulations[0].sourceValue, -0.5f);
}

TEST (PatternLens, RestoreKeepsAndHandsOutUids)
{
    PatternLens::uidCounter = 0;
    juce::ValueTree a (P::MutingLens), b (P::MutingLens), c (P::MutingLens);
    a.setProperty (P::lensUid, 7, nullptr);
    b.setProperty (P::lensUid, 3, nullptr);
    MutingLens la, lb, lc;
    PatternLens::uidCounter = 0;
    la.restore (a);
    lb.restore (b);
    EXPECT_EQ (PatternLens::uidCounter, 9);
    lc.restore (c);
    EXPECT_EQ ((int) c[P::lensUid], 9);
    EXPECT_EQ (la.gate.hits.getParentLensUid(), 0);
    EXPECT_TRUE (a.getChildWithName (P::EuclidPatternGate).isValid());
}

TEST (PatternLens, LongestSourceLengthUsesTheGateCycle)
{
    LoopingNotePattern loop;
    loop.length.setValue (3.0);
    EXPECT_EQ (loop.getLongestSourceLength(), 3.0);
    loop.gate.hits.setValue (2);
    loop.gate.length.setValue (2.0);
    EXPECT_EQ (loop.getLongestSourceLength(), 6.0);
    MutingLens alone;
    EXPECT_EQ (alone.getLongestSourceLength(), 0.0);
}

TEST (PatternLens, ClipHoldersBindToClipChildrenInOrder)
{
    GrooveKitPatterns kit;
    juce::ValueTree tree (P::GrooveKitPatterns);
    juce::ValueTree firstClip (P::ExpressiveNoteClip);
    firstClip.appendChild (ExpressiveNote::serialiseClip ({ note (0) }).getChild (0).createCopy(), nullptr);
    tree.appendChild (firstClip, nullptr);
    kit.restore (tree);

    int clipChildren = 0;
    for (auto child : tree)
        clipChildren += child.hasType (P::ExpressiveNoteClip) ? 1 : 0;
    EXPECT_EQ (clipChildren, 16);
    EXPECT_EQ (kit.clips[0].clip.getState(), firstClip);
    EXPECT_TRUE (tree.hasProperty ("transpose15"));
    kit.getAllParams();
    EXPECT_FALSE (tree.hasProperty ("transpose1515"));
    EXPECT_EQ (kit.clips[3].transpose.name, "Transpose3");
}

//==============================================================================
TEST (HitRule, SpreadsHitsEvenly)
{
    struct Case
    {
        int n, k, o;
        const char* pattern;
    };
    for (auto c : { Case { 8, 3, 0, "x..x..x." }, Case { 8, 3, 1, ".x..x..x" }, Case { 8, 5, 0, "x.x.xx.x" },
                    Case { 16, 4, 0, "x...x...x...x..." }, Case { 4, 0, 0, "...." }, Case { 4, 6, 0, "xxxx" } })
    {
        juce::String got;
        for (int i = 0; i < c.n; ++i)
            got << (HitRule::isHit (c.n, c.k, c.o, i) ? "x" : ".");
        EXPECT_EQ (got, juce::String (c.pattern)) << c.n << " " << c.k << " " << c.o;
    }
}

TEST (EuclideanGate, MutesItsHits)
{
    EuclideanGate gate;
    EXPECT_TRUE (gate.applies (0.0));
    juce::ValueTree t ("G");
    for (auto* p : gate.getAllParams())
        p->referOrAddToTree (t);
    gate.hits.setValue (4);
    gate.length.setValue (4.0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (gate.applies (i * 0.25), i % 4 != 0) << i;
}
