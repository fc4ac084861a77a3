// The comb-filter array: tuning per mode, feedback laws, bounded
// self-oscillation, glides, and loops longer or shorter than the classic ring.

#include "dsp/effects/TimeFxMath.h"
#include "dsp/effects/VCombArray.h"

#include "TimeEffectsTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace VDSP;
using TimeFxTest::Impulse;
using TimeFxTest::Rig;

namespace
{
class CombArrayTest : public TimeFxTest::LibraryTest
{
};

size_t peakAfter (const std::vector<float>& s, size_t from)
{
    size_t best = from;
    for (size_t i = from; i < s.size(); ++i)
        if (std::fabs (s[i]) > std::fabs (s[best]))
            best = i;
    return best;
}

TEST_F (CombArrayTest, LoopLengthPerModeAndChoice)
{
    const struct
    {
        float mode;
        float delay;
    } cases[] = {
        { 0.0f, 44100.0f / 440.0f },          // "+Ve"
        { 0.4f, 44100.0f / 440.0f },
        { 4.0f, 44100.0f / 880.0f },          // "-Ve": the loop rate doubled
        { 1.0f, 44100.0f / (440.0f * 1.05f) }, // "+VeD": 5 % faster
        { 7.6f, 44100.0f / (880.0f * 1.05f) }, // "-VeH"
        { 8.0f, 44100.0f / (880.0f * 1.05f) },
    };
    for (const auto& c : cases)
    {
        Rig<VCombArray> rig (44100.0f, 64);
        rig.set ("Mode", c.mode);
        rig.run();
        const auto& comb = rig.node->Voices()->m_comb[0];
        EXPECT_NEAR (comb.m_delay, c.delay, 1e-3f) << c.mode;
        EXPECT_EQ (comb.m_sign, c.mode >= 3.5f ? -1.0f : 1.0f);
    }
}

TEST_F (CombArrayTest, MixAndPlainDelay)
{
    Rig<VCombArray> rig (44100.0f, 64);
    std::vector<float> s (4096);
    std::uint32_t seed = 4;
    for (auto& x : s)
        x = 0.3f * TimeFx::Draw (seed);
    rig.set ("WetMix", 0.0f);
    EXPECT_EQ (rig.render ({ s, s }, 64)[0], s);

    // Res 0: no feedback; the wet signal is the shaped input one loop later.
    Rig<VCombArray> plain (48000.0f, 64);
    plain.set ("WetMix", 1.0f);
    plain.set ("Res", 0.0f);
    plain.set ("Pitch", std::log2 (48000.0f / (440.0f * 100.0f))); // a loop of exactly 100 samples
    auto out = plain.render ({ Impulse (2000, 10, 0.1f), Impulse (2000, 10, 0.1f) }, 64);
    EXPECT_EQ (peakAfter (out[0], 0), 110u);
    EXPECT_NEAR (out[0][110], 0.1f, 0.001f); // the input shaped twice, less a little DC
    for (size_t i = 300; i < 2000; ++i)
        ASSERT_LT (std::fabs (out[0][i]), 1e-3f);

    // FineTune and FineTuneMode are stored but change nothing.
    Rig<VCombArray> a (44100.0f, 64), b (44100.0f, 64);
    b.set ("FineTune", 50.0f);
    b.set ("FineTuneMode", 1.0f);
    EXPECT_EQ (a.render ({ s, s }, 64), b.render ({ s, s }, 64));
}

TEST_F (CombArrayTest, FullResonanceRingsBoundedAndSurvivesReset)
{
    Rig<VCombArray> rig (44100.0f, 64);
    rig.set ("WetMix", 1.0f);
    rig.set ("Res", 1.2f);
    const size_t len = 44100;
    auto out = rig.render ({ Impulse (len, 0, 0.5f), std::vector<float> (len) }, 64);
    float late = 0.0f;
    for (size_t i = len - 4410; i < len; ++i)
        late = std::max (late, std::fabs (out[0][i]));
    EXPECT_GT (late, 0.05f);
    EXPECT_LT (late, 1.5f);
    rig.node->Reset();
    auto after = rig.render ({ std::vector<float> (640), std::vector<float> (640) }, 64);
    EXPECT_GT (*std::max_element (after[0].begin(), after[0].end()), 0.05f);
}

TEST_F (CombArrayTest, PitchChangesGlideHalfWayPerBlock)
{
    Rig<VCombArray> rig (44100.0f, 64);
    rig.run();
    const auto& comb = rig.node->Voices()->m_comb[0];
    const float start = comb.m_delay;
    rig.set ("Pitch", 1.0f);
    rig.run();
    const float target = start * 0.5f;
    EXPECT_NEAR (comb.m_delay, start + (target - start) * 0.5f, 1e-3f);
}

TEST_F (CombArrayTest, LoopsBeyondTheClassicRingAndBelowTheReadReach)
{
    // Pitch -6 octaves: a loop of about 10 800 samples, longer than 4096; the
    // ring holds it, so the echo comes one whole loop later.
    Rig<VCombArray> low (44100.0f, 64);
    low.info.m_referenceFrequency = 261.63f;
    low.set ("WetMix", 1.0f);
    low.set ("Res", 0.0f);
    low.set ("Pitch", -6.0f);
    const size_t len = 16000;
    auto out = low.render ({ Impulse (len, 10, 0.1f), std::vector<float> (len) }, 64);
    const float loop = 44100.0f / (261.63f / 64.0f);
    EXPECT_NEAR (static_cast<double> (peakAfter (out[0], 20)), 10.0 + loop, 2.0);

    // "-VeD" at Pitch 6: the loop would be 1.25 samples; it is held at the
    // shortest the read allows, so no sample comes back a ring later.
    Rig<VCombArray> high (44100.0f, 64);
    high.set ("WetMix", 1.0f);
    high.set ("Res", 0.0f);
    high.set ("Mode", 5.0f);
    high.set ("Pitch", 6.0f);
    const int ring = high.node->Voices()->m_ring[0].m_size;
    const size_t n = static_cast<size_t> (ring) + 2000;
    auto hi = high.render ({ Impulse (n, 100, 0.5f), std::vector<float> (n) }, 64);
    for (size_t i = static_cast<size_t> (ring) - 50; i < static_cast<size_t> (ring) + 400; ++i)
        ASSERT_LT (std::fabs (hi[0][i]), 1e-4f) << i;
}
} // namespace
