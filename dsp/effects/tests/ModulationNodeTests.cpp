// The choruses, flangers, Lirenth chorus, phaser and phase array: their laws
// on small buffers and the worked examples.

#include "dsp/effects/TimeFxMath.h"
#include "dsp/effects/VChorus.h"
#include "dsp/effects/VFlanger.h"

#include "TimeEffectsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace VDSP;
using TimeFxTest::Impulse;
using TimeFxTest::Rig;

namespace
{
class ModulationTest : public TimeFxTest::LibraryTest
{
};

std::vector<float> noiseSignal (size_t len, std::uint32_t seed, float a = 0.5f)
{
    std::vector<float> s (len);
    for (auto& x : s)
        x = a * TimeFx::Draw (seed);
    return s;
}

TEST_F (ModulationTest, ChorusLinesReachTheDeepestTap)
{
    const struct
    {
        float rate;
        bool mono;
        float centre;
        int size;
    } cases[] = {
        { 44100.0f, false, 661.5f, 2048 },
        { 48000.0f, false, 720.0f, 4096 }, // 2.99 x 720 + 3 needs more than 2048
        { 32000.0f, false, 480.0f, 2048 },
        { 1000.0f, false, 15.0f, 64 },
        { 44100.0f, true, 1440.0f, 8192 },
    };
    for (const auto& c : cases)
    {
        if (c.mono)
        {
            Rig<VChorus> rig (c.rate, 64);
            EXPECT_EQ (rig.node->Voices()->m_s.m_centre, c.centre);
            EXPECT_EQ (rig.node->Voices()->m_s.m_line.m_size, c.size);
        }
        else
        {
            Rig<VChorusS> rig (c.rate, 64);
            EXPECT_EQ (rig.node->Voices()->m_s.m_centre, c.centre) << c.rate;
            EXPECT_EQ (rig.node->Voices()->m_s.m_line.m_size, c.size) << c.rate;
        }
    }

    // At full depth every tap reads audio it has already written, never a
    // sample that wrapped round the ring: the output equals that of the same
    // chorus on a much longer line (up to the interpolation's rounding, as
    // the four read points depend on the position's sign in the ring).
    Rig<VChorusS> rig (32000.0f, 64), wide (32000.0f, 64);
    wide.node->Voices()->m_s.SizeLine (1 << 16);
    std::vector<float> tone (32000 * 6);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * std::sin (0.031f * static_cast<float> (i)) + 0.2f * std::sin (0.0113f * static_cast<float> (i));
    std::vector<std::vector<float>> outs;
    for (auto* r : { &rig, &wide })
    {
        r->set ("Depth", 1.0f);
        r->set ("Freq", 5.0f);
        outs.push_back (r->render ({ tone, tone }, 64)[0]);
    }
    float worst = 0.0f;
    for (size_t i = 0; i < tone.size(); ++i)
        worst = std::max (worst, std::fabs (outs[0][i] - outs[1][i]));
    EXPECT_LT (worst, 1e-3f);
}

TEST_F (ModulationTest, ChorusAtZeroDepthIsTheCentreDelay)
{
    Rig<VChorusS> rig (48000.0f, 64);
    rig.set ("Depth", 0.0f);
    std::vector<float> l = Impulse (2000, 10), r (2000, 0.0f);
    auto out = rig.render ({ l, r }, 64);
    EXPECT_FLOAT_EQ (out[0][10], 0.5f);
    EXPECT_NEAR (out[0][730], 0.5f, 1e-4f); // 0.5 x 2 x the line's 0.5 (L + R)
    EXPECT_NEAR (out[1][730], 0.5f, 1e-4f);
    EXPECT_EQ (out[1][10], 0.0f);

    // "Spread" 0: both outputs carry the mean of the two sums.
    rig.set ("Spread", 0.0f);
    auto noise = noiseSignal (4000, 2);
    auto mixed = rig.render ({ noise, noise }, 64);
    for (size_t i = 200; i < noise.size(); ++i)
        ASSERT_NEAR (mixed[0][i], mixed[1][i], 1e-5f);

    // WetMix 0 passes the input unchanged (after the first block's ramp).
    rig.set ("WetMix", 0.0f);
    auto dry = rig.render ({ noise, std::vector<float> (4000) }, 64);
    for (size_t i = 64; i < noise.size(); ++i)
        ASSERT_EQ (dry[0][i], noise[i]);
}

TEST_F (ModulationTest, MonoChorusAndResets)
{
    Rig<VChorus> rig (96000.0f, 64);
    rig.set ("Depth", 0.0f);
    auto out = rig.render ({ Impulse (3000, 5) }, 64);
    EXPECT_FLOAT_EQ (out[0][5], 0.5f);
    EXPECT_NEAR (out[0][5 + 1440], 1.0f, 1e-4f); // four taps of 0.5 x the half-level line

    // Every reset draws new random starting points.
    auto* v = rig.node->Voices();
    rig.node->Reset();
    const float first = v->m_s.m_current[0];
    rig.node->Reset();
    EXPECT_NE (v->m_s.m_current[0], first);
}

TEST_F (ModulationTest, FlangerGainsTapsAndTimeOut)
{
    EXPECT_NEAR (TimeFx::FastRoot (1.0f), 0.99732f, 1e-5f);
    EXPECT_NEAR (TimeFx::FastRoot (0.05f), 0.22360f, 1e-4f);
    EXPECT_EQ (TimeFx::FastRoot (0.0f), 0.0f);

    Rig<VFlanger> rig (44100.0f, 64);
    EXPECT_EQ (rig.node->Voices()->m_line.m_size, 1024);
    EXPECT_EQ (rig.node->ControlOutIndex ("TimeOut"), 0);
    EXPECT_EQ (rig.node->ControlInNamed ("Mode")->GetMax(), 1.0f);

    // Freq 0 keeps the sweep at zero delay: "-ve" cancels, "+ve" doubles the fixed tap.
    rig.set ("Freq", 0.0f);
    rig.set ("Feedback", 0.0f);
    rig.set ("Mode", 0.5f);
    auto cancelled = rig.render ({ Impulse (256, 10, 0.1f) }, 64);
    for (size_t i = 0; i < 256; ++i)
        ASSERT_NEAR (cancelled[0][i], 0.0f, 1e-6f) << i;
    rig.set ("Mode", 0.3f);
    rig.node->Reset();
    auto doubled = rig.render ({ Impulse (256, 10, 0.1f) }, 64);
    EXPECT_NEAR (doubled[0][12], TimeFx::Saturate (0.99732f * 0.1f), 1e-4f);

    // Pos 10 ms, Depth 0, settled: TimeOut 0.5.
    rig.set ("Freq", 5.0f);
    rig.set ("Pos", 0.01f);
    rig.set ("Depth", 0.0f);
    rig.render ({ std::vector<float> (88200) }, 64);
    EXPECT_NEAR (rig.node->ControlOutValues (0)[0], 0.5f, 1e-3f);
}

TEST_F (ModulationTest, StereoFlangerPhaseAndSpread)
{
    Rig<VFlangerS> rig (48000.0f, 64);
    EXPECT_EQ (rig.node->Voices()->m_line[1].m_size, 1024);
    rig.set ("Freq", 3.0f);
    rig.set ("Depth", 0.8f);
    rig.set ("Phase", 0.0f);
    auto noise = noiseSignal (8000, 7);
    auto same = rig.render ({ noise, noise }, 64);
    EXPECT_EQ (same[0], same[1]);

    rig.set ("Phase", 0.5f);
    auto spread = rig.render ({ noise, noise }, 64);
    EXPECT_NE (spread[0], spread[1]);
    float peak = 0.0f;
    for (const float x : spread[0])
        peak = std::max (peak, std::fabs (x));
    EXPECT_LT (peak, 2.0f);
}
} // namespace

