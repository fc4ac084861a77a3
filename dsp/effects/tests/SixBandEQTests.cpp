// The six-band EQ: pass-through, the filter slopes and their sections, the
// low-pass clamp, the bands' designs and switches, and the mix.

#include "dsp/effects/VEQ6FS.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>

using namespace VDSP;
using kavi::effects_test::EngineFloatMode;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
class SixBandEQ : public LibraryFixture
{
};

void fill (NodeRig<VEQ6FS>& rig, float phase)
{
    for (int i = 0; i < rig.block(); ++i)
    {
        rig.ins[0][i] = 0.5f * std::sin (0.05f * static_cast<float> (i) + phase);
        rig.ins[1][i] = 0.4f * std::sin (0.7f * static_cast<float> (i) + phase);
    }
}

TEST_F (SixBandEQ, PortsAndPassThrough)
{
    NodeRig<VEQ6FS> rig (48000.0f, 64);
    ASSERT_EQ (rig.node->ControlInCount(), 33);
    EXPECT_EQ (rig.node->ControlInIndex ("LO-Q"), 9);
    EXPECT_EQ (rig.node->ControlInIndex ("HI-In"), 32);
    EXPECT_EQ (rig.node->ControlInIndex ("4-Freq"), 26);
    char text[16];
    rig.node->ControlInNamed ("LPF-Slope")->ConvertToText (1.0f, text, sizeof (text));
    EXPECT_STREQ (text, "24dB");
    rig.connectInputs (2);
    fill (rig, 0.0f);
    rig.run();
    EXPECT_EQ (rig.outs[0], rig.ins[0]);
    EXPECT_EQ (rig.outs[1], rig.ins[1]);
}

TEST_F (SixBandEQ, SlopesCascadeTheirSections)
{
    NodeRig<VEQ6FS> rig (48000.0f, 64);
    rig.connectInputs (2);
    rig.set ("HPF-In", 0.49f);
    fill (rig, 0.0f);
    rig.run();
    EXPECT_EQ (rig.outs[0], rig.ins[0]);

    rig.set ("HPF-In", 0.5f);
    rig.run();
    auto* voice = rig.node->Voices();
    EXPECT_NE (rig.outs[0], rig.ins[0]);
    EXPECT_EQ (voice->sections[VEQ6FS::kHP2].m_hist[0][0], 0.0); // not run at 12 dB

    // 24 dB runs the second, identical section on the first one's output.
    rig.set ("HPF-Slope", 1.0f);
    VFilterEQCommon one = voice->sections[VEQ6FS::kHP1], two = voice->sections[VEQ6FS::kHP2];
    fill (rig, 1.0f);
    rig.run();
    {
        EngineFloatMode mode;
        for (int i = 0; i < 64; ++i)
        {
            double u = rig.ins[0][i], w = rig.ins[1][i];
            u = one.TickD (0, u);
            w = one.TickD (1, w);
            one.FlipOffset();
            u = two.TickD (0, u);
            w = two.TickD (1, w);
            two.FlipOffset();
            ASSERT_NEAR (rig.outs[0][i], static_cast<float> (u), 1e-6f) << i;
            ASSERT_NEAR (rig.outs[1][i], static_cast<float> (w), 1e-6f) << i;
        }
    }
    EXPECT_EQ (one.b0, two.b0);
    const double kept = voice->sections[VEQ6FS::kHP2].m_hist[0][0];
    rig.set ("HPF-Slope", 0.0f);
    rig.run();
    EXPECT_EQ (voice->sections[VEQ6FS::kHP2].m_hist[0][0], kept);
}

TEST_F (SixBandEQ, LowPassClampsAtTheTopOfTheRate)
{
    NodeRig<VEQ6FS> rig (32000.0f, 64);
    rig.connectInputs (2);
    rig.setText ("LPF-Freq", "15KHz");
    rig.run();
    VFilterEQCommon ref;
    ref.DesignPass (VFilterEQCommon::kTypeLowPass, 0.45f, 0.7f, 1.0f);
    EXPECT_DOUBLE_EQ (rig.node->Voices()->sections[VEQ6FS::kLP1].b0, ref.b0);
    EXPECT_DOUBLE_EQ (rig.node->Voices()->sections[VEQ6FS::kLP1].a1, ref.a1);
}

TEST_F (SixBandEQ, BandsAreDesignedEveryBlockAndMixAverages)
{
    NodeRig<VEQ6FS> rig (48000.0f, 64);
    rig.connectInputs (2);
    rig.set ("LO-Bell", 1.0f);
    rig.set ("LO-In", 1.0f);
    rig.run();
    const VFilterEQCommon& lo = rig.node->Voices()->sections[VEQ6FS::kFirstBandSection];
    EXPECT_EQ (lo.b0, 1.0);
    EXPECT_EQ (lo.a1, 0.0);

    // A band switched out is designed anyway; switching it in uses it at once.
    rig.setText ("2-Gain", "12dB");
    rig.run();
    const VFilterEQCommon& b2 = rig.node->Voices()->sections[VEQ6FS::kFirstBandSection + 2];
    double bc[3], ac[3];
    const float hz = VSSLEqCommon::HertzFromValue (rig.node->ControlInNamed ("2-Freq")->GetValue());
    VSSLEqCommon::SSLpeak (hz, 2.0, VSSLEqCommon::GainDbFromValue (rig.node->ControlInNamed ("2-Gain")->GetValue()), 48000.0,
                           bc, ac);
    EXPECT_NEAR (b2.b0, bc[0], 1e-9);
    EXPECT_NEAR (b2.a2, ac[2], 1e-9);

    NodeRig<VEQ6FS> wet (48000.0f, 64), half (48000.0f, 64);
    for (auto* r : { &wet, &half })
    {
        r->connectInputs (2);
        r->setText ("3-Gain", "9dB");
        r->set ("3-In", 1.0f);
        fill (*r, 0.3f);
    }
    half.set ("WetMix", 0.5f);
    wet.run();
    half.run();
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (half.outs[0][i], 0.5f * (wet.outs[0][i] + wet.ins[0][i]), 1e-6f);
}
} // namespace
