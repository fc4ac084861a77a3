// A pad's parameter manager: slot mapping, host writes through the edit
// queue, controller learning and smoothing, and the stored map.

#include "synth_engine/CParamManager.h"
#include "synth_engine/VIAudioEffectX.h"
#include "foundation/VFoundationLibrary.h"
#include "foundation/VString.h"
#include "foundation/VXMLFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace SynthEngine;

namespace
{
struct FakeDevice : VDSP::IDSPAdaptor2
{
    explicit FakeDevice (int n) : values (static_cast<size_t> (n), 0.0f) {}
    int GetParameterCount() const override { return static_cast<int> (values.size()); }
    float GetParameterValue01 (int i) const override { return values[static_cast<size_t> (i)]; }
    void SetParameterValue01 (int i, float v) override
    {
        values[static_cast<size_t> (i)] = v;
        sets.push_back (i);
    }
    float GetParameterValueMod01 (int, int) const override { return 0.0f; }
    void SetParameterValueMod01 (int i, int slot, float v) override { mods.push_back ({ i, slot, v }); }
    void GetParameterInformation (VDSP::SParameterInfo& info, VDSP::VDSPPortConvert::ConvertType) override
    {
        std::snprintf (info.m_name, sizeof (info.m_name), "Knob%d", info.m_index);
        std::snprintf (info.m_text, sizeof (info.m_text), "%.2f units", static_cast<double> (info.m_value01));
    }
    void SetParameterValue01Smooth (int i, float v) override
    {
        values[static_cast<size_t> (i)] = v;
        smooth.push_back (i);
    }
    int GetParameterSnapMode (int) const override { return 0; }
    int GetParameterOutCount() const override { return 0; }
    void SetVoiceCount (int n) override { voices = n; }
    void SetUnisonCount (int n) override { unison = n; }

    struct Mod
    {
        int i, slot;
        float v;
    };
    std::vector<float> values;
    std::vector<int> sets, smooth;
    std::vector<Mod> mods;
    int voices = 0, unison = 0;
};

struct FakeEffect : DIZeruv::VIAudioEffectX
{
    FakeEffect() : VIAudioEffectX (nullptr, "V", "N", 1, 18944, 0, true, false, true, false) {}
    void getProgramName (char* name, bool) override { std::snprintf (name, 24, "%s", program.c_str()); }
    bool beginEdit (int i) override
    {
        begins.push_back (i);
        return true;
    }
    bool endEdit (int i) override
    {
        ends.push_back (i);
        return true;
    }
    std::string program;
    std::vector<int> begins, ends;
};

struct FakeClient : IParamClient
{
    void DSPSendPerf (int which, int channel, float value) override { perf.push_back ({ which, channel, value }); }
    void FlagCreateUndoPoint() override { ++undo; }
    void FlagUpdate() override { ++updates; }
    void ExtPitchBend (float v) override { bends.push_back (v); }
    struct Perf
    {
        int which, channel;
        float value;
    };
    std::vector<Perf> perf;
    std::vector<float> bends;
    int undo = 0, updates = 0;
};

struct FakeSource : IParamDataSource
{
    SParamBinding* GetParamBinding (int) override { return nullptr; }
    void SetParamManager (CParamManager* m) override { manager = m; }
    CParamManager* manager = nullptr;
};

struct ManagerTest : ::testing::Test
{
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        m.Init (&effect, &client);
        m.AttachDevice (0, &engine, nullptr);
        m.AttachDevice (1, &insert1, &editor1);
        m.AttachDevice (7, &arp, nullptr);
    }
    void TearDown() override { VFoundation::UninitializeLibrary (false, false, true); }

    FakeEffect effect;
    FakeClient client;
    FakeDevice engine { 300 }, insert1 { 96 }, arp { 10 };
    FakeSource editor1, stranger;
    CParamManager m;
};
} // namespace

