// The drum wave oscillator: its ports and registration, the worker of every
// processor level and row width against a scalar model written from the
// oscillator's equations, the worked examples, and silence where nothing
// may be rendered.

#include "dsp/nodes/OscillatorsLibrary.h"
#include "dsp/nodes/VOscDrum.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/nodes/tests/OscTestSupport.h"
#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/VDSPNodeDispatch.h"
#include "foundation/VCPUInfo.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace VDSP;
namespace SM = VDSP::SourceMath;
using kavi::test::osc::FloatEnvironment;
using DrumRig = kavi::test::osc::OscRig<VOscDrum>;
using Dispatch = VDSPNodeDispatch<VOscDrum>;

namespace kavi::test::osc
{
void RunOscDrumRow4_SSE2 (VOscDrum* node, const SongInfo* info);
void RunOscDrumRow4_SSE4 (VOscDrum* node, const SongInfo* info);
void RunOscDrumRow4_AVX (VOscDrum* node, const SongInfo* info);
void RunOscDrumRow4_FMA (VOscDrum* node, const SongInfo* info);
} // namespace kavi::test::osc

namespace
{
class OscDrum : public kavi::test::osc::OscFixture
{
};

float clampf (float x, float lo, float hi) { return std::max (std::min (x, hi), lo); }
float floorExact (float x) { return static_cast<float> (SM::FloorToInt (x)); }

/** The square of both oscillators, from its equation: +1 from the middle of
    the cycle on, corrections two increments wide at both edges. */
float squareWave (float p, float d)
{
    const float tau = p < 0.5f ? -1.0f : 1.0f;
    const float d2 = 2.0f * d;
    const float q = std::fabs (p - 0.5f);
    const float ta = q - d2;
    const float at = (ta < 0.0f ? ta : 0.0f) / d2;
    const float tb = (q - 0.5f) + d2;
    const float bt = (tb > 0.0f ? tb : 0.0f) / d2;
    return tau - tau * (at * at + bt * bt);
}

/** One voice of the oscillator, scalar. */
struct DrumModel
{
    struct Slot
    {
        float inc = 0, phase = 0, gain = 0, target = 0, ratio = 0;
    };
    float lastGate = 0, cachedU = 0, cachedS = 0, lastFMPitch = 0, noiseRate = 0, fmPhase = 0;
    Slot slot[4];
    VFilterEQCommonSingle band {};
    std::uint32_t noise = 1;

    enum
    {
        kPitch, kSpread, kUnison, kGate, kShape, kFMPitch, kFMDepth, kFMMode, kRM, kFMRamp, kFMEnv, kWaveRamp, kWaveEnv
    };

    void reset()
    {
        lastGate = 0;
        cachedU = cachedS = -1;
        for (int j = 0; j < 4; ++j)
        {
            slot[j].phase = 0.25f * static_cast<float> (j);
            slot[j].gain = slot[j].target = j == 0 ? 1.0f : 0.0f;
        }
        band.x1L = band.x2L = band.y1L = band.y2L = 0.0f;
        fmPhase = 0;
    }