//==============================================================================
#include "dsp/effects/VPhaseArray.h"
#include "dsp/effects/VPhaser12.h"

namespace
{
TEST_F (ModulationTest, PhaserModesRatesAndMix)
{
    Rig<VPhaser12> rig (44100.0f, 64);
    EXPECT_EQ (rig.node->ControlInNamed ("Mode")->GetValue(), 6.0f);
    EXPECT_EQ (rig.node->ControlInNamed ("Sync")->GetValue(), 1.0f);
    const struct
    {
        float mode;
        int stages;
        float polarity;
    } modes[] = { { 0.49f, 4, 1.0f }, { 1.0f, 4, -1.0f }, { 2.6f, 6, -1.0f }, { 6.5f, 12, -1.0f }, { 9.0f, 12, -1.0f } };
    for (const auto& m : modes)
    {
        rig.set ("Mode", m.mode);
        rig.run();
        EXPECT_EQ (rig.node->Voices()->m_stages, m.stages) << m.mode;
        EXPECT_EQ (rig.node->Voices()->m_polarity, m.polarity) << m.mode;
    }

    // Tempo-synced rates at 120 BPM (2 beats per second).
    const struct
    {
        float v, cyclesPerBeat;
    } rates[] = { { -1.0f, 0.5f }, { -2.0f / 3.0f, 2.0f / 3.0f }, { -1.0f / 3.0f, 0.75f }, { 0.0f, 1.0f },
                  { 1.0f / 3.0f, 4.0f / 3.0f }, { 2.0f / 3.0f, 1.5f }, { 1.0f, 2.0f } };
    for (const auto& r : rates)
        EXPECT_NEAR (VPhaser12::RateHz (r.v, 1.0f, 2.0f), 2.0f * r.cyclesPerBeat, 0.01f * r.cyclesPerBeat) << r.v;
    EXPECT_NEAR (VPhaser12::RateHz (3.0f, 0.0f, 2.0f), 16.0f, 1e-3f);

    // WetMix 0 (the default) is the dry input exactly; 1 is the chain alone.
    auto noise = noiseSignal (4096, 11);
    rig.set ("WetMix", 0.0f);
    auto dry = rig.render ({ noise, noise }, 64);
    EXPECT_EQ (dry[0], noise);
    EXPECT_EQ (dry[1], noise);

    // Depth 0, four positive stages, no feedback: a static all-pass chain
    // keeps the energy of a long input.
    rig.set ("WetMix", 1.0f);
    rig.set ("Mode", 0.0f);
    rig.set ("Res", 0.0f);
    rig.set ("Depth", 0.0f);
    rig.set ("Pitch", 2.0f);
    auto small = noiseSignal (44100, 12, 0.05f);
    auto wet = rig.render ({ small, small }, 64);
    double ein = 0.0, eout = 0.0;
    for (size_t i = 4410; i < small.size(); ++i)
    {
        ein += static_cast<double> (small[i]) * small[i];
        eout += static_cast<double> (wet[0][i]) * wet[0][i];
    }
    EXPECT_NEAR (eout / ein, 1.0, 0.05);
}

TEST_F (ModulationTest, PhaserClipsLoudInput)
{
    Rig<VPhaser12> rig (48000.0f, 16);
    rig.set ("WetMix", 1.0f);
    rig.set ("Mode", 6.0f);
    std::vector<float> loud (16, 4.0f);
    loud[0] = 0.0f;
    auto out = rig.render ({ loud, loud }, 16);
    for (const float x : out[0])
        EXPECT_LE (std::fabs (x), 2.5f);
    EXPECT_EQ (rig.node->Voices()->m_xL[0], 1.0f); // 4 clipped to 2, saturated to 1 before the chain
}

TEST_F (ModulationTest, PhaseArrayLaws)
{
    float p[4];
    VPhaseArray::Pitches (1, 0.0f, 0.05f, p); // mode B below a semitone: oscillator 1 on pitch
    EXPECT_EQ (p[1], 0.0f);
    VPhaseArray::Pitches (2, 0.0f, 0.05f, p);
    EXPECT_EQ (p[1], 0.0f);
    VPhaseArray::Pitches (0, 1.0f, 0.0f, p);
    EXPECT_EQ (p[3], 1.0f);

    float G[4];
    VPhaseArray::StackGains (2.5f, G);
    EXPECT_NEAR (G[0], 0.632f, 0.002f);
    EXPECT_EQ (G[1], G[0]);
    EXPECT_NEAR (G[2], 0.5f * G[0], 1e-6f);
    EXPECT_EQ (G[3], 0.0f);
    VPhaseArray::StackGains (4.0f, G);
    EXPECT_NEAR (G[3], 0.5f, 0.002f);
    VPhaseArray::StackGains (-1.0f, G);
    EXPECT_EQ (G[0], 0.0f);

    Rig<VPhaseArray> rig (44100.0f, 64);
    // Silence in, silence out; WetMix 0 is the dry input.
    auto quiet = rig.render ({ std::vector<float> (2048), std::vector<float> (2048) }, 64);
    EXPECT_EQ (*std::max_element (quiet[0].begin(), quiet[0].end()), 0.0f);
    auto noise = noiseSignal (2048, 13);
    rig.set ("WetMix", 0.0f);
    auto dry = rig.render ({ noise, noise }, 64);
    EXPECT_EQ (dry[0], noise);

    // Attack, Release and DepthComp leave the sound unchanged.
    rig.set ("WetMix", 0.7f);
    rig.set ("Depth", 0.4f);
    rig.set ("Stack", 3.3f);
    rig.set ("Width", 1.0f);
    rig.node->Reset();
    auto a = rig.render ({ noise, noise }, 64);
    rig.set ("Attack", 0.05f);
    rig.set ("Release", 0.9f);
    rig.set ("DepthComp", 1.0f);
    rig.node->Reset();
    auto b = rig.render ({ noise, noise }, 64);
    EXPECT_EQ (a[0], b[0]);
    EXPECT_EQ (a[1], b[1]);
    EXPECT_NE (a[0], a[1]);
}
} // namespace

