// The envelopes: stage-time conversion at every level against a scalar form,
// the SHADSR, multi-shape and ramp laws on worked cases, and their ports.

#include "dsp/nodes/EnvelopesLibrary.h"
#include "dsp/nodes/VEnvelopes.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/nodes/tests/AmplifierTestSupport.h"
#include "dsp/voices/MathopsKernels.h"
#include "foundation/VCPUInfo.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace VDSP;
namespace SM = VDSP::SourceMath;
using kavi::test::BlockContext;
using kavi::test::EngineFloatMode;

namespace
{
constexpr int kBlock = 32;

/** Stage time of a SHADSR value x, from the conversion's equations. */
float SecondsOf (float x)
{
    const float p = SM::Exp2Quartic (SM::Clamp (x - 1.0f, -126.0f, 126.0f));
    return (std::fabs (x) < 10.0f ? p - 1e-10f : 0.0f) + 1e-10f;
}

float BeatsOf (float x, float beat, bool rounded)
{
    const float y = SM::Clamp (-x, -12.0f, 12.0f);
    const float i = rounded ? std::floor (y + 0.5f) : std::floor (y);
    const float j = rounded ? std::floor (3.0f * (y - i) + 0.5f) : std::floor (3.0f * (y - i));
    return SM::Exp2Cubic (SM::Clamp ((0.0f - i) - j * 0.4150375f, -126.0f, 126.0f)) * beat;
}

/** One node in a 32-voice block context with per-voice control offsets. */
template <class X>
struct EnvRig
{
    explicit EnvRig (int voices = 1, int block = kBlock) : ctx (32, block)
    {
        ctx.info.m_voicesToProcess = voices;
        node = X::New();
        node->InitializeSongInfo (&ctx.info, VDSPNode::kNodePoly);
        offsets.resize (static_cast<size_t> (node->ControlInCount()));
        for (int c = 0; c < node->ControlInCount(); ++c)
        {
            offsets[static_cast<size_t> (c)].init (32, 0.0f);
            node->SetControlInConnection (c, offsets[static_cast<size_t> (c)].Data());
        }
    }
    ~EnvRig() { node->Release(); }

    void set (const char* name, float value) { node->ControlInNamed (name)->SetValue (value); }
    void offset (const char* name, int v, float value) { offsets[static_cast<size_t> (node->ControlInIndex (name))][v] = value; }
    float ctl (const char* name, int v = 0) { return node->ControlOutValues (node->ControlOutIndex (name))[v]; }
    float audio (int o, int k, int v = 0) { return node->GetAudioOutPtr (o)[k * 32 + v]; }
    auto& voice (int v = 0) { return node->Voices()[v]; }
    void run (int blocks = 1)
    {
        EngineFloatMode mode;
        for (int b = 0; b < blocks; ++b)
            node->ProcessBuffer (&ctx.info);
    }

