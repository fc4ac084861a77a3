// The Quorin2 oscillator and filter workers on nodes of their own: the saw's
// band-limiting against a naive saw, the triangle's slopes, hard sync, the
// state-variable model against a double-precision model of its law, the
// routing of the two slots, the filter's own input lines, and every level
// against SSE4.1; the nodes' own blocks in a dynamic graph against the
// workers, and their allocations.

#include "dsp/engines/tests/QuorinWorkersTestSupport.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/MathopsKernels.h"
#include "foundation/VCPUInfo.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <vector>
#include <xmmintrin.h>

using namespace VDSP;

namespace
{
using OscRun = void (*) (VOscQuorin2*, const SongInfo*);
using FilterRun = void (*) (VFilterQuorin2*, const SongInfo*);
const OscRun kOsc[4] = { &kavi::test::RunQuorinOsc_SSE2, &kavi::test::RunQuorinOsc_SSE4, &kavi::test::RunQuorinOsc_AVX,
                         &kavi::test::RunQuorinOsc_FMA };
const OscRun kOscWide[4] = { &kavi::test::RunQuorinOscWide_SSE2, &kavi::test::RunQuorinOscWide_SSE4,
                             &kavi::test::RunQuorinOscWide_AVX, &kavi::test::RunQuorinOscWide_FMA };
const OscRun kOscPerLane[4] = { &kavi::test::RunQuorinOscPerLane_SSE2, &kavi::test::RunQuorinOscPerLane_SSE4,
                                &kavi::test::RunQuorinOscPerLane_AVX, &kavi::test::RunQuorinOscPerLane_FMA };
const FilterRun kFilter[4] = { &kavi::test::RunQuorinFilter_SSE2, &kavi::test::RunQuorinFilter_SSE4,
                               &kavi::test::RunQuorinFilter_AVX, &kavi::test::RunQuorinFilter_FMA };
const FilterRun kFilterWide[4] = { &kavi::test::RunQuorinFilterWide_SSE2, &kavi::test::RunQuorinFilterWide_SSE4,
                                   &kavi::test::RunQuorinFilterWide_AVX, &kavi::test::RunQuorinFilterWide_FMA };
const FilterRun kFilterPerLane[4] = { &kavi::test::RunQuorinFilterPerLane_SSE2, &kavi::test::RunQuorinFilterPerLane_SSE4,
                                      &kavi::test::RunQuorinFilterPerLane_AVX, &kavi::test::RunQuorinFilterPerLane_FMA };
constexpr int kRow = 32;
constexpr int kMaxBlock = 4096;

class EngineMode
{
public:
    EngineMode() : m_csr (_mm_getcsr()), m_round (std::fegetround())
    {
        std::fesetround (FE_DOWNWARD);
        _mm_setcsr (_mm_getcsr() | 0x8040u);
    }
    ~EngineMode()
    {
        _mm_setcsr (m_csr);
        std::fesetround (m_round);
    }

private:
    unsigned m_csr;
    int m_round;
};

class QuorinSources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        ConvertHelpers::InitializeClass();
        VDSP::InitializeLibrary();
    }
    void TearDown() override
    {
        VDSP::UninitializeLibrary();
        ConvertHelpers::UninitializeClass();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }
};

/** A node of class X with 32 voices of room, four of them playing (or a
    mono node: one voice, rows of one sample). */
template <class X>
struct NodeRig
{
    explicit NodeRig (int block, VDSPNode::eNodeType type = VDSPNode::kNodePoly)
    {
        info.Initialize (0, kRow, kMaxBlock, 96000.0f);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (block, true);
        info.m_voicesToProcess = 4;
        for (int v = 0; v < kRow; ++v)
            info.m_voiceLevels[v] = 1.0f;
        node = X::New();
        node->InitializeSongInfo (&info, type);
        node->PrepareStream (&info);
    }
    ~NodeRig() { node->Release(); }
    NodeRig (const NodeRig&) = delete;
    NodeRig& operator= (const NodeRig&) = delete;

    void port (int input, float value) { node->ControlIn (input)->SetValueExtendMinMax (value); }
    float rate() const { return info.m_internalSampleRate; }

    SongInfo info;
    X* node = nullptr;
};

struct OscRig : NodeRig<VOscQuorin2>
{
    using Q = VOscQuorin2;
    explicit OscRig (int block) : NodeRig (block)
    {
        node->SetRandomSeedBase (7);
        for (int k = 0; k < Q::kOscillators; ++k)
        {
            osc (k, Q::kPower, k == 0 ? 1.0f : 0.0f);
            osc (k, Q::kWave, 0.5f);
            osc (k, Q::kBlend, 0.5f);
            osc (k, Q::kLevel, k == 0 ? 1.0f : 0.0f);
            osc (k, Q::kMix, 0.0f);
        }
    }
    void osc (int k, int p, float value) { port (Q::Input (k, p), value); }

    /** Blocks of Out1 (or another output) at lane `lane`. */
    std::vector<float> render (int level, int blocks, int output = 0, int lane = 0)
    {
        std::vector<float> out;
        EngineMode mode;
        for (int b = 0; b < blocks; ++b)
        {
            kOsc[level - 1](node, &info);
            const float* o = node->GetAudioOutPtr (output);
            for (int t = 0; t < info.m_blockLength; ++t)
                out.push_back (o[t * kRow + lane]);
        }
        return out;
    }
};

/** Power of x at DFT bin b. */
double binPower (const std::vector<double>& x, int b)
{
    double re = 0.0, im = 0.0;
    const double w = 2.0 * M_PI * b / static_cast<double> (x.size());
    for (size_t t = 0; t < x.size(); ++t)
    {
        re += x[t] * std::cos (w * static_cast<double> (t));
        im -= x[t] * std::sin (w * static_cast<double> (t));
    }
    return re * re + im * im;
}

/** Power at the first fold's aliases over power at the harmonics, for a
    fundamental of fs / 16.5 in 3300 samples: harmonics at bins 200 k, the
    folded ones at the odd multiples of 100. */
double aliasRatio (const std::vector<double>& x)
{
    double harmonics = 0.0, aliases = 0.0;
    for (int j = 1; j <= 16; ++j)
        (j % 2 == 0 ? harmonics : aliases) += binPower (x, 100 * j);
    return aliases / harmonics;
}
} // namespace

// A saw at fs / 16.5 keeps its folded energy far below a naive saw's: every
// wrap's step is spread over eight samples by the band-limited residual.
TEST_F (QuorinSources, SawWrapsAreBandLimited)
{
    OscRig rig (330);
    const double f0 = rig.rate() / 16.5;
    rig.osc (0, VOscQuorin2::kFreq, static_cast<float> (f0));
    const std::vector<float> out = rig.render (2, 60);
    std::vector<double> tail (out.end() - 3300, out.end());
    const double limited = aliasRatio (tail);

    std::vector<double> naive (3300);
    const double start = rig.node->Voices()[0].oscPhase[0];
    for (int t = 0; t < 3300; ++t)
    {
        const double p = start + (t + 1) * (f0 / rig.rate());
        naive[static_cast<size_t> (t)] = p - std::floor (p) - 0.5;
    }
    const double unlimited = aliasRatio (naive);
    EXPECT_LT (limited, unlimited * 0.03) << "band-limited " << 10 * std::log10 (limited) << " dB, naive "
                                           << 10 * std::log10 (unlimited) << " dB";
    EXPECT_LT (limited, 1e-3);
    // The saw spans one unit: its fundamental has the amplitude 1 / pi, less
    // the eight-tap residual's gentle roll-off (a few per cent at fs / 16.5).
    const double fundamental = 2.0 * std::sqrt (binPower (tail, 200)) / 3300.0;
    EXPECT_NEAR (fundamental, 1.0 / M_PI, 0.05 / M_PI);
}

