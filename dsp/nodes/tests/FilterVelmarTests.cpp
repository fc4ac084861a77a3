// The Velmar filter node: ports, registry and mode list, the block rules of
// every level's entry (silent single voice, bypass, no usable level) and the
// same ladder at every level.

#include "dsp/nodes/FilterVelmarLibrary.h"
#include "dsp/nodes/VFilterOmbrelith.h"
#include "dsp/nodes/VFilterVelmar2.h"
#include "dsp/nodes/VSourceMath.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/tests/CountingAllocator.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "dsp/voices/MathopsKernels.h"
#include "foundation/VCPUInfo.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace kavi::test::filtervelmar
{
// FilterVelmarGraphLevel.cpp: the worker loop at the voice graph's widest bucket.
void RunVelmarFilterGraph_SSE2 (VDSP::VFilterVelmar2*, const VDSP::SongInfo*);
void RunVelmarFilterGraph_SSE4 (VDSP::VFilterVelmar2*, const VDSP::SongInfo*);
void RunVelmarFilterGraph_AVX (VDSP::VFilterVelmar2*, const VDSP::SongInfo*);
void RunVelmarFilterGraph_FMA (VDSP::VFilterVelmar2*, const VDSP::SongInfo*);
} // namespace kavi::test::filtervelmar

using namespace VDSP;
using VFoundation::VClass;
using VFoundation::VCPUInfo;
using VM = VFilterVelmar2;
using kavi::test::EngineFloatMode;

namespace
{
constexpr int kMaxBlock = 64;
constexpr float kSentinel = -77.0f;

/** One node of class T made by name, with `voices` voices, 48 kHz, blocks of
    `block` samples, its audio inputs reading the rig's rows. */
template <class T>
struct Rig
{
    Rig (const char* className, int voices = 32, int block = 32) : lanes (voices)
    {
        kavi::test::PrepareBlockContext (info, voices, kMaxBlock, block);
        node.adopt (static_cast<T*> (VClass::ClassForClassName (className)->NewInstance()));
        node->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        input.init (kMaxBlock * voices, 0.0f);
        node->SetAudioInP (0, input.Data());
        offsets.init (16 * voices, 0.0f);
        for (int c = 0; c < node->ControlInCount(); ++c)
            node->SetControlInConnection (c, offsets.Data() + c * voices);
        std::fill (out(), out() + kMaxBlock * voices, kSentinel);
    }

    float* out() { return node->GetAudioOutPtr (0); }
    /** Control input c of voice v reads `value` (port value 0 plus the offset). */
    void set (int c, int v, float value)
    {
        node->ControlIn (c)->SetValue (0.0f);
        offsets[c * lanes + v] = value;
    }
    void setAll (int c, float value)
    {
        for (int v = 0; v < lanes; ++v)
            set (c, v, value);
    }
    /** A deterministic signal per (block, sample, voice). */
    void fillInput (int block)
    {
        for (int n = 0; n < kMaxBlock; ++n)
            for (int v = 0; v < lanes; ++v)
                input[n * lanes + v] =
                    kavi::test::HashedSignal (static_cast<std::uint32_t> ((block * kMaxBlock + n) * 64 + v), 0.8f);
    }
    /** One block at a forced processor level (0: the processor's own), in the engine's rounding. */
    void run (int level = 0)
    {
        VCPUInfo::SetSIMDSupportOverride (level);
        {
            EngineFloatMode rounding;
            node->ProcessBuffer (&info);
        }
        VCPUInfo::SetSIMDSupportOverride (0);
    }

    int lanes;
    SongInfo info;
    VFoundation::VObjectRef<T> node;
    VFoundation::VArray1<float> input;
    VFoundation::VArray1<float> offsets;
};

class FilterVelmar : public kavi::test::DSPLibrarySuite
{
protected:
    static void SetUpTestSuite()
    {
        kavi::test::StartDSPLibrary();
        AddFilterVelmarClasses();
        VCPUInfo::InitializeClass();
    }