    void setup (const float* c, const SongInfo& info, float& unisonMax)
    {
        if (c[kGate] - lastGate > 0.5f)
        {
            cachedU = 0.5f;
            for (int j = 0; j < 4; ++j)
                slot[j].phase = 0.25f * static_cast<float> (j);
            fmPhase = 0;
        }
        lastGate = c[kGate];
        const float u = clampf (c[kUnison], 1.0f, 4.0f);
        if (std::fabs (cachedU - u) > 0.0001f)
        {
            cachedU = u;
            const float g = SM::FastRsqrt (u);
            const int copies = static_cast<int> (std::ceil (u));
            for (int j = 0; j < 4; ++j)
                slot[j].target = j < copies - 1 ? g : (j == copies - 1 ? (u - static_cast<float> (copies - 1)) * g : 0.0f);
        }
        const float s = std::max (0.0f, 2.0f * c[kSpread]);
        if (std::fabs (cachedS - s) > 0.0001f)
        {
            cachedS = s;
            const float e = SM::Exp2Cubic (s) - 1.0f;
            const float k[4] = { 0.0f, 0.59f, 1.14f, 1.3f };
            for (int j = 0; j < 4; ++j)
                slot[j].ratio = 1.0f + e * k[j];
        }
        unisonMax = std::max (unisonMax, u);
        if (! (band.type == 3 && std::fabs (lastFMPitch - c[kFMPitch]) < 0.000001f && noiseRate == info.m_internalSampleRate))
        {
            lastFMPitch = c[kFMPitch];
            noiseRate = info.m_internalSampleRate;
            const float f = info.m_referenceFrequency * info.m_inverseInternalSampleRate * SM::Exp2Cubic (c[kFMPitch]);
            band.freq = -1.0f;
            band.SetCoeffs (3, std::min (f, 1.0f), 0.75f, 24.0f);
            // White noise: its level goes with the square root of the rate.
            const float level = std::sqrt (noiseRate / 48000.0f);
            band.b0 *= level;
            band.b1 *= level;
            band.b2 *= level;
        }
    }

