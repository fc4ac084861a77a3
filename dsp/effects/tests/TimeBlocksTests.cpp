// The building blocks of the time effects: ring sizing, interpolated reads,
// the all-pass stage, the parameter ramp, the saturator, the shelf glide and
// the all-pass delay's modulator.

#include "dsp/effects/TimeEffectBlocks.h"
#include "dsp/effects/TimeFxMath.h"
#include "dsp/support/VTrig.h"

#include "TimeEffectsTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace VDSP;

namespace
{
TEST (TimeBlocks, RingsAreSizedToPowersOfTwo)
{
    VBufferPow2 b;
    b.SetSizeAtLeast (1000);
    EXPECT_EQ (b.m_size, 1024);
    EXPECT_EQ (b.m_mask, 1023);
    b.SetSizeAtLeast (1);
    EXPECT_EQ (b.m_size, 1);

    AllPassDelay apd;
    apd.SetMaxDelayTime (1021, 1020, 1000);
    EXPECT_EQ (apd.m_stage1.m_buffer.m_size, 2048); // strictly above 1021 + 3
    EXPECT_EQ (apd.m_stage2.m_buffer.m_size, 1024);
    EXPECT_EQ (apd.m_line.m_buffer1.m_size, 1024);
    EXPECT_EQ (apd.m_line.m_buffer2.m_size, 1024);
}

TEST (TimeBlocks, InterpolatedReadsWrapAtTheStart)
{
    VBufferPow2 b;
    b.SetSize (8);
    for (int w : { 0, 1, 5 })
    {
        for (int k = 0; k < 8; ++k)
            b.m_data[k] = static_cast<float> (10 * k + 1);
        // Delay 0 gives the sample just written; 2.25 mixes two and three back.
        EXPECT_EQ (TimeFx::LinearRead (b.m_data, b.m_mask, static_cast<float> (w) - 0.0f), b.At (w));
        const float expected = 0.75f * b.At (w - 2) + 0.25f * b.At (w - 3);
        EXPECT_FLOAT_EQ (TimeFx::LinearRead (b.m_data, b.m_mask, static_cast<float> (w) - 2.25f), expected) << w;
    }
}

TEST (TimeBlocks, AllPassStageHasUnitGainAndTheSchroederImpulse)
{
    AllPassFilter ap;
    ap.m_buffer.SetSize (64);
    ap.m_currentDelay = 5.0f;
    ap.m_g = 0.5f;
    std::vector<float> y;
    double energy = 0.0;
    for (int i = 0; i < 400; ++i)
    {
        y.push_back (ap.Process (i == 0 ? 1.0f : 0.0f));
        energy += static_cast<double> (y.back()) * y.back();
    }
    EXPECT_FLOAT_EQ (y[0], -0.5f);
    EXPECT_FLOAT_EQ (y[5], 0.75f); // (1 - g^2)
    EXPECT_FLOAT_EQ (y[10], 0.375f);
    EXPECT_NEAR (energy, 1.0, 1e-6);
}

TEST (TimeBlocks, ParameterRampReachesItsTarget)
{
    InterpolatedParameter p;
    p.SetBlockSize (4);
    p.Reset (0.0f);
    p.SetNextTargetValue (1.0f);
    const float* r = p.Process (4, 0.25f);
    EXPECT_FLOAT_EQ (r[0], 0.25f);
    EXPECT_FLOAT_EQ (r[1], 0.5f);
    EXPECT_FLOAT_EQ (r[2], 0.75f);
    EXPECT_FLOAT_EQ (r[3], 1.0f);
}

TEST (TimeBlocks, SaturationCurve)
{
    const struct
    {
        float x, y;
    } cases[] = { { 0.5f, 0.47265625f }, { 2.0f, 1.0f }, { 10.0f, 1.0f }, { -3.0f, -1.0f }, { 0.0f, 0.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (SoftSaturator::Curve (c.x), c.y) << c.x;
}

TEST (TimeBlocks, ShelfJumpsFromZeroGainAndGlidesOtherwise)
{
    ShelvingFilter s;
    s.SetSampleRate (44100.0f, 44100.0f, 1);
    s.Initialize (1000.0f, -2.0f, true, true);
    s.Initialize (2000.0f, -10.0f, true, false);
    EXPECT_EQ (s.m_frequency, 1000.0f); // glides: nothing moved yet
    s.Process (0.0f);
    EXPECT_NEAR (s.m_frequency, 1000.0f + 1000.0f / 32.0f, 1e-3f);

    ShelvingFilter z;
    z.SetSampleRate (44100.0f, 44100.0f, 1);
    z.Initialize (1000.0f, 0.0f, true, true);
    z.Initialize (3000.0f, -6.0f, true, false); // the near-zero gain test makes it jump
    EXPECT_EQ (z.m_frequency, 3000.0f);
    EXPECT_EQ (z.m_gain, -6.0f);

    // A -2 dB high shelf: unity at DC, -2 dB near Nyquist.
    double dc = 0.0, ny = 0.0;
    ShelvingFilter h;
    h.SetSampleRate (44100.0f, 44100.0f, 1);
    h.Initialize (1000.0f, -2.0f, true, true);
    for (int i = 0; i < 4000; ++i)
    {
        dc = h.Process (1.0f);
    }
    ShelvingFilter h2;
    h2.SetSampleRate (44100.0f, 44100.0f, 1);
    h2.Initialize (1000.0f, -2.0f, true, true);
    for (int i = 0; i < 4000; ++i)
        ny = std::fabs (h2.Process ((i & 1) != 0 ? 1.0f : -1.0f));
    EXPECT_NEAR (dc, 1.0, 1e-4);
    EXPECT_NEAR (20.0 * std::log10 (ny), -2.0, 0.05);
}

TEST (TimeBlocks, ShelfStaysStableWithItsCornerAboveNyquist)
{
    // The reverb's damping corner reaches 20 kHz: above the Nyquist
    // frequency of every rate below 40 kHz.
    for (const float rate : { 8000.0f, 22050.0f, 32000.0f, 44100.0f })
        for (const float corner : { 500.0f, 11468.0f, 15000.0f, 20000.0f })
            for (const float gain : { -24.0f, -2.0f, 10.0f })
            {
                ShelvingFilter s;
                s.SetSampleRate (rate, rate, 1);
                s.Initialize (corner, gain, true, true);
                float peak = 0.0f;
                for (int i = 0; i < 20000; ++i)
                    peak = std::max (peak, std::fabs (s.Process ((i * 7919) % 13 < 6 ? 1.0f : -1.0f)));
                EXPECT_TRUE (std::isfinite (peak) && peak < 8.0f) << rate << " Hz, corner " << corner << ", " << gain << " dB: " << peak;
            }
}

class AllPassDelayTest : public TimeFxTest::LibraryTest
{
};

TEST_F (AllPassDelayTest, ModulatorsShareTheFixedRateAndOneSampleBlocksJump)
{
    AllPassDelay a, b;
    a.SetSampleRate (44100.0f, 44100.0f, 1);
    b.SetSampleRate (44100.0f, 44100.0f, 1);
    EXPECT_NEAR (a.m_lfo.m_increment * 44100.0f, 1.4974912f, 1e-5f);
    EXPECT_EQ (a.m_lfo.m_increment, b.m_lfo.m_increment);
    a.SetMaxDelayTime (1000, 1000, 1000);
    a.Initialize (500, 700, 300, 0.5f);
    a.UpdateDelayTime (1, 1.0f);
    EXPECT_EQ (a.m_stage1.m_increment, 0.0f);
    EXPECT_EQ (a.m_stage1.m_currentDelay, static_cast<float> (a.m_stage1.m_targetDelay));
    EXPECT_LE (std::abs (a.m_stage1.m_targetDelay - 500), 10);
    EXPECT_LE (std::abs (a.m_stage2.m_targetDelay - 700), 14);
    // A longer block ramps.
    a.UpdateDelayTime (10000, 1.0f / 64.0f);
    EXPECT_EQ (a.m_stage1.m_increment,
               (static_cast<float> (a.m_stage1.m_targetDelay) - a.m_stage1.m_currentDelay) * (1.0f / 64.0f));
}
} // namespace
