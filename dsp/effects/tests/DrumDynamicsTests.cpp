// The drum transient shaper core and its node: the gain law on hits and
// tails, the time law, rate changes, long blocks, and the node's key, mix and
// first-block behaviour.

#include "dsp/effects/DrumDynamics.h"
#include "dsp/effects/VDSPDrumDynamics.h"
#include "dsp/effects/tests/EffectTestSupport.h"
#include "dsp/framework/VDSPSlotNodeState.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace VDSP;
using kavi::effects_test::EngineFloatMode;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
/** A drum-like hit: a burst at full level decaying over `decay` samples. */
std::vector<float> hit (int n, float decay)
{
    std::vector<float> x (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t> (i)] = std::exp (-static_cast<float> (i) / decay) * (i % 2 == 0 ? 0.9f : -0.9f);
    return x;
}

/** The gain the core applies to a constant input of 1, per sample. */
std::vector<float> gains (DrumDynamics& core, const std::vector<float>& key, unsigned block)
{
    const size_t n = key.size();
    std::vector<float> one (n, 1.0f), out (n, 0.0f);
    EngineFloatMode mode;
    for (size_t s = 0; s < n; s += block)
    {
        const unsigned len = static_cast<unsigned> (std::min<size_t> (block, n - s));
        core.Process (one.data() + s, key.data() + s, out.data() + s, len, 0.0f);
    }
    return out;
}

DrumDynamics makeCore (float rate, float a, float s, float f, unsigned size = 256)
{
    DrumDynamics core;
    core.SetBlockSize (size);
    core.SetSampleRate (rate, rate, 1);
    core.Initialize (a, s, f);
    return core;
}

TEST (DrumDynamicsCore, TimeLawAndSettingTimes)
{
    EXPECT_NEAR (DrumDynamics::Time (0.0f), 0.0019531f, 1e-6f);
    EXPECT_NEAR (DrumDynamics::Time (0.755f), 1.042589f, 2e-3f);
    EXPECT_EQ (DrumDynamics::Time (1.0f), 8.0f);
    EXPECT_EQ (DrumDynamics::Time (0.75f), 1.0f);

    DrumDynamics core = makeCore (48000.0f, 1.0f, 0.5f, 1.0f);
    EXPECT_EQ (core.m_attackAmount, 1.0f);
    EXPECT_EQ (core.m_sustainAmount, 0.0f);
    EXPECT_NEAR (core.m_followers[1].m_attackTime, 0.85f, 0.01f);
    EXPECT_NEAR (core.m_followers[2].m_releaseTime, DrumDynamics::Time (0.85f), 1e-6f);
    EXPECT_EQ (core.m_followers[3].m_releaseTime, 1.0f);
}

TEST (DrumDynamicsCore, NeutralSettingsAndSilentKeyGiveUnityGain)
{
    const auto key = hit (1024, 200.0f);
    DrumDynamics neutral = makeCore (44100.0f, 0.5f, 0.5f, 0.5f);
    for (float g : gains (neutral, key, 256))
        ASSERT_EQ (g, 1.0f);

    DrumDynamics shaped = makeCore (44100.0f, 1.0f, 0.0f, 0.0f);
    for (float g : gains (shaped, std::vector<float> (1024, 0.0f), 256))
        ASSERT_EQ (g, 1.0f);
}

TEST (DrumDynamicsCore, AttackBoostsAndCutsTheTransient)
{
    struct Case
    {
        float attack;
        float lo, hi;
    };
    // Full attack approaches ga = 2 (gain 8); zero attack approaches silence.
    for (const Case& c : { Case { 1.0f, 6.0f, 8.0f }, Case { 0.0f, 0.0f, 0.05f } })
    {
        DrumDynamics core = makeCore (48000.0f, c.attack, 0.5f, 0.5f);
        const auto g = gains (core, hit (512, 4000.0f), 128);
        float extreme = c.attack > 0.5f ? 0.0f : 10.0f;
        for (int i = 20; i < 200; ++i)
            extreme = c.attack > 0.5f ? std::max (extreme, g[static_cast<size_t> (i)]) : std::min (extreme, g[static_cast<size_t> (i)]);
        EXPECT_GE (extreme, c.lo) << c.attack;
        EXPECT_LE (extreme, c.hi) << c.attack;
    }
}

