// VArpeggiator3: the step sequencer's input modes and trigger types, hold 2,
// sub-sequencers, the scale processor, step recording, the pattern memories'
// state strings and the arpeggiator slot at sequencer level 2.

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPNodeAdaptorMod.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/nodes/VArpeggiator3.h"
#include "dsp/nodes/tests/ArpeggiatorTestSupport.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VDSP;
using A3 = VArpeggiator3;

namespace
{
using EventList = kavi::test::ArpEventList<A3::kEventCapacity>;

struct Event
{
    long time;
    int status, data1, data2;
};

/** A mono arpeggiator at 48 kHz and 120 bpm (a sixteenth is 6000 samples),
    run in calls of 600 samples. */
struct Rig : kavi::test::ArpRig<A3>
{
    Rig() : ArpRig (120.0f) {}

    A3::Voice& voice() { return node->Voices()[0]; }
    void run (int calls)
    {
        for (int c = 0; c < calls; ++c)
        {
            EventList events;
            node->ProcessTempo (&info);
            node->ProcessMidi (&info, 0, 600, events.get(), out);
            for (int i = 0; i < events.get()->numEvents; ++i)
            {
                const auto& e = events.at (i);
                all.push_back ({ clock + e.deltaFrames, static_cast<unsigned char> (e.midiData[0]),
                                 static_cast<unsigned char> (e.midiData[1]), static_cast<unsigned char> (e.midiData[2]) });
            }
            clock += 600;
        }
    }
    std::vector<Event> noteOns() const
    {
        std::vector<Event> r;
        for (const auto& e : all)
            if ((e.status & 0xF0) == 0x90)
                r.push_back (e);
        return r;
    }
    std::vector<int> pitches() const
    {
        std::vector<int> p;
        for (const auto& e : noteOns())
            p.push_back (e.data1);
        return p;
    }

    long clock = 0;
    float out[4] = {};
    std::vector<Event> all;
};

/** Publishes edited pattern material to the node. */
template <class Edit>
void publish (Rig& rig, Edit edit)
{
    auto state = rig.node->CopyState();
    edit (*static_cast<A3::StateData*> (state->m_payload.get()));
    ASSERT_TRUE (rig.node->PublishState (state.get(), true));
}

class Arpeggiator3Test : public kavi::test::DSPLibraryFixture
{
};
} // namespace

TEST_F (Arpeggiator3Test, StepSeqWithDefaultsPlaysTheRootEveryStep)
{
    Rig rig;
    rig.set (A3::kSeqMode, A3::kInputStepSeq);
    EXPECT_FALSE (rig.key (62));
    rig.run (35);
    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 4u);
    for (const auto& e : ons)
    {
        EXPECT_EQ (e.data1, 62);
        EXPECT_EQ (e.data2, 63); // 0.5 x 127, truncated
    }
    // Each note lasts three quarters of a step.
    for (const auto& e : rig.all)
        if ((e.status & 0xF0) == 0x80 && e.data1 == 62)
        {
            EXPECT_NEAR (static_cast<double> (e.time - ons[0].time), 4500.0, 600.0);
            break;
        }
    EXPECT_EQ (rig.out[0], 0.5f);
}

TEST_F (Arpeggiator3Test, StepSeqRootFollowsThePriority)
{
    for (const auto& [priority, expected] : { std::pair<int, int> { 0, 64 }, { 1, 67 }, { 2, 67 }, { 3, 60 } })
    {
        Rig rig;
        rig.set (A3::kSeqMode, A3::kInputStepSeq);
        rig.set (A3::kPriority, static_cast<float> (priority));
        rig.key (67);
        rig.key (60);
        rig.key (64); // the newest
        rig.run (5);
        ASSERT_FALSE (rig.noteOns().empty());
        EXPECT_EQ (rig.noteOns()[0].data1, expected) << "priority " << priority;
    }
}

