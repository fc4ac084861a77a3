// The tempo delays: time laws, echo positions of the taps, swing, width,
// summing, clamps, and the dirty delay's clock filters and repeatability.

#include "dsp/effects/TimeFxMath.h"
#include "dsp/effects/VDelayTempo.h"

#include "TimeEffectsTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace VDSP;
using TimeFxTest::Impulse;
using TimeFxTest::Rig;

namespace
{
class DelayTest : public TimeFxTest::LibraryTest
{
};

size_t peakIndex (const std::vector<float>& s, size_t from = 0)
{
    size_t best = from;
    for (size_t i = from; i < s.size(); ++i)
        if (std::fabs (s[i]) > std::fabs (s[best]))
            best = i;
    return best;
}

/** Open filters, full wet, no feedback: the taps show the loop delay. */
template <class Node>
void cleanSettings (Rig<Node>& rig)
{
    rig.set ("WetMix", 1.0f);
    rig.set ("Feedback", 0.0f);
    rig.set ("LowCut", -1.0f);   // 1 Hz
    rig.set ("HighCut", 15.6f);  // 100 kHz
}

TEST_F (DelayTest, TimeFollowsTempoOrSeconds)
{
    const struct
    {
        float time, sync, seconds, tolerance;
    } cases[] = {
        { -4.0f, 1.0f, 0.03125f, 1e-6f },         // 1/64 note at 120 BPM
        { 0.0f, 1.0f, 0.5f, 1e-6f },              // one beat
        { -1.0f / 3.0f, 1.0f, 0.375f, 0.002f },   // dotted eighth
        { 1.0f / 3.0f, 1.0f, 2.0f / 3.0f, 0.003f }, // half-note triplet
        { 3.0f, 1.0f, 4.0f, 1e-5f },              // eight beats
        { 1.0f, 0.0f, 1.0f, 1e-6f },              // seconds mode
        { -4.0f, 0.0f, 0.03125f, 1e-6f },
        { 12.0f, 1.0f, 768000.0f / 44100.0f, 1e-3f }, // held at the maximum (8 s at 96 kHz)
        { -12.0f, 0.0f, 2.0f / 44100.0f, 1e-7f },     // held at 2 samples
    };
    for (const auto& c : cases)
    {
        Rig<VDelayStereo> rig (44100.0f, 64);
        rig.set ("Time", c.time);
        rig.set ("Sync", c.sync);
        rig.run();
        EXPECT_NEAR (rig.node->Voices()->m_targetDelay / 44100.0f, c.seconds, c.seconds * c.tolerance + 1e-7f)
            << c.time << " " << c.sync;
    }
}

TEST_F (DelayTest, SettledTapsSitAtTheSwingFractions)
{
    // Swing 0: both taps at 1378 samples (31.25 ms); Swing 1: right tap at half.
    for (const float swing : { 0.0f, 1.0f })
    {
        Rig<VDelayStereo> rig (44100.0f, 64);
        cleanSettings (rig);
        rig.set ("Swing", swing);
        const size_t settle = 44100;
        std::vector<float> l (settle + 4000, 0.0f), r (settle + 4000, 0.0f);
        l[settle] = 0.5f;
        r[settle] = 0.5f;
        auto out = rig.render ({ l, r }, 64);
        EXPECT_EQ (peakIndex (out[0], settle), settle + 1378);
        EXPECT_NEAR (out[0][settle + 1378], 0.5f, 0.01f);
        const size_t right = peakIndex (out[1], settle);
        if (swing == 0.0f)
            EXPECT_EQ (right, settle + 1378);
        else
            EXPECT_NEAR (static_cast<double> (right), static_cast<double> (settle + 689), 15.0);
    }
}

TEST_F (DelayTest, WidthSwapsAndSumInputFeedsOneLoop)
{
    const size_t settle = 22050;
    std::vector<float> silent (settle + 3000, 0.0f), hit = silent;
    hit[settle] = 0.5f;
    {
        // Width -1: the left input's echo comes out on Out2.
        Rig<VDelayStereo> rig (44100.0f, 64);
        cleanSettings (rig);
        rig.set ("Swing", 0.0f);
        rig.set ("Width", -1.0f);
        auto out = rig.render ({ hit, silent }, 64);
        EXPECT_NEAR (out[1][settle + 1378], 0.5f, 0.01f);
        EXPECT_NEAR (out[0][settle + 1378], 0.0f, 1e-4f);
    }
    {
        // SumInput on: the mean of both inputs runs in the left loop, read by both taps.
        Rig<VDelayStereo> rig (44100.0f, 64);
        cleanSettings (rig);
        rig.set ("Swing", 0.0f);
        rig.set ("SumInput", 1.0f);
        auto out = rig.render ({ silent, hit }, 64);
        EXPECT_NEAR (out[0][settle + 1378], 0.25f, 0.01f);
        EXPECT_NEAR (out[1][settle + 1378], 0.25f, 0.01f);
    }
}

TEST_F (DelayTest, WetMixLawAndDryPassThrough)
{
    Rig<VDelayStereo> rig (48000.0f, 32);
    rig.set ("WetMix", 0.0f);
    std::vector<float> s (4000);
    std::uint32_t seed = 3;
    for (auto& x : s)
        x = TimeFx::Draw (seed);
    auto out = rig.render ({ s, s }, 32);
    // The dry gain ramps from 1 to 1 and the wet gain from 1 toward 0 in the first block.
    for (size_t i = 64; i < s.size(); ++i)
        ASSERT_EQ (out[0][i], s[i]) << i;
}

TEST_F (DelayTest, MonoTapAndRepeats)
{
    Rig<VDelayMono> rig (44100.0f, 64);
    ASSERT_EQ (rig.node->ControlInCount(), 8);
    EXPECT_EQ (rig.node->ControlInIndex ("Width"), -1);
    cleanSettings (rig);
    rig.set ("Swing", -1.0f); // one tap at half the loop
    rig.set ("Feedback", 0.5f);
    const size_t settle = 44100;
    std::vector<float> s (settle + 5000, 0.0f);
    s[settle] = 0.5f;
    auto out = rig.render ({ s }, 64);
    const size_t first = peakIndex (out[0], settle);
    EXPECT_NEAR (static_cast<double> (first), static_cast<double> (settle + 689), 15.0);
    // The next echo is one loop later, at about half level.
    const size_t second = peakIndex (out[0], first + 100);
    EXPECT_NEAR (static_cast<double> (second - first), 1378.0, 2.0);
    EXPECT_NEAR (std::fabs (out[0][second]) / std::fabs (out[0][first]), 0.47, 0.05); // 0.5 x sat(0.5) / 0.5
}

TEST_F (DelayTest, DirtyClockFiltersAndRepeatability)
{
    Rig<VDelayStereoDirty> rig (44100.0f, 64);
    ASSERT_EQ (rig.node->ControlInCount(), 12);
    EXPECT_EQ (rig.node->ControlInIndex ("AntiAlias"), 11);
    rig.run();
    const auto* v = rig.node->Voices();
    // BaseTime equal to Time: an 8 kHz clock; low-passes at 1.3 - 0.5 of it, high-passes at 0.85.
    EXPECT_NEAR (v->m_loopChain[0].freq * 44100.0f, 6400.0f, 0.5f);
    EXPECT_NEAR (v->m_tapChain[1].freq * 44100.0f, 6400.0f, 0.5f);
    EXPECT_NEAR (v->m_loopChain[4].freq * 44100.0f, 6800.0f, 0.5f);
    EXPECT_EQ (v->m_loopChain[0].type, 3);
    EXPECT_EQ (v->m_loopChain[2].type, 6);

    // Silence stays silent but for the filters' anti-denormal offsets (the
    // quantiser maps 0 to 0 with no envelope).
    auto quiet = rig.render ({ std::vector<float> (3000), std::vector<float> (3000) }, 64);
    for (const float x : quiet[0])
        ASSERT_LT (std::fabs (x), 1e-5f);

    // A reset restarts the clock and the noise: the same input gives the same output.
    std::vector<float> s (6000);
    std::uint32_t seed = 9;
    for (auto& x : s)
        x = 0.5f * TimeFx::Draw (seed);
    rig.set ("WetMix", 0.7f);
    rig.node->Reset();
    auto a = rig.render ({ s, s }, 64);
    rig.node->Reset();
    auto b = rig.render ({ s, s }, 64);
    EXPECT_EQ (a[0], b[0]);
    EXPECT_EQ (a[1], b[1]);
    EXPECT_NE (a[0], s);
}
} // namespace