TEST (DrumDynamicsCore, SustainZeroCutsTheTail)
{
    DrumDynamics core = makeCore (48000.0f, 0.5f, 0.0f, 0.5f);
    const auto g = gains (core, hit (48000, 6000.0f), 256);
    EXPECT_LT (g[20000], 0.2f);
    DrumDynamics boost = makeCore (48000.0f, 0.5f, 1.0f, 0.5f);
    EXPECT_GT (gains (boost, hit (48000, 6000.0f), 256)[20000], 2.0f);
}

TEST (DrumDynamicsCore, RateChangeRecomputesEveryCoefficient)
{
    DrumDynamics moved = makeCore (44100.0f, 0.8f, 0.3f, 0.6f);
    moved.SetSampleRate (96000.0f, 96000.0f, 1);
    moved.Initialize (0.8f, 0.3f, 0.6f);
    const DrumDynamics fresh = makeCore (96000.0f, 0.8f, 0.3f, 0.6f);
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (moved.m_followers[k].m_attackCoeff, fresh.m_followers[k].m_attackCoeff) << k;
        EXPECT_EQ (moved.m_followers[k].m_releaseCoeff, fresh.m_followers[k].m_releaseCoeff) << k;
    }
}

TEST (DrumDynamicsCore, StableAtLowRatesAndAgainstBadKeys)
{
    DrumDynamics core = makeCore (8000.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_LE (core.m_followers[0].m_attackCoeff, 1.0f);
    auto key = hit (8000, 500.0f);
    key[100] = std::numeric_limits<float>::quiet_NaN();
    key[200] = std::numeric_limits<float>::infinity();
    for (float g : gains (core, key, 256))
    {
        ASSERT_TRUE (std::isfinite (g));
        ASSERT_LE (g, 64.0f);
        ASSERT_GE (g, 0.0f);
    }
}

TEST (DrumDynamicsCore, BlocksLongerThanTheArraysRunInPieces)
{
    DrumDynamics small = makeCore (48000.0f, 0.9f, 0.2f, 0.4f, 64);
    DrumDynamics large = makeCore (48000.0f, 0.9f, 0.2f, 0.4f, 1000);
    const auto key = hit (1000, 300.0f);
    std::vector<float> in (1000, 0.5f), a (1000), b (1000);
    EngineFloatMode mode;
    small.Process (in.data(), key.data(), a.data(), 1000, 0.0f);
    large.Process (in.data(), key.data(), b.data(), 1000, 0.0f);
    EXPECT_EQ (a, b);
}

TEST (DrumDynamicsCore, SecondFollowerCoefficientDecaysToOnePercentInItsTime)
{
    EnvelopeFollower2 f;
    f.Initialize (0.5f, 0.75f, 48000.0f);
    EXPECT_NEAR (std::pow (f.m_attackCoeff, DrumDynamics::Time (0.5f) * 48000.0f), 0.01f, 1e-3f);
    EXPECT_NEAR (std::pow (f.m_releaseCoeff, 48000.0f), 0.01f, 1e-3f);
    EXPECT_EQ (f.m_samplePeriod, 1.0f / 48000.0f);
}

//==============================================================================
class DrumDynamicsNode : public LibraryFixture
{
};

TEST_F (DrumDynamicsNode, PortsMixAndKeyFallbacks)
{
    NodeRig<VDSPDrumDynamics> rig (48000.0f, 128);
    EXPECT_EQ (rig.node->ControlInCount(), 5);
    EXPECT_EQ (rig.node->ControlOutIndex ("Meter"), -1);
    EXPECT_EQ (rig.node->ControlInIndex ("Fast Sustain"), 3);
    EXPECT_STREQ (rig.node->AudioIn (2)->GetName(), "Key1");
    rig.connectInputs (2); // an insert slot: Key1 has no buffer
    const auto h = hit (128, 30.0f);
    rig.ins[0].assign (h.begin(), h.end());
    rig.ins[1].assign (h.begin(), h.end());
    rig.set ("Attack", 1.0f);

    // Sidechain on without a key buffer keys from In1, exactly as when off.
    NodeRig<VDSPDrumDynamics> off (48000.0f, 128);
    off.connectInputs (2);
    off.ins = rig.ins;
    off.connectInputs (2);
    off.set ("Attack", 1.0f);
    rig.set ("Sidechain", 1.0f);
    rig.run();
    off.run();
    EXPECT_EQ (rig.outs[0], off.outs[0]);
    bool shaped = false;
    for (int i = 0; i < 128; ++i)
        shaped = shaped || rig.outs[0][i] != rig.ins[0][i];
    EXPECT_TRUE (shaped);

    // A key input reading the silent buffer leaves the gain at 1.
    NodeRig<VDSPDrumDynamics> graph (48000.0f, 128);
    graph.connectInputs (2);
    graph.ins = rig.ins;
    graph.connectInputs (2);
    graph.node->SetAudioInP (2, graph.info.m_silentBuffer.Data());
    graph.set ("Attack", 1.0f);
    graph.set ("Sidechain", 1.0f);
    graph.run();
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (graph.outs[0][i], graph.ins[0][i]);

    // WetMix 0 passes the inputs; changing only the mix keeps the core's settings.
    rig.set ("WetMix", 0.0f);
    const float attackTime = rig.node->Voices()->core.m_followers[1].m_attackTime;
    rig.run();
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_EQ (rig.outs[0][i], rig.ins[0][i]);
        ASSERT_EQ (rig.outs[1][i], rig.ins[1][i]);
    }
    EXPECT_EQ (rig.node->Voices()->core.m_followers[1].m_attackTime, attackTime);
    EXPECT_EQ (rig.node->Voices()->lastMix, 0.0f);
}

