// VFilterCS80: the worker against a scalar one-lane model of the two filter
// stages, every processor level against the SSE2 build, and the node's
// dispatch, silence and registration.

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/nodes/VFilterCS80.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/VDSPNodeDispatch.h"
#include "foundation/VArray.h"
#include "foundation/VCPUInfo.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace VDSP;
using Dispatch = VDSPNodeDispatch<VFilterCS80>;
using kavi::test::EngineFloatMode;

namespace
{
constexpr int kLanes = 32;
constexpr int kMaxBlock = 64;

/** A 32-lane node at 48 kHz with the test's input rows and control offsets. */
struct Rig
{
    explicit Rig (int block = 40, int maxVoices = kLanes)
    {
        info.Initialize (0, maxVoices, kMaxBlock, 192000.0f);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (block, true);
        info.m_voicesToProcess = maxVoices;
        for (int v = 0; v < maxVoices; ++v)
        {
            info.m_voiceLevels[v] = 1.0f;
            info.SetAnalogNoise (v, 0.3f + 0.02f * static_cast<float> (v % 7));
        }
        for (int n = 0; n < kMaxBlock; ++n)
        {
            info.m_analogNoise1[n] = 0.01f * static_cast<float> ((n * 7) % 13 - 6);
            info.m_analogNoise2[n] = 0.01f * static_cast<float> ((n * 5) % 11 - 5);
        }
        node = VFilterCS80::New();
        node->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        input.init (kMaxBlock * maxVoices, 0.0f);
        node->SetAudioInP (0, input.Data());
        for (int c = 0; c < 5; ++c)
        {
            offsets[c].init (maxVoices, 0.0f);
            node->SetControlInConnection (c, offsets[c].Data());
        }
    }
    ~Rig() { node->Release(); }
    Rig (const Rig&) = delete;
    Rig& operator= (const Rig&) = delete;

    void set (int c, int v, float value) { offsets[c][v] = value; }
    float* out() { return node->GetAudioOutPtr (0); }

    /** A deterministic input per (block, sample, voice). */
    void fillInput (int block, float scale = 0.9f)
    {
        for (int n = 0; n < kMaxBlock; ++n)
            for (int v = 0; v < kLanes && v < info.m_maxVoices; ++v)
                input[n * info.m_maxVoices + v] =
                    kavi::test::HashedSignal (static_cast<std::uint32_t> ((block * kMaxBlock + n) * 64 + v), scale);
    }

    SongInfo info;
    VFilterCS80* node = nullptr;
    VFoundation::VArray1<float> input;
    VFoundation::VArray1<float> offsets[5];
};

//==============================================================================
// Scalar model, one lane, from the filter's equations.
float minf (float a, float b) { return a < b ? a : b; }
float maxf (float a, float b) { return a > b ? a : b; }

float sqrtApprox (float x)
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, 4);
    bits = (0xBE6A3000u - bits) >> 1;
    float y0;
    std::memcpy (&y0, &bits, 4);
    return x * (y0 * (1.5f - 0.5f * x * y0 * y0));
}

float sat (float u)
{
    u = minf (maxf (u, -12.0f), 12.0f);
    return u + u * u * u * (0.00028935185f * std::fabs (u) - 0.0069444445f);
}

struct ModelStage
{
    float lp = 1e-8f, bp = 0, hp = 0, q = 0, dc = 0, fr = 0, step = 0, dm = 0, kr = 1, prev = 0;
    std::uint32_t rng = 0xfeedfaceu;

    void setUp (float freq, float res, const SongInfo& info)
    {
        const std::uint32_t s = rng;
        rng = s * 196314163u + 907633515u;
        const std::uint32_t bits = (s >> 9) | 0x40000000u;
        float r;
        std::memcpy (&r, &bits, 4);
        const float d = (r - 3.0f) * 1e-7f;
        lp += d;
        bp += d;
        dc += d;
        const float F = std::min (std::max (freq, -15000.0f), 15000.0f);
        step = (F * info.m_inverseInternalSampleRate - fr) / static_cast<float> (info.m_blockLength);
        const float a = 1.02f * std::max (0.002f, std::max (0.0f, res));
        dm = 2.0f - 2.0f * sqrtApprox (sqrtApprox (a));
        kr = 44100.0f * info.m_inverseInternalSampleRate;
    }