    void TearDown() override { VCPUInfo::SetSIMDSupportOverride (0); }
};

const char* levelName (int level) { return level == 1 ? "SSE2" : level == 2 ? "SSE4.1" : level == 3 ? "AVX" : "FMA"; }
} // namespace

//==============================================================================
TEST_F (FilterVelmar, CreatedByNameWithItsPortsDefaultsAndModeList)
{
    ASSERT_NE (VClass::ClassForClassName ("VFilterVelmar2"), nullptr);
    ASSERT_NE (VClass::ClassForClassName ("VFilterVelmar2::ConvertMode"), nullptr);
    Rig<VM> rig ("VFilterVelmar2", 4);
    VM& node = *rig.node;
    EXPECT_STREQ (node.GetDescriptorString(), "Morvantix/Filter/A-FilterVelmar2");
    EXPECT_EQ (node.AudioInCount(), 2);
    EXPECT_EQ (node.AudioOutCount(), 1);
    EXPECT_EQ (node.ControlInCount(), 7);
    EXPECT_EQ (node.ControlOutCount(), 0);
    EXPECT_STREQ (node.AudioIn (1)->GetName(), "ModIn");
    const char* const names[] = { "Power", "Drive", "Mode", "Pitch", "Res", "FmDepth", "Bleed" };
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (node.ControlInIndex (names[i]), i) << names[i];
    EXPECT_EQ (node.ControlInIndex ("Bleed"), 6);
    EXPECT_EQ (node.ControlInIndex ("bleed"), -1);
    EXPECT_EQ (node.ControlOutIndex ("Out"), -1);

    VM fresh;
    EXPECT_EQ (fresh.m_control[VM::kPowerInput].GetValue(), 1.0f);
    EXPECT_EQ (fresh.m_control[VM::kModeInput].GetValue(), 1.0f);
    EXPECT_EQ (fresh.m_control[VM::kModeInput].EnumCount(), 22);
    EXPECT_NEAR (fresh.m_control[VM::kDriveInput].GetValue(), -0.9502f, 1e-3f);
    EXPECT_NEAR (fresh.m_control[VM::kDriveInput].GetMax(), 3.9878f, 1e-3f);
    EXPECT_FLOAT_EQ (fresh.m_control[VM::kResInput].GetValue(), 0.5f);
    EXPECT_FLOAT_EQ (fresh.m_control[VM::kResInput].GetMax(), 1.3f);
    EXPECT_EQ (fresh.m_control[VM::kBleedInput].GetValue(), 0.0f);
    EXPECT_FLOAT_EQ (fresh.m_control[VM::kBleedInput].GetMax(), 0.5f);
    EXPECT_EQ (fresh.m_control[VM::kFmDepthInput].GetValue(), 0.0f);
    EXPECT_FLOAT_EQ (fresh.m_control[VM::kPitchInput].GetMax(), 6.0f);

    // The drum filter's 22 ladder responses, names and rows.
    const VConvertEnum* modes = VM::ConvertMode::GetConvertor();
    for (int m = 0; m < 22; ++m)
    {
        EXPECT_STREQ (modes->Item (m), VFilterOmbrelith::ConvertMode::GetConvertor()->Item (m)) << m;
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ (VM::filter_tap_mix_coeffs[m][j], VFilterOmbrelith::filter_tap_mix_coeffs[m][j]) << m << ", " << j;
    }

    // A copy keeps the settings; its voices are its own and reset.
    node.m_control[VM::kResInput].SetValue (1.1f);
    VFoundation::VObjectRef<VM> copy;
    copy.adopt (static_cast<VM*> (node.Copy()));
    EXPECT_FLOAT_EQ (copy->m_control[VM::kResInput].GetValue(), 1.1f);
    EXPECT_EQ (copy->Voices(), nullptr);
}