TEST_F (DrumDynamicsNode, SavedZeroSettingsAreAppliedOnTheFirstBlock)
{
    NodeRig<VDSPDrumDynamics> rig (44100.0f, 64);
    rig.connectInputs (2);
    rig.set ("Attack", 0.0f);
    rig.set ("Sustain", 0.0f);
    rig.set ("Fast Sustain", 0.0f);
    rig.run();
    const DrumDynamics& core = rig.node->Voices()->core;
    EXPECT_EQ (core.m_attackAmount, -1.0f);
    EXPECT_EQ (core.m_sustainAmount, -1.0f);
    EXPECT_NEAR (core.m_followers[3].m_releaseTime, DrumDynamics::Time (0.45f), 1e-7f);
}

TEST_F (DrumDynamicsNode, FollowsARateChangeAndRunsOneChannelWithoutOut2)
{
    NodeRig<VDSPDrumDynamics> rig (44100.0f, 64);
    rig.connectInputs (2);
    rig.run();
    rig.info.SetSampleRate (96000.0f);
    rig.run();
    const DrumDynamics fresh = makeCore (96000.0f, 0.5f, 0.5f, 0.5f);
    const DrumDynamics& core = rig.node->Voices()->core;
    EXPECT_EQ (core.m_rate, 96000.0f);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ (core.m_followers[k].m_attackCoeff, fresh.m_followers[k].m_attackCoeff) << k;

    rig.node->SetAudioOutP (1, nullptr);
    rig.outs[1].assign (rig.outs[1].size(), 7.0f);
    rig.ins[0].assign (rig.ins[0].size(), 0.25f);
    rig.run();
    EXPECT_EQ (rig.outs[0][10], 0.25f);
    EXPECT_EQ (rig.outs[1][10], 7.0f);
}

TEST_F (DrumDynamicsNode, CreatedByNameAndAsInsertEffect)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName ("VDSPDrumDynamics");
    ASSERT_NE (cls, nullptr);
    VDSPSlotNodeTypes::NodeStringState saved;
    saved.m_effectClass = "VDSPDrumDynamics";
    saved.AddParam ("Attack", "25%");
    VDSPSlotNodeTypes::NodeState state;
    state.LoadFromStringState (saved, nullptr, {}, nullptr);
    ASSERT_NE (state.GetNode(), nullptr);
    EXPECT_STREQ (state.GetNode()->GetDescriptorString(), "Morvantix/FX/A-DrumDynamics");
    EXPECT_STREQ (state.m_name.CString(), "EnvShaper");
    EXPECT_FLOAT_EQ (state.GetParameterValue (1), 0.25f);
}
} // namespace
