// The drum filter node: ports, registry, delay memory, the block loop's
// choices and the ladder's and comb's edge cases.

#include "dsp/nodes/tests/FilterOmbrelithTestSupport.h"
#include "foundation/VCPUInfo.h"
#include "foundation/VObject.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace VDSP;
using kavi::test::EngineFloatMode;
using kavi::test::OmbrelithRig;
using Dispatch = VDSPNodeDispatch<VFilterOmbrelith>;

namespace
{
class FilterOmbrelith : public kavi::test::DSPLibraryFixture
{
protected:
    /** One block through the SSE2 build with the engine's rounding. */
    static void run (OmbrelithRig& rig)
    {
        EngineFloatMode rounding;
        if (rig.rowLanes == 4)
            kavi::test::RunOmbrelithRow4_SSE2 (rig.node, &rig.info);
        else
            Dispatch::ProcessBufferSSE2 (rig.node, &rig.info);
    }
    static void fillOut (OmbrelithRig& rig, float value)
    {
        std::fill (rig.out(), rig.out() + OmbrelithRig::kMaxBlock * rig.rowLanes, value);
    }
};
constexpr float kSentinel = -77.0f;
} // namespace

TEST_F (FilterOmbrelith, DeclaresItsPortsDefaultsAndModeList)
{
    OmbrelithRig rig (4);
    VFilterOmbrelith& node = *rig.node;
    EXPECT_STREQ (node.GetDescriptorString(), "Morvantix/Filter/A-FilterOmbrelith");
    EXPECT_EQ (node.AudioInCount(), 4);
    EXPECT_EQ (node.AudioOutCount(), 1);
    EXPECT_EQ (node.ControlInCount(), 8);
    EXPECT_EQ (node.ControlOutCount(), 0);
    const char* const names[] = { "Drive", "Mode", "Pitch", "Res", "FmDepth1", "FmDepth2", "FmDepth3", "Gate" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (node.ControlInIndex (names[i]), i) << names[i];
    EXPECT_EQ (node.ControlInIndex ("gate"), -1);
    EXPECT_EQ (node.ControlOutIndex ("Out"), -1);
    EXPECT_STREQ (node.AudioIn (0)->GetName(), "In");
    EXPECT_STREQ (node.AudioIn (3)->GetName(), "InFM3");
    EXPECT_STREQ (node.AudioOut (0)->GetName(), "Out");

    VFilterOmbrelith fresh;
    EXPECT_EQ (fresh.m_mode.GetValue(), 1.0f);
    EXPECT_EQ (fresh.m_mode.EnumCount(), 30);
    EXPECT_STREQ (VFilterOmbrelith::ConvertMode::GetConvertor()->Item (1), "L4");
    EXPECT_STREQ (VFilterOmbrelith::ConvertMode::GetConvertor()->Item (22), "Comb +Ve");
    EXPECT_STREQ (VFilterOmbrelith::ConvertMode::GetConvertor()->Item (29), "Comb -VeH");
    EXPECT_FLOAT_EQ (fresh.m_res.GetValue(), 0.5f);
    EXPECT_FLOAT_EQ (fresh.m_res.GetMax(), 1.3f);
    EXPECT_NEAR (fresh.m_drive.GetValue(), -0.9502f, 1e-3f);
    EXPECT_NEAR (fresh.m_drive.GetMin(), -5.933f, 1e-3f);
    EXPECT_NEAR (fresh.m_drive.GetMax(), 3.9878f, 1e-3f);
    EXPECT_FLOAT_EQ (fresh.m_pitch.GetValue(), 0.0f);
    EXPECT_FLOAT_EQ (fresh.m_pitch.GetMin(), -6.0f);
    EXPECT_FLOAT_EQ (fresh.m_fmDepth[2].GetMax(), 1.0f);
    EXPECT_FLOAT_EQ (fresh.m_gate.GetValue(), 0.0f);
}

TEST_F (FilterOmbrelith, IsRegisteredAndPreparesZeroedDelayMemoryThatCopiesCarry)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName ("VFilterOmbrelith");
    ASSERT_NE (cls, nullptr);
    EXPECT_NE (VFoundation::VClass::ClassForClassName ("VFilterOmbrelith::ConvertMode"), nullptr);

    OmbrelithRig rig (8);
    ASSERT_EQ (rig.node->DelayMemoryCount(), 4096 * 8);
    for (int i = 0; i < rig.node->DelayMemoryCount(); ++i)
        ASSERT_EQ (rig.node->DelayMemory()[i], 0.0f);
    rig.node->DelayMemory()[123] = 0.5f;
    auto* copy = static_cast<VFilterOmbrelith*> (rig.node->Copy());
    ASSERT_EQ (copy->DelayMemoryCount(), 4096 * 8);
    EXPECT_EQ (copy->DelayMemory()[123], 0.5f);
    copy->Release();
    rig.node->PrepareStream (&rig.info);
    EXPECT_EQ (rig.node->DelayMemory()[123], 0.0f);
}