    /** The pass over the block; highPass chooses the output. */
    void run (const SongInfo& info, float noiseAmount, const float* in, int inStride, float* out, int outStride, bool highPass)
    {
        const float a2 = 2.0f * noiseAmount;
        const float rdc = 0.04f * (8.0f * info.m_smoothing[0]);
        for (int k = 0; k < info.m_blockLength; ++k)
        {
            fr += step;
            const float nB = a2 * info.m_analogNoise2[k];
            const float nA = a2 * info.m_analogNoise1[k];
            const float w = minf (std::fabs (fr + 0.01f * kr * nB), 0.2f);
            const float g = w * (6.2831855f - 10.335426f * (w * w));
            const float t = g * g * 0.16666667f * dm;
            const float G = g - t, D = dm - t;
            const float xin = (0.4f * in[k * inStride] + nB) - dc;
            dc += rdc * xin;
            lp += q * G;
            const float s = maxf (-2.0f, minf (bp + 0.05f, 2.0f));
            const float alpha = std::fabs (s) - 0.25f * (std::fabs (s) * std::fabs (s));
            const float soft = (s <= 0.0f ? -alpha : alpha) - 0.05f;
            hp = xin - (((bp - soft) + D * q) + lp);
            const float vb = sat (nB + hp);
            bp += G * (vb - 0.041666668f * (vb * vb));
            const float z = sat (nA + bp);
            constexpr float kQ = 0.48f * 0.083333336f;
            q = z - kQ * (z * z);
            const float sel = highPass ? hp : lp;
            const float y = sel + (prev - sel) * (0.25f * G);
            out[k * outStride] = 2.5f * y;
            prev = sel;
        }
    }
};

struct ModelVoice
{
    ModelStage stage[2];
};

/** Per-voice settings that change with the block: cutoffs across the whole
    range (past +-15 kHz included), resonances from 0 to 130 %. */
void setBlock (Rig& rig, int block)
{
    for (int v = 0; v < kLanes; ++v)
    {
        rig.set (0, v, -2000.0f + 600.0f * static_cast<float> ((v * 3 + block) % 31) + (v == 5 ? 30000.0f : 0.0f));
        rig.set (1, v, 0.043f * static_cast<float> ((v + block) % 31));
        rig.set (2, v, 300.0f + 700.0f * static_cast<float> ((v * 7 + block * 2) % 29) - (v == 9 ? 40000.0f : 0.0f));
        rig.set (3, v, 1.3f - 0.041f * static_cast<float> ((v * 5 + block) % 32));
        rig.set (4, v, 0.5f * static_cast<float> (v % 3));
    }
}

using Runner = void (*) (VFilterCS80*, const SongInfo*);

std::vector<float> runBuilt (Runner run, int voices, int blocks)
{
    Rig rig;
    rig.info.m_voicesToProcess = voices;
    std::vector<float> result;
    for (int b = 0; b < blocks; ++b)
    {
        setBlock (rig, b);
        rig.fillInput (b);
        {
            EngineFloatMode rounding;
            run (rig.node, &rig.info);
        }
        result.insert (result.end(), rig.out(), rig.out() + rig.info.m_blockLength * kLanes);
    }
    return result;
}

std::vector<float> runModel (int blocks)
{
    Rig rig;
    std::vector<ModelVoice> model (kLanes);
    std::vector<float> scratch (kMaxBlock);
    std::vector<float> result;
    for (int b = 0; b < blocks; ++b)
    {
        setBlock (rig, b);
        rig.fillInput (b);
        EngineFloatMode rounding;
        for (int v = 0; v < kLanes; ++v)
        {
            auto& m = model[static_cast<size_t> (v)];
            const auto value = [&rig, v] (int c) { return rig.node->ControlIn (c)->GetVoiceValue (v); };
            m.stage[0].setUp (value (0), value (1), rig.info);
            m.stage[1].setUp (value (2), value (3), rig.info);
            const float amount = rig.info.m_analogNoiseAmount[v];
            m.stage[0].run (rig.info, amount, rig.input.Data() + v, kLanes, scratch.data(), 1, true);
            m.stage[1].run (rig.info, amount, scratch.data(), 1, rig.out() + v, kLanes, false);
        }
        result.insert (result.end(), rig.out(), rig.out() + rig.info.m_blockLength * kLanes);
    }
    return result;
}

