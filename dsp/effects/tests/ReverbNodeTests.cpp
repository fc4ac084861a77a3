// The brand reverb (engine, late core and node) and the comb/all-pass reverb.

#include "dsp/effects/TimeFxMath.h"
#include "dsp/effects/VMorvantixReverb.h"

#include "TimeEffectsTestSupport.h"

#include <cmath>

using namespace VDSP;
using TimeFxTest::Rig;

namespace
{
class ReverbTest : public TimeFxTest::LibraryTest
{
};

double energy (const std::vector<float>& s, size_t from = 0, size_t to = ~size_t (0))
{
    double e = 0.0;
    for (size_t i = from; i < s.size() && i < to; ++i)
        e += static_cast<double> (s[i]) * s[i];
    return e;
}

TEST_F (ReverbTest, CoreLengthsFollowSizeAndRate)
{
    const struct
    {
        float rate, size;
        int apd, l1, l2, l3;
    } cases[] = {
        { 44100.0f, 0.0f, 0, 165, 215, 264 },   { 44100.0f, 0.0f, 3, 225, 293, 360 },
        { 44100.0f, 0.5f, 0, 908, 1180, 1452 }, { 44100.0f, 0.5f, 1, 1320, 1716, 2112 },
        { 44100.0f, 1.0f, 1, 2400, 3120, 3840 }, { 48000.0f, 1.0f, 0, 1796, 2335, 2873 },
    };
    for (const auto& c : cases)
    {
        TolverbCore core;
        core.SetSampleRate (c.rate, c.rate, 1);
        core.Initialize (c.size, 0.25f, 0.5f, 0.5f, 0.5f);
        const AllPassDelay& a = core.m_apd[c.apd];
        EXPECT_EQ (a.m_base1, c.l1) << c.rate << " " << c.size << " apd " << c.apd;
        EXPECT_EQ (a.m_base2, c.l2);
        EXPECT_EQ (a.m_line.m_targetDelay, static_cast<float> (c.l3));
    }
    // Only a size change (after the x 270 mapping) recomputes the lengths.
    TolverbCore core;
    core.SetSampleRate (44100.0f, 44100.0f, 1);
    core.Initialize (0.5f, 0.25f, 0.5f, 0.5f, 0.5f);
    core.m_apd[0].m_base1 = -1;
    core.Initialize (0.5f, 0.9f, 0.1f, 0.9f, 0.5f);
    EXPECT_EQ (core.m_apd[0].m_base1, -1);
    core.Initialize (0.6f, 0.9f, 0.1f, 0.9f, 0.5f);
    EXPECT_EQ (core.m_apd[0].m_base1, 1056);
}

TEST_F (ReverbTest, EngineTargetsOfTheDefaultsAndTheTapLaws)
{
    MorvantixReverb e;
    e.SetBlockSize (64);
    e.SetSampleRate (44100.0f, 44100.0f, 1);
    EXPECT_EQ (e.m_early.m_left.m_size, 524288);
    e.Initialize (0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_NEAR (e.m_inputGain.m_target, 0.99266f, 1e-4f);
    EXPECT_NEAR (e.m_outputGain.m_target, 0.99266f, 1e-4f);
    EXPECT_FLOAT_EQ (e.m_g, 0.5f);
    EXPECT_FLOAT_EQ (e.m_core.m_targetDecay, 0.25f);
    EXPECT_FLOAT_EQ (e.m_core.m_highShelfA.m_targetFrequency, 5375.0f);
    EXPECT_FLOAT_EQ (e.m_core.m_highShelfA.m_targetGain, -13.0f);
    EXPECT_NEAR (e.m_early.m_targetDelayLeft[0], 1000.0f * 5.25f + 1326.3f, 0.1f);
    EXPECT_FLOAT_EQ (e.m_early.m_targetFeedback, 0.25f);

    // Decay 0 and 1: tap gains fall with the tap time.
    for (const float decay : { 0.0f, 1.0f })
    {
        e.Initialize (0.5f, decay, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
        for (int j = 0; j < EarlyReflector::kTaps; ++j)
        {
            const float t = e.m_early.m_targetDelayLeft[j] / 44100.0f;
            EXPECT_NEAR (e.m_early.m_targetGain[j], (0.5f * (1.0f - t) + 0.5f * decay) / 16.0f, 1e-6f);
        }
        EXPECT_FLOAT_EQ (e.m_early.m_targetFeedback, 0.5f * decay);
    }

    MorvantixReverb hi;
    hi.SetBlockSize (64);
    hi.SetSampleRate (96000.0f, 96000.0f, 1);
    EXPECT_EQ (hi.m_early.m_left.m_size, 1048576);
    EXPECT_EQ (hi.m_diffuser[0].m_buffer1.m_size, 131072);
}

TEST_F (ReverbTest, NodePortsMixAndSilence)
{
    Rig<VDSPMorvantixReverb> rig (44100.0f, 64);
    ASSERT_EQ (rig.node->ControlInCount(), 11);
    EXPECT_EQ (rig.node->ControlInIndex ("Damping Freq"), 5);
    EXPECT_EQ (rig.node->ControlInIndex ("damping freq"), -1);
    EXPECT_EQ (rig.node->ControlOutIndex ("TimeOut"), -1);
    EXPECT_STREQ (rig.node->GetDescriptorString(), "Morvantix/FX/A-FXReverb");
    EXPECT_STREQ (rig.node->AudioIn (1)->GetName(), "In2");

    // Silence in, silence out.
    const size_t len = 4096;
    auto quiet = rig.render ({ std::vector<float> (len), std::vector<float> (len) }, 64);
    EXPECT_EQ (energy (quiet[0]) + energy (quiet[1]), 0.0);

    // WetMix 0 passes the input unchanged while the engine runs.
    rig.set ("WetMix", 0.0f);
    std::vector<float> noise (len);
    std::uint32_t s = 1;
    for (auto& x : noise)
        x = TimeFx::Draw (s) * 0.5f;
    auto dry = rig.render ({ noise, noise }, 64);
    EXPECT_EQ (dry[0], noise);
    EXPECT_EQ (dry[1], noise);

    // WetMix 1: only the wet signal, which has a tail.
    rig.set ("WetMix", 1.0f);
    auto wet = rig.render ({ TimeFxTest::Impulse (len * 4), std::vector<float> (len * 4) }, 64);
    EXPECT_GT (energy (wet[0], 8000), 1e-6);
    EXPECT_GT (energy (wet[1], 8000), 1e-6);
}

TEST_F (ReverbTest, NodeWithoutSecondOutputWritesNothingAndResetClearsTails)
{
    Rig<VDSPMorvantixReverb> rig (48000.0f, 32);
    rig.set ("WetMix", 1.0f);
    rig.render ({ TimeFxTest::Impulse (2048), TimeFxTest::Impulse (2048) }, 32);

    float* out2 = rig.out (1);
    rig.node->SetAudioOutP (1, nullptr);
    for (int i = 0; i < 32; ++i)
        rig.out (0)[i] = 7.0f;
    rig.run();
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (rig.out (0)[i], 7.0f);
    rig.node->SetAudioOutP (1, out2);

    rig.node->Reset();
    auto after = rig.render ({ std::vector<float> (4096), std::vector<float> (4096) }, 32);
    EXPECT_EQ (energy (after[0]) + energy (after[1]), 0.0);
}

TEST_F (ReverbTest, OutOfRangeControlsActAsTheirLimits)
{
    // A "Decay" above 1 would lift the late loop gain above 1; the node holds
    // every engine control in 0..1, so 4 sounds exactly like 1.
    const size_t len = 44100;
    std::vector<std::vector<float>> results;
    for (const float decay : { 4.0f, 1.0f })
    {
        Rig<VDSPMorvantixReverb> rig (44100.0f, 64);
        rig.set ("WetMix", 1.0f);
        rig.set ("Decay", decay);
        rig.set ("Input Gain", decay > 1.0f ? -3.0f : 0.0f);
        rig.set ("Late Gain", 1.0f);
        auto out = rig.render ({ TimeFxTest::Impulse (len), TimeFxTest::Impulse (len) }, 64);
        EXPECT_EQ (rig.node->Voices()->m_engine.m_core.m_targetDecay, 1.0f);
        results.push_back (out[0]);
    }
    EXPECT_EQ (results[0], results[1]);
}
} // namespace

//==============================================================================
#include "dsp/effects/VReverbS.h"

namespace
{
TEST_F (ReverbTest, CombReverbLineLengths)
{
    Rig<VReverbS> rig (44100.0f, 64);
    EXPECT_STREQ (rig.node->GetDescriptorString(), "Morvantix/FX/A-ReverbS");
    EXPECT_STREQ (rig.node->AudioOut (1)->GetName(), "AudOut2");
    const auto* v = rig.node->Voices();
    EXPECT_EQ (v->m_comb[0].m_size, 262144);
    EXPECT_EQ (v->m_allPass[0].m_size, 131072);

    // The very first block computes the lengths even at Size, Pinch and Squeeze 0.
    rig.set ("Size", 0.0f);
    rig.run();
    for (int k = 0; k < VReverbS::kCombs; ++k)
        EXPECT_EQ (v->m_combLength[k], 6) << k;
    for (int k = 0; k < VReverbS::kAllPasses; ++k)
        EXPECT_EQ (v->m_allPassLength[k], 6) << k;

    const struct
    {
        float size, pinch;
        int combs[8];
        int allPasses[4];
    } cases[] = {
        { 1.0f, 0.0f, { 3353, 3570, 3836, 4074, 4272, 4478, 4478, 4676 }, { 1673, 1328, 1029, 680 } },
        { 1.0f, 1.0f, { 72, 77, 82, 87, 91, 95, 95, 99 }, { 1673, 1328, 1029, 680 } },
    };
    for (const auto& c : cases)
    {
        rig.set ("Size", c.size);
        rig.set ("Pinch", c.pinch);
        rig.run();
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ (v->m_combLength[k], c.combs[k]) << c.pinch << " comb " << k;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (v->m_allPassLength[k], c.allPasses[k]) << c.pinch << " all-pass " << k;
    }
    // A reset forgets the lengths' controls, so the next block computes them again.
    rig.set ("Size", 0.0f);
    rig.set ("Pinch", 0.0f);
    rig.node->Reset();
    rig.run();
    EXPECT_EQ (v->m_combLength[7], 6);
}

TEST_F (ReverbTest, CombReverbMixDecayAndFreeze)
{
    Rig<VReverbS> rig (44100.0f, 64);
    std::vector<float> noise (44100);
    std::uint32_t seed = 5;
    for (auto& x : noise)
        x = 0.5f * TimeFx::Draw (seed);

    rig.set ("WetMix", 0.0f);
    auto dry = rig.render ({ noise, noise }, 64);
    EXPECT_EQ (dry[0], noise);

    rig.set ("Decay-Time", 1.0f);
    rig.run();
    EXPECT_FLOAT_EQ (rig.node->Voices()->m_feedback, 0.99f);

    // Frozen: the lines recirculate with gain 1 and take no input; the dry
    // signal still passes.
    rig.set ("WetMix", 1.0f);
    rig.render ({ noise, noise }, 64);
    rig.set ("Freeze", 0.5f);
    const std::vector<float> silent (44100, 0.0f);
    auto first = rig.render ({ silent, silent }, 64);
    auto later = rig.render ({ silent, silent }, 64);
    const double e1 = energy (first[0]), e2 = energy (later[0]);
    EXPECT_GT (e1, 1e-3);
    EXPECT_NEAR (e2 / e1, 1.0, 0.05);
    rig.set ("Freeze", 0.0f);
    rig.set ("Decay-Time", 0.3f);
    rig.render ({ silent, silent }, 64);
    auto decayed = rig.render ({ silent, silent }, 64);
    EXPECT_LT (energy (decayed[0]), e1 * 1e-3);
}
} // namespace