TEST_F (FilterOmbrelith, ResetGivesTheStartValues)
{
    OmbrelithRig rig (4);
    auto& v = rig.voice (2);
    v.s3 = 4.0f;
    v.combReady = 1;
    v.polarity = -1.0f;
    v.Reset();
    EXPECT_EQ (v.s3, 0.0f);
    EXPECT_EQ (v.combReady, 0);
    EXPECT_EQ (v.drive, 1.0f);
    EXPECT_EQ (v.spare, 1.0f);
    EXPECT_EQ (v.combFreq, 1.0f);
    EXPECT_EQ (v.polarity, 1.0f);
    EXPECT_EQ (v.cutoff, 0.0f);
}

TEST_F (FilterOmbrelith, ProcessBufferDispatchesAndWritesOut)
{
    VFoundation::VCPUInfo::InitializeClass();
    OmbrelithRig rig (32);
    rig.setAll (OmbrelithRig::kGate, 1.0f);
    rig.fillInputs (0);
    for (const int voices : { 3, 12 })
    {
        rig.info.m_voicesToProcess = voices;
        fillOut (rig, kSentinel);
        {
            EngineFloatMode rounding;
            rig.node->ProcessBuffer (&rig.info);
        }
        EXPECT_NE (rig.out()[0], kSentinel) << voices;
        EXPECT_NE (rig.out()[5 * 32 + voices - 1], kSentinel) << voices;
        EXPECT_EQ (rig.out()[5 * 32 + 16], kSentinel) << voices; // beyond the last group
    }
}

TEST_F (FilterOmbrelith, NoUsableLevelGivesASilentBlock)
{
    VFoundation::VCPUInfo::InitializeClass();
    OmbrelithRig rig (32);
    rig.setAll (OmbrelithRig::kGate, 1.0f);
    rig.fillInputs (0);
    rig.info.m_voicesToProcess = 12;
    fillOut (rig, kSentinel);
    VFoundation::VCPUInfo::SetSIMDSupportOverride (999);
    {
        EngineFloatMode rounding;
        rig.node->ProcessBuffer (&rig.info);
    }
    VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
    for (int n = 0; n < rig.info.m_blockLength; ++n)
        for (int v = 0; v < 32; ++v)
            ASSERT_EQ (rig.out()[n * 32 + v], 0.0f) << n << ", " << v;
}

TEST_F (FilterOmbrelith, ModeOfVoiceZeroChoosesLadderOrComb)
{
    struct Case
    {
        float mode0, mode1;
        bool comb;
        float polarity;
    };
    const Case cases[] = {
        { 21.4f, 0.0f, false, 1.0f },  // ladder, row 21
        { 21.5f, 0.0f, true, 1.0f },   // "Comb +Ve"
        { 40.0f, 0.0f, true, -1.0f },  // above the list: "Comb -VeH"
        { 22.0f, -22.0f, true, 1.0f }, // voice 1 follows voice 0 into the comb
        { 2.6f, 0.0f, false, 1.0f },
    };
    for (const auto& c : cases)
    {
        OmbrelithRig rig (4);
        rig.setAll (OmbrelithRig::kGate, 1.0f);
        rig.set (OmbrelithRig::kMode, 0, c.mode0);
        rig.set (OmbrelithRig::kMode, 1, c.mode0 + c.mode1);
        rig.fillInputs (0);
        run (rig);
        for (int v = 0; v < 2; ++v)
        {
            EXPECT_EQ (rig.voice (v).combReady != 0, c.comb) << c.mode0 << " voice " << v;
            EXPECT_EQ (rig.voice (v).mix[4] != 0.0f, ! c.comb && c.mode0 == 21.4f) << c.mode0;
            if (c.comb)
            {
                EXPECT_EQ (rig.voice (v).polarity, c.polarity) << c.mode0;
            }
        }
        if (c.mode0 == 2.6f) // the tap row takes the floor: "B2"
        {
            EXPECT_LT (rig.voice (0).mix[1], 0.0f);
            EXPECT_GT (rig.voice (0).mix[2], 0.0f);
            EXPECT_EQ (rig.voice (0).mix[3], 0.0f);
        }
    }
}

