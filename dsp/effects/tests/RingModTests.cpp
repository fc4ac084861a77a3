// The carrier oscillator's shapes and noises, and the ring modulators' drive,
// mix, pitch limit, mode selection and noise replay.

#include "dsp/effects/VOscSingle.h"
#include "dsp/effects/VRingMod.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>
#include <vector>

using namespace VDSP;
using kavi::effects_test::EngineFloatMode;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
class RingModCarrier : public LibraryFixture
{
};

VOscSingle makeOsc (int type, float d)
{
    VOscSingle o {};
    o.Seed();
    o.init (type, d, true);
    return o;
}

TEST_F (RingModCarrier, ShapesStayWithinHalfScale)
{
    EngineFloatMode mode;
    struct Case
    {
        int type;
        float lo, hi;
    };
    for (const Case& c : { Case { VOscSingle::kSin, -0.5f, 0.5f }, Case { VOscSingle::kSaw, -0.5f, 0.5f },
                           Case { VOscSingle::kSqr, -0.5f, 0.5f }, Case { VOscSingle::kTri, -0.6f, 0.6f },
                           Case { VOscSingle::kWhite, -0.5f, 0.5f }, Case { VOscSingle::kPink, -0.5f, 0.5f } })
        for (float d : { 0.001f, 0.013f, 0.5f })
        {
            VOscSingle o = makeOsc (c.type, d);
            float mn = 1.0f, mx = -1.0f;
            for (int i = 0; i < 20000; ++i)
            {
                const float y = o.tick (d);
                mn = std::min (mn, y);
                mx = std::max (mx, y);
            }
            EXPECT_GE (mn, c.lo) << c.type << " " << d;
            EXPECT_LE (mx, c.hi) << c.type << " " << d;
            if (d == 0.013f && c.type != VOscSingle::kPink)
            {
                EXPECT_GT (mx - mn, 0.5f) << c.type;
            }
        }
}

TEST_F (RingModCarrier, SquareFollowsHalfPeriodsAndZeroIncrementHolds)
{
    EngineFloatMode mode;
    VOscSingle sq = makeOsc (VOscSingle::kSqr, 0.01f);
    int flips = 0;
    float last = sq.tick (0.01f);
    for (int i = 0; i < 1000; ++i)
    {
        const float y = sq.tick (0.01f);
        EXPECT_EQ (std::fabs (y), 0.5f);
        flips += y != last;
        last = y;
    }
    EXPECT_NEAR (flips, 20, 1); // ten periods

    for (int type : { VOscSingle::kSin, VOscSingle::kSaw, VOscSingle::kWhite })
    {
        VOscSingle o = makeOsc (type, 0.0f);
        const float first = o.tick (0.0f);
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ (o.tick (0.0f), first) << type;
    }
}

TEST_F (RingModCarrier, NoiseRestartsItsSequenceAndVoicesMatch)
{
    EngineFloatMode mode;
    VOscSingle a = makeOsc (VOscSingle::kWhite, 0.5f), b = makeOsc (VOscSingle::kWhite, 0.5f);
    std::vector<float> first;
    for (int i = 0; i < 64; ++i)
    {
        first.push_back (a.tick (0.5f));
        ASSERT_EQ (first.back(), b.tick (0.5f));
    }
    a.init (VOscSingle::kSin, 0.1f, true);
    a.init (VOscSingle::kWhite, 0.5f, true);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (a.tick (0.5f), first[static_cast<size_t> (i)]) << i;
}

class RingMod : public LibraryFixture
{
};