    /** The block of this voice: x1, x2 its ExtFM samples (stride apart). */
    void render (const float* c, const SongInfo& info, const float* x1, const float* x2, int stride, int unisonCount,
                 bool fused, float* out, float* outFM, int outStride)
    {
        const int n = info.m_blockLength;
        const float T = info.m_inverseInternalSampleRate;
        const float F = info.m_referenceFrequency;
        const float r = info.m_inverseWholeBlockLength;
        std::vector<float> fm (static_cast<size_t> (n)), mix (static_cast<size_t> (n), 0.0f);

        const float delta = clampf (F * SM::Exp2Quartic (c[kFMPitch]), 1.0f, 4000.0f) * T;
        const float a = c[kFMRamp] * delta, b = c[kFMEnv] * delta;
        const float mode = floorExact (clampf (c[kFMMode], -1.0f, 5.0f));
        for (int k = 0; k < n; ++k)
        {
            noise = SM::NoiseNext (noise);
            fmPhase = fmPhase + ((x1[k * stride] * a + delta) + x2[k * stride] * b);
            fmPhase = fmPhase - floorExact (fmPhase);
            const float p = fmPhase;
            const float shape = mode == 0.0f ? squareWave (p, delta)
                                : mode == 1.0f ? SM::WaveTriangle (p, delta)
                                : mode == 2.0f ? 2.0f * SM::WaveSine (p)
                                               : 0.0f;
            const float u = mode == 3.0f ? SM::NoiseValue (noise) : 0.0f;
            const float ff = fused ? std::fmaf (band.b2, band.x2L, std::fmaf (band.b1, band.x1L, band.b0 * u))
                                   : (band.b1 * band.x1L + band.b0 * u) + band.b2 * band.x2L;
            const float fb = fused ? std::fmaf (band.a2, band.y2L, band.a1 * band.y1L) : band.a2 * band.y2L + band.a1 * band.y1L;
            const float y = ff - fb;
            band.x2L = band.x1L;
            band.x1L = u;
            band.y2L = band.y1L;
            band.y1L = y;
            fm[static_cast<size_t> (k)] = shape + y;
        }

        const float rho = std::max (std::min (c[kRM], 1.0f), 0.0f);
        const float shape = floorExact (clampf (c[kShape], -1.0f, 5.0f));
        const float f = clampf (F * SM::Exp2Quartic (c[kPitch]), 1.0f, 7000.0f);
        const float fmAmount = (T * (c[kFMDepth] * c[kFMDepth])) * 800.0f;
        const float tf = T * f;
        const float rampDepth = SM::Exp2Quartic (c[kWaveRamp]) - 1.0f;
        const float envDepth = SM::Exp2Quartic (c[kWaveEnv]) - 1.0f;
        for (int j = 0; j < unisonCount; ++j)
        {
            Slot& s = slot[j];
            const float lambda = (s.ratio + 1.0f) * tf;
            const float incStep = (lambda - s.inc) * r;
            const float gainStep = (s.target - s.gain) * r;
            if (n <= 0)
                continue;
            const float O = rampDepth * lambda, Q = envDepth * lambda;
            float i = lambda, h = s.gain, phi = s.phase;
            for (int k = 0; k < n; ++k)
            {
                const float fmk = fm[static_cast<size_t> (k)];
                h = h + gainStep;
                phi = phi + (((fmAmount * fmk + i) + x1[k * stride] * O) + x2[k * stride] * Q);
                phi = phi - floorExact (phi);
                float y = shape == 0.0f ? SM::WaveSaw (phi, lambda)
                          : shape == 1.0f ? 0.75f * squareWave (phi, lambda)
                          : shape == 2.0f ? SM::WaveTriangle (phi, lambda)
                          : shape == 3.0f ? SM::WaveSine (phi)
                                          : 0.0f;
                y = y * h;
                mix[static_cast<size_t> (k)] = (y * (1.0f - rho) + (rho * y) * fmk) + mix[static_cast<size_t> (k)];
                i = i + incStep;
            }
            s.phase = phi;
            s.inc = s.inc + incStep * static_cast<float> (n);
            s.gain = s.gain + gainStep * static_cast<float> (n);
        }
        for (int k = 0; k < n; ++k)
        {
            out[k * outStride] = mix[static_cast<size_t> (k)];
            outFM[k * outStride] = fm[static_cast<size_t> (k)];
        }
    }
};

/** Per-voice control values of block `block` (13 per voice). */
void controlsFor (int block, int v, float* c)
{
    c[DrumModel::kPitch] = -0.5f + 0.37f * static_cast<float> (v % 7) + 0.05f * static_cast<float> (block);
    c[DrumModel::kSpread] = 0.2f * static_cast<float> (v % 3);
    const float unisons[6] = { 1.0f, 2.5f, 4.0f, 5.0f, 1.7f, 3.2f };
    c[DrumModel::kUnison] = unisons[(v + block / 2) % 6];
    // Gate: on in block 0, held, off, on again (each voice retriggers).
    c[DrumModel::kGate] = block == 2 ? 0.0f : 1.0f;
    c[DrumModel::kShape] = static_cast<float> (v % 4) + 0.3f;
    c[DrumModel::kFMPitch] = -1.0f + 0.45f * static_cast<float> (v % 5) + (block == 3 ? 0.25f : 0.0f);
    c[DrumModel::kFMDepth] = 0.15f * static_cast<float> (v % 4);
    c[DrumModel::kFMMode] = static_cast<float> ((v + block) % 5);
    c[DrumModel::kRM] = 0.3f * static_cast<float> (v % 3) + (v == 6 ? 1.0f : 0.0f);
    c[DrumModel::kFMRamp] = 0.5f * static_cast<float> (v % 2);
    c[DrumModel::kFMEnv] = 0.25f * static_cast<float> ((v + 1) % 3);
    c[DrumModel::kWaveRamp] = 0.3f * static_cast<float> (v % 2);
    c[DrumModel::kWaveEnv] = 0.2f * static_cast<float> ((v + 1) % 2);
}

/** Block lengths of the sequence: whole blocks of 32, then a sub-block of 20. */
int blockLength (int block) { return block == 3 ? 20 : 32; }

/** Runs `blocks` blocks on a rig of `row` voices with `voices` to process
    through `run`, and the model grouping `lanes` voices (fused filter sums
    when `fused`); expects bit-equal outputs in every column of every row. */
template <class Run>
void expectWorkerMatchesModel (int row, int voices, int lanes, bool fused, bool engineRounding, Run run)
{
    FloatEnvironment env (engineRounding);
    DrumRig rig (row);
    rig.info.m_voicesToProcess = voices;
    std::vector<DrumModel> model (static_cast<size_t> (row));
    for (auto& m : model)
        m.reset();

    for (int block = 0; block < 5; ++block)
    {
        rig.info.SetBlockLength (blockLength (block), block != 3);
        rig.fillInputs (block, 0.7f);
        std::vector<float> c (static_cast<size_t> (row) * 13);
        for (int v = 0; v < row; ++v)
        {
            controlsFor (block, v, &c[static_cast<size_t> (v) * 13]);
            for (int i = 0; i < 13; ++i)
                rig.set (i, v, c[static_cast<size_t> (v) * 13 + static_cast<size_t> (i)]);
        }
        // Stale contents that must all be overwritten.
        for (int o = 0; o < 2; ++o)
            std::fill (rig.out (o), rig.out (o) + row * 32, 99.0f);

        run (rig);

        const int n = rig.info.m_blockLength;
        std::vector<float> out (static_cast<size_t> (n * row), 0.0f), outFM (out);
        int g = 0;
        for (; g < voices && g + lanes <= row; g += lanes)
        {
            float unisonMax = 0.0f;
            for (int v = g; v < g + lanes; ++v)
                model[static_cast<size_t> (v)].setup (&c[static_cast<size_t> (v) * 13], rig.info, unisonMax);
            const int count = std::min (4, std::max (1, static_cast<int> (std::ceil (unisonMax))));
            for (int v = g; v < g + lanes; ++v)
                model[static_cast<size_t> (v)].render (&c[static_cast<size_t> (v) * 13], rig.info, rig.inputs[0].Data() + v,
                                                       rig.inputs[1].Data() + v, row, count, fused, out.data() + v,
                                                       outFM.data() + v, row);
        }
        for (int k = 0; k < n * row; ++k)
        {
            ASSERT_EQ (rig.out (0)[k], out[static_cast<size_t> (k)]) << "Out, block " << block << " element " << k;
            ASSERT_EQ (rig.out (1)[k], outFM[static_cast<size_t> (k)]) << "OutFM, block " << block << " element " << k;
        }
    }
}

struct LevelEntry
{
    int level;
    int lanes;
    void (*entry) (VOscDrum*, const SongInfo*);
    void (*row4) (VOscDrum*, const SongInfo*);
};

const LevelEntry kLevels[] = {
    { 1, 4, &Dispatch::ProcessBufferSSE2, &kavi::test::osc::RunOscDrumRow4_SSE2 },
    { 2, 4, &Dispatch::ProcessBufferSSE4, &kavi::test::osc::RunOscDrumRow4_SSE4 },
    { 3, 8, &Dispatch::ProcessBufferAVX, &kavi::test::osc::RunOscDrumRow4_AVX },
    { 4, 8, &Dispatch::ProcessBufferFMA, &kavi::test::osc::RunOscDrumRow4_FMA },
};
} // namespace