// Wave 0 is a triangle: between corners it rises and falls by 2 x the
// increment per sample.
TEST_F (QuorinSources, TriangleSlopesAreTwiceTheIncrement)
{
    OscRig rig (256);
    const float f = 300.0f;
    rig.osc (0, VOscQuorin2::kFreq, f);
    rig.osc (0, VOscQuorin2::kWave, 0.0f);
    const std::vector<float> out = rig.render (2, 20);
    const float inc = f / rig.rate();
    float rise = -1.0f, fall = 1.0f;
    for (size_t t = out.size() - 2000; t < out.size(); ++t)
    {
        rise = std::max (rise, out[t] - out[t - 1]);
        fall = std::min (fall, out[t] - out[t - 1]);
    }
    EXPECT_NEAR (rise, 2.0f * inc, 0.02f * inc);
    EXPECT_NEAR (fall, -2.0f * inc, 0.02f * inc);
}

// "2SyD" 1: oscillator 2 restarts when oscillator 1 wraps, so its phase is
// oscillator 1's times the ratio of their frequencies; 0 leaves it free.
TEST_F (QuorinSources, HardSyncRestartsTheSlaveAtTheMastersWrap)
{
    for (const float depth : { 1.0f, 0.0f })
    {
        OscRig rig (128);
        rig.osc (0, VOscQuorin2::kFreq, 100.0f);
        rig.osc (1, VOscQuorin2::kPower, 1.0f);
        rig.osc (1, VOscQuorin2::kFreq, 330.0f);
        rig.osc (1, VOscQuorin2::kModDepthA, depth);
        bool related = true;
        for (int b = 0; b < 40; ++b)
        {
            rig.render (2, 1);
            const auto& v = rig.node->Voices()[0];
            if (b < 10)
                continue; // until oscillator 1 has wrapped once
            const double expected = 3.3 * v.oscPhase[0];
            related = related && std::fabs (v.oscPhase[1] - (expected - std::floor (expected))) < 1e-4;
        }
        EXPECT_EQ (related, depth == 1.0f) << "sync depth " << depth;
    }
}

// Every level renders the oscillator as SSE4.1 does, sample for sample.
TEST_F (QuorinSources, OscillatorAgreesAtEveryLevel)
{
    if (! ProcessorRunsMathopsLevel (2))
        GTEST_SKIP() << "the processor has no SSE4.1, the levels' reference";
    std::vector<float> reference;
    for (int level = 1; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level))
            continue;
        OscRig rig (64);
        rig.osc (0, VOscQuorin2::kFreq, 523.0f);
        rig.osc (1, VOscQuorin2::kPower, 1.0f);
        rig.osc (1, VOscQuorin2::kFreq, 811.0f);
        rig.osc (1, VOscQuorin2::kModDepthA, 0.4f);
        rig.osc (2, VOscQuorin2::kPower, 1.0f);
        rig.osc (2, VOscQuorin2::kFreq, 77.0f);
        rig.osc (0, VOscQuorin2::kModDepthB, 0.6f);
        rig.osc (0, VOscQuorin2::kBlend, 0.2f);
        rig.osc (2, VOscQuorin2::kWave, 0.9f);
        rig.osc (2, VOscQuorin2::kModDepthB, 0.5f);
        const std::vector<float> out = rig.render (level, 30);
        if (level == 1)
            reference.clear();
        if (reference.empty() && level <= 2)
        {
            OscRig ref (64);
            for (int i = 0; i < ref.node->ControlInCount(); ++i)
                ref.port (i, rig.node->ControlIn (i)->GetValue());
            reference = ref.render (2, 30);
        }
        ASSERT_EQ (out.size(), reference.size());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], reference[i]) << "level " << level << ", sample " << i;
    }
}

namespace
{
using F = VFilterQuorin2;

struct FilterRig : NodeRig<VFilterQuorin2>
{
    explicit FilterRig (int block, VDSPNode::eNodeType type = VDSPNode::kNodePoly) : NodeRig (block, type)
    {
        node->SetAudioInP (0, in1.data());
        node->SetAudioInP (1, in2.data());
        node->SetAudioInP (2, fm.data());
        port (F::kRouting, 2.0f); // "1+2"
        port (F::kSpread, 1.0f);
        port (F::kS1Power, 0.0f);
        port (F::kS2Power, 0.0f);
        port (F::k1Power, 1.0f);
        port (F::k1Type, 0.0f);
        port (F::k1Mode, 0.0f);
        port (F::k1Drive, 0.0f);
        port (F::k1Res, 0.0f);
        port (F::k2Power, 0.0f);
        port (F::k2Type, 0.0f);
        port (F::kM1Wet, 1.0f);
        port (F::kM1Dry, 0.0f);
        port (F::kM2Wet, 0.0f);
        port (F::kM2Dry, 0.0f);
        port (F::kM1Route, 0.0f);
        port (F::kM2Route, 0.0f);
    }

    /** Lane 0 of In1 (and In2) for the next block from a signal of time. */
    template <class Fn>
    void feed (int from, Fn&& signal, float second = 0.0f)
    {
        for (int t = 0; t < info.m_blockLength; ++t)
        {
            const double x = signal (from + t);
            in1[static_cast<size_t> (t * kRow)] = static_cast<float> (x);
            in2[static_cast<size_t> (t * kRow)] = static_cast<float> (second * x);
        }
    }

    std::vector<float> in1 = std::vector<float> (kMaxBlock * kRow, 0.0f);
    std::vector<float> in2 = std::vector<float> (kMaxBlock * kRow, 0.0f);
    std::vector<float> fm = std::vector<float> (kMaxBlock * kRow, 0.0f);
};

/** The filter models' output stage of slot 1 alone: the gain ramping to 1
    by `ramp` a sample, then the one-pole DC tracker. */
struct OutputStage
{
    double gain = 0, D1 = 0;

    double step (double x, double c, double ramp)
    {
        gain = std::min (1.0, gain + ramp);
        const double a = x - D1;
        D1 += c * a;
        return gain * a;
    }
};

/** The state-variable law in double precision, with the output stage of
    slot 1 alone (gain ramping to 1, the 2.5 Hz DC tracker). */
struct SvfModel
{
    double lA = 1e-8, lB = 1e-8, sA = 0, sB = 0, bA = 0, bB = 0, dA = 0, dB = 0, pA = 0, pB = 0, zA = 0;
    OutputStage output;

    static double h (double v)
    {
        const double c = std::min (2.0, std::max (-2.0, v));
        return c - c * std::fabs (c) / 4.0;
    }
    static double P (double v)
    {
        const double c = std::min (12.0, std::max (-12.0, v));
        return c - c * c * c / 144.0 + c * c * c * std::fabs (c) / 3456.0;
    }
    static double Q (double v, double c) { return v - c * v * v / 12.0; }

    double step (double x, double g, double drive, double RA, double RB, double k, double c, double ramp)
    {
        const double F = g * (6.2831855 - 10.335426 * g * g);
        const double E = F * F / 6.0;
        double u = 0.4 * drive * x - dA;
        dA += k * u;
        const double FA = F - RA * E;
        lA += FA * bA;
        const double hA = u - lA - (RA - RA * E) * bA - (sA - h (sA + 0.05) + 0.05);
        sA += FA * Q (P (hA), 0.5);
        bA = Q (P (sA), 0.48);
        const double yA = lA;
        const double zNew = yA + 0.25 * FA * (pA - yA);
        pA = yA;
        u = zA - dB;
        dB += k * u;
        const double FB = F - RB * E;
        lB += FB * bB;
        const double hB = u - lB - (RB - RB * E) * bB - (sB - h (sB + 0.05) + 0.05);
        sB += FB * Q (P (hB), 0.49);
        bB = Q (P (sB), 0.47);
        pB = lB;
        zA = zNew;
        return output.step (2.5 * zNew, c, ramp);
    }
};
} // namespace

