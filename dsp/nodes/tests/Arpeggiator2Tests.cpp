// VArpeggiator2: held-note orderings, the pattern walk, timing and rate
// snapping, note emission on free output channels, expression routing, the
// value sequence's state strings and the arpeggiator slot.

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPNodeAdaptorMod.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/nodes/VArpeggiator2.h"
#include "dsp/nodes/tests/ArpeggiatorTestSupport.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <memory>
#include <vector>

using namespace VDSP;
using A2 = VArpeggiator2;

namespace
{
using EventList = kavi::test::ArpEventList<A2::kEventCapacity>;

struct NoteOn
{
    long time;
    int channel, note, velocity;
};

/** A mono arpeggiator at 48 kHz, transport stopped (it is the tempo master at
    120 bpm, so a sixteenth note is 6000 samples), run in calls of 600 samples. */
struct Rig : kavi::test::ArpRig<A2>
{
    /** Runs `calls` calls; collects note-ons and the events of every call. */
    void run (int calls, int length = 600)
    {
        for (int c = 0; c < calls; ++c)
        {
            EventList events;
            float out[4] = {};
            node->ProcessMidi (&info, 0, length, events.get(), out);
            value = out[0];
            for (int i = 0; i < events.get()->numEvents; ++i)
            {
                all.push_back ({ clock + events.at (i).deltaFrames, events.status (i), events.data1 (i),
                                 static_cast<unsigned char> (events.at (i).midiData[2]) });
                if ((events.status (i) & 0xF0) == 0x90)
                    notes.push_back ({ clock + events.at (i).deltaFrames, events.status (i) & 0x0F, events.data1 (i),
                                       static_cast<unsigned char> (events.at (i).midiData[2]) });
            }
            clock += length;
        }
    }
    std::vector<int> pitches() const
    {
        std::vector<int> p;
        for (const auto& n : notes)
            p.push_back (n.note);
        return p;
    }

    long clock = 0;
    float value = 0.0f;
    std::vector<NoteOn> notes;
    std::vector<NoteOn> all; ///< every event: time, status, data1, data2 (in the velocity field)
};

class Arpeggiator2Test : public kavi::test::DSPLibraryFixture
{
};
} // namespace

TEST_F (Arpeggiator2Test, NoteListsKeepThreeOrderingsOfAtMost32Notes)
{
    NoteLists lists;
    lists.AddNote ({ 80, 0, 64, 0 });
    lists.AddNote ({ 100, 1, 60, 1 });
    lists.AddNote ({ 80, 2, 67, 2 }); // equal velocity: before the earlier one
    ASSERT_EQ (lists.count, 3);
    EXPECT_EQ (lists.byPitch[0].pitch, 60);
    EXPECT_EQ (lists.byPitch[2].pitch, 67);
    EXPECT_EQ (lists.byVelocity[0].pitch, 60);
    EXPECT_EQ (lists.byVelocity[1].pitch, 67);
    EXPECT_EQ (lists.byOrder[0].pitch, 64);
    lists.RemoveNote ({ 0, 0, 60, 0 });
    ASSERT_EQ (lists.count, 2);
    EXPECT_EQ (lists.byVelocity[0].pitch, 67);
    EXPECT_EQ (lists.byPitch[0].pitch, 64);
    lists.RemoveNote ({ 0, 0, 99, 0 }); // absent: nothing changes
    EXPECT_EQ (lists.count, 2);
    for (int i = 0; i < 40; ++i)
        lists.AddNote ({ 1, 10 + i, i, 0 });
    EXPECT_EQ (lists.count, 32);
}

