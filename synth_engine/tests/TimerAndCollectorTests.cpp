// The process-wide timer's tick order, dividers and safe unregistering, and
// the MIDI collector's replay in time order.

#include "synth_engine/CStaticTimer.h"
#include "synth_engine/DIZeruvBase.h"
#include "dsp/framework/VstEventRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace DIZeruv;

namespace
{
std::vector<std::string> g_log;

struct Client : CAutoTimerCallback
{
    explicit Client (std::string n, int divider = 1) : name (std::move (n)) { m_tickDivider = divider; }
    void ATC_Tick() override
    {
        g_log.push_back (name);
        if (onTick)
            onTick();
    }
    std::string name;
    std::function<void()> onTick;
};
} // namespace

TEST (StaticTimer, TicksInRegistrationOrderWithDividersAndPause)
{
    g_log.clear();
    Client a ("a"), b ("b"), c ("c", 3), d ("d");
    d.m_paused = true;
    EXPECT_FALSE (CStaticTimer::Exists());
    for (auto* x : { &a, &b, &c, &d })
        CStaticTimer::RegisterCallback (x);
    EXPECT_TRUE (CStaticTimer::Exists());
    for (int i = 0; i < 4; ++i)
        CStaticTimer::TickNow();
    EXPECT_EQ (g_log, (std::vector<std::string> { "a", "b", "c", "a", "b", "a", "b", "a", "b", "c" }));
    EXPECT_EQ (CStaticTimer::TickCount(), 4);

    g_log.clear();
    CStaticTimer::UnregisterCallback (&a);
    CStaticTimer::TickNow();
    EXPECT_EQ (g_log, (std::vector<std::string> { "b" }));
    for (auto* x : { &b, &c, &d })
        CStaticTimer::UnregisterCallback (x);
    EXPECT_FALSE (CStaticTimer::Exists());

    CStaticTimer::RegisterCallback (&a);
    EXPECT_EQ (CStaticTimer::TickCount(), 0); // a fresh timer
    CStaticTimer::UnregisterCallback (&a);
}

TEST (StaticTimer, DoubleRegistrationTicksTwiceAndOneUnregisterRemovesBoth)
{
    g_log.clear();
    Client a ("a");
    CStaticTimer::RegisterCallback (&a);
    CStaticTimer::RegisterCallback (&a);
    CStaticTimer::TickNow();
    EXPECT_EQ (g_log.size(), 2u);
    CStaticTimer::UnregisterCallback (&a);
    EXPECT_FALSE (CStaticTimer::Exists());
}

TEST (StaticTimer, UnregisteringDuringATickIsSafe)
{
    g_log.clear();
    Client a ("a"), b ("b"), c ("c");
    // a removes b (its successor) and itself; the tick goes on with c.
    a.onTick = [&] {
        CStaticTimer::UnregisterCallback (&b);
        CStaticTimer::UnregisterCallback (&a);
    };
    for (auto* x : { &a, &b, &c })
        CStaticTimer::RegisterCallback (x);
    CStaticTimer::TickNow();
    EXPECT_EQ (g_log, (std::vector<std::string> { "a", "c" }));
    EXPECT_EQ (CStaticTimer::CallbackCount(), 1);

    // The last client removing itself inside its tick ends the timer after it.
    g_log.clear();
    c.onTick = [&] { CStaticTimer::UnregisterCallback (&c); };
    CStaticTimer::TickNow();
    EXPECT_EQ (g_log, (std::vector<std::string> { "c" }));
    EXPECT_FALSE (CStaticTimer::Exists());
}

TEST (StaticTimer, ANestedTickDoesNothing)
{
    g_log.clear();
    Client a ("a");
    a.onTick = [] { CStaticTimer::TickNow(); };
    CStaticTimer::RegisterCallback (&a);
    CStaticTimer::TickNow();
    EXPECT_EQ (g_log.size(), 1u);
    a.onTick = nullptr;
    CStaticTimer::UnregisterCallback (&a);
}

namespace
{
struct Collector : DIZeruvMIDIAdapter
{
    bool ProcessMidiEvent (const VstMidiEvent* e) override
    {
        seen.push_back (e->deltaFrames * 1000 + static_cast<unsigned char> (e->midiData[1]));
        return true;
    }
    std::vector<int> seen;
};

struct Block
{
    explicit Block (std::vector<std::pair<int, int>> frameAndNote, bool sysex = false)
    {
        for (auto [frame, note] : frameAndNote)
        {
            VstMidiEvent e {};
            e.type = sysex ? kVstSysExType : kVstMidiType;
            e.byteSize = sizeof (VstMidiEvent);
            e.deltaFrames = frame;
            e.midiData[0] = static_cast<char> (0x90);
            e.midiData[1] = static_cast<char> (note);
            e.midiData[2] = 100;
            storage.push_back (e);
        }
        for (auto& e : storage)
            list.events[list.numEvents++] = reinterpret_cast<VstEvent*> (&e);
    }
    std::vector<VstMidiEvent> storage;
    VstEventsFixed<16> list;
};
} // namespace

TEST (MidiCollector, ReplaysInTimeOrderWithTiesToTheEarlierBlock)
{
    Collector c;
    Block first ({ { 5, 1 } }), second ({ { 2, 2 } }), third ({ { 2, 3 }, { 9, 4 } });
    c.StoreMIDIEvents (first.list.AsList());
    c.StoreMIDIEvents (second.list.AsList());
    c.StoreMIDIEvents (third.list.AsList());
    EXPECT_TRUE (c.ProcessCollectedMIDIEvents (9, false, true));
    EXPECT_EQ (c.seen, (std::vector<int> { 2002, 2003, 5001, 9004 }));
    EXPECT_EQ (c.CollectedBlockCount(), 0);
}

TEST (MidiCollector, EventsPastTheBlockStayAndSysExIsSkipped)
{
    Collector c;
    Block late ({ { 3, 1 }, { 65, 2 } }), sysex ({ { 0, 9 } }, true);
    c.StoreMIDIEvents (sysex.list.AsList());
    c.StoreMIDIEvents (late.list.AsList());
    EXPECT_TRUE (c.ProcessCollectedMIDIEvents (64, true, false)); // scan finds the MIDI block
    EXPECT_TRUE (c.ProcessCollectedMIDIEvents (64, false, true));
    EXPECT_EQ (c.seen, (std::vector<int> { 3001 }));

    Collector onlySysex;
    onlySysex.StoreMIDIEvents (sysex.list.AsList());
    EXPECT_FALSE (onlySysex.ProcessCollectedMIDIEvents (64, false, true));
    EXPECT_TRUE (onlySysex.seen.empty());
}

TEST (MidiCollector, RefusesBlocksPastItsCapacity)
{
    Collector c;
    Block b ({ { 0, 1 } });
    for (int i = 0; i < DIZeruvMIDIAdapter::kMaxBlocks; ++i)
        ASSERT_TRUE (c.StoreMIDIEvents (b.list.AsList()));
    EXPECT_FALSE (c.StoreMIDIEvents (b.list.AsList()));
    c.ProcessCollectedMIDIEvents (64, false, true);
    EXPECT_EQ (c.seen.size(), static_cast<size_t> (DIZeruvMIDIAdapter::kMaxBlocks));
}