TEST_F (ManagerTest, SlotsMapOntoDevices)
{
    struct Case
    {
        int slot;
        FakeDevice* device;
        int local;
        bool valid;
    };
    const Case cases[] = {
        { 2, &engine, 2, true },     { 299, &engine, 299, true }, { 300, &engine, 300, false },
        { 600, &insert1, 88, true }, { 1088, &arp, 0, true },     { 1098, &arp, 10, false },
        { 700, nullptr, 92, false }, // insert slot 2 is not attached
    };
    for (const auto& c : cases)
    {
        VDSP::IDSPAdaptor2* d = nullptr;
        int local = -1;
        EXPECT_EQ (m.ResolveDevice (c.slot, d, local), c.valid) << c.slot;
        EXPECT_EQ (local, c.local) << c.slot;
        if (c.valid)
        {
            EXPECT_EQ (d, c.device) << c.slot;
        }
    }
    EXPECT_EQ (editor1.manager, &m);
    EXPECT_EQ (m.ResolveSlot (&editor1, 88), 600);
    EXPECT_EQ (m.ResolveSlot (nullptr, 5), 1093); // the null source was last attached as device 7
    EXPECT_EQ (m.ResolveSlot (&stranger, 5), -1);  // never attached: no slot at all
}

TEST_F (ManagerTest, HostWritesReachTheEngineThroughTheQueue)
{
    m.SetParameterHost (3, 0.5f);
    EXPECT_FLOAT_EQ (m.GetParameterHost (3), 0.5f);
    EXPECT_FLOAT_EQ (engine.values[3], 0.0f); // not yet: the audio thread applies it
    m.UpdateParamsDSP();
    EXPECT_FLOAT_EQ (engine.values[3], 0.5f);
    EXPECT_EQ (m.Slot (3).dirty, 2);

    engine.sets.clear();
    m.SetParameterHost (3, 0.50005f); // within 0.0001
    m.UpdateParamsDSP();
    EXPECT_TRUE (engine.sets.empty());
    EXPECT_FLOAT_EQ (m.GetParameterHost (-1), 0.0f);
    EXPECT_FLOAT_EQ (m.GetParameterHost (1184), 0.0f);
    m.SetParameterHost (1184, 1.0f); // ignored
}

TEST_F (ManagerTest, HostWritesDuringAnEditAreIgnoredAndAnOpenEditStoresOnly)
{
    m.BeginEdit (&editor1, 4);
    EXPECT_EQ (effect.begins, (std::vector<int> { 516 }));
    m.SetParameterHost (516, 0.7f);
    EXPECT_FLOAT_EQ (m.GetParameterHost (516), 0.0f);
    m.Slot (516).editing = 0; // the gesture's notice is still open
    m.SetParameterHost (516, 0.7f);
    m.UpdateParamsDSP();
    EXPECT_FLOAT_EQ (m.GetParameterHost (516), 0.7f);
    EXPECT_FLOAT_EQ (insert1.values[4], 0.0f);
    m.EndEdit (&editor1, 4);
    EXPECT_EQ (effect.ends, (std::vector<int> { 516 }));
}

TEST_F (ManagerTest, EditorChangesApplyByScopeInOrder)
{
    m.editModSlot = 2;
    m.SetParameterDevice (kScopeValue, &editor1, 1, 0.25f, 0.0f, false);
    m.SetParameterDevice (kScopeModDepth, &editor1, 1, 0.0f, 0.9f, false);
    m.SetParameterDevice (kScopeValue, &editor1, 1, 0.75f, 0.0f, false);
    m.SetParameterDevice (kScopeValue, &stranger, 1, 0.33f, 0.0f, false); // never attached: nothing
    EXPECT_EQ (client.undo, 3);
    EXPECT_EQ (m.Slot (513).morphExclude, 1);
    EXPECT_FLOAT_EQ (m.GetParameterDevice (&editor1, 1), 0.75f);
    m.UpdateParamsDSP();
    EXPECT_EQ (insert1.smooth, (std::vector<int> { 1, 1 }));
    EXPECT_FLOAT_EQ (insert1.values[1], 0.75f); // the later change wins
    ASSERT_EQ (insert1.mods.size(), 1u);
    EXPECT_EQ (insert1.mods[0].slot, 2);
    EXPECT_FLOAT_EQ (insert1.mods[0].v, 0.9f);

    m.AttachDevice (0, &engine, &editor1); // editor1 now addresses device 0
    m.SetParameterDevice (kScopeCounts, &editor1, 0, 6.0f, 0.0f, false);
    m.SetParameterDevice (kScopeCounts, &editor1, 1, 2.0f, 0.0f, false);
    m.SetParameterDevice (kScopePitchBend, &editor1, 0, 0.3f, 0.0f, false);
    m.UpdateParamsDSP();
    EXPECT_EQ (engine.voices, 6);
    EXPECT_EQ (engine.unison, 2);
    EXPECT_EQ (client.bends, (std::vector<float> { 0.3f }));
}