TEST_F (RingMod, DriveMixAndSaturation)
{
    NodeRig<VRingMod> mono (44100.0f, 128);
    NodeRig<VRingModS> stereo (44100.0f, 128);
    mono.connectInputs (1);
    stereo.connectInputs (2);
    for (int i = 0; i < 128; ++i)
    {
        mono.ins[0][i] = stereo.ins[0][i] = 0.3f * std::sin (0.1f * static_cast<float> (i));
        stereo.ins[1][i] = 0.2f;
    }
    mono.set ("Drive", 0.0f);
    stereo.set ("Drive", 0.0f);
    for (int b = 0; b < 2; ++b)
    {
        mono.run();
        stereo.run();
    }
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_EQ (mono.outs[0][i], 0.0f);
        ASSERT_FLOAT_EQ (stereo.outs[0][i], 0.5f * stereo.ins[0][i]);
    }

    // Mix 0: the mono twin gives the saturated input, the stereo twin the input.
    mono.set ("Drive", 3.0f); // 27 times: far into the saturator
    mono.set ("WetMix", 0.0f);
    stereo.set ("WetMix", 0.0f);
    mono.run();
    mono.run();
    stereo.run();
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_NEAR (mono.outs[0][i], RingModCommon::Saturate (27.0f * mono.ins[0][i]), 1e-5f);
        ASSERT_EQ (stereo.outs[1][i], stereo.ins[1][i]);
        ASSERT_LE (std::fabs (mono.outs[0][i]), 1.0f);
    }
    EXPECT_EQ (RingModCommon::Saturate (1e30f), 1.0f);
    EXPECT_EQ (RingModCommon::Saturate (-2.0f), -1.0f);
}

TEST_F (RingMod, PitchLimitModeRoundingAndRestart)
{
    NodeRig<VRingModS> rig (44100.0f, 64);
    rig.connectInputs (2);
    rig.set ("Pitch", 6.0f);
    rig.run();
    EXPECT_EQ (rig.node->Voices()->state.increment, 0.5f);

    rig.set ("Mode", 1.5f);
    rig.run();
    EXPECT_EQ (rig.node->Voices()->state.mode, 2);
    EXPECT_EQ (rig.node->Voices()->state.carrier.m_type, VOscSingle::kSaw);
    rig.set ("Mode", 1.49f);
    rig.run();
    EXPECT_EQ (rig.node->Voices()->state.carrier.m_type, VOscSingle::kTri);

    // Pitch changes never restart the carrier.
    const float phase = rig.node->Voices()->state.carrier.m_squarePhase;
    rig.set ("Pitch", 0.0f);
    rig.set ("Pitch", 1.0f);
    rig.node->Voices()->state.increment = 0.0f;
    EXPECT_EQ (rig.node->Voices()->state.carrier.m_squarePhase, phase);
    rig.node->Reset();
    EXPECT_EQ (rig.node->Voices()->state.mode, -1);
    EXPECT_EQ (rig.node->Voices()->state.drive, 1.0f);
}
} // namespace

namespace
{
TEST_F (RingModCarrier, PulseWidthMorphsStayBoundedAndReturnTheirParts)
{
    EngineFloatMode mode;
    for (int type : { VOscSingle::kSawSqrPwm, VOscSingle::kSawSqrPwm4 })
    {
        VOscSingle o = makeOsc (type, 0.01f);
        float flag = 1.0f;
        float mn = 10.0f, mx = -10.0f;
        for (int i = 0; i < 5000; ++i)
        {
            const float pw = 0.5f + 0.4f * std::sin (0.001f * static_cast<float> (i));
            const auto t = type == VOscSingle::kSawSqrPwm ? o.tickSawSqrPwm (0.01f, 0.0f, 0.5f, pw, flag)
                                                          : o.tickSawSqrPwm4 (0.01f, 0.0f, 0.5f, pw, flag);
            ASSERT_EQ (flag, 0.0f);
            ASSERT_TRUE (std::isfinite (t.sample) && std::isfinite (t.part));
            mn = std::min (mn, t.sample);
            mx = std::max (mx, t.sample);
        }
        EXPECT_LT (mx, 3.0f) << type;
        EXPECT_GT (mn, -3.0f) << type;
        EXPECT_GT (mx - mn, 0.3f) << type;
    }
    // Morph 1 at width 0.5 is the plain square: level - 0.5 + 0.5.
    VOscSingle sq = makeOsc (VOscSingle::kSawSqrPwm, 0.02f);
    float flag = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        const auto t = sq.tickSawSqrPwm (0.02f, 0.0f, 1.0f, 0.5f, flag);
        ASSERT_EQ (std::fabs (t.sample), 0.5f);
        ASSERT_EQ (t.part, 0.0f);
    }
}
} // namespace