    BlockContext ctx;
    X* node = nullptr;
    std::vector<VFoundation::VArray1<float>> offsets;
};

class Envelopes : public kavi::test::DSPLibraryFixture
{
protected:
    void TearDown() override
    {
        VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
        DSPLibraryFixture::TearDown();
    }
};

/** Level of an entry: 0 is the one-vector SSE2 path (at most four voices). */
void RunLevel (int level, VDSPNode* node, int voices, SongInfo& info)
{
    info.m_voicesToProcess = voices;
    VFoundation::VCPUInfo::SetSIMDSupportOverride (level == 0 ? 1 : level);
    EngineFloatMode mode;
    node->ProcessBuffer (&info);
    VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
}

const float kTimeValues[] = { -13.0f, -12.0f, -10.0f, -9.99f, -2.6666667f, -1.0f, -0.3333333f, 0.0f,
                              0.3333333f, 0.5f, 1.0f, 2.0f, 5.999f, 6.0f, 9.99f, 10.0f, 12.0f, 12.5f,
                              -0.01f, 0.6666667f, 3.3333333f, -7.25f, 4.0f, -4.6666665f };

TEST_F (Envelopes, StageTimesAtEveryLevelMatchTheScalarForm)
{
    constexpr int nValues = static_cast<int> (sizeof (kTimeValues) / sizeof (kTimeValues[0]));
    for (int level = 0; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level == 0 ? 1 : level))
            continue;
        for (int kind = 0; kind < 2; ++kind)
            for (int beats = 0; beats < 2; ++beats)
            {
                EnvRig<VEnvSHADSRAudio> shadsr;
                EnvRig<VEnvMultiShape> multi;
                VDSPNode* node = kind == 0 ? static_cast<VDSPNode*> (shadsr.node) : multi.node;
                auto& offsets = kind == 0 ? shadsr.offsets : multi.offsets;
                const int voices = level == 0 ? 4 : 32;
                for (const char* name : { "Atk", "Dec", "Rel" })
                    node->ControlInNamed (name)->SetValue (0.0f);
                for (int v = 0; v < 32; ++v)
                    for (const char* name : { "Atk", "Dec", "Rel" })
                    {
                        const int c = node->ControlInIndex (name);
                        offsets[static_cast<size_t> (c)][v] = kTimeValues[(v + c * 7) % nValues];
                    }
                node->ControlInNamed ("Sync")->SetValue (beats ? 1.0f : 0.0f);
                offsets[static_cast<size_t> (node->ControlInIndex ("Sync"))][3] = beats ? -1.0f : 1.0f; // ignored
                SongInfo& info = kind == 0 ? shadsr.ctx.info : multi.ctx.info;
                RunLevel (level, node, voices, info);
                EngineFloatMode mode; // the model rounds as the engine does
                for (int v = 0; v < voices; ++v)
                    for (int s = 0; s < 3; ++s)
                    {
                        const char* name = s == 0 ? "Atk" : (s == 1 ? "Dec" : "Rel");
                        const float x = offsets[static_cast<size_t> (node->ControlInIndex (name))][v];
                        float expected = beats ? BeatsOf (x, info.m_secondsPerQuarterNote, kind == 1) : SecondsOf (x);
                        if (kind == 1 && beats && s < 2 && expected < 0.003f)
                            expected = 0.0f;
                        const float got = kind == 0 ? shadsr.voice (v).targetTime[s] : multi.voice (v).targetTime[s];
                        ASSERT_EQ (SM::BitsOfFloat (got), SM::BitsOfFloat (expected))
                            << "level " << level << " kind " << kind << " beats " << beats << " voice " << v
                            << " stage " << s << " value " << x;
                    }
            }
    }
}

TEST_F (Envelopes, StageTimeWorkedValues)
{
    EXPECT_EQ (SecondsOf (-10.0f), 1e-10f);
    EXPECT_NEAR (SecondsOf (0.0f), 0.5000013f, 1e-6f);
    EXPECT_NEAR (SecondsOf (6.0f), 32.000083f, 1e-4f);
    EXPECT_EQ (SecondsOf (10.0f), 1e-10f);
    EXPECT_EQ (SecondsOf (12.0f), 1e-10f);
    EXPECT_EQ (BeatsOf (0.0f, 0.5f, false), 0.5f);
    EXPECT_NEAR (BeatsOf (12.5f, 0.5f, false), 2048.0f, 0.5f);
    EXPECT_NEAR (BeatsOf (-13.0f, 0.5f, false), 0.000122f, 1e-6f);
    // 2^-8 of a beat at 120 BPM is 1.95 ms.
    EXPECT_NEAR (BeatsOf (-8.0f, 0.5f, true), 0.00195f, 1e-5f);
}