TEST_F (FilterOmbrelith, GateRisesClearTheLadderAndLatchTheCutoff)
{
    // Gate per block and whether that block clears; a gate above 1 counts as 1.
    const float gates[] = { 0.0f, 0.5f, 0.7f, 0.2f, 3.0f, 1.0f };
    const bool clears[] = { false, true, true, false, true, false };
    OmbrelithRig rig (4);
    rig.info.m_blockLength = 0; // the loop's gate handling alone
    rig.setAll (OmbrelithRig::kPitch, 1.0f);
    for (size_t b = 0; b < std::size (gates); ++b)
    {
        auto& v = rig.voice (1);
        v.s1 = v.s4 = v.dcIn = v.xPrev = 0.25f;
        v.dcOut = 0.125f;
        v.cutoff = 0.5f;
        rig.setAll (OmbrelithRig::kGate, gates[b]);
        run (rig);
        EXPECT_EQ (v.s1 == 0.0f && v.s4 == 0.0f && v.dcIn == 0.0f && v.xPrev == 0.0f, clears[b]) << "block " << b;
        EXPECT_EQ (v.dcOut, 0.125f);
        EXPECT_NEAR (v.cutoff, clears[b] ? 880.0f / 48000.0f : 0.5f, 1e-5f) << "block " << b;
        EXPECT_EQ (v.lastGate, std::min (gates[b], 1.0f));
    }
}

TEST_F (FilterOmbrelith, SilentVoicesLeaveOutAndStateAlone)
{
    // Eight voices, the second group silent: its lanes keep their content.
    OmbrelithRig rig (32);
    rig.info.m_voicesToProcess = 8;
    rig.setAll (OmbrelithRig::kGate, 1.0f);
    for (int v = 4; v < 8; ++v)
        rig.info.m_voiceLevels[v] = 0.0f;
    rig.fillInputs (0);
    fillOut (rig, kSentinel);
    run (rig);
    EXPECT_NE (rig.out()[3], kSentinel);
    for (int n = 0; n < rig.info.m_blockLength; ++n)
        for (int v = 4; v < 8; ++v)
            ASSERT_EQ (rig.out()[n * 32 + v], kSentinel);
    EXPECT_EQ (rig.voice (5).mix[4], 0.0f);
    EXPECT_EQ (rig.voice (5).lastGate, 1.0f); // the gate is still followed

    // A lone silent voice: nothing at all, not even the gate.
    OmbrelithRig lone (4);
    lone.info.m_voicesToProcess = 1;
    lone.info.m_voiceLevels[0] = 0.0f;
    lone.setAll (OmbrelithRig::kGate, 1.0f);
    fillOut (lone, kSentinel);
    run (lone);
    EXPECT_EQ (lone.out()[0], kSentinel);
    EXPECT_EQ (lone.voice (0).lastGate, 0.0f);
}

TEST_F (FilterOmbrelith, LadderSettlesAtTwiceTheTableAndResonanceFollowsRes)
{
    struct Case
    {
        float res, resonance;
    };
    const Case cases[] = { { 1.3f, 5.239f }, { 0.0f, 0.0f }, { 0.5f, 2.015f } };
    for (const auto& c : cases)
    {
        OmbrelithRig rig (4);
        rig.setAll (OmbrelithRig::kMode, 1.0f); // "L4"
        rig.setAll (OmbrelithRig::kRes, c.res);
        rig.setAll (OmbrelithRig::kGate, 1.0f);
        for (int b = 0; b < 3; ++b)
        {
            rig.fillInputs (b);
            run (rig);
        }
        // After a reset the weights start at the mode's (no fade-in of the
        // first note); a mode change then moves them a tenth of the way per
        // block.
        EXPECT_EQ (rig.voice (0).mix[4], 2.0f);
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ (rig.voice (0).mix[j], 0.0f);
        EXPECT_NEAR (rig.voice (0).res, c.resonance, 1e-4f) << c.res;
        rig.setAll (OmbrelithRig::kMode, 0.0f);
        const float l2 = 2.0f * VFilterOmbrelith::filter_tap_mix_coeffs[0][4];
        for (int b = 3; b < 6; ++b)
        {
            rig.fillInputs (b);
            run (rig);
        }
        EXPECT_NEAR (rig.voice (0).mix[4], l2 + (2.0f - l2) * 0.729f, 1e-4f);
        rig.setAll (OmbrelithRig::kMode, 1.0f);
        for (int b = 6; b < 200; ++b)
        {
            rig.fillInputs (b);
            run (rig);
        }
        const auto& v = rig.voice (2);
        EXPECT_NEAR (v.mix[4], 2.0f, 1e-4f);
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR (v.mix[j], 0.0f, 1e-4f);
        if (c.res == 0.0f)
        {
            EXPECT_EQ (v.res, 0.0f); // no feedback at all
        }
    }
}

