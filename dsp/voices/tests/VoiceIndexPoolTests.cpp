// The voice allocator: priority order, stealing, sustain, voice budgets,
// culling and the events it queues for the MIDI-in root.

#include "dsp/voices/VVoiceIndexPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VDSP;

namespace
{
using Pool = VVoiceIndexPoolImpl<32>;

struct Event
{
    bool on;
    int key;
    int slot;
    int velocity;
    bool operator== (const Event& o) const { return on == o.on && key == o.key && slot == o.slot && velocity == o.velocity; }
};

std::ostream& operator<< (std::ostream& os, const Event& e)
{
    return os << (e.on ? "on " : "off ") << e.key << " @" << e.slot << " v" << e.velocity;
}

class VoicePool : public ::testing::Test
{
protected:
    void SetUp() override { prepare (32, 1, 4); }

    void prepare (int maxVoices, int unison, int budget)
    {
        info.Initialize (1, maxVoices, 64, 96000.0f);
        info.m_unisonCount = unison;
        pool.SetSongInfo (&info);
        pool.ClearToNote();
        pool.SetVoiceCount (budget);
    }

    /** The queued events in queue order; empties the queue. */
    std::vector<Event> takeEvents()
    {
        std::vector<Event> events;
        for (int i = 0; i < pool.GetEventCount(); ++i)
        {
            const SVoiceNote& e = pool.GetEvent (i);
            events.push_back ({ e.has (SVoiceNote::kSounding), e.key, e.slot, e.velocity });
        }
        pool.ClearToNote();
        return events;
    }

    /** Keys of the voice list, in order. */
    std::vector<int> voiceKeys() const
    {
        std::vector<int> keys;
        for (int i = 0; i < pool.GetVoiceRecordCount(); ++i)
            keys.push_back (pool.GetVoiceRecord (i).key);
        return keys;
    }

    int slotOf (int key) const
    {
        for (int i = 0; i < pool.GetVoiceRecordCount(); ++i)
            if (pool.GetVoiceRecord (i).key == key)
                return pool.GetVoiceRecord (i).slot;
        return -1;
    }

    void expectDistinctSlotsWithinBudget() const
    {
        std::vector<bool> used (32, false);
        for (int i = 0; i < pool.GetVoiceRecordCount(); ++i)
        {
            const int slot = pool.GetVoiceRecord (i).slot;
            ASSERT_GE (slot, 0);
            ASSERT_LT (slot, pool.GetVoiceBudget());
            EXPECT_FALSE (used[static_cast<size_t> (slot)]) << "slot " << slot << " given twice";
            used[static_cast<size_t> (slot)] = true;
        }
    }