// Every level gives SSE4.1's bits for the same voices (all 22 modes, drives,
// pitches, resonances, analogue noise and bleed), except the FMA level, whose
// ladder fuses its multiply-adds: within 1e-4 of the peak. (The law itself is
// checked against a double-precision model with the Velmar graph's tests.)
TEST_F (FilterVelmar, EveryLevelGivesTheSameLadder)
{
    auto play = [] (int level) {
        Rig<VM> velmar ("VFilterVelmar2");
        for (int v = 0; v < 32; ++v)
        {
            velmar.set (VM::kModeInput, v, static_cast<float> (v % 22));
            velmar.set (VM::kDriveInput, v, -2.0f + 0.3f * static_cast<float> (v % 9));
            velmar.set (VM::kPitchInput, v, -1.5f + 0.17f * static_cast<float> (v));
            velmar.set (VM::kResInput, v, 0.05f * static_cast<float> (v % 27));
            velmar.set (VM::kBleedInput, v, 0.02f * static_cast<float> (v % 5));
            velmar.set (VM::kPowerInput, v, 1.0f);
        }
        std::vector<float> out;
        for (int block = 0; block < 8; ++block)
        {
            velmar.fillInput (block);
            velmar.run (level);
            out.insert (out.end(), velmar.out(), velmar.out() + 32 * 32);
        }
        // The filter filters: not a copy of its input.
        EXPECT_NE (std::memcmp (velmar.out(), velmar.input.Data(), sizeof (float) * 32 * 32), 0);
        return out;
    };
    if (! ProcessorRunsMathopsLevel (2))
        return;
    const std::vector<float> reference = play (2);
    float peak = 0.0f;
    for (float x : reference)
    {
        ASSERT_TRUE (std::isfinite (x));
        peak = std::max (peak, std::fabs (x));
    }
    EXPECT_GT (peak, 0.01f);
    for (int level : { 1, 3, 4 })
    {
        if (! ProcessorRunsMathopsLevel (level))
            continue;
        SCOPED_TRACE (levelName (level));
        const std::vector<float> other = play (level);
        if (level != 4)
            EXPECT_EQ (std::memcmp (other.data(), reference.data(), sizeof (float) * reference.size()), 0);
        else
            for (size_t i = 0; i < other.size(); ++i)
                ASSERT_NEAR (other[i], reference[i], 1e-4f * std::max (1.0f, peak)) << "sample " << i;
    }
}

TEST_F (FilterVelmar, ModesBeyondTheListTakeItsEnds)
{
    const struct
    {
        float mode;
        int row;
    } cases[] = { { 25.0f, 21 }, { 21.7f, 21 }, { -3.0f, 0 }, { 4.9f, 4 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode);
        Rig<VM> a ("VFilterVelmar2");
        Rig<VM> b ("VFilterVelmar2");
        a.info.m_voicesToProcess = b.info.m_voicesToProcess = 4;
        a.setAll (VM::kPowerInput, 1.0f);
        b.setAll (VM::kPowerInput, 1.0f);
        a.setAll (VM::kModeInput, c.mode);
        b.setAll (VM::kModeInput, static_cast<float> (c.row));
        for (int block = 0; block < 2; ++block)
        {
            a.fillInput (block);
            b.fillInput (block);
            a.run();
            b.run();
        }
        EXPECT_EQ (std::memcmp (a.out(), b.out(), sizeof (float) * 32 * 32), 0);
        EXPECT_NE (std::memcmp (a.out(), a.input.Data(), sizeof (float) * 32 * 32), 0);
    }
}