//==============================================================================
TEST_F (Envelopes, DefaultAttackIsInstantAndSustainHolds)
{
    EnvRig<VEnvSHADSRAudio> rig;
    rig.set ("Gate", 1.0f);
    rig.run();
    for (int k = 0; k < kBlock; ++k)
        EXPECT_NEAR (rig.audio (0, k), 1.0f, 1e-6f) << k;
    EXPECT_EQ (rig.voice().stage, 1);
    rig.offset ("Sus", 0, 0.7f); // above 100% through modulation: clamped
    rig.run (20);
    // Holds at 1, up to the last places lost to the alternating offset while
    // rounding down.
    EXPECT_NEAR (rig.ctl ("EnvOut"), 1.0f, 5e-4f);
    EXPECT_EQ (rig.ctl ("Out"), 0.0f); // "In" at 0
    EXPECT_NEAR (rig.ctl ("EnvOut") + rig.ctl ("EnvOutInv"), 1.0f, 1e-7f);

    EnvRig<VEnvSHADSR> control;
    control.set ("Gate", 1.0f);
    control.set ("In", 0.5f);
    control.run();
    EXPECT_NEAR (control.ctl ("EnvOut"), 1.0f, 1e-6f);
    EXPECT_NEAR (control.ctl ("Out"), 0.5f, 1e-6f);
}

TEST_F (Envelopes, LinearAttackTakesTheAttackTime)
{
    EnvRig<VEnvSHADSRAudio> rig;
    rig.set ("Linear", 1.0f);
    rig.set ("Atk", std::log2 (0.01f) + 1.0f); // 10 ms = 480 samples = 15 blocks
    rig.set ("Gate", 1.0f);
    rig.run (14);
    EXPECT_EQ (rig.voice().stage, 0);
    EXPECT_NEAR (rig.voice().value, 448.0f / 480.0f, 2e-3f);
    rig.run (2);
    EXPECT_EQ (rig.voice().stage, 1);
    // Gate falling in the attack: the release starts from the value reached.
    EnvRig<VEnvSHADSRAudio> fall;
    fall.set ("Linear", 1.0f);
    fall.set ("Atk", std::log2 (0.01f) + 1.0f);
    fall.set ("Gate", 1.0f);
    fall.run (5);
    const float reached = fall.voice().value;
    fall.set ("Gate", 0.0f);
    fall.run();
    EXPECT_EQ (fall.voice().stage, 2);
    EXPECT_LT (fall.voice().value, reached);
    EXPECT_GT (fall.audio (0, 0), reached - 0.01f);
}

TEST_F (Envelopes, RetriggerDuringReleaseIsLegatoUnlessRepeating)
{
    for (bool repeat : { false, true })
    {
        EnvRig<VEnvSHADSRAudio> rig;
        rig.set ("Linear", 1.0f);
        rig.set ("Repeat", repeat ? 1.0f : 0.0f);
        rig.set ("Atk", std::log2 (0.01f) + 1.0f);
        rig.set ("Rel", std::log2 (0.1f) + 1.0f);
        rig.set ("Gate", 1.0f);
        rig.run (20);
        rig.set ("Gate", 0.0f);
        rig.run (10);
        const float before = rig.voice().value;
        ASSERT_GT (before, 0.1f);
        rig.set ("Gate", 1.0f);
        rig.run();
        EXPECT_EQ (rig.voice().stage, 0) << repeat;
        if (repeat)
            EXPECT_NEAR (rig.audio (0, 0), 1.0f / 480.0f, 1e-5f); // from 0, on a fresh cycle
        else
            EXPECT_GT (rig.audio (0, 0), before); // on from where the release was
    }
}

TEST_F (Envelopes, CurvesShapeTheAudioOutput)
{
    struct
    {
        float curve;
        int form; // 0 the value, 1 1 - (1 - v)^5, 2 v^5
    } const cases[] = { { 0.0f, 0 }, { 1.0f, 1 }, { -1.0f, 2 } };
    for (const auto& c : cases)
    {
        EnvRig<VEnvSHADSRAudio> rig;
        rig.set ("Linear", 1.0f);
        rig.set ("Atk", std::log2 (0.01f) + 1.0f);
        rig.set ("AttackCurve", c.curve);
        rig.set ("Gate", 1.0f);
        rig.run (3);
        const float v = rig.voice().value;
        const float u = 1.0f - v;
        const float expected = c.form == 0 ? v : (c.form == 1 ? 1.0f - u * u * u * u * u : v * v * v * v * v);
        EXPECT_NEAR (rig.audio (0, kBlock - 1), expected, 1e-6f) << c.curve;
    }
}