// "Svf" "L2" on a sine below and above the cutoff: the worker follows the
// double-precision law sample for sample, passes the low tone and
// attenuates the high one.
TEST_F (QuorinSources, StateVariableLowPassFollowsItsLaw)
{
    for (const double tone : { 250.0, 8000.0 })
    {
        FilterRig rig (256);
        rig.port (F::k1Freq, 2000.0f);
        const double fs = rig.rate();
        const auto sine = [tone, fs] (int t) { return 0.25 * std::sin (2.0 * M_PI * tone * t / fs); };
        SvfModel model;
        double peakOut = 0.0, worst = 0.0;
        for (int b = 0; b < 24; ++b)
        {
            rig.feed (b * 256, sine);
            {
                EngineMode mode;
                kFilter[1](rig.node, &rig.info);
            }
            const auto& m = rig.node->Voices()[0].svf[0];
            const double g = std::min (0.2, std::fabs (static_cast<double> (m.normFreq)));
            for (int t = 0; t < 256; ++t)
            {
                const double expected = model.step (sine (b * 256 + t), g, m.drive, m.damping, m.dampingTerm,
                                                    0.04 * 8.0 * rig.info.m_smoothing[0], rig.info.m_smoothing[0],
                                                    rig.info.m_inverseWholeBlockLength);
                const double got = rig.node->GetAudioOutPtr (0)[t * kRow];
                worst = std::max (worst, std::fabs (got - expected));
                if (b >= 12)
                    peakOut = std::max (peakOut, std::fabs (got));
            }
        }
        EXPECT_LT (worst, 2e-4) << tone << " Hz";
        if (tone < 1000.0)
            EXPECT_NEAR (peakOut, 0.25, 0.04) << "the pass band keeps its level";
        else
            EXPECT_LT (peakOut, 0.25 * 0.1) << "two poles an octave and more above the cutoff";
    }
}

// Routing "1-2" with both filters off: the slots carry In1 and -In2, and at
// spread 0 both outputs get half of each; "1>2" feeds slot 1 into slot 2 in
// the node's own lines, never into the buffer it reads.
TEST_F (QuorinSources, RoutingMixesTheSlotsAndKeepsTheInputsUntouched)
{
    FilterRig rig (128);
    rig.port (F::kRouting, 3.0f);
    rig.port (F::k1Power, 0.0f);
    rig.port (F::kSpread, 0.0f);
    rig.port (F::kM2Wet, 1.0f);
    const double fs = rig.rate();
    const auto sine = [fs] (int t) { return 0.5 * std::sin (2.0 * M_PI * 1000.0 * t / fs); };
    for (int b = 0; b < 6; ++b)
    {
        rig.feed (b * 128, sine, 0.25f);
        EngineMode mode;
        kFilter[1](rig.node, &rig.info);
    }
    for (int t = 0; t < 128; ++t)
    {
        const float expected = 0.5f * (rig.in1[static_cast<size_t> (t * kRow)] - rig.in2[static_cast<size_t> (t * kRow)]);
        EXPECT_NEAR (rig.node->GetAudioOutPtr (0)[t * kRow], expected, 2e-3f);
        EXPECT_NEAR (rig.node->GetAudioOutPtr (1)[t * kRow], expected, 2e-3f);
        EXPECT_EQ (rig.node->GetAudioOutPtr (2)[t * kRow], 0.0f);
    }

    rig.port (F::kRouting, 0.0f);
    const std::vector<float> before = rig.in2;
    EngineMode mode;
    kFilter[1](rig.node, &rig.info);
    EXPECT_EQ (rig.in2, before);
}

// Every level filters as SSE4.1 does, sample for sample.
TEST_F (QuorinSources, FilterAgreesAtEveryLevel)
{
    if (! ProcessorRunsMathopsLevel (2))
        GTEST_SKIP() << "the processor has no SSE4.1, the levels' reference";
    std::vector<float> outs[5];
    for (int level = 1; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level))
            continue;
        FilterRig rig (100);
        rig.port (F::k1Freq, 900.0f);
        rig.port (F::k1Res, 1.1f);
        rig.port (F::kS1Power, 1.0f);
        rig.port (F::kS1Type, 8.0f);
        rig.port (F::k2Power, 1.0f);
        rig.port (F::k1Mode, 7.0f);
        rig.port (F::kRouting, 0.0f);
        const double fs = rig.rate();
        const auto saw = [fs] (int t) { const double p = t * 220.0 / fs; return 0.7 * (p - std::floor (p) - 0.5); };
        for (int b = 0; b < 30; ++b)
        {
            rig.feed (b * 100, saw, 0.3f);
            EngineMode mode;
            kFilter[level - 1](rig.node, &rig.info);
            for (int o = 0; o < 4; ++o)
                for (int t = 0; t < 100; ++t)
                    outs[level].push_back (rig.node->GetAudioOutPtr (o)[t * kRow]);
        }
    }
    for (int level : { 1, 3, 4 })
        if (! outs[level].empty())
            for (size_t i = 0; i < outs[2].size(); ++i)
                ASSERT_EQ (outs[level][i], outs[2][i]) << "level " << level << ", value " << i;
}

// Every model, driven hard (a loud saw through 30 dB of drive, full
// resonance, the FM input far out of range), stays finite and stops growing
// after its first half second, and each low-pass mode passes a low
// tone and damps a high one.
TEST_F (QuorinSources, EveryModelStaysBoundedAndItsLowPassFilters)
{
    struct Case
    {
        float type;
        const char* name;
    };
    const Case cases[] = { { 0, "Svf" }, { 1, "Mgf" }, { 2, "MgX" }, { 3, "Fat" }, { 4, "Jpt" } };
    for (const Case& c : cases)
    {
        FilterRig hard (128);
        hard.port (F::k1Type, c.type);
        hard.port (F::k1Freq, 3000.0f);
        hard.port (F::k1Res, 1.3f);
        hard.port (F::k1FmDepth, 1.0f);
        hard.port (F::k1Drive, 5.0f);
        const double fs = hard.rate();
        const auto saw = [fs] (int t) { const double p = t * 110.0 / fs; return 4.0 * (p - std::floor (p) - 0.5); };
        float peak = 0.0f, early = 0.0f;
        for (int b = 0; b < 60; ++b)
        {
            hard.feed (b * 128, saw);
            for (int t = 0; t < 128; ++t)
                hard.fm[static_cast<size_t> (t * kRow)] = (b % 2 == 0 ? 1e4f : -1e4f);
            EngineMode mode;
            kFilter[1](hard.node, &hard.info);
            for (int t = 0; t < 128; ++t)
            {
                const float y = hard.node->GetAudioOutPtr (0)[t * kRow];
                ASSERT_TRUE (std::isfinite (y)) << c.name << ", block " << b;
                peak = std::max (peak, std::fabs (y));
            }
            if (b == 29)
                early = peak;
        }
        EXPECT_LT (peak, 1000.0f) << c.name;
        EXPECT_LE (peak, 1.5f * early) << c.name << " keeps growing";

        float level[2] = {};
        int i = 0;
        for (const double tone : { 150.0, 12000.0 })
        {
            FilterRig rig (128);
            rig.port (F::k1Type, c.type);
            rig.port (F::k1Mode, 1.0f); // "L4"
            rig.port (F::k1Freq, 1000.0f);
            const auto sine = [tone, fs] (int t) { return 0.2 * std::sin (2.0 * M_PI * tone * t / fs); };
            for (int b = 0; b < 40; ++b)
            {
                rig.feed (b * 128, sine);
                EngineMode mode;
                kFilter[1](rig.node, &rig.info);
                if (b >= 20)
                    for (int t = 0; t < 128; ++t)
                        level[i] = std::max (level[i], std::fabs (rig.node->GetAudioOutPtr (0)[t * kRow]));
            }
            ++i;
        }
        EXPECT_GT (level[0], 0.05f) << c.name << " passes 150 Hz";
        EXPECT_LT (level[1], 0.1f * level[0]) << c.name << " damps 12 kHz";
    }
}