TEST_F (FilterVelmar, PowerOfVoiceZeroBypassesTheBlock)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float power;
        int voices;
        int level;
        bool filters;
    } cases[] = {
        { 0.5f, 32, 1, true },   // exactly 0.5 filters
        { 0.49f, 32, 1, false }, // below: a copy
        { 0.49f, 32, 4, false },
        { 0.49f, 3, 4, false },  // the one-vector path
        { nan, 32, 3, false },   // not a number: off
        { 0.0f, 0, 3, false },   // no voices: still copied
        { 0.0f, 9, 999, false }, // no usable level: still copied
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "power " << c.power << ", voices " << c.voices << ", level " << c.level);
        if (c.level <= 4 && ! ProcessorRunsMathopsLevel (c.level))
            continue;
        Rig<VM> rig ("VFilterVelmar2");
        rig.info.m_voicesToProcess = c.voices;
        rig.setAll (VM::kPowerInput, 1.0f);
        rig.set (VM::kPowerInput, 0, c.power); // voice slot 0 decides
        rig.fillInput (0);
        rig.run (c.level);
        const bool copied = std::memcmp (rig.out(), rig.input.Data(), sizeof (float) * 32 * 32) == 0;
        EXPECT_EQ (copied, ! c.filters);
        EXPECT_EQ (rig.out()[32 * 32], kSentinel); // nothing past the block
    }

    // In and Out one buffer: nothing to do.
    Rig<VM> inPlace ("VFilterVelmar2");
    inPlace.set (VM::kPowerInput, 0, 0.0f);
    inPlace.fillInput (0);
    inPlace.node->SetAudioInP (0, inPlace.out());
    inPlace.run (1);
    EXPECT_EQ (inPlace.out()[5], kSentinel);

    // Switching off and on again keeps the ladder's state.
    Rig<VM> rig ("VFilterVelmar2");
    rig.info.m_voicesToProcess = 8;
    rig.setAll (VM::kPowerInput, 1.0f);
    rig.fillInput (0);
    rig.run (1);
    const float s4 = rig.node->Voices()[2].s4;
    const float cutoff = rig.node->Voices()[2].cutoff;
    rig.set (VM::kPowerInput, 0, 0.0f);
    rig.run (1);
    EXPECT_EQ (rig.node->Voices()[2].s4, s4);
    EXPECT_EQ (rig.node->Voices()[2].cutoff, cutoff);
}

TEST_F (FilterVelmar, SilentSingleVoiceAndUnusableLevelsLeaveNoStaleFilterOutput)
{
    // One voice whose activity level is below 1e-6: Out as it was, even off.
    for (const float power : { 1.0f, 0.0f })
    {
        Rig<VM> rig ("VFilterVelmar2");
        rig.info.m_voicesToProcess = 1;
        rig.info.m_voiceLevels[0] = 5e-7f;
        rig.setAll (VM::kPowerInput, power);
        rig.fillInput (0);
        rig.run (1);
        EXPECT_EQ (rig.out()[0], kSentinel) << "power " << power;
        EXPECT_EQ (rig.out()[32 * 31 + 31], kSentinel) << "power " << power;
    }

    // More than four voices on a level this processor cannot run: silence
    // rather than an earlier block's output.
    Rig<VM> rig ("VFilterVelmar2");
    rig.info.m_voicesToProcess = 9;
    rig.setAll (VM::kPowerInput, 1.0f);
    rig.fillInput (0);
    rig.run (999);
    for (int k = 0; k < 32 * 32; ++k)
        ASSERT_EQ (rig.out()[k], 0.0f) << k;
    EXPECT_EQ (rig.out()[32 * 32], kSentinel);

    // Rows narrower than the workers' 32 lanes: silence as well, within the node's rows.
    Rig<VM> narrow ("VFilterVelmar2", 4);
    narrow.setAll (VM::kPowerInput, 1.0f);
    narrow.fillInput (0);
    narrow.run (1);
    for (int k = 0; k < 32 * 4; ++k)
        ASSERT_EQ (narrow.out()[k], 0.0f) << k;
    EXPECT_EQ (narrow.out()[32 * 4], kSentinel);
}

