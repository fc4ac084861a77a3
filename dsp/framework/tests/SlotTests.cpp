#include "DspFrameworkTestSupport.h"
#include "SlotTestNodes.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPNodeAdaptorMod.h"
#include "dsp/framework/VDSPNodeBlank.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace VDSP;
using namespace VFoundation;
using namespace kavi::test;

namespace
{
using NodeState = VDSPNodeAdaptorMod::NodeState;
using NodeStringState = VDSPNodeAdaptorMod::NodeStringState;

class SlotTest : public DspFrameworkTest, public IDSPSlotOwner
{
protected:
    void SetUp() override
    {
        DspFrameworkTest::SetUp();
        VDSP::InitializeLibrary();
        SlotFx::TheClass();
        ArpFx<2>::TheClass();
        ArpFx<3>::TheClass();
        info.Initialize (1, 4, 16, 96000.0f);
        info.SetOversample (1);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (4, true);
        info.m_tempo = 1.0f; // no host tempo
    }
    void TearDown() override
    {
        VDSP::UninitializeLibrary();
        DspFrameworkTest::TearDown();
    }
    SongInfo* GetSlotSongInfo() override { return &info; }

    VObjectRef<NodeState> fxState (VDSPNodeAdaptorMod& slot, const char* cls = "SlotFx")
    {
        NodeStringState saved;
        saved.m_effectClass = cls;
        auto state = slot.CreateNodeStateFromStringState (saved, nullptr);
        EXPECT_NE (state->GetNode(), nullptr);
        return state;
    }

    /** One block through the slot: in {1, 2, 3, 4} on both channels. */
    std::vector<float> block (VDSPNodeAdaptorMod& slot)
    {
        const float in[4] = { 1, 2, 3, 4 };
        const float* ins[2] = { in, in };
        std::vector<float> outL (4), outR (4);
        float* outs[2] = { outL.data(), outR.data() };
        slot.ProcessAnyIo22 (ins, outs);
        return outL;
    }