//==============================================================================
#include "dsp/effects/VChorusLirenth.h"

namespace
{
TEST_F (ModulationTest, LirenthTablesAndModes)
{
    Rig<VChorusLirenth> rig (44100.0f, 64);
    const auto& t = rig.node->m_tables;
    auto range = [] (const float* table, float& lo, float& hi) {
        lo = *std::min_element (table, table + 1024);
        hi = *std::max_element (table, table + 1024);
    };
    float lo, hi;
    range (t[0], lo, hi);
    EXPECT_NEAR (lo, -1.014f, 0.005f);
    EXPECT_NEAR (hi, -0.014f, 0.005f);
    EXPECT_EQ (t[0][1024], t[0][0]);
    range (t[2], lo, hi);
    EXPECT_NEAR (lo, -1.0f, 1e-5f);
    EXPECT_NEAR (hi, 0.0f, 1e-5f);
    for (int m : { 3, 4, 5 })
    {
        range (t[m], lo, hi);
        EXPECT_NEAR (lo, 0.0f, 1e-5f);
        EXPECT_NEAR (hi, 1.0f, 1e-5f);
    }
    EXPECT_EQ (std::memcmp (t[4], t[5], sizeof (t[4])), 0);

    const struct
    {
        float value;
        int mode;
    } modes[] = { { 0.5f, 1 }, { 3.49f, 3 }, { 7.0f, 5 }, { 0.4f, 0 } };
    for (const auto& m : modes)
    {
        rig.set ("Mode", m.value);
        rig.run();
        EXPECT_EQ (rig.node->Voices()->m_mode, m.mode) << m.value;
        // Every tap of every mode sits within the line, well under 15 ms.
        for (int j = 0; j < 3; ++j)
            EXPECT_LT (rig.node->Voices()->m_D[j], 0.0073f * 44100.0f);
    }
}

TEST_F (ModulationTest, LirenthPowerMonoInputAndMix)
{
    Rig<VChorusLirenth> rig (48000.0f, 64);
    rig.node->SetAudioInP (1, nullptr); // mono input: In1 feeds both sides
    auto noise = noiseSignal (4096, 21);
    auto out = rig.render ({ noise, std::vector<float> (4096) }, 64);
    EXPECT_EQ (out[0], out[1]); // Spread 0 centres every tap
    rig.set ("Spread", 1.0f);
    out = rig.render ({ noise, std::vector<float> (4096) }, 64);
    EXPECT_NE (out[0], out[1]);

    // WetMix 1.5: -0.5 times the dry signal plus 1.5 times the wet one.
    rig.node->Reset();
    rig.set ("WetMix", 1.0f);
    auto full = rig.render ({ noise, noise }, 64);
    rig.node->Reset();
    rig.set ("WetMix", 1.5f);
    auto over = rig.render ({ noise, noise }, 64);
    for (size_t i = 0; i < noise.size(); ++i)
        ASSERT_NEAR (over[0][i], -0.5f * noise[i] + 1.5f * full[0][i], 1e-5f) << i;

    // Power off passes the input through and empties the line once.
    rig.set ("Power", 0.49f);
    auto bypass = rig.render ({ noise, noise }, 64);
    EXPECT_EQ (bypass[0], noise);
    const auto& line = rig.node->Voices()->m_line;
    for (int k = 0; k < line.m_size; ++k)
        ASSERT_EQ (line.m_data[k], 0.0f);
}
} // namespace