class FilterCS80Test : public kavi::test::DSPLevelFixture
{
};

struct LevelEntry
{
    int level;
    Runner run;
};
const LevelEntry kLevels[] = {
    { 1, &Dispatch::ProcessBufferSSE2 },
    { 2, &Dispatch::ProcessBufferSSE4 },
    { 3, &Dispatch::ProcessBufferAVX },
    { 4, &Dispatch::ProcessBufferFMA },
};
} // namespace

TEST_F (FilterCS80Test, Sse2BuildIsTheScalarModelBitForBit)
{
    const auto model = runModel (5);
    const auto built = runBuilt (&Dispatch::ProcessBufferSSE2, kLanes, 5);
    ASSERT_EQ (model.size(), built.size());
    float peak = 0.0f;
    for (size_t i = 0; i < model.size(); ++i)
    {
        ASSERT_EQ (built[i], model[i]) << "element " << i;
        peak = std::max (peak, std::fabs (model[i]));
    }
    EXPECT_GT (peak, 0.05f);
}

TEST_F (FilterCS80Test, EveryLevelComputesTheSse2BitsWhateverItsGroupWidth)
{
    // 32 voices: whole rows; 9 voices: three 4-lane groups or two 8-lane ones.
    for (const int voices : { kLanes, 9 })
    {
        const auto reference = runBuilt (&Dispatch::ProcessBufferSSE2, voices, 4);
        for (const auto& entry : kLevels)
        {
            if (! ProcessorRunsMathopsLevel (entry.level))
                continue;
            SCOPED_TRACE (testing::Message() << "level " << entry.level << ", voices " << voices);
            const auto built = runBuilt (entry.run, voices, 4);
            // The SSE2 reference computes lanes 0 to 11 of the 9-voice blocks.
            for (size_t i = 0; i < built.size(); ++i)
            {
                const int lane = static_cast<int> (i % kLanes);
                if (voices == kLanes || lane < 12)
                {
                    ASSERT_EQ (built[i], reference[i]) << "element " << i;
                }
            }
        }
    }
}

TEST_F (FilterCS80Test, DampingFollowsTheResonanceLaw)
{
    // 2 - 2 (1.02 max(0.002, R))^(1/4): about 1.575 at 0, just below 0 at
    // 100 % and about -0.146 at 130 %; negative resonance acts as 0.
    // The fourth root is two one-step square-root estimates, within 0.5 %.
    struct Case
    {
        float res, low, high;
    };
    for (const Case& c : { Case { 0.0f, 1.570f, 1.580f }, Case { -0.5f, 1.570f, 1.580f }, Case { 1.0f, -0.015f, 0.0f },
                           Case { 1.3f, -0.152f, -0.140f } })
    {
        Rig rig;
        rig.set (1, 0, c.res);
        rig.node->Voices()[0].PreProcessBuffer (&rig.info);
        const float d = rig.node->Voices()[0].m_stage[0].damping;
        EXPECT_GT (d, c.low) << "res " << c.res;
        EXPECT_LT (d, c.high) << "res " << c.res;
    }
    for (const float x : { 0.00204f, 0.5f, 1.0f, 1.326f, 16.0f })
        EXPECT_NEAR (VFilterCS80::FourthRoot (x), std::pow (x, 0.25f), 0.005f * std::pow (x, 0.25f)) << x;
}

TEST_F (FilterCS80Test, CutoffRampsFromResetToItsClampedTargetAcrossTheBlock)
{
    Rig rig (32);
    rig.info.m_voicesToProcess = kLanes;
    rig.set (0, 0, 1200.0f);
    rig.set (2, 0, 99000.0f); // beyond 15 kHz: held there
    rig.set (2, 1, -99000.0f);
    rig.fillInput (0);
    rig.node->ProcessBuffer (&rig.info);
    const auto& v0 = rig.node->Voices()[0];
    EXPECT_NEAR (v0.m_stage[0].fr, 1200.0f / 48000.0f, 1e-6f);
    EXPECT_NEAR (v0.m_stage[0].frStep * 32.0f, 1200.0f / 48000.0f, 1e-6f);
    EXPECT_NEAR (v0.m_stage[1].fr, 15000.0f / 48000.0f, 1e-6f);
    EXPECT_NEAR (rig.node->Voices()[1].m_stage[1].fr, -15000.0f / 48000.0f, 1e-6f);
}