TEST_F (ManagerTest, AFullQueueKeepsTheLatestValueOfEverySlot)
{
    // More writes than the queue holds between two drains: every slot still
    // ends on its last value.
    for (int round = 0; round < 3; ++round)
        for (int slot = 0; slot < 100; ++slot)
            m.SetParameterHost (slot, 0.001f * static_cast<float> (slot) + 0.1f * static_cast<float> (round + 1));
    EXPECT_GT (m.OverflowCount(), 0);
    m.UpdateParamsDSP();
    for (int slot = 0; slot < 100; ++slot)
        EXPECT_NEAR (engine.values[static_cast<size_t> (slot)], 0.001f * static_cast<float> (slot) + 0.3f, 1e-6f) << slot;
    EXPECT_EQ (m.OverflowCount(), 0);
}

TEST_F (ManagerTest, WritesFromSeveralThreadsAllArrive)
{
    std::atomic<bool> stop { false };
    std::thread reader ([&] {
        while (! stop)
            m.UpdateParamsDSP();
    });
    std::thread w1 ([&] {
        for (int i = 0; i < 2000; ++i)
            m.SetParameterHost (10, static_cast<float> (i % 100) / 100.0f + 0.001f);
        m.SetParameterHost (10, 0.9f);
    });
    std::thread w2 ([&] {
        for (int i = 0; i < 2000; ++i)
            m.SetParameterHost (20, static_cast<float> (i % 100) / 100.0f + 0.001f);
        m.SetParameterHost (20, 0.8f);
    });
    w1.join();
    w2.join();
    stop = true;
    reader.join();
    m.UpdateParamsDSP();
    EXPECT_FLOAT_EQ (engine.values[10], 0.9f);
    EXPECT_FLOAT_EQ (engine.values[20], 0.8f);
}

TEST_F (ManagerTest, NamesAndDisplayTexts)
{
    char buf[64];
    m.GetParameterName (5, buf, 6);
    EXPECT_STREQ (buf, "Knob5");
    m.GetParameterName (700, buf, 8);
    EXPECT_STREQ (buf, "Par700"); // no device there
    m.GetParameterName (2000, buf, 8);
    EXPECT_STREQ (buf, "");
    m.SetParameterHost (5, 0.5f);
    m.GetParameterDisplay (5, buf, 9);
    EXPECT_STREQ (buf, "0.50 uni");
    m.GetParameterDisplay (700, buf, 9);
    EXPECT_STREQ (buf, "");
}