TEST_F (Envelopes, RepeatCyclesAndFadesOnRelease)
{
    EnvRig<VEnvSHADSRAudio> rig;
    rig.set ("Linear", 1.0f);
    rig.set ("Repeat", 1.0f);
    rig.set ("Sus", 0.0f);
    rig.set ("Atk", std::log2 (0.01f) + 1.0f); // 10 ms
    rig.set ("Dec", std::log2 (0.01f) + 1.0f); // 10 ms: a cycle of 960 samples, 30 blocks
    rig.set ("Rel", std::log2 (0.02f) + 1.0f); // 20 ms
    rig.set ("Gate", 1.0f);
    std::vector<float> env;
    for (int b = 0; b < 61; ++b)
    {
        rig.run();
        env.push_back (rig.ctl ("EnvOut"));
    }
    EXPECT_NEAR (env[14], 1.0f, 0.05f); // end of the first attack
    EXPECT_LT (env[29], 0.05f);         // end of the first decay
    EXPECT_NEAR (env[44], env[14], 0.05f);
    // Gate off: the cycle goes on under a gain that falls to exactly 0.
    rig.set ("Gate", 0.0f);
    rig.run (35);
    EXPECT_EQ (rig.voice().gain, 0.0f);
    EXPECT_EQ (rig.ctl ("EnvOut"), 0.0f);
    // Switching repeat off puts the voice into release.
    rig.set ("Repeat", 0.0f);
    rig.run();
    EXPECT_EQ (rig.voice().stage, 2);
}

TEST_F (Envelopes, ControlRateExponentialDecayMeetsItsTime)
{
    EnvRig<VEnvSHADSR> rig;
    rig.set ("Sus", 0.0f);
    rig.set ("Gate", 1.0f);
    rig.run (); // attack in one block
    const int blocks = 750;  // 0.5 s, the decay time "1/2s"
    rig.run (blocks);
    EXPECT_NEAR (rig.voice().value, 0.01f, 0.001f);
}

TEST_F (Envelopes, NoUsableLevelSilencesTheOutputs)
{
    EnvRig<VEnvSHADSRAudio> rig (9);
    rig.set ("Gate", 1.0f);
    rig.run();
    ASSERT_NE (rig.audio (0, 3, 5), 0.0f);
    VFoundation::VCPUInfo::SetSIMDSupportOverride (999);
    rig.run();
    VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
    for (int k = 0; k < kBlock; ++k)
        for (int v = 0; v < 32; ++v)
            ASSERT_EQ (rig.audio (0, k, v), 0.0f);
    EXPECT_EQ (rig.ctl ("EnvOut", 5), 0.0f);
}

//==============================================================================
TEST_F (Envelopes, MultiShapeDefaultsAndPrimaryChoice)
{
    EnvRig<VEnvMultiShape> rig;
    rig.set ("Gate", 1.0f);
    rig.run (2);
    for (const char* name : { "OutLinear", "OutNatural", "OutCubic", "OutExp", "Out" })
        EXPECT_NEAR (rig.ctl (name), 1.0f, 1e-6f) << name;

    rig.set ("Sus", 0.5f);
    rig.set ("Dec", std::log2 (0.2f) + 1.0f);
    rig.run (20);
    struct
    {
        float mode;
        const char* output;
    } const cases[] = { { 0.0f, "OutLinear" }, { 1.4f, "OutNatural" }, { 1.6f, "OutCubic" }, { 3.0f, "OutExp" },
                        { 7.0f, "OutExp" },    { -2.0f, "OutLinear" } };
    for (const auto& c : cases)
    {
        rig.set ("PrimaryMode", 0.0f);
        rig.offset ("PrimaryMode", 0, c.mode);
        rig.run();
        EXPECT_EQ (rig.ctl ("Out"), rig.ctl (c.output)) << c.mode;
        EXPECT_NEAR (rig.ctl ("EnvOutInv"), 1.0f - rig.ctl (c.output), 1e-7f) << c.mode;
    }
}