// The comb rings at the period its frequency gives; delays beyond the ring
// and below two samples are held inside it and stay finite.
TEST_F (QuorinSources, CombRingsAtItsPitchAndKeepsItsDelayInTheRing)
{
    for (const float hz : { 480.0f, 0.5f, 20000.0f })
    {
        FilterRig rig (256);
        rig.port (F::k1Type, 5.0f);
        rig.port (F::k1Mode, 0.0f);
        rig.port (F::k1Freq, hz);
        rig.port (F::k1Res, 0.95f);
        std::vector<float> out;
        for (int b = 0; b < 8; ++b)
        {
            rig.feed (b * 256, [] (int t) { return t == 3 ? 1.0 : 0.0; });
            EngineMode mode;
            kFilter[1](rig.node, &rig.info);
            for (int t = 0; t < 256; ++t)
            {
                out.push_back (rig.node->GetAudioOutPtr (0)[t * kRow]);
                ASSERT_TRUE (std::isfinite (out.back())) << hz << " Hz";
            }
        }
        if (hz != 480.0f)
            continue;
        const double period = rig.rate() / 480.0;
        int bestLag = 0;
        double best = -1e30;
        for (int lag = 40; lag < 160; ++lag)
        {
            double sum = 0.0;
            for (size_t t = 512; t + static_cast<size_t> (lag) < out.size(); ++t)
                sum += static_cast<double> (out[t]) * out[t + static_cast<size_t> (lag)];
            if (sum > best)
            {
                best = sum;
                bestLag = lag;
            }
        }
        EXPECT_NEAR (bestLag, period, 1.5);
    }
}

//==============================================================================
// The nodes in a dynamic graph: their own blocks run the same workers.

namespace kavi::test
{
void CountAllocations (bool on);
long CountedAllocations();
} // namespace kavi::test

namespace
{
/** The processor levels this machine runs, to force on the dynamic nodes. */
std::vector<int> runnableLevels()
{
    std::vector<int> levels;
    for (int level = 1; level <= 4; ++level)
        if (ProcessorRunsMathopsLevel (level))
            levels.push_back (level);
    return levels;
}

/** The dynamic node's own block at a forced level (0: the processor's own). */
template <class X>
void ownBlock (X* node, const SongInfo* info, int level)
{
    EngineMode mode;
    VFoundation::VCPUInfo::SetSIMDSupportOverride (level);
    node->ProcessBuffer (info);
    VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
}

void setOscillators (OscRig& rig)
{
    rig.osc (0, VOscQuorin2::kFreq, 523.0f);
    rig.osc (0, VOscQuorin2::kModDepthB, 0.6f);
    rig.osc (0, VOscQuorin2::kBlend, 0.2f);
    rig.osc (1, VOscQuorin2::kPower, 1.0f);
    rig.osc (1, VOscQuorin2::kFreq, 811.0f);
    rig.osc (1, VOscQuorin2::kModDepthA, 0.4f);
    rig.osc (1, VOscQuorin2::kLevel, 0.7f);
    rig.osc (1, VOscQuorin2::kMix, 1.0f);
    rig.osc (1, VOscQuorin2::kPink, 0.0f);
    rig.osc (2, VOscQuorin2::kPower, 1.0f);
    rig.osc (2, VOscQuorin2::kFreq, 77.0f);
    rig.osc (2, VOscQuorin2::kWave, 0.9f);
    rig.osc (2, VOscQuorin2::kModDepthB, 0.5f);
    rig.osc (2, VOscQuorin2::kLevel, 0.5f);
    rig.osc (2, VOscQuorin2::kSin, 1.0f);
}

void setFilter (FilterRig& rig)
{
    rig.port (F::k1Freq, 900.0f);
    rig.port (F::k1Res, 1.1f);
    rig.port (F::kS1Power, 1.0f);
    rig.port (F::kS1Type, 8.0f);
    rig.port (F::k2Power, 1.0f);
    rig.port (F::k2Type, 3.0f);
    rig.port (F::k2Freq, 2500.0f);
    rig.port (F::k1Mode, 7.0f);
    rig.port (F::kRouting, 0.0f);
    rig.port (F::kM2Wet, 0.8f);
    rig.port (F::kM2Route, 1.0f);
}

/** Both inputs of every lane for block b: a saw per lane, the second input a
    scaled copy, a slow sine on the FM input. */
void feedLanes (FilterRig& rig, int b)
{
    const int n = rig.info.m_blockLength;
    const double fs = rig.rate();
    for (int t = 0; t < n; ++t)
        for (int v = 0; v < kRow; ++v)
        {
            const double p = (b * n + t) * (110.0 + 13.0 * v) / fs;
            const size_t at = static_cast<size_t> (t * kRow + v);
            rig.in1[at] = static_cast<float> (0.7 * (p - std::floor (p) - 0.5));
            rig.in2[at] = 0.3f * rig.in1[at];
            rig.fm[at] = static_cast<float> (0.2 * std::sin (0.01 * (b * n + t)));
        }
}

double peak (const std::vector<float>& x)
{
    double m = 0.0;
    for (float s : x)
        m = std::max (m, static_cast<double> (std::fabs (s)));
    return m;
}
} // namespace