    SongInfo info;
    Pool pool;
};

TEST_F (VoicePool, StartsEmptyWithLowestPriorityAndAnswersNeutralQueries)
{
    Pool fresh;
    EXPECT_EQ (fresh.GetPriorityMode(), Pool::kLowest);
    EXPECT_EQ (fresh.GetVoiceBudget(), 1);
    EXPECT_EQ (fresh.GetKeyNew(), 0);
    EXPECT_EQ (fresh.GetKeyOld(), 0);
    EXPECT_EQ (fresh.GetVelNew(), 0);
    EXPECT_EQ (fresh.GetKeyHi (0), 0);
    EXPECT_EQ (fresh.GetKeyLow (127), 127);
    EXPECT_EQ (fresh.GetMidiNotePriorityForVoice (0), -1);

    int* current = nullptr;
    int* previous = nullptr;
    fresh.GetMidiNotesDown (current, previous);
    ASSERT_NE (current, nullptr);
    ASSERT_NE (previous, nullptr);
    for (int k = 0; k < 128; ++k)
        EXPECT_EQ (current[k] + previous[k], 0);
}

TEST_F (VoicePool, HeldNoteQueriesFollowSerialsAndKeys)
{
    pool.NoteOn (0, 60, 90);
    EXPECT_EQ (pool.GetHeldNote (0).serial, 0u);
    EXPECT_EQ (pool.GetKeyNew(), 60);
    EXPECT_EQ (pool.GetKeyOld(), 60);
    EXPECT_EQ (pool.GetVelNew(), 90);
    EXPECT_EQ (pool.GetVelOld(), 90);

    pool.NoteOn (0, 72, 30);
    pool.NoteOn (1, 48, 50);
    EXPECT_EQ (pool.GetKeyOld(), 60);
    EXPECT_EQ (pool.GetVelOld(), 90);
    EXPECT_EQ (pool.GetKeyNew(), 48);
    EXPECT_EQ (pool.GetVelNew(), 50);
    EXPECT_EQ (pool.GetKeyHi (0), 72);
    EXPECT_EQ (pool.GetKeyLow (127), 48);
    EXPECT_EQ (pool.GetKeyHi (100), 100);
    EXPECT_EQ (pool.GetHeldCount(), 3);

    int* current = nullptr;
    int* previous = nullptr;
    pool.GetMidiNotesDown (current, previous);
    EXPECT_EQ (current[48] + current[60] + current[72], 3);
    EXPECT_EQ (current[61], 0);
    EXPECT_FLOAT_EQ (pool.GetKeyVelocity (72), 30.0f);

    pool.NoteOff (0, 72, 11);
    EXPECT_EQ (current[72], 0);
    EXPECT_FLOAT_EQ (pool.GetReleaseVelocity (72), 11.0f);
    EXPECT_FLOAT_EQ (pool.GetKeyVelocity (72), 30.0f); // released keys keep their last value
}

TEST_F (VoicePool, PriorityModesOrderHeldNotesAndPickTheVoices)
{
    struct Case
    {
        int mode;
        std::vector<int> order;
    };
    // (key, velocity) in note-on order: (60,100) (72,20) (48,60) (67,127)
    const Case cases[] = {
        { Pool::kNewest, { 67, 48, 72, 60 } },  { Pool::kOldest, { 60, 72, 48, 67 } },
        { Pool::kHighest, { 72, 67, 60, 48 } }, { Pool::kLowest, { 48, 60, 67, 72 } },
        { Pool::kHardest, { 67, 60, 48, 72 } }, { Pool::kSoftest, { 72, 48, 60, 67 } },
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE ("mode " + std::to_string (c.mode));
        Pool p;
        p.SetSongInfo (&info);
        p.SetVoiceCount (2);
        p.SetPriorityMode (c.mode);
        p.NoteOn (0, 60, 100);
        p.NoteOn (0, 72, 20);
        p.NoteOn (0, 48, 60);
        p.NoteOn (0, 67, 127);

        std::vector<int> order;
        for (int i = 0; i < p.GetPriorityCount(); ++i)
            order.push_back (p.GetPriorityNote (i).key);
        EXPECT_EQ (order, c.order);

        ASSERT_EQ (p.GetVoiceRecordCount(), 2);
        EXPECT_EQ (p.GetVoiceRecord (0).key, c.order[0]);
        EXPECT_EQ (p.GetVoiceRecord (1).key, c.order[1]);
    }
}

TEST_F (VoicePool, EqualKeysKeepNoteOnOrder)
{
    pool.SetPriorityMode (Pool::kHighest);
    pool.SetVoiceCount (1);
    pool.NoteOn (1, 60, 100);
    pool.NoteOn (0, 60, 100);
    EXPECT_EQ (pool.GetPriorityNote (0).channel, 1);
    EXPECT_EQ (pool.GetPriorityNote (1).channel, 0);
    ASSERT_EQ (pool.GetVoiceRecordCount(), 1);
    EXPECT_EQ (pool.GetVoiceRecord (0).channel, 1);
}

TEST_F (VoicePool, ChangingThePriorityReassignsOnTheNextRebuild)
{
    pool.SetVoiceCount (1);
    pool.NoteOn (0, 60, 100);
    pool.NoteOn (0, 64, 100);
    EXPECT_EQ (voiceKeys(), std::vector<int> ({ 60 }));
    takeEvents();

    pool.SetPriorityMode (Pool::kHighest);
    pool.UpdatePriorities();
    EXPECT_EQ (voiceKeys(), std::vector<int> ({ 64 }));
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { true, 64, 0, 100 } }));
}