TEST_F (Envelopes, MultiShapeReleaseShapes)
{
    EnvRig<VEnvMultiShape> rig;
    rig.set ("Sus", 0.5f);
    rig.set ("Dec", std::log2 (0.01f) + 1.0f);
    rig.set ("Rel", std::log2 (0.5f) + 1.0f); // 0.5 s
    rig.set ("Gate", 1.0f);
    rig.run (100);
    ASSERT_NEAR (rig.ctl ("OutLinear"), 0.5f, 1e-6f);
    rig.set ("Gate", 0.0f);
    rig.run (375); // 0.25 s: the linear value reaches 0 after release time x 0.5
    EXPECT_NEAR (rig.ctl ("OutLinear"), 0.0f, 1e-3f);
    EXPECT_NEAR (rig.ctl ("OutCubic"), 0.5f * 0.125f, 0.01f);
    rig.run (375);
    EXPECT_NEAR (rig.ctl ("OutCubic"), 0.0f, 1e-4f);
    EXPECT_GT (rig.ctl ("OutNatural"), 0.0f); // a slow tail
}

TEST_F (Envelopes, MultiShapeRepeatWithShortAttackJumpsToDecay)
{
    EnvRig<VEnvMultiShape> rig;
    rig.set ("Repeat", 1.0f);
    rig.set ("Sus", 0.0f);
    rig.set ("Dec", std::log2 (0.01f) + 1.0f); // cycle: 1e-10 + 10 ms
    rig.set ("Gate", 1.0f);
    float lowest = 1.0f, highest = 0.0f;
    for (int b = 0; b < 60; ++b)
    {
        rig.run();
        EXPECT_NE (rig.voice().stage, 0) << b; // each cycle starts in the decay
        lowest = std::fmin (lowest, rig.ctl ("OutLinear"));
        highest = std::fmax (highest, rig.ctl ("OutLinear"));
    }
    EXPECT_LT (lowest, 0.1f);
    EXPECT_GT (highest, 0.9f);
    // Gate off: the outputs fade linearly to 0 over the release time.
    rig.set ("Gate", 0.0f);
    rig.run (800);
    EXPECT_EQ (rig.ctl ("OutLinear"), 0.0f);
}

//==============================================================================
TEST_F (Envelopes, RampDefaultsCompleteAtOnce)
{
    EnvRig<VEnvRampAudio> audio;
    EnvRig<VEnvRampDual> dual;
    EnvRig<VEnvRamp> single;
    for (VDSPNode* n : { static_cast<VDSPNode*> (audio.node), static_cast<VDSPNode*> (dual.node),
                         static_cast<VDSPNode*> (single.node) })
        n->ControlInNamed ("Gate")->SetValue (1.0f);
    audio.run();
    dual.run();
    single.run();
    EXPECT_EQ (audio.ctl ("Out"), 1.0f);
    EXPECT_EQ (audio.ctl ("TransOut"), 0.0f);
    EXPECT_EQ (audio.audio (0, 0), 0.0f);
    EXPECT_EQ (dual.ctl ("Out"), 0.0f); // written before the step
    dual.run();
    single.run();
    EXPECT_EQ (dual.ctl ("Out"), 1.0f);
    EXPECT_EQ (dual.ctl ("Out2"), 1.0f);
    EXPECT_EQ (single.ctl ("Out"), 1.0f);
    EXPECT_EQ (single.ctl ("GateOut"), 1.0f);
    EXPECT_EQ (single.node->ControlOutCount(), 4);
    EXPECT_EQ (single.node->ControlInCount(), 6);
}