//==============================================================================
TEST_F (OscDrum, PortsChoicesAndRegistration)
{
    ASSERT_NE (VFoundation::VClass::ClassForClassName ("VOscDrum"), nullptr);
    EXPECT_NE (VFoundation::VClass::ClassForClassName ("VOscDrum::ConvertMode"), nullptr);
    EXPECT_NE (VFoundation::VClass::ClassForClassName ("VOscDrum::ConvertFMMode"), nullptr);
    VFoundation::VObjectRef<VDSPNode> node;
    node.adopt (static_cast<VDSPNode*> (VFoundation::VClass::ClassForClassName ("VOscDrum")->NewInstance()));
    ASSERT_NE (node.get(), nullptr);
    EXPECT_STREQ (node->GetDescriptorString(), "Morvantix/Osc/A-OscDrum");
    ASSERT_EQ (node->AudioInCount(), 2);
    ASSERT_EQ (node->AudioOutCount(), 2);
    ASSERT_EQ (node->ControlInCount(), 13);
    EXPECT_EQ (node->ControlOutCount(), 0);
    EXPECT_STREQ (node->AudioIn (1)->GetName(), "ExtFM2");
    EXPECT_STREQ (node->AudioOut (1)->GetName(), "OutFM");
    const char* names[13] = { "Pitch", "Spread", "Unison", "Gate", "WaveShape", "FMPitch", "FMDepth", "FMMode",
                              "RMDepth", "FMOscRamp1", "FMOscEnv1", "WaveOscRamp1", "WaveOscEnv1" };
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (node->ControlInIndex (names[i]), i) << names[i];
    EXPECT_EQ (node->ControlInNamed ("Nope"), nullptr);
    EXPECT_FLOAT_EQ (node->ControlIn (0)->GetMax(), 3.0f);   // "36 st" in octaves
    EXPECT_FLOAT_EQ (node->ControlIn (1)->GetMax(), 1.0f);   // "12 st" as a cube root of octaves
    EXPECT_FLOAT_EQ (node->ControlIn (2)->GetMax(), 5.0f);
    EXPECT_FLOAT_EQ (node->ControlIn (12)->GetMax(), 8.0f);  // "96 st"
    EXPECT_EQ (node->ControlIn (4)->EnumCount(), 4);
    EXPECT_EQ (node->ControlIn (7)->EnumCount(), 5);
    EXPECT_STREQ (VOscDrum::ConvertFMMode::GetConvertor()->Item (3), "Noise");
    EXPECT_STREQ (VOscDrum::ConvertMode::GetConvertor()->Item (3), "Sin");

    node->ControlIn (5)->SetValue (1.25f);
    VFoundation::VObjectRef<VDSPNode> copy;
    copy.adopt (static_cast<VDSPNode*> (node->Copy()));
    EXPECT_EQ (copy->ControlIn (5)->GetValue(), 1.25f);
    EXPECT_STREQ (copy->ControlIn (12)->GetName(), "WaveOscEnv1");
}