TEST_F (VoicePool, StealingWithOneVoiceSendsNoNoteOffs)
{
    pool.SetVoiceCount (1);
    pool.SetPriorityMode (Pool::kNewest);

    pool.NoteOn (0, 60, 100);
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { true, 60, 0, 100 } }));

    pool.NoteOn (0, 64, 80);
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { true, 64, 0, 80 } }));

    // The first note, still held, takes its slot back with a fresh note-on.
    pool.NoteOff (0, 64, 10);
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { true, 60, 0, 100 } }));

    pool.NoteOff (0, 60, 20);
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { false, 60, 0, 20 } }));
}

TEST_F (VoicePool, UnisonGivesEachSelectedNoteItsVoicesUntilTheBudgetIsSpent)
{
    prepare (32, 2, 4);
    pool.NoteOn (0, 64, 100);
    pool.NoteOn (0, 60, 100);
    pool.NoteOn (0, 67, 100);

    ASSERT_EQ (voiceKeys(), std::vector<int> ({ 60, 60, 64, 64 }));
    EXPECT_EQ (pool.GetVoiceRecord (0).unison, 0);
    EXPECT_EQ (pool.GetVoiceRecord (1).unison, 1);
    EXPECT_EQ (pool.GetVoiceRecord (2).unison, 0);
    EXPECT_EQ (pool.GetVoiceRecord (3).unison, 1);
    expectDistinctSlotsWithinBudget();

    int position = 0;
    std::vector<int> slots;
    for (int slot; (slot = pool.FindVoice (-1, 60, -1, position)) >= 0;)
        slots.push_back (slot);
    EXPECT_EQ (slots, std::vector<int> ({ pool.GetVoiceRecord (0).slot, pool.GetVoiceRecord (1).slot }));
    EXPECT_EQ (position, 2);
    EXPECT_EQ (pool.FindVoice (0, 64, 100, position), pool.GetVoiceRecord (2).slot);
    EXPECT_EQ (pool.FindVoice (1, 64, -1, position), -1);
    EXPECT_EQ (position, 3);

    // An odd budget leaves the last selected note short of its unison voices.
    pool.SetVoiceCount (3);
    EXPECT_EQ (voiceKeys(), std::vector<int> ({ 60, 60, 64 }));

    // No unison voices: nothing is selected.
    info.m_unisonCount = 0;
    takeEvents();
    pool.UpdatePriorities();
    EXPECT_EQ (pool.GetVoiceRecordCount(), 3); // the old voices ring on, released
    for (const Event& e : takeEvents())
        EXPECT_FALSE (e.on);
}

TEST_F (VoicePool, SustainKeepsReleasedKeysUntilReleaseHeld)
{
    pool.SetSustain (true);
    pool.NoteOn (0, 60, 100);
    takeEvents();

    pool.NoteOff (0, 60, 40);
    EXPECT_EQ (pool.GetHeldCount(), 1);
    EXPECT_TRUE (pool.GetHeldNote (0).has (SVoiceNote::kSustained));
    EXPECT_TRUE (pool.GetVoiceRecord (0).has (SVoiceNote::kSounding));
    EXPECT_TRUE (takeEvents().empty());

    pool.SetSustain (false);
    pool.ReleaseHeld();
    EXPECT_EQ (pool.GetHeldCount(), 0);
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { false, 60, 0, 40 } }));
}

TEST_F (VoicePool, AutoSustainReleasesSustainedNotesOnTheFirstNewKey)
{
    struct Case
    {
        bool autoSustain;
        bool otherKeyDown;
        bool releases;
    };
    const Case cases[] = { { true, false, true }, { false, false, false }, { true, true, false } };

    for (const Case& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.autoSustain) + std::to_string (c.otherKeyDown));
        Pool p;
        p.SetSongInfo (&info);
        p.SetVoiceCount (8);
        p.SetSustain (true);
        p.SetAutoSustain (c.autoSustain);
        p.NoteOn (0, 60, 100);
        if (c.otherKeyDown)
            p.NoteOn (0, 62, 100);
        p.NoteOff (0, 60, 30);
        p.ClearToNote();

        p.NoteOn (0, 64, 100);
        const bool sixtyHeld = p.GetKeyLow (127) == 60;
        EXPECT_EQ (! sixtyHeld, c.releases);

        bool noteOff = false;
        for (int i = 0; i < p.GetEventCount(); ++i)
            noteOff |= ! p.GetEvent (i).has (SVoiceNote::kSounding) && p.GetEvent (i).key == 60;
        EXPECT_EQ (noteOff, c.releases);
    }
}