// A dynamic oscillator node renders, at every level it can be forced to and
// for one group, several groups and a full row of voices, the very samples
// of the voice graph's worker on a twin node: all three outputs, every
// voice, block after block; and it is not silent.
TEST_F (QuorinSources, DynamicOscillatorRendersTheWorkersSamples)
{
    if (! ProcessorRunsMathopsLevel (2))
        GTEST_SKIP() << "the processor has no SSE4.1, the workers' reference";
    for (const int voices : { 3, 12, 32 })
        for (const int level : runnableLevels())
        {
            OscRig own (64), ref (64);
            setOscillators (own);
            setOscillators (ref);
            own.info.m_voicesToProcess = ref.info.m_voicesToProcess = voices;
            std::vector<float> a, b;
            for (int block = 0; block < 20; ++block)
            {
                ownBlock (own.node, &own.info, level);
                {
                    EngineMode mode;
                    kOsc[1](ref.node, &ref.info);
                }
                for (int o = 0; o < VOscQuorin2::kAudioOutputs; ++o)
                    for (int t = 0; t < 64; ++t)
                        for (int v = 0; v < voices; ++v)
                        {
                            a.push_back (own.node->GetAudioOutPtr (o)[t * kRow + v]);
                            b.push_back (ref.node->GetAudioOutPtr (o)[t * kRow + v]);
                        }
            }
            ASSERT_EQ (a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_EQ (a[i], b[i]) << voices << " voices, level " << level << ", value " << i;
            EXPECT_GT (peak (a), 0.1) << voices << " voices, level " << level;
        }
}

// A dynamic filter node (both slots, a shaper, the router and the second
// mixer in use) renders the worker's samples on a twin node at every level,
// for one group, several groups and a full row of voices; and is not silent.
TEST_F (QuorinSources, DynamicFilterRendersTheWorkersSamples)
{
    if (! ProcessorRunsMathopsLevel (2))
        GTEST_SKIP() << "the processor has no SSE4.1, the workers' reference";
    for (const int voices : { 3, 12, 32 })
        for (const int level : runnableLevels())
        {
            FilterRig own (100), ref (100);
            setFilter (own);
            setFilter (ref);
            own.info.m_voicesToProcess = ref.info.m_voicesToProcess = voices;
            std::vector<float> a, b;
            for (int block = 0; block < 20; ++block)
            {
                feedLanes (own, block);
                feedLanes (ref, block);
                ownBlock (own.node, &own.info, level);
                {
                    EngineMode mode;
                    kFilter[1](ref.node, &ref.info);
                }
                for (int o = 0; o < 4; ++o)
                    for (int t = 0; t < 100; ++t)
                        for (int v = 0; v < voices; ++v)
                        {
                            a.push_back (own.node->GetAudioOutPtr (o)[t * kRow + v]);
                            b.push_back (ref.node->GetAudioOutPtr (o)[t * kRow + v]);
                        }
            }
            ASSERT_EQ (a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_EQ (a[i], b[i]) << voices << " voices, level " << level << ", value " << i;
            EXPECT_GT (peak (a), 0.05) << voices << " voices, level " << level;
        }
}

// After a first block, the dynamic nodes' own blocks ask for no memory at any
// voice count or level.
TEST_F (QuorinSources, DynamicNodesAllocateNothingInTheirBlocks)
{
    for (const int level : runnableLevels())
    {
        OscRig osc (64);
        FilterRig filter (100);
        setOscillators (osc);
        setFilter (filter);
        for (const int voices : { 1, 4, 12, 32 })
        {
            osc.info.m_voicesToProcess = filter.info.m_voicesToProcess = voices;
            ownBlock (osc.node, &osc.info, level);
            ownBlock (filter.node, &filter.info, level);
            const long before = kavi::test::CountedAllocations();
            kavi::test::CountAllocations (true);
            for (int block = 0; block < 4; ++block)
            {
                ownBlock (osc.node, &osc.info, level);
                ownBlock (filter.node, &filter.info, level);
            }
            kavi::test::CountAllocations (false);
            EXPECT_EQ (kavi::test::CountedAllocations() - before, 0) << voices << " voices, level " << level;
        }
    }
}

namespace
{
/** Slot 1 a comb after a "FoldSK" shaper (both of its filter sections), slot 2 off. */
void setCombAfterFold (FilterRig& rig)
{
    rig.port (F::k1Type, 5.0f);
    rig.port (F::k1Freq, 480.0f);
    rig.port (F::k1Res, 0.9f);
    rig.port (F::kS1Power, 1.0f);
    rig.port (F::kS1Type, 7.0f);
    rig.port (F::kS1Drive, 2.0f);
    rig.port (F::kPitch, -1.0f);
}
} // namespace

// A mono node (one voice over rows of one sample) renders, at every level
// it can be forced to, the samples of lane 0 of a polyphonic twin run by the
// same level's worker: its inputs, outputs and comb memory are read at its
// own row width, and the part's voice count does not matter to it.
TEST_F (QuorinSources, MonoFilterRendersWhatTheWorkerRendersForOneLane)
{
    struct Setting
    {
        const char* name;
        void (*set) (FilterRig&);
    };
    const Setting settings[] = { { "svf, SoftK, fat", &setFilter }, { "FoldSK, comb", &setCombAfterFold } };
    for (const Setting& setting : settings)
        for (const int level : runnableLevels())
        {
            FilterRig mono (100, VDSPNode::kNodeMono), ref (100);
            ASSERT_EQ (mono.node->AllocatedVoiceCount(), 1);
            setting.set (mono);
            setting.set (ref);
            mono.info.m_voicesToProcess = level == 1 ? 3 : 12;
            ref.info.m_voicesToProcess = 1;
            std::vector<float> a, b;
            for (int block = 0; block < 20; ++block)
            {
                feedLanes (ref, block);
                for (int t = 0; t < 100; ++t)
                {
                    mono.in1[static_cast<size_t> (t)] = ref.in1[static_cast<size_t> (t * kRow)];
                    mono.in2[static_cast<size_t> (t)] = ref.in2[static_cast<size_t> (t * kRow)];
                    mono.fm[static_cast<size_t> (t)] = ref.fm[static_cast<size_t> (t * kRow)];
                }
                ownBlock (mono.node, &mono.info, level);
                {
                    EngineMode mode;
                    kFilter[level - 1](ref.node, &ref.info);
                }
                for (int o = 0; o < 4; ++o)
                    for (int t = 0; t < 100; ++t)
                    {
                        a.push_back (mono.node->GetAudioOutPtr (o)[t]);
                        b.push_back (ref.node->GetAudioOutPtr (o)[t * kRow]);
                    }
            }
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_EQ (a[i], b[i]) << setting.name << ", level " << level << ", value " << i;
            EXPECT_GT (peak (a), 0.05) << setting.name << ", level " << level;
        }
}

// The shaper's filter sections ("DiodK" to "FoldSK") hold the filter's only
// fused sums: there the FMA level stays within 1e-5 of the peak of SSE4.1's
// output (the shelf's recursion carries each rounding on) and differs from
// it in the last bits; every other level, and every level for the other
// shaper types, gives SSE4.1's bits.
TEST_F (QuorinSources, OnlyTheShapersSectionsFuseAtTheFMALevel)
{
    if (! ProcessorRunsMathopsLevel (2))
        GTEST_SKIP() << "the processor has no SSE4.1, the levels' reference";
    for (int type = 0; type < VFilterQuorin2::kShaperTypeCount; ++type)
    {
        std::vector<float> outs[5];
        for (const int level : runnableLevels())
        {
            FilterRig rig (128);
            rig.port (F::k1Power, 0.0f); // the shaper alone
            rig.port (F::kS1Power, 1.0f);
            rig.port (F::kS1Type, static_cast<float> (type));
            rig.port (F::kS1Drive, 1.5f);
            rig.port (F::kS1Lp, 12.0f); // the shelf near +18 dB
            for (int block = 0; block < 24; ++block)
            {
                feedLanes (rig, block);
                EngineMode mode;
                kFilter[level - 1](rig.node, &rig.info);
                for (int t = 0; t < 128; ++t)
                    for (int v = 0; v < 4; ++v)
                        outs[level].push_back (rig.node->GetAudioOutPtr (0)[t * kRow + v]);
            }
        }
        const bool sections = type >= 4 && type <= 7;
        const double bound = 1e-5 * peak (outs[2]);
        for (const int level : { 1, 3, 4 })
        {
            if (outs[level].empty())
                continue;
            ASSERT_EQ (outs[level].size(), outs[2].size());
            double worst = 0.0;
            for (size_t i = 0; i < outs[2].size(); ++i)
                worst = std::max (worst, std::fabs (static_cast<double> (outs[level][i]) - outs[2][i]));
            if (level == 4 && sections)
            {
                EXPECT_GT (worst, 0.0) << "type " << type << ": the sections' sums fuse";
                EXPECT_LE (worst, bound) << "type " << type;
            }
            else
                EXPECT_EQ (worst, 0.0) << "type " << type << ", level " << level;
        }
        EXPECT_GT (peak (outs[2]), 0.05) << "type " << type;
    }
}

// The filter's vector forms (the output stage, the models, every shaper
// curve) give, at every level, the samples of the same stages run voice by
// voice, in every lane of one group and of a full row, in groups of four
// lanes and of 32: the lanes fed
// different saws, slot 1 a state-variable filter after "SoftK", slot 2 a fat
// filter with each curve before or after it, driven into its knees (the
// filter sections fused at the FMA level in both forms), the second mixer
// routed and spread.
TEST_F (QuorinSources, VectorFormsRenderWhatTheVoiceByVoiceStagesRender)
{
    for (int curve = 0; curve < VFilterQuorin2::kShaperTypeCount; ++curve)
        for (const int voices : { 4, 32 })
            for (const int level : runnableLevels())
                for (const bool wide : { false, true })
                {
                    FilterRig vector (100), perLane (100);
                    for (FilterRig* rig : { &vector, &perLane })
                    {
                        setFilter (*rig);
                        rig->port (F::kSpread, 0.3f);
                        rig->port (F::kS2Power, 1.0f);
                        rig->port (F::kS2Type, static_cast<float> (curve));
                        rig->port (F::kS2Post, curve % 2 == 0 ? 0.0f : 1.0f);
                        rig->port (F::kS2Drive, 3.0f);
                        rig->info.m_voicesToProcess = voices;
                    }
                    std::vector<float> a, b;
                    for (int block = 0; block < 12; ++block)
                    {
                        feedLanes (vector, block);
                        feedLanes (perLane, block);
                        EngineMode mode;
                        (wide ? kFilterWide : kFilter)[level - 1](vector.node, &vector.info);
                        kFilterPerLane[level - 1](perLane.node, &perLane.info);
                        for (int o = 0; o < 4; ++o)
                            for (int k = 0; k < 100 * kRow; ++k)
                            {
                                a.push_back (vector.node->GetAudioOutPtr (o)[k]);
                                b.push_back (perLane.node->GetAudioOutPtr (o)[k]);
                            }
                    }
                    for (size_t i = 0; i < a.size(); ++i)
                        if (! wide || static_cast<int> (i % kRow) < voices)
                            ASSERT_EQ (a[i], b[i]) << "curve " << curve << ", " << voices << " voices, level " << level
                                                   << (wide ? ", wide" : "") << ", value " << i;
                    EXPECT_GT (peak (a), 0.05) << "curve " << curve << ", " << voices << " voices, level " << level;
                }
}

// Every filter model's vector form gives, at every level, the samples of the
// model run voice by voice, in every lane of one group and of a full row, in
// groups of four lanes and of 32 (the level's widest vectors):
// the lanes fed different saws with analog noise of their own amounts and
// the FM input, slot 1 the model in two of its modes (resonant, FM'd, the
// cell ramps crossing blocks), slot 2 the same model a little higher,
// subtracted from it.
TEST_F (QuorinSources, EveryModelsVectorFormRendersWhatItRendersVoiceByVoice)
{
    const char* const names[] = { "Svf", "Mgf", "MgX", "Fat", "Jpt", "Comb" };
    for (int type = 0; type < 6; ++type)
        for (const float mode : { 1.0f, 6.0f })
            for (const int voices : { 4, 32 })
                for (const int level : runnableLevels())
                    for (const bool wide : { false, true })
                    {
                        FilterRig vector (100), perLane (100);
                        for (FilterRig* rig : { &vector, &perLane })
                        {
                            rig->port (F::k1Type, static_cast<float> (type));
                            rig->port (F::k2Type, static_cast<float> (type));
                            rig->port (F::k1Power, 1.0f);
                            rig->port (F::k2Power, 1.0f);
                            rig->port (F::k1Mode, mode);
                            rig->port (F::k2Mode, mode);
                            rig->port (F::k1Freq, 1200.0f);
                            rig->port (F::k2Freq, 3100.0f);
                            rig->port (F::k1Res, 0.9f);
                            rig->port (F::k2Res, 0.4f);
                            rig->port (F::k1FmDepth, 0.7f);
                            rig->port (F::k1Drive, 2.0f);
                            rig->port (F::kRouting, 3.0f); // "1-2"
                            rig->info.m_voicesToProcess = voices;
                            for (int v = 0; v < kRow; ++v)
                                rig->info.m_analogNoiseAmount[v] = 0.002f * static_cast<float> (1 + v % 5);
                        }
                        std::vector<float> a, b;
                        for (int block = 0; block < 12; ++block)
                        {
                            feedLanes (vector, block);
                            feedLanes (perLane, block);
                            for (FilterRig* rig : { &vector, &perLane })
                                for (int t = 0; t < 100; ++t)
                                {
                                    rig->info.m_analogNoise1[t] = static_cast<float> (std::sin (0.37 * (block * 100 + t)));
                                    rig->info.m_analogNoise2[t] = static_cast<float> (std::cos (0.23 * (block * 100 + t)));
                                }
                            const bool continues = block % 3 != 0; // a cell of three blocks
                            vector.info.m_cellContinues = perLane.info.m_cellContinues = continues;
                            EngineMode mode;
                            (wide ? kFilterWide : kFilter)[level - 1](vector.node, &vector.info);
                            kFilterPerLane[level - 1](perLane.node, &perLane.info);
                            for (int o = 0; o < 4; ++o)
                                for (int k = 0; k < 100 * kRow; ++k)
                                {
                                    a.push_back (vector.node->GetAudioOutPtr (o)[k]);
                                    b.push_back (perLane.node->GetAudioOutPtr (o)[k]);
                                }
                        }
                        // The wide form runs every lane of its group; compare the voices.
                        for (size_t i = 0; i < a.size(); ++i)
                            if (! wide || static_cast<int> (i % kRow) < voices)
                                ASSERT_EQ (a[i], b[i]) << names[type] << ", mode " << mode << ", " << voices << " voices, level " << level
                                                       << (wide ? ", wide" : "") << ", value " << i;
                        EXPECT_GT (peak (a), 0.02) << names[type] << ", mode " << mode << ", " << voices << " voices, level " << level;
                    }
}

namespace
{
/** The ladder law ("Mgf", or "MgX" with its shaped feedback, quieter input
    and louder output) in double precision, with the exact exponential, and
    the output stage of slot 1 alone (gain ramping to 1, the DC tracker). */
struct LadderModel
{
    bool mgx = false;
    double d = 0, y[4] = {}, p[5] = {};
    OutputStage output;

    static double S (double v)
    {
        const double c = std::min (8.0, std::max (-8.0, v));
        return c - c * c * c / 64.0 + c * c * c * std::fabs (c) / 1024.0;
    }
    static double A (double v, double c) { return v - c * v * v / 8.0; }

    double step (double in, double g, double drive, double k, const double* taps, double dcCoef, double c, double ramp)
    {
        const double G = 1.0 - std::exp2 (-9.06472 * g);
        const double G1 = G * (0.991549 + G * (0.111105 + G * (-0.131474 + 0.393442 * G)));
        const double Kc = 1.00175 + G * (-0.0635353 + G * (-0.0408209 - 0.22 * G));
        const double x = drive * (mgx ? 0.25 : 1.0) * in - d;
        d += dcCoef * x;
        double f = p[4];
        if (mgx)
        {
            const double q = p[4] + 0.1;
            const double z = 10.0 * q + (q < 0.0 ? -1.0 : 1.0);
            f = 0.1 * (0.65 * (z - 1.0 / (z * z * z)) - 0.1);
        }
        double s[5];
        s[0] = A (S (x - k * Kc * f), 0.05);
        const double even[4] = { 0.23, 0.33, 0.19, 0.38 };
        for (int i = 0; i < 4; ++i)
        {
            y[i] += G1 * (0.74 * s[i] + 0.26 * p[i] - p[i + 1]);
            s[i + 1] = A (S (y[i]), even[i]);
        }
        double mix = 0.0;
        for (int i = 0; i < 5; ++i)
        {
            p[i] = s[i];
            mix += taps[i] * s[i];
        }
        return output.step ((mgx ? 4.0 : 0.9) * mix, c, ramp);
    }
};
} // namespace

namespace
{
/** The ladders' tap rows of "L2" to "N4": ladder input, then the four stages. */
constexpr double kLadderTapRows[8][5] = { { 0, 0, 1, 0, 0 },  { 0, 0, 0, 0, 1 }, { 1, -2, 1, 0, 0 }, { 1, -4, 6, -4, 1 },
                                          { 0, -1, 1, 0, 0 }, { 0, 0, 2, -4, 2 }, { 1, 0, 0, 0, 0 }, { 1, -4, 8, -8, 4 } };
} // namespace

// "Mgf" and "MgX", resonant, in a low-pass, a band-pass and a notch mode, on
// a sine below and above the cutoff: the worker follows the double-precision
// law sample for sample (its exponential a polynomial, its feedback curve's
// reciprocal a float division).
TEST_F (QuorinSources, LadderModelsFollowTheirLaw)
{
    const auto& rows = kLadderTapRows;
    for (const int type : { 1, 2 })
        for (const int mode : { 1, 4, 7 }) // "L4", "B2", "N4"
            for (const double tone : { 250.0, 6000.0 })
            {
                FilterRig rig (256);
                rig.port (F::k1Type, static_cast<float> (type));
                rig.port (F::k1Mode, static_cast<float> (mode));
                rig.port (F::k1Freq, 2000.0f);
                rig.port (F::k1Res, 0.8f);
                const double fs = rig.rate();
                const auto sine = [tone, fs] (int t) { return 0.25 * std::sin (2.0 * M_PI * tone * t / fs); };
                LadderModel model;
                model.mgx = type == 2;
                double worst = 0.0, peakOut = 0.0;
                for (int b = 0; b < 24; ++b)
                {
                    rig.feed (b * 256, sine);
                    {
                        EngineMode engine;
                        kFilter[1](rig.node, &rig.info);
                    }
                    const auto& m = rig.node->Voices()[0].ladder[0];
                    const double g = std::min (0.2, std::max (0.0, static_cast<double> (m.normFreq)));
                    for (int t = 0; t < 256; ++t)
                    {
                        const double expected = model.step (sine (b * 256 + t), g, m.gain, m.feedback, rows[mode], 8.0 * rig.info.m_smoothing[0],
                                                            rig.info.m_smoothing[0], rig.info.m_inverseWholeBlockLength);
                        const double got = rig.node->GetAudioOutPtr (0)[t * kRow];
                        worst = std::max (worst, std::fabs (got - expected));
                        peakOut = std::max (peakOut, std::fabs (got));
                    }
                }
                EXPECT_GT (peakOut, 1e-3) << "type " << type << ", mode " << mode << ", " << tone << " Hz";
                EXPECT_LT (worst, 1e-4) << "type " << type << ", mode " << mode << ", " << tone << " Hz";
            }
}

namespace
{
/** The "Fat" law in double precision (its loop gain and resonance from the
    cutoff and "1Res" as the law derives them), with the output stage of
    slot 1 alone. */
struct FatModel
{
    double A1 = 0, B1 = 0, R1 = 0, A2 = 0, B2 = 0, R2 = 0, dc = 0;
    OutputStage output;

    static double sat (double y) { return y - y * std::fabs (y) / 4.0; }
    static double clipA (double y) { return sat (std::min (1.2, std::max (-1.2, y))); }
    static double shapeB (double z)
    {
        const double c = std::min (6.6666665, std::max (-6.6666665, 16.0 * z));
        return c * (1.0 + c * c * (0.0016875 * std::fabs (c) - 0.0225)) * 0.0625;
    }
    static double stepE (double e) { return 8.0 * sat (std::min (2.0, std::max (-2.0, 0.125 * e))); }

    double step (double in, double drive, double gc, double k, const double* row, double c, double ramp)
    {
        const double inA = row[0], inB = row[1], mixIn = row[2], mixOut = row[3], outA = row[4], outB = row[5];
        const double x = 0.15 * drive * in;
        const double r1 = clipA (B1), r2 = clipA (B2);
        const double a = shapeB (mixIn * x + mixOut * r1);
        const double b = shapeB (mixOut * r2 + mixIn * a);
        const double y = outA * a + outB * b - dc;
        const double wNow = std::min (1.0, k / 4.0), wPrev = 1.0 - wNow;
        A1 += gc * stepE (inA * x - k * (wNow * r1 + wPrev * R1) - A1);
        B1 += gc * stepE (k * r1 + inB * x + A1 - B1);
        A2 += gc * stepE (inA * a - k * (wNow * r2 + wPrev * R2) - A2);
        B2 += gc * stepE (k * r2 + inB * a + A2 - B2);
        dc += 0.0001 * y;
        R1 = r1;
        R2 = r2;
        return output.step (6.5 * y, c, ramp);
    }
};
} // namespace

// "Fat" in a low-pass, a high-pass and a notch mode, resonant, on a sine
// below and above the cutoff: the worker follows the double-precision law.
TEST_F (QuorinSources, FatModelFollowsItsLaw)
{
    // The mode rows of "L2" to "N4": inA, inB, mixIn, mixOut, outA, outB.
    const double rows[8][6] = { { 1, 0, 0, 1, 1, 0 },  { 1, 0, 0, 1, 0, 1 }, { 0, -1, 1, 1, 1, 0 }, { 0, -1, 1, 1, 0, 1 },
                                { 1, -1, 0, 1, 1, 0 }, { 1, -1, 0, 1, 0, 1 }, { 1, 0, 1, 1, 0, 1 },  { 1, -1, 1, 1, 0, 1 } };
    constexpr double kCutoff = 2000.0, kRes = 0.6;
    for (const int mode : { 1, 3, 7 }) // "L4", "H4", "N4"
        for (const double tone : { 250.0, 6000.0 })
        {
            FilterRig rig (256);
            rig.port (F::k1Type, 3.0f);
            rig.port (F::k1Mode, static_cast<float> (mode));
            rig.port (F::k1Freq, static_cast<float> (kCutoff));
            rig.port (F::k1Res, static_cast<float> (kRes));
            const double fs = rig.rate();
            const double g = 1.0 - std::exp (-2.0 * M_PI * kCutoff / fs);
            const double gc = std::min (1.0, g + g * g * (0.5 + g * (0.333 + 0.25 * g)));
            const double k = std::min (16.0, 1.9 * std::sqrt (kRes));
            const auto sine = [tone, fs] (int t) { return 0.25 * std::sin (2.0 * M_PI * tone * t / fs); };
            FatModel model;
            double worst = 0.0, peakOut = 0.0;
            for (int b = 0; b < 24; ++b)
            {
                rig.feed (b * 256, sine);
                {
                    EngineMode engine;
                    kFilter[1](rig.node, &rig.info);
                }
                const double drive = rig.node->Voices()[0].fat[0].drive;
                for (int t = 0; t < 256; ++t)
                {
                    const double expected = model.step (sine (b * 256 + t), drive, gc, k, rows[mode], rig.info.m_smoothing[0],
                                                        rig.info.m_inverseWholeBlockLength);
                    const double got = rig.node->GetAudioOutPtr (0)[t * kRow];
                    worst = std::max (worst, std::fabs (got - expected));
                    peakOut = std::max (peakOut, std::fabs (got));
                }
            }
            EXPECT_GT (peakOut, 1e-3) << "mode " << mode << ", " << tone << " Hz";
            EXPECT_LT (worst, 2e-4) << "mode " << mode << ", " << tone << " Hz";
        }
}

namespace
{
/** The "Jpt" law in double precision (its power of two the cubic of the
    law, its glides of cutoff, resonance and tap weights per block), with the
    output stage of slot 1 alone. */
struct JptModel
{
    double F = 0, Gr = 0, J = 0, S[4] = {}, M = 0, P = 0, O = 0, E = 0, T[5] = {}, in = 0;
    OutputStage output;
    double dF = 0, dG = 0, dT[5] = {}, dIn = 0;

    static double sat12 (double v)
    {
        const double w = std::min (12.0, std::max (-12.0, v));
        return w + w * w * w * (std::fabs (w) / 3456.0 - 1.0 / 144.0);
    }
    static double soft (double z) { return z - (0.4 * z) * (0.4 * z) * (0.4 * z); }
    static double exp2Cubic (double x)
    {
        x = std::min (126.0, std::max (-126.0, x));
        const double n = std::floor (x), f = x - n;
        return (1.0 + f * (0.69606566 + f * (0.22449434 + f * 0.079440236))) * std::exp2 (n);
    }

    void block (double cutoff, double res, double drive, const double* row, double ramp)
    {
        dF = (cutoff - F) * ramp;
        dG = (std::min (32.0, std::max (0.0, 4.03 * res)) - Gr) * ramp;
        dIn = (drive - in) * ramp;
        for (int k = 0; k < 5; ++k)
            dT[k] = (2.0 * row[k] - T[k]) * 0.1 * ramp;
    }

    double step (double input, double X, double c, double ramp)
    {
        F += dF;
        Gr += dG;
        in += dIn;
        const double g0 = 1.0 - exp2Cubic (-9.06472 * std::min (0.2, std::max (0.0, F)));
        const double g = g0 * (0.991549 + g0 * (0.111105 + g0 * (-0.131474 + g0 * 0.393442)));
        const double comp = 1.00175 + g0 * (-0.0635353 + g0 * (-0.0408209 - 0.22 * g0));
        const double x = 0.25 * in * input - M;
        const double Jn = x - soft (soft (std::min (2.281, std::max (-2.281, S[3] * Gr * comp))));
        const double q[4] = { 0.041666668, 0.039166667, 0.041666668, 0.040833335 };
        double Sn[4], before = J, now = Jn;
        for (int k = 0; k < 4; ++k)
        {
            const double s = sat12 (0.26 * before + 0.74 * now - S[k]);
            Sn[k] = S[k] + g * (s - q[k] * s * s);
            before = S[k];
            now = Sn[k];
        }
        const double y = T[0] * Jn + T[1] * Sn[0] + T[2] * Sn[1] + T[3] * Sn[2] + T[4] * Sn[3] - P;
        O = 0.999 * O;
        O += (std::max (std::fabs (1.1 * y), O) - O) * 0.001;
        const double z = 0.5 * y / std::max (1.0, O);
        const double w = 2.0 * (z - z * std::fabs (z) / 4.0);
        const double out = 3.0 * (w - E);
        P += X * y;
        M += X * x;
        E += X * (w - E);
        for (int k = 0; k < 5; ++k)
            T[k] += dT[k];
        J = Jn;
        for (int k = 0; k < 4; ++k)
            S[k] = Sn[k];
        return output.step (out, c, ramp);
    }
};
} // namespace

// "Jpt" in a low-pass, a band-pass and a notch mode, resonant, on a sine
// below and near the cutoff: the worker follows the double-precision law,
// its power of two the law's cubic (the quartic of the other ladders moves
// the cutoff enough to leave the bound near it).
TEST_F (QuorinSources, JptModelFollowsItsLaw)
{
    const auto& rows = kLadderTapRows;
    constexpr double kCutoff = 2000.0, kRes = 0.7;
    for (const int mode : { 1, 4, 7 }) // "L4", "B2", "N4"
        for (const double tone : { 250.0, 2200.0 })
        {
            FilterRig rig (256);
            rig.port (F::k1Type, 4.0f);
            rig.port (F::k1Mode, static_cast<float> (mode));
            rig.port (F::k1Freq, static_cast<float> (kCutoff));
            rig.port (F::k1Res, static_cast<float> (kRes));
            const double fs = rig.rate();
            const auto sine = [tone, fs] (int t) { return 0.25 * std::sin (2.0 * M_PI * tone * t / fs); };
            JptModel model;
            double worst = 0.0, peakOut = 0.0;
            for (int b = 0; b < 24; ++b)
            {
                rig.feed (b * 256, sine);
                {
                    EngineMode engine;
                    kFilter[1](rig.node, &rig.info);
                }
                const double ramp = rig.info.m_inverseWholeBlockLength;
                model.block (kCutoff / fs, kRes, rig.node->Voices()[0].jpt[0].drive, rows[mode], ramp);
                for (int t = 0; t < 256; ++t)
                {
                    const double expected = model.step (sine (b * 256 + t), rig.info.m_smoothing[0], rig.info.m_smoothing[0], ramp);
                    const double got = rig.node->GetAudioOutPtr (0)[t * kRow];
                    worst = std::max (worst, std::fabs (got - expected));
                    peakOut = std::max (peakOut, std::fabs (got));
                }
            }
            EXPECT_GT (peakOut, 1e-3) << "mode " << mode << ", " << tone << " Hz";
            // The notch's tap weights (up to 16) cancel, which lifts the float
            // roundings of their glides tenfold.
            EXPECT_LT (worst, mode == 7 ? 1e-3 : 1e-4) << "mode " << mode << ", " << tone << " Hz";
        }
}

// The oscillator's vector form gives, at every level, the samples and
// control outputs of the voices run one by one, in every voice of a group
// of four and of 32 lanes: three oscillators with FM, sync, ring, noise and
// a sine-shaped third, each lane drifting with analog noise of its own
// amount, in blocks of 64 and of 600 (more than one piece of the lines of a
// 32-lane group).
TEST_F (QuorinSources, OscillatorsVectorFormRendersWhatItRendersVoiceByVoice)
{
    for (const int block : { 64, 600 })
        for (const int voices : { 4, 32 })
            for (const int level : runnableLevels())
                for (const bool wide : { false, true })
                {
                    OscRig vector (block), perLane (block);
                    for (OscRig* rig : { &vector, &perLane })
                    {
                        setOscillators (*rig);
                        rig->osc (1, VOscQuorin2::kRing, 0.5f);
                        rig->osc (2, VOscQuorin2::kPink, 1.0f);
                        rig->osc (2, VOscQuorin2::kBlend, 0.8f);
                        rig->info.m_voicesToProcess = voices;
                        for (int v = 0; v < kRow; ++v)
                            rig->info.m_analogNoiseAmount[v] = 0.01f * static_cast<float> (1 + v % 7);
                        // The noise seeds from the seed base, not from the voices' addresses.
                        rig->node->InitializeSongInfo (&rig->info, VDSPNode::kNodePoly);
                        rig->node->PrepareStream (&rig->info);
                    }
                    std::vector<float> a, b;
                    for (int n = 0; n < 8; ++n)
                    {
                        for (OscRig* rig : { &vector, &perLane })
                            for (int t = 0; t < block; ++t)
                            {
                                rig->info.m_analogNoise1[t] = static_cast<float> (std::sin (0.37 * (n * block + t)));
                                rig->info.m_analogNoise2[t] = static_cast<float> (std::cos (0.23 * (n * block + t)));
                            }
                        EngineMode mode;
                        (wide ? kOscWide : kOsc)[level - 1](vector.node, &vector.info);
                        kOscPerLane[level - 1](perLane.node, &perLane.info);
                        for (int o = 0; o < 3; ++o)
                            for (int t = 0; t < block; ++t)
                                for (int v = 0; v < voices; ++v)
                                {
                                    a.push_back (vector.node->GetAudioOutPtr (o)[t * kRow + v]);
                                    b.push_back (perLane.node->GetAudioOutPtr (o)[t * kRow + v]);
                                }
                        for (int o = 0; o < VOscQuorin2::kOutputCount; ++o)
                            for (int v = 0; v < voices; ++v)
                            {
                                a.push_back (vector.node->ControlOutValues (o)[v]);
                                b.push_back (perLane.node->ControlOutValues (o)[v]);
                            }
                    }
                    for (size_t i = 0; i < a.size(); ++i)
                        ASSERT_EQ (a[i], b[i]) << "block " << block << ", " << voices << " voices, level " << level
                                               << (wide ? ", wide" : "") << ", value " << i;
                    EXPECT_GT (peak (a), 0.05) << "block " << block << ", " << voices << " voices, level " << level;
                }
}