TEST_F (OscDrum, EveryLevelAtRowsOf32MatchesTheModel)
{
    for (const bool engine : { true, false })
        for (const auto& l : kLevels)
        {
            if (! ProcessorRunsMathopsLevel (l.level))
                continue;
            SCOPED_TRACE (testing::Message() << "level " << l.level << (engine ? " round-down" : " nearest"));
            // Five voices: two groups of four at the SSE levels, one of eight at the AVX levels.
            expectWorkerMatchesModel (32, 5, l.lanes, l.level == 4, engine, [&l] (DrumRig& rig) { l.entry (rig.node, &rig.info); });
            if (HasFatalFailure())
                return;
        }
    // The one-vector entry that blocks of at most four voices take.
    expectWorkerMatchesModel (32, 3, 4, false, true,
                              [] (DrumRig& rig) { Dispatch::ProcessBufferSSE2_1V (rig.node, &rig.info); });
}

TEST_F (OscDrum, EveryLevelAtRowsOf4MatchesTheModel)
{
    for (const auto& l : kLevels)
    {
        if (! ProcessorRunsMathopsLevel (l.level))
            continue;
        SCOPED_TRACE (testing::Message() << "level " << l.level);
        // One voice to process still renders the whole group of four.
        for (const int voices : { 1, 4 })
            expectWorkerMatchesModel (4, voices, 4, l.level == 4, true, [&l] (DrumRig& rig) { l.row4 (rig.node, &rig.info); });
        if (HasFatalFailure())
            return;
    }
}

TEST_F (OscDrum, SingleUnisonSoundsAtTwiceThePitchWithFullGain)
{
    FloatEnvironment env (true);
    DrumRig rig (32);
    rig.info.m_voicesToProcess = 1;
    rig.setAll (VOscDrum::kFMModeInput, 4.0f); // "Ext": no FM signal of its own
    rig.node->ProcessBuffer (&rig.info);
    const auto& slot = rig.voice (0).unison[0];
    const float f = 440.0f * 1.0000026f;
    EXPECT_NEAR (slot.increment, 2.0f * f / 48000.0f, 1e-7f);
    EXPECT_NEAR (slot.gain, 1.0f, 3e-3f); // 1 / sqrt(1) by the fast estimate
    EXPECT_EQ (rig.voice (0).unison[1].gainTarget, 0.0f);
    for (int k = 0; k < 32; ++k)
        ASSERT_EQ (rig.out (1)[k * 32], 0.0f) << "an idle filter and no shape give a silent OutFM";
    // Next block the saw steps by twice the increment per sample (away from its wrap).
    const float before = slot.phase;
    rig.node->ProcessBuffer (&rig.info);
    if (before < 0.5f)
    {
        EXPECT_NEAR (rig.out (0)[32] - rig.out (0)[0], 2.0f * slot.increment, 1e-5f);
    }
}