TEST_F (VoicePool, ReleasedVoicesRingOnAfterTheSelectedOnesUntilPushedOut)
{
    pool.SetVoiceCount (2);
    pool.SetPriorityMode (Pool::kNewest);
    pool.NoteOn (0, 60, 100);
    pool.NoteOff (0, 60, 50);
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { true, 60, 0, 100 }, { false, 60, 0, 50 } }));
    EXPECT_EQ (voiceKeys(), std::vector<int> ({ 60 }));

    pool.NoteOn (0, 62, 100);
    EXPECT_EQ (voiceKeys(), std::vector<int> ({ 62, 60 }));
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { true, 62, 1, 100 } }));

    // Pushed out: the released voice leaves without a second note-off.
    pool.NoteOn (0, 64, 100);
    EXPECT_EQ (voiceKeys(), std::vector<int> ({ 64, 62 }));
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { true, 64, 0, 100 } }));
}

TEST_F (VoicePool, FewerUnisonVoicesLetTheSurplusRingOnReleased)
{
    prepare (32, 2, 4);
    pool.NoteOn (0, 60, 100);
    pool.NoteOn (0, 64, 100);
    EXPECT_EQ (slotOf (64), 2);
    takeEvents();

    info.m_unisonCount = 1;
    pool.ClearToNote();
    pool.SetVoiceCount (4);
    EXPECT_EQ (voiceKeys(), std::vector<int> ({ 60, 64, 60, 64 }));
    EXPECT_EQ (pool.GetVoiceRecord (2).unison, 1);
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { false, 60, 1, 0 }, { false, 64, 3, 0 } }));
    expectDistinctSlotsWithinBudget();
}

TEST_F (VoicePool, VoiceBudgetIsClampedAndAlwaysRebuilds)
{
    const std::pair<int, int> cases[] = { { 0, 1 }, { -5, 1 }, { 1, 1 }, { 17, 17 }, { 32, 32 }, { 100, 32 } };
    for (const auto& c : cases)
        EXPECT_EQ (pool.SetVoiceCount (c.first), c.second) << c.first;

    pool.SetVoiceCount (4);
    pool.NoteOn (0, 60, 100);
    pool.ClearToNote();
    pool.RetriggerAllNotes();
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { true, 60, 0, 100 } }));
    // Same budget: still a rebuild, but nothing to change.
    EXPECT_EQ (pool.SetVoiceCount (4), 4);
    EXPECT_TRUE (takeEvents().empty());
}

TEST_F (VoicePool, LoweringTheBudgetMovesKeptVoicesToFreeSlotsWithANoteOn)
{
    pool.SetVoiceCount (4);
    for (int key : { 60, 62, 64, 65 })
        pool.NoteOn (0, key, 100);
    EXPECT_EQ (slotOf (64), 2);
    EXPECT_EQ (slotOf (65), 3);
    pool.NoteOff (0, 60, 10);
    takeEvents();

    pool.SetVoiceCount (2);
    EXPECT_EQ (voiceKeys(), std::vector<int> ({ 62, 64 }));
    EXPECT_EQ (slotOf (62), 1); // kept its place and its slot
    EXPECT_EQ (slotOf (64), 0); // moved down from slot 2
    expectDistinctSlotsWithinBudget();

    // The moved voice is started on its new slot; nothing else is queued.
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { true, 64, 0, 100 } }));
    EXPECT_TRUE (pool.GetVoiceRecord (1).has (SVoiceNote::kSounding));

    // Raising the budget again keeps slots and queues nothing.
    pool.SetVoiceCount (8);
    EXPECT_EQ (slotOf (64), 0);
    EXPECT_EQ (voiceKeys(), std::vector<int> ({ 62, 64, 65 }));
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { true, 65, 2, 100 } }));
}