TEST_F (Arpeggiator2Test, PatternWalksOfTheModes)
{
    struct Case
    {
        const char* name;
        int mode, range;
        std::vector<int> keys, expected;
    };
    const Case cases[] = {
        { "FwdRev, three notes, two octaves", A2::kModeFwdRev, 2, { 60, 64, 67 },
          { 60, 64, 67, 72, 76, 79, 84, 79, 76, 72, 67, 64, 60, 64 } },
        { "FwdRev, one note, one octave: repeats", A2::kModeFwdRev, 1, { 60 }, { 60, 60, 60, 60 } },
        { "FwdRev, one note, two octaves", A2::kModeFwdRev, 2, { 60 }, { 60, 72, 84, 72, 60, 72 } },
        { "Fwd, two notes, two octaves", A2::kModeFwd, 2, { 64, 60 }, { 60, 64, 72, 76, 60 } },
        { "range 0: list index 0 of the ordering, backward in FwdRev", A2::kModeFwdRev, 0, { 60, 64, 67 }, { 67, 67, 67 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.set (A2::kMode, static_cast<float> (c.mode));
        rig.set (A2::kRange, static_cast<float> (c.range));
        rig.set (A2::kSeqResetArp, 0.0f);
        for (int k : c.keys)
            EXPECT_FALSE (rig.key (k)); // taken by the arpeggiator
        rig.run (10 * static_cast<int> (c.expected.size()));
        const auto p = rig.pitches();
        ASSERT_GE (p.size(), c.expected.size());
        EXPECT_EQ (std::vector<int> (p.begin(), p.begin() + static_cast<long> (c.expected.size())), c.expected);
    }
}

TEST_F (Arpeggiator2Test, NotesBeyondTheMidiRangeAreNotSent)
{
    // 120 two octaves up is 132: that step stays silent, the pattern goes on.
    Rig rig;
    rig.set (A2::kRange, 2.0f);
    rig.set (A2::kSeqResetArp, 0.0f);
    rig.key (120);
    rig.run (35);
    EXPECT_EQ (rig.pitches(), (std::vector<int> { 120, 120 }));
    for (const auto& e : rig.all)
    {
        if ((e.channel & 0xE0) == 0x80) // note-ons and note-offs
        {
            EXPECT_LT (e.note, 128);
        }
    }
}

TEST_F (Arpeggiator2Test, PriorityChoosesTheOrderingWalked)
{
    // Keys pressed 67, 60, 64 with velocities 50, 120, 90.
    const std::pair<int, int> first[] = { { 0, 67 }, { 1, 64 }, { 2, 67 }, { 3, 60 }, { 4, 60 }, { 5, 67 } };
    for (const auto& [priority, expected] : first)
    {
        Rig rig;
        rig.set (A2::kPriority, static_cast<float> (priority));
        rig.key (67, 50);
        rig.key (60, 120);
        rig.key (64, 90);
        rig.run (10);
        ASSERT_FALSE (rig.notes.empty());
        EXPECT_EQ (rig.notes[0].note, expected) << "priority " << priority;
    }
}

TEST_F (Arpeggiator2Test, StepsFollowTheSnappedRateUnderEitherRounding)
{
    // log2 steps per beat, snapped to straight, dotted or triplet values.
    struct Case
    {
        float rate;
        double samples;
    };
    for (const Case& c : { Case { 2.0f, 6000.0 }, Case { 2.3f, 4500.0 }, Case { 1.7f, 8000.0 }, Case { 1.0f, 12000.0 },
                           Case { 2.5f, 4500.0 } })
        for (const int mode : { FE_DOWNWARD, FE_TONEAREST })
        {
            const int saved = std::fegetround();
            std::fesetround (mode);
            Rig rig;
            rig.set (A2::kRate, c.rate);
            rig.key (60);
            rig.run (200, 300);
            std::fesetround (saved);
            ASSERT_GE (rig.notes.size(), 4u);
            const double spacing = static_cast<double> (rig.notes[3].time - rig.notes[1].time) / 2.0;
            EXPECT_NEAR (spacing, c.samples, c.samples * 0.002 + 300.0) << "rate " << c.rate << " mode " << mode;
        }
}

TEST_F (Arpeggiator2Test, SwingDelaysOddStepsAndManualPicksByStepValue)
{
    Rig swung;
    swung.set (A2::kSwing, 0.5f);
    swung.key (60);
    swung.key (64); // alternating notes: no repeated-note flush
    swung.run (3000, 10);
    ASSERT_GE (swung.notes.size(), 4u);
    // Odd steps start a quarter step late: 7500 then 4500 samples apart.
    EXPECT_NEAR (static_cast<double> (swung.notes[2].time - swung.notes[1].time), 7500.0, 11.0);
    EXPECT_NEAR (static_cast<double> (swung.notes[3].time - swung.notes[2].time), 4500.0, 11.0);

    // "Manual": list index floor(P x step value x 0.999) of the ordering.
    Rig manual;
    auto state = manual.node->CopyState();
    auto* data = static_cast<A2::StateData*> (state->m_payload.get());
    const float values[4] = { 0.9f, 0.0f, 0.5f, 1.0f };
    for (int i = 0; i < 4; ++i)
        data->m_steps[i] = values[i];
    ASSERT_TRUE (manual.node->PublishState (state.get(), true));
    manual.set (A2::kMode, A2::kModeManual);
    manual.set (A2::kSequenceLength, 4.0f);
    manual.key (60);
    manual.key (64);
    manual.key (67);
    manual.run (35);
    EXPECT_EQ (manual.pitches(), (std::vector<int> { 67, 60, 64, 67 }));
}

TEST_F (Arpeggiator2Test, NotesTakeFreeOutputChannelsAndEndWithTheirGate)
{
    Rig rig;
    rig.set (A2::kPriority, 3.0f);
    rig.key (60);
    rig.key (64);
    rig.run (40);
    ASSERT_GE (rig.notes.size(), 3u);
    EXPECT_EQ (rig.notes[0].channel, 1);
    // A 75 % gate: the note-off comes before the next step, so channel 1 is free again.
    EXPECT_EQ (rig.notes[1].channel, 1);
    // Each note's bundle: slide, note-on, pressure, bend, slide; the first note of the pattern marks the start.
    std::vector<int> statuses;
    for (const auto& e : rig.all)
        if (e.time == rig.notes[0].time)
            statuses.push_back (e.channel == 0xB1 && e.note == 135 ? -1 : e.channel);
    EXPECT_EQ (statuses, (std::vector<int> { 0xB1, 0x91, 0xD1, 0xE1, 0xB1, -1 }));

    // Sixteen overlapping long notes: the sixteenth step finds no channel.
    Rig longNotes;
    VFoundation::VArray1<float> gate;
    gate.init (1, 30.0f); // 30 steps
    longNotes.node->SetControlInConnection (A2::kGateTime, gate.Data());
    longNotes.set (A2::kGateTime, 0.0f);
    longNotes.key (60); // two keys, so that no step repeats the previous note
    longNotes.key (64);
    longNotes.run (10 * 17);
    ASSERT_EQ (longNotes.notes.size(), 15u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (longNotes.notes[static_cast<size_t> (i)].channel, i + 1);
}

TEST_F (Arpeggiator2Test, ARepeatedNoteEndsThePendingNoteFirst)
{
    Rig rig;
    rig.set (A2::kGateTime, 3.0f);
    rig.key (60);
    rig.run (25);
    ASSERT_GE (rig.notes.size(), 2u);
    // Just before the second note-on goes out, the first one's note-off.
    bool offBefore = false;
    for (const auto& e : rig.all)
    {
        if ((e.channel & 0xF0) == 0x90 && e.time == rig.notes[1].time)
            break;
        if ((e.channel & 0xF0) == 0x80 && e.note == 60)
            offBefore = true;
    }
    EXPECT_TRUE (offBefore);
    EXPECT_EQ (rig.notes[1].channel, 1);
}

TEST_F (Arpeggiator2Test, ExpressionFollowsTheKeyToItsOutputChannel)
{
    Rig rig;
    rig.key (60, 100, 3);
    rig.run (2);
    ASSERT_EQ (rig.notes.size(), 1u);
    const unsigned char pressure[3] = { 0xD3, 77, 0 };
    EXPECT_FALSE (rig.node->SetMidi (pressure));
    const unsigned char other[3] = { 0xB3, 7, 100 }; // not expression: passed on
    EXPECT_TRUE (rig.node->SetMidi (other));
    rig.all.clear();
    rig.run (1);
    ASSERT_FALSE (rig.all.empty());
    EXPECT_EQ (rig.all[0].channel, 0xD0 + rig.notes[0].channel);
    EXPECT_EQ (rig.all[0].note, 77);

    rig.set (A2::kInputEnable, 0.0f);
    EXPECT_TRUE (rig.node->SetMidi (pressure));
    EXPECT_TRUE (rig.key (62)); // passed through while the input is off
}

TEST_F (Arpeggiator2Test, HoldLatchesReleasedNotes)
{
    Rig rig;
    rig.set (A2::kHold, 1.0f);
    rig.key (60);
    EXPECT_FALSE (rig.key (60, 0)); // release: consumed, stays latched
    rig.run (20);
    EXPECT_FALSE (rig.notes.empty());
    // A new first key empties the latched arpeggio.
    rig.key (64);
    rig.notes.clear();
    rig.run (20);
    for (const auto& n : rig.notes)
        EXPECT_EQ (n.note, 64);
    // Hold off: members not held down leave.
    rig.key (64, 0);
    rig.set (A2::kHold, 0.0f);
    rig.run (1);
    rig.notes.clear();
    rig.run (20);
    EXPECT_TRUE (rig.notes.empty());
}

TEST_F (Arpeggiator2Test, TempoMasterWhileStoppedFollowerWhilePlaying)
{
    Rig rig;
    rig.set (A2::kTempo, 100.0f);
    rig.run (1);
    EXPECT_EQ (rig.info.m_tempo, 100.0f);
    EXPECT_NEAR (rig.info.m_secondsPerQuarterNote, 0.6f, 1e-6f);
    rig.info.m_songGate = 1.0f;
    rig.info.m_tempo = 133.0f;
    rig.run (1);
    EXPECT_EQ (rig.node->m_in[A2::kTempo].GetVoiceValue (0), 133.0f);
    rig.info.m_songGate = 0.0f;
    rig.run (1);
    EXPECT_EQ (rig.info.m_tempo, 133.0f); // kept after the transport stops
}

TEST_F (Arpeggiator2Test, ValueSequenceAndItsStateStrings)
{
    Rig rig;
    auto state = rig.node->CopyState();
    ASSERT_TRUE (state);
    auto* data = static_cast<A2::StateData*> (state->m_payload.get());
    for (int i = 0; i < A2::kSteps; ++i)
        data->m_steps[i] = static_cast<float> (i) / 32.0f;

    // Written as 32 "Step_%d" tuples and read back by position.
    DSPStringState strings;
    ASSERT_TRUE (rig.node->GetStringsFromState (state.get(), strings));
    ASSERT_EQ (strings.m_params.Count(), 32);
    EXPECT_STREQ (strings.m_params[3]->m_name.CString(), "Step_3");
    EXPECT_STREQ (strings.m_params[3]->m_value.CString(), "0.093750");
    strings.m_params[0]->m_name = "Anything";
    auto back = rig.node->GetStateFromStrings (&strings);
    ASSERT_TRUE (back);
    for (int i = 0; i < A2::kSteps; ++i)
        EXPECT_EQ (static_cast<A2::StateData*> (back->m_payload.get())->m_steps[i], static_cast<float> (i) / 32.0f);

    // Published, the steps drive the value output (sequence length 4).
    ASSERT_TRUE (rig.node->PublishState (back.get(), true));
    rig.set (A2::kSequenceLength, 4.0f);
    rig.set (A2::kResetSeq, 0.0f); // one note: the pattern restarts every step
    rig.key (60);
    std::vector<float> values;
    rig.run (5);
    for (int s = 0; s < 6; ++s)
    {
        values.push_back (rig.value); // read mid-step, away from the glide
        rig.run (10);
    }
    EXPECT_EQ (values, (std::vector<float> { 0.0f, 1.0f / 32, 2.0f / 32, 3.0f / 32, 0.0f, 1.0f / 32 }));

    // No tuples: no state. Short or malformed strings: a state whose
    // missing or unreadable steps keep 0.5.
    DSPStringState empty;
    EXPECT_FALSE (rig.node->GetStateFromStrings (&empty));
    DSPStringState shortState;
    shortState.AddParam ("Step_0", "0.25");
    shortState.AddParam ("Step_1", "garbage");
    auto partial = rig.node->GetStateFromStrings (&shortState);
    ASSERT_TRUE (partial);
    const auto* p = static_cast<A2::StateData*> (partial->m_payload.get());
    EXPECT_EQ (p->m_steps[0], 0.25f);
    EXPECT_EQ (p->m_steps[1], 0.5f);
    EXPECT_EQ (p->m_steps[31], 0.5f);
}

TEST_F (Arpeggiator2Test, EventsBeyondTheListCapacityAreDropped)
{
    Rig rig;
    EventList events;
    events.get()->numEvents = A2::kEventCapacity - 2;
    rig.node->Voices()[0].SendMidiEvent (0x90, 60, 100, 0, events.get());
    rig.node->Voices()[0].SendMidiEvent (0x90, 61, 100, 0, events.get());
    rig.node->Voices()[0].SendMidiEvent (0x90, 62, 100, 0, events.get());
    EXPECT_EQ (events.get()->numEvents, A2::kEventCapacity);
}

TEST_F (Arpeggiator2Test, RunsInTheArpeggiatorSlotByName)
{
    struct Owner : IDSPSlotOwner
    {
        SongInfo* GetSlotSongInfo() override { return &info; }
        SongInfo info;
    } owner;
    owner.info.Initialize (1, 4, 1024, 96000.0f);
    owner.info.SetSampleRate (48000.0f);
    owner.info.SetBlockLength (600, true);
    owner.info.m_tempo = 1.0f;

    VDSPNodeAdaptorMod slot (&owner, true, 3);
    VDSPNode* node = slot.GetNodeUI()->GetNode();
    ASSERT_NE (node, nullptr);
    ASSERT_TRUE (node->IsA (A2::TheClass()));
    EXPECT_STREQ (node->GetDescriptorString(), "Morvantix/Seq/C-Arpeggiator2");
    ASSERT_EQ (node->ControlInCount(), 15);
    EXPECT_EQ (node->ControlInIndex ("ArpRetrig"), 14);
    EXPECT_EQ (node->ControlIn (A2::kRate)->GetValue(), 2.0f); // "1/16 note": four steps per beat
    slot.InitializeSongInfo (&owner.info);
    auto edited = slot.CopyNodeState();
    edited->SetParameterValue01 (A2::kInputEnable, 1.0f);
    slot.PublishNode (edited.get());

    EventList events;
    float out[4] = {};
    int notes = 0;
    slot.ProcessCommon (&owner.info);
    const unsigned char on[3] = { 0x90, 62, 90 };
    EXPECT_FALSE (slot.SetMidi (on)); // taken by the arpeggiator
    for (int c = 0; c < 25; ++c) // two and a half steps of 6000 samples
    {
        slot.ProcessCommon (&owner.info);
        events.get()->numEvents = 0;
        slot.ProcessMidi (0, 600, events.get(), out);
        for (int i = 0; i < events.get()->numEvents; ++i)
            if ((events.status (i) & 0xF0) == 0x90)
            {
                ++notes;
                EXPECT_EQ (events.data1 (i), 62);
            }
    }
    EXPECT_EQ (notes, 3);
    EXPECT_EQ (out[0], 0.5f);
}