TEST_F (Envelopes, RampRepeatCountsAndGates)
{
    struct
    {
        float count;
        int repeats;
    } const cases[] = { { 2.6f, 3 }, { 0.4f, 0 }, { 8.0f, 8 } };
    for (const auto& c : cases)
    {
        EnvRig<VEnvRampDual> rig;
        rig.set ("Sync", 0.0f);
        rig.set ("Delay", 1.0f); // 1 s
        rig.set ("RepeatCount1", 0.0f);
        rig.offset ("RepeatCount1", 0, c.count);
        rig.set ("Gate", 1.0f);
        rig.run();
        EXPECT_EQ (rig.voice().repeatsLeft1, c.repeats) << c.count;
    }
    // A falling gate changes nothing; a second rising gate restarts the delay.
    EnvRig<VEnvRampDual> rig;
    rig.set ("Sync", 0.0f);
    rig.set ("Delay", 1.0f);
    rig.set ("Gate", 1.0f);
    rig.run (100);
    const float phase = rig.voice().delayPhase;
    rig.set ("Gate", 0.0f);
    rig.run();
    EXPECT_GT (rig.voice().delayPhase, phase);
    rig.set ("Gate", 1.0f);
    rig.run();
    EXPECT_NEAR (rig.voice().delayPhase, 32.0f / 48000.0f, 1e-6f);
}

TEST_F (Envelopes, RampTimesInSecondsAndTheMultiplier)
{
    for (float multiplier : { 1.0f, 2.0f })
    {
        EnvRig<VEnvRampDual> rig;
        rig.set ("Sync", 0.0f);
        rig.set ("Delay", 1.0f); // "1s"
        rig.set ("Multiplier", multiplier);
        rig.set ("Gate", 1.0f);
        const int blocksPerSecond = 1500;
        rig.run (static_cast<int> (multiplier) * blocksPerSecond - 2);
        EXPECT_LT (rig.voice().delayPhase, 1.0f) << multiplier;
        EXPECT_NEAR (rig.ctl ("TransOut"), multiplier, 1e-6f);
        rig.run (3);
        EXPECT_EQ (rig.voice().delayPhase, 1.0f) << multiplier;
    }
    // Multiplier 0: the ramp passes at once and the transient is 0 throughout.
    EnvRig<VEnvRampAudio> zero;
    zero.set ("Sync", 0.0f);
    zero.set ("Delay", 1.0f);
    zero.set ("Multiplier", 0.0f);
    zero.set ("Gate", 1.0f);
    zero.run();
    for (int k = 0; k < kBlock; ++k)
        EXPECT_EQ (zero.audio (0, k), 0.0f);
    EXPECT_EQ (zero.ctl ("Out"), 1.0f);
    // A shorter sub-block advances the control-rate ramps by its own length.
    EnvRig<VEnvRampDual> sub;
    sub.set ("Sync", 0.0f);
    sub.set ("Delay", 1.0f);
    sub.set ("Gate", 1.0f);
    sub.ctx.info.SetBlockLength (8, false);
    sub.run();
    EXPECT_NEAR (sub.voice().delayPhase, 8.0f / 48000.0f, 1e-7f);
}

TEST_F (Envelopes, AudioRateEnvelopeMovesPerSampleWhateverTheSubBlocks)
{
    // The same gate in whole blocks and in sub-blocks of other lengths (the
    // nominal block staying 32): the same envelope, sample for sample.
    for (const bool linear : { false, true })
    {
        SCOPED_TRACE (linear ? "linear" : "exponential");
        auto play = [&] (const std::vector<int>& lengths) {
            EnvRig<VEnvSHADSRAudio> rig;
            rig.set ("Linear", linear ? 1.0f : 0.0f);
            rig.set ("Atk", std::log2 (0.005f) + 1.0f); // 5 ms
            rig.set ("Dec", std::log2 (0.04f) + 1.0f);  // 40 ms
            rig.set ("Sus", 0.0f);
            rig.set ("Gate", 1.0f);
            std::vector<float> out;
            for (size_t b = 0; out.size() < 4800; ++b)
            {
                const int n = lengths[b % lengths.size()];
                rig.ctx.info.SetBlockLength (n, false);
                rig.run();
                for (int k = 0; k < n; ++k)
                    out.push_back (rig.audio (0, k));
            }
            out.resize (4800);
            return out;
        };
        const auto whole = play ({ 32 });
        for (const auto& lengths : std::vector<std::vector<int>> { { 1 }, { 7, 25 }, { 16, 3, 13 } })
        {
            const auto cut = play (lengths);
            for (size_t i = 0; i < whole.size(); ++i)
                ASSERT_NEAR (cut[i], whole[i], 2e-6f) << "sample " << i << " in sub-blocks of " << lengths[0];
        }
        // The attack takes its 5 ms (240 samples at 48 kHz), not more.
        const auto peak = std::max_element (whole.begin(), whole.end()) - whole.begin();
        EXPECT_NEAR ((double) peak, 240.0, 3.0);
    }
}