TEST_F (ManagerTest, ControllerMovesJumpOrGlideToTheirTarget)
{
    m.BeginMidiLearn();
    m.BeginEdit (nullptr, 0); // null source: device 7, slot 1088
    m.ProcessMidiCC (20, 0, 0.0f);
    m.EndMidiLearn();
    EXPECT_EQ (m.LearnedSlot (20, false), 1088);

    m.ProcessMidiCC (20, 0, 0.005f); // small: a jump
    EXPECT_FLOAT_EQ (m.SmootherCurrent (20), 0.005f);
    m.TickCallback();
    EXPECT_FLOAT_EQ (arp.values[0], 0.005f);
    EXPECT_EQ (m.PendingCount(), 0);

    m.ProcessMidiCC (20, 0, 0.055f); // 0.05 away: glided
    EXPECT_FLOAT_EQ (m.SmootherCurrent (20), 0.005f);
    m.TickCallback();
    const float afterOne = arp.values[0];
    EXPECT_GT (afterOne, 0.005f);
    EXPECT_LT (afterOne, 0.055f);
    EXPECT_NEAR ((afterOne - 0.005f) / 0.05f, 0.1425f, 0.002f);
    int ticks = 1;
    while (m.PendingCount() > 0 && ticks < 200)
    {
        m.TickCallback();
        ++ticks;
    }
    EXPECT_FLOAT_EQ (arp.values[0], 0.055f); // lands exactly
    EXPECT_GT (ticks, 5);

    m.ProcessMidiCC (20, 0, 0.5f); // large: whole step on the first tick
    m.TickCallback();
    EXPECT_FLOAT_EQ (arp.values[0], 0.5f);
    EXPECT_EQ (m.PendingCount(), 1);
    m.TickCallback();
    EXPECT_EQ (m.PendingCount(), 0);
}

TEST_F (ManagerTest, RelearningMovesTheBindingAndPerformanceControllersAlwaysReachTheClient)
{
    m.BeginMidiLearn();
    m.BeginEdit (&editor1, 7);
    m.ProcessMidiCC (20, 0, 0.1f);
    m.EndEdit (&editor1, 7);
    m.BeginEdit (&editor1, 7);
    m.ProcessMidiCC (21, 0, 0.1f);
    m.EndMidiLearn();
    EXPECT_EQ (m.LearnedSlot (21, false), 519);
    EXPECT_EQ (m.LearnedSlot (20, false), -1);
    EXPECT_EQ (client.updates, 2);

    m.ProcessMidiCC (144, 3, 0.25f);
    m.ProcessMidiCC (145, 4, 0.75f);
    ASSERT_EQ (client.perf.size(), 2u);
    EXPECT_EQ (client.perf[0].which, 0);
    EXPECT_EQ (client.perf[1].which, 1);
    EXPECT_EQ (client.perf[1].channel, 4);
    m.ProcessMidiCC (200, 0, 1.0f); // outside the tables
    EXPECT_EQ (client.perf.size(), 2u);
}

TEST_F (ManagerTest, A5DProgramUsesItsOwnTable)
{
    m.BeginMidiLearn();
    m.BeginEdit (&editor1, 2);
    m.ProcessMidiCC (30, 0, 0.0f);
    effect.program = "Kit 5D";
    m.BeginEdit (&editor1, 3);
    m.ProcessMidiCC (30, 0, 0.0f);
    m.EndMidiLearn();
    EXPECT_EQ (m.LearnedSlot (30, false), 514);
    EXPECT_EQ (m.LearnedSlot (30, true), 515);
    m.ProcessMidiCC (30, 0, 0.004f);
    m.TickCallback();
    EXPECT_FLOAT_EQ (insert1.values[3], 0.004f);
    EXPECT_FLOAT_EQ (insert1.values[2], 0.0f);
}

TEST_F (ManagerTest, TheMapRoundTripsLocksAndLearnedControllers)
{
    m.Slot (9).lock = 1;
    m.BeginMidiLearn();
    m.BeginEdit (nullptr, 2);
    m.ProcessMidiCC (40, 0, 0.0f);
    m.EndMidiLearn();

    VFoundation::VString text;
    {
        VFoundation::VXMLFile out;
        ASSERT_TRUE (out.WriteFileToString (text, "root"));
        out.WriteObject ("param_map", m);
        out.CloseFile();
    }
    CParamManager other;
    other.Init (&effect, &client);
    VFoundation::VXMLFile in;
    ASSERT_TRUE (in.ReadFileFromString (text, "root"));
    ASSERT_TRUE (in.ReadObject ("param_map", other));
    EXPECT_EQ (other.Slot (9).lock, 1);
    EXPECT_EQ (other.LearnedSlot (40, false), 1090);
    other.Slot (9).savedLock = 0;
    other.ClearAllLocks();
    EXPECT_EQ (other.Slot (9).lock, 0);
}