TEST_F (OscDrum, UnisonGainsAndTheClampAtFour)
{
    DrumRig rig (4);
    auto& v = rig.voice (0);
    struct Case
    {
        float unison;
        float targets[4];
    };
    const float g25 = 1.0f / std::sqrt (2.5f);
    const Case cases[] = { { 2.5f, { g25, g25, 0.5f * g25, 0.0f } },
                           { 1.0f, { 1.0f, 0.0f, 0.0f, 0.0f } },
                           { 4.0f, { 0.5f, 0.5f, 0.5f, 0.5f } },
                           { 5.0f, { 0.5f, 0.5f, 0.5f, 0.5f } } };
    for (const auto& c : cases)
    {
        v.Reset();
        rig.node->unisonMax = 0.0f;
        rig.set (VOscDrum::kUnisonInput, 0, c.unison);
        v.PreProcessBuffer (&rig.info);
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR (v.unison[j].gainTarget, c.targets[j], 3e-3f) << "unison " << c.unison << " slot " << j;
        EXPECT_FLOAT_EQ (rig.node->unisonMax, std::min (c.unison, 4.0f));
    }
}

TEST_F (OscDrum, GateRestartsOnlyOnARiseOfMoreThanHalf)
{
    DrumRig rig (4);
    auto& v = rig.voice (0);
    for (const auto& c : { std::pair<float, bool> { 0.5f, false }, std::pair<float, bool> { 0.51f, true } })
    {
        v.Reset();
        v.PreProcessBuffer (&rig.info); // gate 0
        v.unison[2].phase = 0.9f;
        v.fmPhase = 0.3f;
        rig.set (VOscDrum::kGateInput, 0, c.first);
        v.PreProcessBuffer (&rig.info);
        EXPECT_EQ (v.unison[2].phase, c.second ? 0.5f : 0.9f) << "rise " << c.first;
        EXPECT_EQ (v.fmPhase, c.second ? 0.0f : 0.3f) << "rise " << c.first;
        EXPECT_EQ (v.lastGate, c.first);
        rig.set (VOscDrum::kGateInput, 0, 0.0f);
    }
}

TEST_F (OscDrum, RingModulationMultipliesTheWaveByTheFMSignal)
{
    FloatEnvironment env (true);
    std::vector<float> dry, wet, fm;
    for (const float rm : { 0.0f, 1.0f })
    {
        DrumRig rig (32);
        rig.info.m_voicesToProcess = 4;
        rig.setAll (VOscDrum::kFMModeInput, 2.0f); // "Sin"
        rig.setAll (VOscDrum::kRMDepthInput, rm);
        rig.node->ProcessBuffer (&rig.info);
        auto& dest = rm == 0.0f ? dry : wet;
        for (int k = 0; k < 32 * 32; ++k)
            dest.push_back (rig.out (0)[k]);
        if (rm == 0.0f)
            for (int k = 0; k < 32 * 32; ++k)
                fm.push_back (rig.out (1)[k]);
    }
    for (size_t k = 0; k < wet.size(); ++k)
        ASSERT_EQ (wet[k], dry[k] * fm[k]) << k;
    EXPECT_GT (*std::max_element (fm.begin(), fm.end()), 1.9f) << "the FM sine is doubled";
}