TEST_F (VoicePool, VoicesToProcessCoverEverySlotInUseOrStillRinging)
{
    pool.GetVoicesToProcess (info);
    EXPECT_EQ (info.m_voicesToProcess, 1);

    pool.SetVoiceCount (8);
    pool.NoteOn (0, 60, 100);
    pool.NoteOn (0, 62, 100);
    pool.NoteOn (0, 64, 100);
    pool.NoteOff (0, 62, 10); // released, still ringing on slot 1
    pool.GetVoicesToProcess (info);
    EXPECT_EQ (info.m_voicesToProcess, 3);
    EXPECT_EQ (info.m_voiceActivity[0], 1.0f);
    EXPECT_EQ (info.m_voiceActivity[2], 1.0f);

    info.m_voiceActivity[6] = 0.5f;                       // an old voice fading out
    info.m_voiceActivity[5] = info.m_killThreshold * 0.5f; // below the threshold
    pool.GetVoicesToProcess (info);
    EXPECT_EQ (info.m_voicesToProcess, 7);
    EXPECT_EQ (info.m_voiceActivity[6], 1.0f);
    EXPECT_EQ (info.m_voiceActivity[5], info.m_killThreshold * 0.5f);
}

TEST_F (VoicePool, BudgetAboveTheContextsVoicesStaysInsideItsArrays)
{
    prepare (4, 1, 8);
    for (int key = 60; key < 66; ++key)
        pool.NoteOn (0, key, 100);
    EXPECT_EQ (slotOf (65), 5);
    pool.GetVoicesToProcess (info);
    EXPECT_EQ (info.m_voicesToProcess, 4);
    EXPECT_FALSE (pool.CullVoices());
}

TEST_F (VoicePool, SilentReleasedVoicesAreCulled)
{
    pool.NoteOn (0, 60, 100);
    pool.NoteOn (0, 62, 100);
    pool.NoteOff (0, 60, 10);
    takeEvents();
    pool.GetVoicesToProcess (info);

    info.m_voiceLevels[0] = 0.5f;
    info.m_voiceLevels[1] = 0.0f; // silent, but its key is down
    EXPECT_FALSE (pool.CullVoices());

    info.m_voiceLevels[0] = 1e-7f;
    info.m_voiceActivity[0] = 0.9f; // not marked active this block
    EXPECT_FALSE (pool.CullVoices());

    info.m_voiceActivity[0] = 1.0f;
    EXPECT_TRUE (pool.CullVoices());
    EXPECT_EQ (voiceKeys(), std::vector<int> ({ 62 }));
    EXPECT_TRUE (takeEvents().empty());
}

TEST_F (VoicePool, CulledSustainedNoteGetsNoNewNoteOnUntilItsSustainEnds)
{
    pool.SetSustain (true);
    pool.NoteOn (0, 60, 100);
    pool.NoteOff (0, 60, 10);
    takeEvents();
    pool.GetVoicesToProcess (info);
    info.m_voiceLevels[0] = 0.0f;

    EXPECT_TRUE (pool.CullVoices());
    EXPECT_TRUE (pool.GetHeldNote (0).has (SVoiceNote::kCulled));
    EXPECT_EQ (voiceKeys(), std::vector<int> ({ 60 })); // back in the list, silent
    EXPECT_FALSE (pool.GetVoiceRecord (0).has (SVoiceNote::kSounding));
    pool.RetriggerAllNotes();
    EXPECT_TRUE (takeEvents().empty());

    EXPECT_TRUE (pool.CullVoices()); // removed again while its slot stays silent
    pool.ReleaseHeld();
    EXPECT_EQ (pool.GetHeldCount(), 0);
    EXPECT_TRUE (takeEvents().empty());
}

TEST_F (VoicePool, RepressedKeyIsNotCulledWithTheOldVoiceOfThatKey)
{
    pool.SetVoiceCount (2);
    pool.NoteOn (0, 60, 100);
    pool.NoteOff (0, 60, 10); // rings on, released, on slot 0
    pool.NoteOn (0, 60, 90);  // pressed again: slot 1
    takeEvents();
    ASSERT_EQ (pool.GetVoiceRecordCount(), 2);

    pool.GetVoicesToProcess (info);
    info.m_voiceLevels[0] = 0.0f;
    info.m_voiceLevels[1] = 0.3f;
    EXPECT_TRUE (pool.CullVoices());
    EXPECT_FALSE (pool.GetHeldNote (0).has (SVoiceNote::kCulled));

    pool.RetriggerAllNotes();
    EXPECT_EQ (takeEvents(), std::vector<Event> ({ { true, 60, 1, 90 } }));
}