    SongInfo info;
};

TEST_F (SlotTest, InsertSlotStartsBlankAndPassesAudio)
{
    VDSPNodeAdaptorMod slot (this, false, 0);
    slot.InitializeSongInfo (&info);
    EXPECT_STREQ (slot.GetNodeUI()->m_name.CString(), "(No Effect)");
    EXPECT_EQ (slot.GetNodeDSP(), slot.GetNodeUI());
    EXPECT_EQ (block (slot), (std::vector<float> { 1, 2, 3, 4 }));
    EXPECT_EQ (info.m_tempo, 1.0f); // a blank slot leaves the tempo alone
    EXPECT_EQ (VDSPNodeAdaptorMod::TheClass()->NewInstance(), nullptr);
}

TEST_F (SlotTest, PublishedStateRunsFromTheNextBlockAndIsFreedByTheEditor)
{
    VDSPNodeAdaptorMod slot (this, false, 0);
    slot.InitializeSongInfo (&info);
    NodeState* blank = slot.GetNodeDSP();
    blank->Retain();

    auto fx = fxState (slot);
    fx->SetParameterValue01 (0, 0.5f); // "Res" adds 0.5
    slot.PublishNode (fx.get());
    EXPECT_EQ (slot.GetNodeUI(), fx.get());
    EXPECT_TRUE (slot.IsPublishPending());
    EXPECT_EQ (slot.GetNodeDSP(), blank);

    EXPECT_EQ (block (slot), (std::vector<float> { 1.5f, 2.5f, 3.5f, 4.5f }));
    EXPECT_EQ (slot.GetNodeDSP(), fx.get());
    EXPECT_TRUE (slot.IsExchangeDone());
    EXPECT_EQ (info.m_tempo, 120.0f); // no host tempo: the slot sets 120
    EXPECT_EQ (info.m_secondsPerQuarterNote, 0.5f);

    EXPECT_EQ (blank->RetainCount(), 2);
    slot.ATC_Tick(); // the editing side frees what the audio side dropped
    EXPECT_FALSE (slot.IsExchangeDone());
    EXPECT_EQ (blank->RetainCount(), 1);
    blank->Release();

    // Parameter edits reach the running state without a new publication.
    fx->SetParameterValue01 (0, 0.0f);
    EXPECT_EQ (block (slot)[0], 1.0f);
}

TEST_F (SlotTest, SameClassKeepsTheRunningNodeOtherClassIsPreparedFirst)
{
    VDSPNodeAdaptorMod slot (this, false, 0);
    slot.InitializeSongInfo (&info);
    auto first = fxState (slot);
    slot.PublishNode (first.get());
    block (slot);
    auto* node = static_cast<SlotFx*> (first->GetNode());
    const int resets = node->Voices()[0].resets;

    auto second = fxState (slot);
    EXPECT_EQ (second->GetNode(), node); // taken over already when loading
    NodeStringState saved;
    saved.m_effectClass = "SlotFx";
    auto fresh = MakeRef<NodeState>();
    fresh->LoadFromStringState (saved, nullptr, {}, nullptr);
    slot.PublishNode (fresh.get());
    EXPECT_EQ (fresh->GetNode(), node);
    EXPECT_EQ (node->Voices()[0].resets, resets); // no reset: tails go on

    auto blank = MakeRef<NodeState>();
    blank->InitBlank();
    slot.PublishNode (blank.get());
    EXPECT_NE (blank->GetNode()->GetSongInfo(), nullptr); // initialised before the audio side sees it
    EXPECT_EQ (block (slot), (std::vector<float> { 1, 2, 3, 4 }));
}

// The frame is slots rows of the pitch the root published with it: 32 lanes
// for a dynamic graph, 4 for the drum graph. Each frame below is followed by
// a guard of large values, so a slot that steps by another width, or reads
// past the last row, lands in the guard and clamps to 1.
TEST_F (SlotTest, ModulationStepsThroughTheFrameByItsPublishedRowPitch)
{
    VDSPNodeAdaptorMod slot (this, false, 0);
    slot.InitializeSongInfo (&info);
    auto fx = fxState (slot);
    fx->SetParameterValue01 (0, 0.25f);
    fx->SetParameterValueMod01 (0, 1, 0.5f);
    for (int s = 2; s < 16; ++s)
        fx->SetParameterValueMod01 (0, s, 0.3f); // rows that hold zeros
    slot.PublishNode (fx.get());
    info.m_arpVoiceIndex = -1;

    struct Case
    {
        int pitch, slots, column;
        bool frame;
        float expected;
    };
    const Case cases[] = {
        { 32, 2, 2, true, 0.75f },  // dynamic graph
        { 4, 2, 2, true, 0.75f },   // drum graph
        { 4, 16, 2, true, 0.75f },  // every row of a drum frame
        { 4, 16, 4, true, 0.25f },  // a column past the row
        { 0, 2, 2, true, 0.25f },   // no pitch published
        { 32, 0, 2, true, 0.25f },  // no slots
        { 32, 4, 2, false, 0.25f }, // no frame
    };
    for (const Case& c : cases)
    {
        const size_t size = static_cast<size_t> (c.slots * c.pitch);
        std::vector<float> buffer (size + 32 * 32, 100.0f);
        std::fill_n (buffer.begin(), size, 0.0f);
        if (c.slots > 1 && c.pitch > 2)
            buffer[static_cast<size_t> (1 * c.pitch + 2)] = 1.0f; // slot 1, voice 2
        info.m_modFrame = c.frame ? buffer.data() : nullptr;
        info.m_modSlotCount = c.slots;
        info.m_modRowPitch = c.pitch;
        info.m_newestVoice = c.column;
        slot.ProcessCommon (&info);
        EXPECT_FLOAT_EQ (slot.ParamValue (0), c.expected) << "pitch " << c.pitch << " slots " << c.slots
                                                          << " column " << c.column;
    }

    std::vector<float> frame (32 * 2, 0.0f);
    frame[1 * 32 + 2] = 1.0f;
    info.m_modFrame = frame.data();
    info.m_modSlotCount = 2;
    info.m_modRowPitch = 32;
    info.m_newestVoice = 2;
    info.m_arpVoiceIndex = 3; // the arpeggiator's voice wins over the newest
    slot.ProcessCommon (&info);
    EXPECT_FLOAT_EQ (slot.ParamValue (0), 0.25f);

    frame[1 * 32 + 3] = std::nanf ("");
    slot.ProcessCommon (&info);
    EXPECT_EQ (slot.ParamValue (0), 0.0f); // not a number: 0
    frame[1 * 32 + 3] = 9.0f;
    slot.ProcessCommon (&info);
    EXPECT_EQ (slot.ParamValue (0), 1.0f); // clamped
}

TEST_F (SlotTest, StalledAudioSideGetsOnlyTheNewestPublication)
{
    VDSPNodeAdaptorMod slot (this, false, 0);
    slot.InitializeSongInfo (&info);
    block (slot); // the audio side has run once, then stalls
    auto first = fxState (slot);
    slot.PublishNode (first.get());
    auto second = MakeRef<NodeState>();
    second->InitBlank();
    const auto start = std::chrono::steady_clock::now();
    slot.PublishNode (second.get());
    EXPECT_GE (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (45));
    EXPECT_EQ (first->RetainCount(), 1); // replaced unseen and let go by the editor
    for (int i = 0; i < 4; ++i)
        slot.ATC_Tick(); // the timer never exchanges in the audio side's place
    EXPECT_TRUE (slot.IsPublishPending());
    block (slot);
    EXPECT_EQ (slot.GetNodeDSP(), second.get());
}

TEST_F (SlotTest, ArpeggiatorSlotFollowsTheFeatureLevel)
{
    VDSPNodeAdaptorMod arp2 (this, true, 0);
    VDSPNodeAdaptorMod arp3 (this, true, 2);
    EXPECT_TRUE (arp2.GetNodeUI()->GetNode()->IsA (ArpFx<2>::TheClass()));
    ASSERT_TRUE (arp3.GetNodeUI()->GetNode()->IsA (ArpFx<3>::TheClass()));
    EXPECT_EQ (static_cast<ArpFx<3>*> (arp3.GetNodeUI()->GetNode())->slot, &arp3);

    NodeStringState saved;
    saved.m_effectClass = "VArpeggiator2";
    EXPECT_TRUE (arp3.CreateNodeStateFromStringState (saved, nullptr)->GetNode()->IsA (ArpFx<3>::TheClass()));

    const unsigned char noteOn[3] = { 0x90, 60, 100 };
    const unsigned char cc[3] = { 0xB0, 1, 0 };
    EXPECT_TRUE (arp2.SetMidi (noteOn));
    EXPECT_FALSE (arp2.SetMidi (cc));
    VDSPNodeAdaptorMod insert (this, false, 0);
    EXPECT_FALSE (insert.SetMidi (noteOn));

    float control[4] = {};
    arp2.ProcessMidi (0, 7, nullptr, control);
    EXPECT_EQ (control[0], 7.0f);

    // A switched-off arpeggiator keeps running while its first voice has
    // queued entries; an insert slot never reports any.
    auto* arpNode = static_cast<ArpFx<2>*> (arp2.GetNodeDSP()->GetNode());
    EXPECT_FALSE (arp2.ArpeggiatorHasQueuedEntries());
    arpNode->queuedEntries = true;
    EXPECT_TRUE (arp2.ArpeggiatorHasQueuedEntries());
    EXPECT_FALSE (insert.ArpeggiatorHasQueuedEntries());

    arp3.ProcessCommon (&info);
    EXPECT_EQ (static_cast<ArpFx<3>*> (arp3.GetNodeDSP()->GetNode())->tempoCalls, 1);
    EXPECT_EQ (info.m_tempo, 1.0f); // the arpeggiator keeps its own tempo
    arp2.ProcessCommon (&info);
    EXPECT_EQ (info.m_tempo, 120.0f);

    // Once the audio side takes a state without an arpeggiator, the slot
    // answers for that state.
    auto blank = MakeRef<NodeState>();
    blank->InitBlank();
    arp2.PublishNode (blank.get());
    EXPECT_TRUE (arp2.ArpeggiatorHasQueuedEntries()); // not taken yet
    ASSERT_TRUE (arp2.CheckAndExchangeNodes());
    EXPECT_FALSE (arp2.ArpeggiatorHasQueuedEntries());
    EXPECT_FALSE (arp2.SetMidi (noteOn));
}

TEST_F (SlotTest, PublishingWhileTheAudioThreadRuns)
{
    VDSPNodeAdaptorMod slot (this, false, 0);
    slot.InitializeSongInfo (&info);
    block (slot);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> bad { false };
    std::thread audio ([&] {
        const float in[4] = { 1, 2, 3, 4 };
        const float* ins[2] = { in, in };
        float outL[4], outR[4];
        float* outs[2] = { outL, outR };
        while (! stop.load())
        {
            slot.ProcessAnyIo22 (ins, outs);
            if (! (outL[0] >= 1.0f && outL[0] <= 2.0f))
                bad = true;
            blocks.fetch_add (1);
        }
    });
    for (int i = 0; i < 300; ++i)
    {
        VObjectRef<NodeState> state;
        if (i % 3 == 2)
        {
            state = MakeRef<NodeState>();
            state->InitBlank();
        }
        else
        {
            state = fxState (slot);
            state->SetParameterValue01 (0, (i % 5) * 0.2f);
        }
        slot.PublishNode (state.get());
        if (i % 7 == 0)
            slot.ATC_Tick();
    }
    while (slot.IsPublishPending())
        std::this_thread::yield();
    stop = true;
    audio.join();
    slot.ATC_Tick();
    EXPECT_FALSE (bad.load());
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (slot.GetNodeDSP(), slot.GetNodeUI());
    EXPECT_FALSE (slot.IsExchangeDone());
}
} // namespace