TEST_F (FilterCS80Test, PitchChangesNothingAndInPlaceEqualsSeparateBuffers)
{
    auto render = [] (float pitch, bool inPlace) {
        Rig rig;
        std::vector<float> result;
        for (int b = 0; b < 3; ++b)
        {
            setBlock (rig, b);
            for (int v = 0; v < kLanes; ++v)
                rig.set (4, v, pitch);
            rig.fillInput (b);
            if (inPlace)
            {
                std::memcpy (rig.out(), rig.input.Data(), sizeof (float) * kMaxBlock * kLanes);
                rig.node->SetAudioInP (0, rig.out());
            }
            EngineFloatMode rounding;
            rig.node->ProcessBuffer (&rig.info);
            result.insert (result.end(), rig.out(), rig.out() + rig.info.m_blockLength * kLanes);
        }
        return result;
    };
    const auto reference = render (0.0f, false);
    EXPECT_EQ (render (2.5f, false), reference);
    EXPECT_EQ (render (0.0f, true), reference);
}

TEST_F (FilterCS80Test, SilentOrUnrunnableBlocksWriteZeros)
{
    auto stale = [] (Rig& rig) { std::fill (rig.out(), rig.out() + kMaxBlock * rig.info.m_maxVoices, 0.75f); };
    auto allZero = [] (Rig& rig) {
        const float* o = rig.out();
        const int count = rig.info.m_blockLength * std::max (1, rig.node->AllocatedVoiceCount());
        return std::all_of (o, o + count, [] (float x) { return x == 0.0f; });
    };
    {
        // A single voice below the activity threshold.
        Rig rig;
        rig.info.m_voicesToProcess = 1;
        rig.info.m_voiceLevels[0] = 1e-7f;
        rig.fillInput (0);
        stale (rig);
        rig.node->ProcessBuffer (&rig.info);
        EXPECT_TRUE (allZero (rig));
        EXPECT_EQ (rig.node->Voices()[0].m_stage[0].fr, 0.0f); // the filter did not run
    }
    {
        // No voices.
        Rig rig;
        rig.info.m_voicesToProcess = 0;
        stale (rig);
        rig.node->ProcessBuffer (&rig.info);
        EXPECT_TRUE (allZero (rig));
    }
    {
        // A processor level no build exists for (more than four voices).
        Rig rig;
        rig.info.m_voicesToProcess = 6;
        rig.fillInput (0);
        VFoundation::VCPUInfo::SetSIMDSupportOverride (999);
        stale (rig);
        rig.node->ProcessBuffer (&rig.info);
        VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
        EXPECT_TRUE (allZero (rig));
    }
    {
        // A node laid out for fewer lanes than the worker's rows.
        Rig rig (40, 4);
        rig.info.m_voicesToProcess = 4;
        rig.fillInput (0);
        stale (rig);
        rig.node->ProcessBuffer (&rig.info);
        EXPECT_TRUE (allZero (rig));
    }
}

TEST_F (FilterCS80Test, RegistersByNameWithItsPorts)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName ("VFilterCS80");
    ASSERT_NE (cls, nullptr);
    VFoundation::VObject* object = cls->NewInstance();
    ASSERT_NE (object, nullptr);
    auto* node = static_cast<VFilterCS80*> (object);
    EXPECT_STREQ (node->GetDescriptorString(), "Morvantix/Filter/A-FiltCS80");
    EXPECT_EQ (node->AudioInCount(), 1);
    EXPECT_EQ (node->AudioOutCount(), 1);
    const char* const names[] = { "1Freq", "1Res", "2Freq", "2Res", "Pitch" };
    ASSERT_EQ (node->ControlInCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (node->ControlInIndex (names[i]), i);
    EXPECT_NEAR (node->ControlIn (1)->GetMax(), 1.3f, 1e-6f);
    EXPECT_NEAR (node->ControlIn (2)->GetMax(), 20000.0f, 1e-2f);
    EXPECT_NEAR (node->ControlIn (4)->GetMin(), -3.0f, 1e-6f);
    object->Release();
}