TEST_F (VoicePool, NoteOffsAndTheKeysDownCount)
{
    // One note-off releases every record of its key and channel.
    pool.NoteOn (0, 60, 100);
    pool.NoteOn (0, 60, 100);
    pool.NoteOn (1, 60, 100);
    EXPECT_EQ (pool.GetKeysDownCount(), 3);
    pool.NoteOff (0, 60, 0);
    EXPECT_EQ (pool.GetKeysDownCount(), 1);
    EXPECT_EQ (pool.GetHeldCount(), 1);

    // A note-off that matches nothing changes nothing.
    pool.ClearToNote();
    pool.NoteOff (3, 60, 0);
    pool.NoteOff (1, 61, 0);
    EXPECT_EQ (pool.GetKeysDownCount(), 1);
    EXPECT_EQ (pool.GetEventCount(), 0);

    // A repeated note-off for a key that is only sustained leaves the count
    // of the key still down alone.
    pool.SetSustain (true);
    pool.NoteOn (0, 64, 100);
    pool.NoteOff (0, 64, 0);
    EXPECT_EQ (pool.GetKeysDownCount(), 1);
    pool.NoteOff (0, 64, 0);
    EXPECT_EQ (pool.GetKeysDownCount(), 1);
}

TEST_F (VoicePool, AllNotesOffReleasesEverythingAndLetsAutoSustainWorkAfterwards)
{
    pool.NoteOn (0, 60, 100);
    pool.NoteOn (0, 62, 100);
    takeEvents();
    pool.AllNotesOff();
    EXPECT_EQ (pool.GetHeldCount(), 0);
    EXPECT_EQ (pool.GetKeysDownCount(), 0);
    const auto events = takeEvents();
    ASSERT_EQ (events.size(), 2u);
    EXPECT_FALSE (events[0].on);
    EXPECT_FALSE (events[1].on);

    // The host's later note-offs match nothing; auto-sustain still sees all
    // keys up.
    pool.NoteOff (0, 60, 0);
    pool.SetSustain (true);
    pool.SetAutoSustain (true);
    pool.NoteOn (0, 64, 100);
    pool.NoteOff (0, 64, 0);
    pool.NoteOn (0, 65, 100);
    EXPECT_EQ (pool.GetHeldCount(), 1);
    EXPECT_EQ (pool.GetKeyLow (127), 65);

    // With the sustain switch on, all-notes-off leaves the notes sustained.
    pool.AllSoundOff();
    EXPECT_EQ (pool.GetHeldCount(), 1);
    EXPECT_TRUE (pool.GetHeldNote (0).has (SVoiceNote::kSustained));
}

TEST_F (VoicePool, FullListsDropNotesAndEventsWithoutLosingCount)
{
    pool.SetVoiceCount (32);
    for (int i = 0; i < 130; ++i)
        pool.NoteOn (i % 16, i % 128, 100);
    EXPECT_EQ (pool.GetHeldCount(), 128);
    EXPECT_EQ (pool.GetKeysDownCount(), 128);
    EXPECT_LE (pool.GetEventCount(), Pool::kMaxEvents);
    expectDistinctSlotsWithinBudget();

    for (int i = 0; i < 128; ++i)
        pool.NoteOff (i % 16, i, 0);
    EXPECT_EQ (pool.GetHeldCount(), 0);
    EXPECT_EQ (pool.GetKeysDownCount(), 0);

    SVoiceNote last;
    const int queued = pool.GetEventCount();
    ASSERT_TRUE (pool.PopLastEvent (last));
    EXPECT_EQ (pool.GetEventCount(), queued - 1);
    pool.ClearToNote();
    EXPECT_FALSE (pool.PopLastEvent (last));
}
} // namespace