TEST_F (FilterVelmar, ResetReturnsTheLadderToRest)
{
    Rig<VM> rig ("VFilterVelmar2");
    rig.info.m_voicesToProcess = 8;
    rig.setAll (VM::kPowerInput, 1.0f);
    rig.fillInput (0);
    rig.run (1);
    VM::Voice& v = rig.node->Voices()[1];
    EXPECT_NE (v.s1, 0.0f);
    rig.node->VoiceReset();
    EXPECT_EQ (v.s1, 0.0f);
    EXPECT_EQ (v.cutoff, 0.0f);
    EXPECT_EQ (v.drive, 1.0f);
    EXPECT_EQ (v.mix[4], 0.0f);
    EXPECT_EQ (v.m_voiceIndex, 1);
}

//==============================================================================
// The node in a graph built at run time runs the stages the Velmar voice
// graph runs (analogue noise on the cutoff and the input, bleed, make-up gain,
// level follower, clipper, DC blocker): sample for sample what the graph's
// worker loop gives at the same level, for every dispatch path; and its
// blocks allocate nothing.
TEST_F (FilterVelmar, RunTimeGraphNodeRunsTheVoiceGraphsStages)
{
    using Run = void (*) (VM*, const SongInfo*);
    const Run graphRuns[] = { &kavi::test::filtervelmar::RunVelmarFilterGraph_SSE2,
                              &kavi::test::filtervelmar::RunVelmarFilterGraph_SSE4,
                              &kavi::test::filtervelmar::RunVelmarFilterGraph_AVX,
                              &kavi::test::filtervelmar::RunVelmarFilterGraph_FMA };
    auto configure = [] (Rig<VM>& rig, int live) {
        rig.info.m_voicesToProcess = live;
        for (int v = 0; v < 32; ++v)
        {
            rig.set (VM::kPowerInput, v, 1.0f);
            rig.set (VM::kModeInput, v, static_cast<float> ((v * 5) % 22));
            rig.set (VM::kDriveInput, v, 0.5f + 0.4f * static_cast<float> (v % 7)); // up to levels the follower turns down
            rig.set (VM::kPitchInput, v, -1.0f + 0.11f * static_cast<float> (v));
            rig.set (VM::kResInput, v, 0.04f * static_cast<float> (v % 30));
            rig.set (VM::kBleedInput, v, 0.1f + 0.012f * static_cast<float> (v));
            rig.info.m_analogNoiseAmount[v] = 0.2f;
        }
        for (int i = 0; i < rig.info.m_analogNoise1.Count(); ++i)
            rig.info.m_analogNoise1[i] = kavi::test::HashedSignal (static_cast<std::uint32_t> (i + 500), 1.0f);
    };

    for (int level = 1; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level))
            continue;
        for (int live : { 3, 9, 32 })
        {
            SCOPED_TRACE (testing::Message() << levelName (level) << ", " << live << " voices");
            Rig<VM> dynamic ("VFilterVelmar2");
            Rig<VM> graph ("VFilterVelmar2");
            configure (dynamic, live);
            configure (graph, live);
            const long before = kavi::test::AllocationCount();
            for (int block = 0; block < 6; ++block)
            {
                dynamic.fillInput (block);
                graph.fillInput (block);
                dynamic.run (level);
                {
                    EngineFloatMode rounding;
                    graphRuns[level - 1] (graph.node.get(), &graph.info);
                }
                for (int k = 0; k < 32 * 32; ++k)
                {
                    if (k % 32 >= live)
                        continue;
                    ASSERT_TRUE (std::isfinite (dynamic.out()[k])) << "block " << block << ", " << k;
                    ASSERT_NE (dynamic.out()[k], kSentinel) << "written: block " << block << ", " << k;
                    ASSERT_EQ (dynamic.out()[k], graph.out()[k]) << "block " << block << ", sample " << k / 32
                                                                 << ", lane " << k % 32;
                }
            }
            EXPECT_EQ (kavi::test::AllocationCount(), before) << "the node's blocks allocate nothing";
            EXPECT_NE (std::memcmp (dynamic.out(), dynamic.input.Data(), sizeof (float) * 32 * 32), 0);
        }
    }
}