TEST_F (FilterOmbrelith, CutoffIsBoundedByPitchClampAndTheCoefficientLimit)
{
    // Pitches whose cutoff lies beyond 0.2 of the rate (with FM or without)
    // give the same ladder output; so do pitches beyond +-12 octaves and
    // their clamp.
    struct Case
    {
        float pitchA, fmA, pitchB, fmB;
    };
    const Case cases[] = {
        { 20.0f, 0.0f, 12.0f, 0.0f },
        { 5.0f, 0.0f, 12.0f, 0.0f },    // 0.29 of the rate
        { 5.0f, 1.0f, 8.0f, 0.0f },     // full (positive) FM on top
        { 12.0f, 1.0f, 12.0f, 0.0f },
        { -20.0f, 0.0f, -12.0f, 0.0f }, // the target clamps at -12 (the gate latch does not)
    };
    for (const auto& c : cases)
    {
        std::vector<float> outs[2];
        for (int side = 0; side < 2; ++side)
        {
            OmbrelithRig rig (4);
            rig.setAll (OmbrelithRig::kPitch, side == 0 ? c.pitchA : c.pitchB);
            rig.setAll (OmbrelithRig::kFm1, side == 0 ? c.fmA : c.fmB);
            rig.setAll (OmbrelithRig::kMode, 0.0f);
            for (int b = 0; b < 4; ++b)
            {
                rig.setAll (OmbrelithRig::kGate, b == 0 || c.pitchA > 0.0f ? 1.0f : 0.0f);
                rig.fillInputs (b, 0.8f, 1.0f);
                for (int i = 0; i < OmbrelithRig::kMaxBlock * 4; ++i)
                    rig.inputs[1][i] = std::fabs (rig.inputs[1][i]);
                run (rig);
                if (b >= 1)
                    outs[side].insert (outs[side].end(), rig.out(), rig.out() + 32 * 4);
            }
        }
        if (c.pitchA < 0.0f)
        {
            // The latch differs; from the second block on both sit at the clamped target.
            for (size_t i = 32 * 4; i < outs[0].size(); ++i)
                ASSERT_NEAR (outs[0][i], outs[1][i], 1e-3f) << c.pitchA;
        }
        else
            EXPECT_EQ (outs[0], outs[1]) << c.pitchA << " vs " << c.pitchB;
    }
}

TEST_F (FilterOmbrelith, CombTuningFromPitchAndMode)
{
    struct Case
    {
        float mode, pitch, freq;
    };
    const Case cases[] = {
        { 22.0f, 0.0f, 440.0f },
        { 26.0f, 0.0f, 880.0f },          // "-Ve": half the delay
        { 27.0f, 0.0f, 440.0f * 1.05f * 2.0f },
        { 23.0f, 1.0f, 880.0f * 1.05f },
        { 22.0f, -10.0f, 1.0f },          // below 1 Hz: raised to 1 Hz
    };
    for (const auto& c : cases)
    {
        OmbrelithRig rig (4);
        rig.setAll (OmbrelithRig::kMode, c.mode);
        rig.setAll (OmbrelithRig::kPitch, c.pitch);
        run (rig);
        const auto& v = rig.voice (3);
        EXPECT_NEAR (v.combFreq, c.freq, c.freq * 1e-5f) << c.mode << " " << c.pitch;
        // The first comb block starts at the target delay.
        EXPECT_NEAR (v.delay, 48000.0f / c.freq, 48000.0f / c.freq * 1e-5f);
        EXPECT_EQ (v.delayStep, 0.0f);
    }
    // "-Ve" at a pitch uses exactly half the "+Ve" delay.
    float delays[2];
    for (int i = 0; i < 2; ++i)
    {
        OmbrelithRig rig (4);
        rig.setAll (OmbrelithRig::kMode, i == 0 ? 22.0f : 26.0f);
        rig.setAll (OmbrelithRig::kPitch, -0.37f);
        run (rig);
        delays[i] = rig.voice (0).delay;
    }
    EXPECT_EQ (delays[1], delays[0] * 0.5f);
}