TEST_F (OscDrum, NoiseModeIsBoundedLowPassedNoiseAndDeepFMStaysBounded)
{
    FloatEnvironment env (true);
    DrumRig rig (32);
    rig.info.m_voicesToProcess = 4;
    rig.setAll (VOscDrum::kFMModeInput, 3.0f);
    rig.setAll (VOscDrum::kFMPitchInput, -1.0f);
    rig.setAll (VOscDrum::kFMDepthInput, 1.0f);
    rig.setAll (VOscDrum::kPitchInput, -3.0f);
    float peakFM = 0.0f, peak = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        rig.node->ProcessBuffer (&rig.info);
        for (int k = 0; k < 32 * 32; ++k)
        {
            ASSERT_TRUE (std::isfinite (rig.out (0)[k]) && std::isfinite (rig.out (1)[k]));
            peakFM = std::max (peakFM, std::fabs (rig.out (1)[k]));
            peak = std::max (peak, std::fabs (rig.out (0)[k]));
        }
    }
    EXPECT_GT (peakFM, 0.01f);
    EXPECT_LT (peakFM, 2.0f);
    EXPECT_LE (peak, 1.5f);
}

TEST_F (OscDrum, NoiseModeHasTheSameLevelBelowItsCutoffAtEveryRate)
{
    // White noise at a higher rate spreads the same power over a wider band:
    // below the filter's fixed cutoff it must not grow quieter with the rate.
    FloatEnvironment env (true);
    auto rmsAt = [] (float rate) {
        constexpr int voices = 32, block = 32;
        DrumRig rig (voices);
        rig.info.SetSampleRate (rate);
        rig.info.m_voicesToProcess = voices;
        rig.setAll (VOscDrum::kFMModeInput, 3.0f);
        rig.setAll (VOscDrum::kFMDepthInput, 1.0f);
        rig.setAll (VOscDrum::kFMPitchInput, 2.0f); // a cutoff of some kHz
        double sum = 0.0;
        const int blocks = (int) (0.25f * rate) / block;
        for (int b = 0; b < blocks; ++b)
        {
            rig.node->ProcessBuffer (&rig.info);
            for (int k = 0; k < block * voices; ++k)
                sum += (double) rig.out (1)[k] * rig.out (1)[k];
        }
        return 10.0 * std::log10 (sum / ((double) blocks * block * voices));
    };
    const double reference = rmsAt (48000.0f);
    EXPECT_GT (reference, -40.0);
    for (const float rate : { 44100.0f, 96000.0f, 192000.0f, 384000.0f })
        EXPECT_NEAR (rmsAt (rate), reference, 0.5) << rate << " Hz";
}

TEST_F (OscDrum, NothingStaleWhereNothingIsRendered)
{
    FloatEnvironment env (true);
    DrumRig rig (32);
    auto fillStale = [&rig] {
        for (int o = 0; o < 2; ++o)
            std::fill (rig.out (o), rig.out (o) + 32 * 32, 7.0f);
    };
    auto expectSilent = [&rig] (const char* what) {
        for (int o = 0; o < 2; ++o)
            for (int k = 0; k < 32 * 32; ++k)
                ASSERT_EQ (rig.out (o)[k], 0.0f) << what << ", output " << o << " element " << k;
    };

    // A single silent voice: no voice changes, the outputs are silent.
    rig.info.m_voicesToProcess = 1;
    rig.info.m_voiceLevels[0] = 0.0f;
    rig.voice (0).fmPhase = 0.4f;
    fillStale();
    rig.node->ProcessBuffer (&rig.info);
    expectSilent ("silent voice");
    EXPECT_EQ (rig.voice (0).fmPhase, 0.4f);

    // No processor level the dispatch can run (more than four voices).
    rig.info.m_voicesToProcess = 6;
    rig.info.m_voiceLevels[0] = 1.0f;
    VFoundation::VCPUInfo::SetSIMDSupportOverride (999);
    fillStale();
    rig.node->ProcessBuffer (&rig.info);
    VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
    expectSilent ("no level");

    // Columns beyond the last rendered group are silent.
    fillStale();
    Dispatch::ProcessBufferSSE2 (rig.node, &rig.info);
    for (int o = 0; o < 2; ++o)
        for (int k = 0; k < 32; ++k)
            for (int v = 8; v < 32; ++v)
                ASSERT_EQ (rig.out (o)[k * 32 + v], 0.0f) << "column " << v;
}