TEST_F (Envelopes, RampLoopIsASawtoothOfTheRiseTime)
{
    EnvRig<VEnvRampAudio> rig;
    rig.set ("Sync", 0.0f);
    rig.set ("Rise", std::log2 (0.01f) + 1.0f); // 10 ms = 480 samples
    rig.set ("Loop", 1.0f);
    rig.set ("Gate", 1.0f);
    std::vector<float> trans;
    for (int b = 0; b < 45; ++b)
    {
        rig.run();
        for (int k = 0; k < kBlock; ++k)
            trans.push_back (rig.audio (0, k));
    }
    // Wraps (transient back near 1) every 480 samples.
    int wraps = 0;
    for (size_t i = 1; i < trans.size(); ++i)
        if (trans[i] > trans[i - 1] + 0.5f)
            ++wraps;
    EXPECT_EQ (wraps, 2);
}

TEST_F (Envelopes, ClassesAndPorts)
{
    EXPECT_EQ (RegisterEnvelopeClasses(), 0);
    for (const char* name :
         { "VEnvSHADSRAudio", "VEnvSHADSR", "VEnvMultiShape", "VEnvRampAudio", "VEnvRampDual", "VEnvRamp" })
    {
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName (name);
        ASSERT_NE (cls, nullptr) << name;
        VFoundation::VObject* object = cls->NewInstance();
        ASSERT_NE (object, nullptr) << name;
        EXPECT_TRUE (object->IsKindOfClass (VDSPNode::TheClass())) << name;
        object->Release();
    }
    auto* audio = VEnvSHADSRAudio::New();
    EXPECT_EQ (audio->ControlInCount(), 11);
    EXPECT_EQ (audio->ControlOutCount(), 3);
    EXPECT_EQ (audio->AudioOutCount(), 1);
    EXPECT_EQ (audio->ControlInNamed ("Atk")->GetValue(), -10.0f);
    EXPECT_EQ (audio->ControlInNamed ("Dec")->GetValue(), 0.0f);
    EXPECT_EQ (audio->ControlInNamed ("Rel")->GetMax(), 6.0f);
    // A copy converts its times through its own converter.
    auto* copy = static_cast<VEnvSHADSRAudio*> (audio->Copy());
    EXPECT_EQ (copy->ControlInNamed ("Atk")->GetConvert(), &copy->m_timeConvert);
    EXPECT_EQ (copy->ControlInNamed ("Atk")->GetModePtr(), &copy->m_sync);
    copy->Release();
    audio->Release();
    auto* control = VEnvSHADSR::New();
    EXPECT_EQ (control->ControlInCount(), 9);
    EXPECT_EQ (control->AudioOutCount(), 0);
    control->Release();
    auto* ramp = VEnvRampAudio::New();
    EXPECT_EQ (ramp->ControlInNamed ("Sync")->GetValue(), 1.0f);
    EXPECT_EQ (ramp->ControlInNamed ("Delay")->GetValue(), -12.0f);
    EXPECT_EQ (ramp->ControlOutCount(), 8);
    EXPECT_EQ (ramp->AudioOutCount(), 2);
    ramp->Release();
    auto* multi = VEnvMultiShape::New();
    EXPECT_EQ (multi->ControlOutCount(), 7);
    EXPECT_EQ (multi->ControlInNamed ("PrimaryMode")->EnumCount(), 4);
    multi->Release();
}
} // namespace