TEST_F (FilterOmbrelith, CombDelaysBeyondTheLineReadWrappedPositions)
{
    // A delay of 4196 samples reads what was written 4196 - 4096 = 100 samples ago.
    OmbrelithRig rig (4, 50);
    for (int v = 0; v < 4; ++v)
        rig.info.SetAnalogNoise (v, 0.0f);
    rig.setAll (OmbrelithRig::kMode, 22.0f);
    rig.setAll (OmbrelithRig::kRes, 0.0f); // no loop gain
    rig.setAll (OmbrelithRig::kPitch, std::log2 (48000.0f / 4196.0f / 440.0f));
    std::vector<float> lane0;
    for (int b = 0; b < 4; ++b)
    {
        std::fill (rig.inputs[0].Data(), rig.inputs[0].Data() + 64 * 4, 0.0f);
        if (b == 0)
            rig.inputs[0][0] = 1.0f;
        run (rig);
        for (int n = 0; n < 50; ++n)
            lane0.push_back (rig.out()[n * 4]);
    }
    EXPECT_NEAR (rig.voice (0).delay, 4196.0f, 0.01f);
    size_t peak = 0;
    for (size_t n = 0; n < lane0.size(); ++n)
        if (std::fabs (lane0[n]) > std::fabs (lane0[peak]))
            peak = n;
    EXPECT_GE (peak, 99u);
    EXPECT_LE (peak, 101u);
    EXPECT_GT (std::fabs (lane0[peak]), 0.4f);
    for (size_t n = 0; n < 98; ++n)
        EXPECT_EQ (lane0[n], 0.0f) << n;
}

TEST_F (FilterOmbrelith, RowsWiderThanTheNodesVoicesAreNotProcessed)
{
    // A node of 4 voices has rows of 4 floats: the 32-voice rows would run
    // past its buffers, its voice records and its delay memory.
    OmbrelithRig rig (4);
    rig.setAll (OmbrelithRig::kGate, 1.0f);
    rig.fillInputs (0);
    fillOut (rig, kSentinel);
    {
        EngineFloatMode rounding;
        Dispatch::ProcessBufferSSE2 (rig.node, &rig.info);
    }
    EXPECT_EQ (rig.out()[0], kSentinel);
    EXPECT_EQ (rig.voice (0).lastGate, 0.0f);
    run (rig); // its own row width
    EXPECT_NE (rig.out()[0], kSentinel);
}

TEST_F (FilterOmbrelith, ACellSplitAtAHostBlockEndSoundsAsOneBlock)
{
    // A freshly reset voice fades its tap weights in and ramps its cutoff,
    // drive and resonance over the first cell; the same cell cut into pieces
    // whose later ones continue it (a host block ending inside it) gives the
    // same samples.
    auto play = [] (const std::vector<int>& pieces) {
        OmbrelithRig rig (4);
        rig.setAll (OmbrelithRig::kMode, 5.0f); // "H4"
        rig.setAll (OmbrelithRig::kPitch, 0.5f);
        rig.setAll (OmbrelithRig::kRes, 0.6f);
        rig.info.m_voicesToProcess = 4;
        rig.info.m_analogNoiseAmount[0] = 0.5f; // the ladder's own noise sequence carries on
        std::fill (rig.info.m_analogNoise1.Data(), rig.info.m_analogNoise1.Data() + rig.info.m_analogNoise1.Count(), 0.0f);
        std::fill (rig.info.m_analogNoise2.Data(), rig.info.m_analogNoise2.Data() + rig.info.m_analogNoise2.Count(), 0.0f);
        rig.fillInputs (0, 0.8f, 0.3f);
        std::vector<float> out;
        int at = 0;
        for (size_t p = 0; p < pieces.size(); ++p)
        {
            rig.info.SetBlockLength (pieces[p], false);
            rig.info.m_cellContinues = p > 0;
            for (int i = 0; i < 4; ++i)
                rig.node->SetAudioInP (i, rig.inputs[i].Data() + at * 4);
            run (rig);
            out.insert (out.end(), rig.out(), rig.out() + pieces[p] * 4);
            at += pieces[p];
        }
        return out;
    };
    const auto whole = play ({ 32 });
    for (const auto& pieces : std::vector<std::vector<int>> { { 12, 20 }, { 1, 30, 1 } })
    {
        const auto cut = play (pieces);
        ASSERT_EQ (cut.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_NEAR (cut[i], whole[i], 1e-5f) << "sample " << i / 4 << " voice " << i % 4 << " in pieces of " << pieces[0];
    }
}
