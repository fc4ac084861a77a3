// The shared source maths: worked values of each law, and every level's
// vector form against the scalar form, bit for bit.

#include "dsp/nodes/VSourceMath.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "dsp/nodes/tests/SourceMathTestSupport.h"
#include "dsp/voices/MathopsKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace VDSP::SourceMath;
using kavi::test::EngineFloatMode;
using kavi::test::SourceMathFn;

namespace
{
TEST (SourceMath, PowersOfTwoFollowTheirPolynomials)
{
    EXPECT_EQ (Exp2Cubic (0.0f), 1.0f);
    EXPECT_EQ (Exp2Cubic (3.0f), 8.0f);
    EXPECT_EQ (Exp2Cubic (-2.0f), 0.25f);
    EXPECT_EQ (Exp2Cubic (300.0f), std::ldexp (1.0f, 126)); // clamped
    EXPECT_EQ (Exp2Cubic (-300.0f), std::ldexp (1.0f, -126));
    EXPECT_EQ (Exp2Cubic (-0.25f), 0.5f * Exp2CubicPoly (0.75f)); // floor, not truncation
    EXPECT_NEAR (Exp2Quartic (0.0f), 1.0000026f, 1e-7f);
    for (float x = -8.0f; x < 8.0f; x += 0.137f)
    {
        EXPECT_NEAR (Exp2Cubic (x) / std::exp2 (x), 1.0f, 2e-4f) << x;
        EXPECT_NEAR (Exp2Quartic (x) / std::exp2 (x), 1.0f, 4e-6f) << x;
    }
}

TEST (SourceMath, FloorsAndRoundsAreTheSameUnderEveryRoundingMode)
{
    struct
    {
        float x;
        int floor, round;
    } const cases[] = { { -2.5f, -3, -2 }, { -1.5f, -2, -1 }, { -0.5f, -1, 0 }, { -1e-7f, -1, 0 }, { 0.0f, 0, 0 },
                        { -0.0f, 0, 0 },   { 0.5f, 0, 1 },    { 1.5f, 1, 2 },   { 2.5f, 2, 3 },     { 7.999f, 7, 8 } };
    for (int mode = 0; mode < 2; ++mode)
    {
        std::unique_ptr<EngineFloatMode> down (mode == 1 ? new EngineFloatMode() : nullptr);
        for (const auto& c : cases)
        {
            EXPECT_EQ (FloorToInt (c.x), c.floor) << c.x << " mode " << mode;
            EXPECT_EQ (RoundToInt (c.x), c.round) << c.x << " mode " << mode;
        }
        // The power's integer part is the floor in either mode.
        EXPECT_EQ (Exp2Cubic (-0.25f), 0.5f * Exp2CubicPoly (0.75f)) << mode;
        EXPECT_EQ (Exp2Cubic (5.0f), 32.0f) << mode;
    }
}

TEST (SourceMath, NoiseGeneratorSteps)
{
    std::uint32_t s = kNoiseSeed;
    const float v = NoiseStepValue (s);
    EXPECT_EQ (s, 0xfeedfaceu * 196314163u + 907633515u);
    EXPECT_EQ (v, NoiseValue (s));
    EXPECT_EQ (NoiseValue (0u), -1.0f);
    EXPECT_EQ (NoiseValue (0xffffffffu), 1.0f - std::ldexp (1.0f, -22));
    // Uniform in [-1, 1): mean near 0 over many steps.
    double sum = 0.0;
    for (int i = 0; i < 100000; ++i)
    {
        const float u = NoiseStepValue (s);
        ASSERT_GE (u, -1.0f);
        ASSERT_LT (u, 1.0f);
        sum += u;
    }
    EXPECT_NEAR (sum / 100000.0, 0.0, 0.01);
    EXPECT_EQ (QuorinNoiseNext (1u), 196315849u + 907635575u);
}

TEST (SourceMath, FastReciprocalSquareRoot)
{
    for (float x : { 0.01f, 0.5f, 1.0f, 4.0f, 123.0f, 1e6f })
        EXPECT_NEAR (FastRsqrt (x) * std::sqrt (x), 1.0f, 3e-3f) << x;
    // One Newton step from the bit-level first guess.
    const float r0 = FloatFromBits ((3194630144u - 0x40800000u) >> 1); // x = 4
    EXPECT_EQ (FastRsqrt (4.0f), r0 * (1.5f - 2.0f * (r0 * r0)));
    EXPECT_EQ (FastRsqrt (-4.0f), FastRsqrt (4.0f));
}

TEST (SourceMath, AmplitudeAndPanLaws)
{
    EXPECT_NEAR (AmpLogGain (std::log2 (1.0f + kAmpLogOffset)), 1.0f, 2e-4f); // "0 dB"
    EXPECT_EQ (AmpLogGain (-6.0f), 0.0f);                                     // "-oo dB"
    EXPECT_EQ (AmpLogGain (-10.0f), 0.0f);
    EXPECT_NEAR (AmpLogGain (5.9798f), 63.1f, 0.1f); // "36 dB"
    EXPECT_EQ (AmpLogGain (20.0f), AmpLogGain (10.0f));

    struct
    {
        float pan, left, right;
    } const cases[] = { { 0.0f, 1.0f, 0.0f }, { 0.25f, 1.0f, 0.5f }, { 0.5f, 1.0f, 1.0f },
                        { 0.75f, 0.5f, 1.0f }, { 1.0f, 0.0f, 1.0f }, { -3.0f, 1.0f, 0.0f }, { 4.0f, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (PanLeft (c.pan), c.left) << c.pan;
        EXPECT_EQ (PanRight (c.pan), c.right) << c.pan;
    }
}

TEST (SourceMath, OtaSaturator)
{
    EXPECT_NEAR (2.0f * OtaSaturate (0.1f), 0.19974f, 1e-5f);
    EXPECT_NEAR (2.0f * OtaSaturate (2.281f), 2.5921f, 1e-4f);
    EXPECT_EQ (OtaSaturate (50.0f), OtaSaturate (2.281f));
    EXPECT_EQ (OtaSaturate (-50.0f), -OtaSaturate (2.281f));
    float last = OtaSaturate (-3.0f);
    for (float x = -3.0f; x <= 3.0f; x += 0.01f)
    {
        const float y = OtaSaturate (x);
        EXPECT_GE (y, last) << x; // monotonic
        last = y;
    }
}

TEST (SourceMath, BandLimitedWaveforms)
{
    const float d = 0.001f;
    EXPECT_EQ (WaveSaw (0.25f, d), -0.5f);
    EXPECT_NEAR (WaveSaw (0.9995f, d), 0.999f - 0.5625f, 1e-4f);
    // The corrections make the wrap continuous.
    EXPECT_NEAR (WaveSaw (0.99999f, d), WaveSaw (0.00001f, d), 0.03f);
    EXPECT_EQ (WaveSquare (0.25f, d), -1.0f);
    EXPECT_EQ (WaveSquare (0.75f, d), 1.0f);
    EXPECT_EQ (WaveSquare (0.5f, d), -2.0f); // -1 - A - B with A = 1
    EXPECT_NEAR (WaveSquare (0.49999f, d), WaveSquare (0.50001f, d), 0.03f);
    EXPECT_NEAR (WaveTriangle (0.0f, d), -1.0f + 2.0f * d, 1e-6f);
    EXPECT_EQ (WaveTriangle (0.25f, d), 0.0f);
    EXPECT_EQ (WaveTriangle (0.5f, d), 1.0f - 2.0f * d);
    EXPECT_NEAR (WaveSine (0.0f), 1.0007f, 1e-4f);
    EXPECT_NEAR (WaveSine (0.5f), -1.0007f, 1e-4f);
    EXPECT_NEAR (WaveSine (0.25f), 0.0f, 1e-6f);
    for (float p = 0.0f; p < 1.0f; p += 0.0173f)
        EXPECT_EQ (WavePulse (p, 0.5f, d), WaveSquare (p, d)) << p;
    EXPECT_EQ (WavePulse (0.2f, 0.1f, d), 1.0f);
    EXPECT_EQ (WavePulse (0.05f, 0.1f, d), -1.0f);
}

//==============================================================================
using EvalFn = void (*) (SourceMathFn, const float*, const float*, const float*, float*, int);

struct LevelEntry
{
    int level;
    EvalFn eval;
};

const LevelEntry kLevels[] = { { 1, &kavi::test::EvalSourceMath_SSE2 },
                               { 2, &kavi::test::EvalSourceMath_SSE4 },
                               { 3, &kavi::test::EvalSourceMath_AVX },
                               { 4, &kavi::test::EvalSourceMath_FMA } };

float scalarOf (SourceMathFn fn, float a, float b, float w)
{
    switch (fn)
    {
        case SourceMathFn::exp2Cubic: return Exp2Cubic (a);
        case SourceMathFn::exp2Quartic: return Exp2Quartic (a);
        case SourceMathFn::ampLogGain: return AmpLogGain (a);
        case SourceMathFn::panLeft: return PanLeft (a);
        case SourceMathFn::panRight: return PanRight (a);
        case SourceMathFn::otaSaturate: return OtaSaturate (a);
        case SourceMathFn::fastRsqrt: return FastRsqrt (a);
        case SourceMathFn::noise: return NoiseValue (NoiseNext (BitsOfFloat (a)));
        case SourceMathFn::saw: return WaveSaw (a, b);
        case SourceMathFn::square: return WaveSquare (a, b);
        case SourceMathFn::pulse: return WavePulse (a, w, b);
        case SourceMathFn::triangle: return WaveTriangle (a, b);
        case SourceMathFn::sine: return WaveSine (a);
    }
    return 0.0f;
}

TEST (SourceMath, EveryLevelMatchesTheScalarForm)
{
    constexpr int kCount = 256;
    alignas (32) float a[kCount], b[kCount], w[kCount], out[kCount];
    const float specials[] = { -300.0f, -126.5f, -10.0f, -5.933f, -1.0f, -1e-7f, 0.0f, -0.0f, 0.0234225f,
                               0.5f,    0.49999997f, 0.9999999f, 1.0f, 2.281f, 9.99f, 10.0f, 11.0f, 126.3f };
    const int nSpecials = static_cast<int> (sizeof (specials) / sizeof (specials[0]));
    for (int i = 0; i < kCount; ++i)
    {
        a[i] = i < nSpecials ? specials[i] : -20.0f + 40.0f * static_cast<float> (i) / kCount;
        b[i] = 0.0005f + 0.0003f * static_cast<float> (i % 7);
        w[i] = 0.1f + 0.8f * static_cast<float> (i % 5) / 4.0f;
    }
    alignas (32) float phase[kCount], states[kCount];
    for (int i = 0; i < kCount; ++i)
    {
        phase[i] = static_cast<float> (i) / kCount;
        phase[i] = i % 3 == 0 ? 1.0f - phase[i] * 0.01f : phase[i];
        states[i] = FloatFromBits (0x9e3779b9u * static_cast<std::uint32_t> (i + 1));
    }
    const SourceMathFn fns[] = { SourceMathFn::exp2Cubic, SourceMathFn::exp2Quartic, SourceMathFn::ampLogGain,
                                 SourceMathFn::panLeft,   SourceMathFn::panRight,    SourceMathFn::otaSaturate,
                                 SourceMathFn::fastRsqrt, SourceMathFn::noise,       SourceMathFn::saw,
                                 SourceMathFn::square,    SourceMathFn::pulse,       SourceMathFn::triangle,
                                 SourceMathFn::sine };
    for (int mode = 0; mode < 2; ++mode)
    {
        std::unique_ptr<EngineFloatMode> down (mode == 1 ? new EngineFloatMode() : nullptr);
        for (const auto& level : kLevels)
        {
            if (! VDSP::ProcessorRunsMathopsLevel (level.level))
                continue;
            for (SourceMathFn fn : fns)
            {
                const bool isWave = fn >= SourceMathFn::saw;
                const float* in = fn == SourceMathFn::noise ? states : (isWave ? phase : a);
                level.eval (fn, in, b, w, out, kCount);
                for (int i = 0; i < kCount; ++i)
                    ASSERT_EQ (BitsOfFloat (out[i]), BitsOfFloat (scalarOf (fn, in[i], b[i], w[i])))
                        << "level " << level.level << " fn " << static_cast<int> (fn) << " input " << in[i]
                        << " rounding " << mode;
            }
        }
    }
}
} // namespace