TEST_F (Arpeggiator3Test, TriggerTypesDecideWhichStepsPlay)
{
    struct Case
    {
        const char* name;
        int trigger;
        float variable;
        std::vector<bool> plays;
    };
    const Case cases[] = {
        { "every third pass at variable 0.5", 4, 0.5f, { true, false, false, true, false, false, true } },
        { "when the variable exceeds 0.5", 2, 0.6f, { true, true, true } },
        { "not at 0.5", 2, 0.5f, { false, false, false } },
        { "a rest", 0, 0.5f, { false, false } },
        { "when the previous step did not play", 6, 0.5f, { true, false, true, false } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.set (A3::kSeqMode, A3::kInputStepSeq);
        rig.set (A3::kSequenceLength, 1.0f); // the same step on every pass
        rig.set (A3::kSeqVar, c.variable);
        publish (rig, [&c] (A3::StateData& d) { d.m_main.trigger[0][0] = c.trigger; });
        rig.key (60);
        // Steps fall at calls 0, 10, 20, ...: each stretch of calls holds one.
        std::vector<bool> plays;
        for (size_t s = 0; s < c.plays.size(); ++s)
        {
            const size_t before = rig.noteOns().size();
            rig.run (s == 0 ? 5 : 10);
            plays.push_back (rig.noteOns().size() > before);
        }
        EXPECT_EQ (plays, c.plays);
    }
}

TEST_F (Arpeggiator3Test, SequenceLengthZeroStopsTheStepsButNotTheNoteOffs)
{
    Rig rig;
    rig.key (60);
    rig.run (2);
    ASSERT_EQ (rig.noteOns().size(), 1u);
    rig.set (A3::kSequenceLength, 0.0f);
    rig.run (40);
    EXPECT_EQ (rig.noteOns().size(), 1u);
    bool off = false;
    for (const auto& e : rig.all)
        off = off || (e.status & 0xF0) == 0x80;
    EXPECT_TRUE (off);
}

TEST_F (Arpeggiator3Test, HoldTwoPlaysTheMemorysBaseNoteWithoutAKey)
{
    Rig rig;
    rig.set (A3::kHold, 2.0f);
    rig.run (35);
    // The note joins the lists after the block's note count is taken, so the
    // first step (with the timing restart) is silent.
    const auto ons = rig.noteOns();
    ASSERT_EQ (ons.size(), 3u);
    for (const auto& e : ons)
    {
        EXPECT_EQ (e.data1, 60);
        EXPECT_EQ (e.data2, 64);
    }
}

TEST_F (Arpeggiator3Test, OffModePassesNotesAndStillAdvances)
{
    Rig rig;
    rig.set (A3::kSeqMode, A3::kInputOff);
    publish (rig, [] (A3::StateData& d) { d.m_main.value[0][1] = 0.25f; });
    EXPECT_TRUE (rig.key (60));
    rig.run (15);
    EXPECT_TRUE (rig.noteOns().empty());
    EXPECT_EQ (rig.out[0], 0.25f); // the value output moved on to step 1
}

TEST_F (Arpeggiator3Test, SubSequencerPlaysItsShiftedSteps)
{
    Rig rig;
    const int base = A3::kSeq1Trig + 7; // sub-sequencer 2
    rig.set (base + A3::kSubLength, 4.0f);
    rig.set (base + A3::kSubStepShift, 30.0f);
    publish (rig, [] (A3::StateData& d) {
        for (int s = 0; s < A3::kSteps; ++s)
            d.m_sub[1][0][s] = static_cast<float> (s) / 64.0f;
    });
    rig.voice().m_sub[1].Retrigger (true);
    std::vector<float> values;
    rig.run (5);
    for (int s = 0; s < 5; ++s)
    {
        values.push_back (rig.out[2]);
        rig.run (10);
    }
    EXPECT_EQ (values, (std::vector<float> { 30.0f / 64, 31.0f / 64, 0.0f, 1.0f / 64, 30.0f / 64 }));
    EXPECT_EQ (rig.node->Outputs()[2], rig.out[2]);
}

TEST_F (Arpeggiator3Test, ScaleProcessorSnapsAndTransposes)
{
    Rig rig;
    auto& v = rig.voice();
    auto transform = [&v] (int x) {
        const int r = v.ScaleProcessorTransform (x);
        v.m_lastScaleResult = r;
        v.m_lastScaleInput = x;
        return r;
    };
    rig.set (A3::kScale1Type, 1.0f); // Major, key C, transposed from C
    v.m_scaleSlot = 0;
    EXPECT_EQ (transform (61), 60);
    EXPECT_EQ (transform (61), 60); // the same input keeps its result
    EXPECT_EQ (transform (60), 59); // 60 was the last result for another input: the search goes on downward
    EXPECT_EQ (transform (64), 64);

    // Key A, transposition from C: down three semitones before snapping.
    rig.set (A3::kScale1Type + 1, 9.0f);
    v.m_lastScaleResult = -1;
    EXPECT_EQ (transform (60), 57);
    EXPECT_EQ (transform (63), 59); // 60 is no A major degree: 59 (G#) below it

    // Chromatic: transposition only, moved into 0..127 by octaves.
    rig.set (A3::kScale1Type, 0.0f);
    rig.set (A3::kScale1Type + 1, 0.0f);
    EXPECT_EQ (transform (130), 118);
    EXPECT_EQ (transform (-5), 7);

    // The scale table as saved sounds have it: "Pent Minor" holds 0 2 4 7 9.
    const int pentMinor[] = { 0, 2, 4, 7, 9 };
    for (int d : pentMinor)
        EXPECT_TRUE (A3::kScaleTable[7][d]);
    EXPECT_FALSE (A3::kScaleTable[7][3]);
}

TEST_F (Arpeggiator3Test, StepRecordingFillsTheMemoryAndStopsAfter32Entries)
{
    Rig rig;
    rig.set (A3::kSeqMode, A3::kInputStepSeq);
    rig.set (A3::kSeqStepRecord, 1.0f);
    rig.run (1);
    ASSERT_TRUE (rig.voice().m_recording);

    // A short tap at 62 (the base note), a long press at 65, a rest.
    EXPECT_TRUE (rig.key (62, 96)); // sounds
    rig.run (3);
    EXPECT_TRUE (rig.key (62, 0));
    EXPECT_TRUE (rig.key (65, 64));
    rig.run (160);
    EXPECT_TRUE (rig.key (65, 0));
    const unsigned char sustain[3] = { 0xB0, 64, 127 };
    EXPECT_FALSE (rig.node->SetMidi (sustain));

    const auto& work = rig.node->WorkingMain();
    EXPECT_EQ (work.baseNote[0], 62);
    EXPECT_EQ (work.trigger[0][0], 0);
    EXPECT_EQ (work.pitch[0][0], 0);
    EXPECT_EQ (work.velocity[0][0], 0.75f);
    EXPECT_EQ (work.trigger[0][1], 1);
    EXPECT_EQ (work.pitch[0][1], 3);
    EXPECT_EQ (work.trigger[0][2], 0);
    EXPECT_EQ (rig.voice().m_sequenceLength, 3);
    EXPECT_EQ (rig.node->m_in[A3::kSequenceLength].GetValue(), 3.0f);

    // 29 more rests: recording ends by itself after the 32nd entry.
    for (int i = 0; i < 29; ++i)
    {
        const unsigned char up[3] = { 0xB0, 64, 0 };
        rig.node->SetMidi (up);
        rig.node->SetMidi (sustain);
    }
    EXPECT_EQ (rig.node->m_in[A3::kSeqStepRecord].GetValue(), 0.0f);
    rig.run (1);
    EXPECT_FALSE (rig.voice().m_recording);
    EXPECT_NE (rig.node->TakeChangeFlags() & A3::kChangedFlag, 0);

    // CopyState captures the recorded steps.
    auto state = rig.node->CopyState();
    EXPECT_EQ (static_cast<A3::StateData*> (state->m_payload.get())->m_main.pitch[0][1], 3);
}

TEST_F (Arpeggiator3Test, CopyStateGivesTheNewestMaterial)
{
    Rig rig;
    publish (rig, [] (A3::StateData& d) { d.m_main.baseNote[3] = 48; });
    // Not taken by the audio side yet: the publication is the newest.
    auto pending = rig.node->CopyState();
    EXPECT_EQ (static_cast<A3::StateData*> (pending->m_payload.get())->m_main.baseNote[3], 48);
    rig.run (1);
    EXPECT_EQ (rig.node->WorkingMain().baseNote[3], 48);
    auto taken = rig.node->CopyState();
    EXPECT_EQ (static_cast<A3::StateData*> (taken->m_payload.get())->m_main.baseNote[3], 48);
}

TEST_F (Arpeggiator3Test, StateStringsOfThePatternMemories)
{
    Rig rig;
    rig.node->SetDisplayName ("Arp");
    auto state = rig.node->CopyState();
    DSPStringState strings;
    ASSERT_TRUE (rig.node->GetStringsFromState (state.get(), strings));
    EXPECT_STREQ (strings.m_targetNodeName.CString(), "Arp");
    EXPECT_EQ (strings.m_params.Count(), 0); // all defaults: a name only

    auto* data = static_cast<A3::StateData*> (state->m_payload.get());
    data->m_main.pitch[0][5] = 3;
    data->m_sub[2][7][0] = 1.0f;
    ASSERT_TRUE (rig.node->GetStringsFromState (state.get(), strings));
    ASSERT_EQ (strings.m_params.Count(), 2);
    EXPECT_STREQ (strings.m_params[0]->m_name.CString(), "Main_Mem_0");
    const std::string main = strings.m_params[0]->m_value.CString();
    ASSERT_EQ (main.size(), 32u * 19u);
    EXPECT_EQ (main.substr (5 * 19, 19), "[7F,01,83,7F,7F,7F]");
    EXPECT_EQ (main.substr (0, 19), "[7F,01,80,7F,7F,7F]");
    EXPECT_STREQ (strings.m_params[1]->m_name.CString(), "Sub_2_Mem_7");
    EXPECT_EQ (std::string (strings.m_params[1]->m_value.CString()).substr (0, 4), "FF7F");

    auto back = rig.node->GetStateFromStrings (&strings);
    const auto* read = static_cast<A3::StateData*> (back->m_payload.get());
    EXPECT_EQ (read->m_main.pitch[0][5], 3);
    EXPECT_EQ (read->m_main.value[0][5], 127.0f / 255.0f); // 0.5 was written as 7F
    EXPECT_EQ (read->m_main.value[0][4], 127.0f / 255.0f); // so does a default value beside a changed step
    EXPECT_EQ (read->m_main.value[1][4], 0.5f);            // a memory without a tuple keeps its defaults
    EXPECT_EQ (read->m_sub[2][7][0], 1.0f);
    EXPECT_EQ (read->m_sub[2][7][1], 127.0f / 255.0f);

    // Malformed, short and out-of-range tuples: logged, defaults kept, nothing outside the memories touched.
    DSPStringState bad;
    bad.m_targetNodeName = "Arp";
    bad.AddParam ("Main_Mem_9", main.c_str());
    bad.AddParam ("Sub_3_Mem_0", "FF");
    bad.AddParam ("Sub_0_Mem_-1", "FF");
    bad.AddParam ("Main_Mem_1", main.substr (0, 19 * 6 + 7).c_str());
    bad.AddParam ("Sub_1_Mem_2", "FFZZ");
    auto partial = rig.node->GetStateFromStrings (&bad);
    const auto* p = static_cast<A3::StateData*> (partial->m_payload.get());
    EXPECT_EQ (p->m_main.pitch[1][5], 3);
    EXPECT_EQ (p->m_main.pitch[1][6], 0);
    EXPECT_EQ (p->m_sub[1][2][0], 1.0f);
    EXPECT_EQ (p->m_sub[1][2][1], 0.5f);

    // A second-generation state: its step values fill lane 0 of memory 0.
    DSPStringState old;
    for (int i = 0; i < 32; ++i)
        old.AddParam (("Step_" + std::to_string (i)).c_str(), i == 4 ? "0.125" : "0.5");
    auto upgraded = rig.node->GetStateFromStrings (&old);
    EXPECT_EQ (static_cast<A3::StateData*> (upgraded->m_payload.get())->m_main.value[0][4], 0.125f);
    DSPStringState shortOld;
    shortOld.AddParam ("Step_0", "0.25");
    auto shortState = rig.node->GetStateFromStrings (&shortOld);
    const auto* s = static_cast<A3::StateData*> (shortState->m_payload.get());
    EXPECT_EQ (s->m_main.value[0][0], 0.25f);
    EXPECT_EQ (s->m_main.value[0][1], 0.5f);
}

TEST_F (Arpeggiator3Test, RunsInTheSlotAtSequencerLevelTwo)
{
    struct Owner : IDSPSlotOwner
    {
        SongInfo* GetSlotSongInfo() override { return &info; }
        SongInfo info;
    } owner;
    owner.info.Initialize (1, 4, 1024, 96000.0f);
    owner.info.SetSampleRate (48000.0f);
    owner.info.SetBlockLength (600, true);
    owner.info.m_tempo = 1.0f; // no host tempo: the arpeggiator is the master

    VDSPNodeAdaptorMod slot (&owner, true, 2);
    VDSPNode* node = slot.GetNodeUI()->GetNode();
    ASSERT_NE (node, nullptr);
    ASSERT_TRUE (node->IsA (A3::TheClass()));
    EXPECT_EQ (node->ControlInCount(), 76);
    EXPECT_EQ (node->ControlOutCount(), 3);
    EXPECT_EQ (node->ControlInIndex ("Scale8Key"), 75);
    EXPECT_EQ (node->ControlInIndex ("Seq3MemSelect"), 57);
    EXPECT_EQ (node->ControlIn (A3::kScale1Type + 3)->GetValue(), 2.0f); // Scale2Key "D"

    slot.InitializeSongInfo (&owner.info);
    auto edited = slot.CopyNodeState();
    edited->SetParameterValue01 (A3::kInputEnable, 1.0f);
    slot.PublishNode (edited.get());

    EventList events;
    float out[4] = {};
    slot.ProcessCommon (&owner.info);
    EXPECT_EQ (owner.info.m_tempo, 120.0f);
    const unsigned char on[3] = { 0x90, 62, 90 };
    EXPECT_FALSE (slot.SetMidi (on));
    int notes = 0;
    for (int c = 0; c < 25; ++c)
    {
        slot.ProcessCommon (&owner.info);
        events.get()->numEvents = 0;
        slot.ProcessMidi (0, 600, events.get(), out);
        for (int i = 0; i < events.get()->numEvents; ++i)
            notes += (events.at (i).midiData[0] & 0xF0) == 0x90 ? 1 : 0;
    }
    EXPECT_EQ (notes, 3);
}