//==============================================================================
#include "dsp/effects/VPatternDelay.h"

namespace
{
/** Only tap 1, at 0 dB, centred, unfiltered, fully wet; the repeat loop off. */
void oneTap (Rig<VPatternDelay>& rig)
{
    rig.set ("Repeat-In", 0.0f);
    for (const char* name : { "2-In", "3-In", "4-In" })
        rig.set (name, 0.0f);
    rig.set ("1-Level", 0.0f);
    rig.set ("1-Steps", 0.0f); // one step
    rig.set ("1-Blend", 0.0f);
}

TEST_F (DelayTest, PatternDelayPortsAndStepLaws)
{
    Rig<VPatternDelay> rig (48000.0f, 64);
    ASSERT_EQ (rig.node->ControlInCount(), 37);
    EXPECT_EQ (rig.node->ControlInIndex ("2-In"), 16);
    EXPECT_EQ (rig.node->ControlInIndex ("4-Blend"), 36);
    EXPECT_EQ (rig.node->ControlInNamed ("StepLength")->GetValue(), 5.0f);
    EXPECT_EQ (rig.node->ControlInNamed ("Repeat-Steps")->GetValue(), 15.0f);
    EXPECT_EQ (rig.node->Voices()->m_repeat.m_buffer1.m_size, 524288);

    const struct
    {
        float stepLength, steps, delay;
    } cases[] = {
        { 5.0f, 15.0f, 16.0f * 6000.0f }, // "1/16", "16": 2 s
        { 5.0f, 15.5f, 17.0f * 6000.0f }, // a modulated count rounds up to 17 steps
        { 9.7f, 0.0f, 24000.0f },         // "1/4", one step
        { 0.0f, 2.0f, 3.0f * 0.0104167191f * 240.0f / 120.0f * 48000.0f },
    };
    for (const auto& c : cases)
    {
        rig.set ("StepLength", c.stepLength);
        rig.set ("Repeat-Steps", c.steps);
        rig.set ("3-Steps", c.steps);
        rig.run();
        EXPECT_NEAR (rig.node->Voices()->m_repeat.m_targetDelay, c.delay, 0.01f) << c.stepLength << " " << c.steps;
        EXPECT_NEAR (rig.node->Voices()->m_tapLines[2].m_targetDelay, c.delay, 0.01f);
    }

    // Blend weights: a triangular crossfade over the five responses.
    rig.set ("1-Blend", 0.125f);
    rig.run();
    const auto& ts = rig.node->Voices()->m_taps;
    EXPECT_FLOAT_EQ (ts.w[0][0], 0.5f);
    EXPECT_FLOAT_EQ (ts.w[1][0], 0.5f);
    EXPECT_EQ (ts.w[2][0], 0.0f);
    // "-oodB" silences a tap exactly.
    rig.set ("2-Level", -10.0f);
    rig.run();
    EXPECT_EQ (ts.left[1], 0.0f);
    EXPECT_EQ (ts.right[1], 0.0f);
}

TEST_F (DelayTest, PatternDelayTapEchoAndMix)
{
    Rig<VPatternDelay> rig (48000.0f, 64);
    oneTap (rig);
    const size_t len = 8000;
    auto out = rig.render ({ Impulse (len, 100, 0.01f), std::vector<float> (len) }, 64);
    // 0.5 before the filter, 0.5 from the pan law, 2 from the wet gain.
    EXPECT_NEAR (out[0][100 + 6000], 0.01f * 0.5f * 0.98363f, 2e-5f);
    EXPECT_NEAR (out[1][100 + 6000], out[0][100 + 6000], 1e-9f);
    EXPECT_EQ (out[0][100 + 5999], 0.0f);

    // Tap 1 hears only the left input.
    rig.node->Reset();
    auto right = rig.render ({ std::vector<float> (len), Impulse (len, 100, 0.01f) }, 64);
    for (size_t i = 0; i < len; ++i)
        ASSERT_EQ (right[0][i], 0.0f);

    // WetMix 0 passes the input unchanged; "Repeat-Drive" changes nothing.
    rig.set ("WetMix", 0.0f);
    std::vector<float> s (len);
    std::uint32_t seed = 17;
    for (auto& x : s)
        x = 0.5f * TimeFx::Draw (seed);
    auto dry = rig.render ({ s, s }, 64);
    EXPECT_EQ (dry[0], s);

    Rig<VPatternDelay> a (48000.0f, 64), b (48000.0f, 64);
    a.set ("Repeat-Steps", 0.0f);
    b.set ("Repeat-Steps", 0.0f);
    b.set ("Repeat-Drive", 1.0f);
    EXPECT_EQ (a.render ({ s, s }, 64), b.render ({ s, s }, 64));
}

TEST_F (DelayTest, PatternDelayRepeatLoop)
{
    // Repeat-Mix 0: the loop records (input + its own output) x Regen through
    // its filters, one loop delay plus a sample per round.
    Rig<VPatternDelay> rig (48000.0f, 64);
    for (const char* name : { "1-In", "2-In", "3-In", "4-In" })
        rig.set (name, 0.0f);
    rig.set ("StepLength", 9.0f); // "1/4": 24000 samples per step
    rig.set ("Repeat-Steps", 0.0f);
    rig.set ("Repeat-Mix", 0.0f);
    rig.set ("Repeat-Regen", 1.0f);
    const size_t len = 60000;
    rig.render ({ Impulse (len, 10, 0.5f), std::vector<float> (len) }, 64);
    const auto& rep = rig.node->Voices()->m_repeat;
    // The first pass was written at sample 10 (write index 11); the read of
    // the second round sees it 24000 samples later.
    float peak = 0.0f;
    for (int k = 0; k < rep.m_buffer1.m_size; ++k)
        peak = std::max (peak, std::fabs (rep.m_buffer1.m_data[k]));
    EXPECT_GT (peak, 0.1f); // 0.5 x Regen 1, through the 80 Hz high-pass and 8 kHz low-pass
    EXPECT_LT (peak, 0.5f);

    // "Repeat-In" off: the loop receives silence and empties within one loop.
    rig.set ("Repeat-In", 0.0f);
    rig.render ({ std::vector<float> (30000), std::vector<float> (30000) }, 64);
    float rest = 0.0f;
    for (int k = 0; k < 24000; ++k)
        rest = std::max (rest, std::fabs (rep.m_buffer1.m_data[(rep.m_writeIndex - k) & rep.m_buffer1.m_mask]));
    EXPECT_LT (rest, 1e-6f);
}
} // namespace

namespace
{
TEST_F (DelayTest, PatternDelayWithoutTempoStaysFinite)
{
    // No tempo (0 BPM) gives an endless step: it is held at 2^24 samples, so
    // every read position stays a number (folded into the line).
    Rig<VPatternDelay> rig (44100.0f, 64);
    rig.info.m_tempo = 0.0f;
    rig.info.m_inverseTempo = 1.0f / rig.info.m_tempo;
    std::vector<float> s (2048, 0.25f);
    auto out = rig.render ({ s, s }, 64);
    for (const float x : out[0])
        ASSERT_TRUE (std::isfinite (x));
    EXPECT_EQ (rig.node->Voices()->m_tapLines[0].m_targetDelay, 16.0f * 16777216.0f);
    rig.info.m_inverseTempo = std::nanf ("");
    out = rig.render ({ s, s }, 64);
    for (const float x : out[0])
        ASSERT_TRUE (std::isfinite (x));
    EXPECT_EQ (rig.node->Voices()->m_tapLines[0].m_targetDelay, 16.0f);
}
} // namespace
