// The pitch-tracking EQ: pass-through, the band frequencies from the pitch
// ports and the reference, the gain reach, shelves and bells, and resuming
// a band's history.

#include "dsp/effects/VPitchEQ.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>

using namespace VDSP;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
class PitchEQ : public LibraryFixture
{
};

void fill (NodeRig<VPitchEQ>& rig, int from)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rig.block(); ++i)
            rig.ins[static_cast<size_t> (c)][static_cast<size_t> (i)] = 0.4f * std::sin (0.07f * static_cast<float> (from + i) + c);
}

TEST_F (PitchEQ, NewNodePassesAndBandsFollowThePitch)
{
    NodeRig<VPitchEQ> rig (48000.0f, 64);
    ASSERT_EQ (rig.node->ControlInCount(), 16);
    EXPECT_EQ (rig.node->ControlInIndex ("HI-In"), 15);
    rig.connectInputs (2);
    fill (rig, 0);
    rig.run();
    EXPECT_EQ (rig.outs[0], rig.ins[0]);
    EXPECT_EQ (rig.outs[1], rig.ins[1]);

    rig.setText ("MID-Pitch", "+12 st");
    rig.run();
    const float ref = rig.info.m_referenceFrequency;
    EXPECT_NEAR (rig.node->Voices()->settings[1].frequency, 2.0f * ref, 1e-2f);
    rig.setText ("Pitch", "12 st");
    rig.run();
    EXPECT_NEAR (rig.node->Voices()->settings[1].frequency, 4.0f * ref, 2e-2f);
    EXPECT_NEAR (rig.node->Voices()->settings[0].frequency, 2.0f * ref / 16.0f, 1e-3f);
}

TEST_F (PitchEQ, GainReachIsTwentyDecibels)
{
    NodeRig<VPitchEQ> rig (48000.0f, 64);
    rig.connectInputs (2);
    rig.setText ("LO-Gain", "24dB");
    rig.setText ("LO-Pitch", "-12 st");
    rig.run();
    const auto& lo = rig.node->Voices()->sections[0];
    // The low shelf's DC gain is its gain: +20 dB, not +24.
    EXPECT_NEAR (20.0 * std::log10 (lo.Magnitude (1e-6)), 20.0, 1e-3);
    EXPECT_EQ (rig.node->Voices()->settings[0].gain, 1.0f);

    rig.setText ("LO-Gain", "-24dB");
    rig.set ("LO-Bell", 1.0f);
    rig.run();
    const double w0 = 2.0 * 3.141592653589793 * rig.node->Voices()->settings[0].frequency / 48000.0;
    EXPECT_NEAR (20.0 * std::log10 (rig.node->Voices()->sections[0].Magnitude (w0)), -20.0, 0.2);
}

TEST_F (PitchEQ, SwitchedOffBandsKeepTheirHistoryAndMixZeroPasses)
{
    NodeRig<VPitchEQ> rig (44100.0f, 64);
    rig.connectInputs (2);
    rig.set ("MID-In", 1.0f);
    rig.setText ("MID-Gain", "10dB");
    fill (rig, 0);
    rig.run();
    const double h = rig.node->Voices()->sections[1].m_hist[0][0];
    rig.set ("MID-In", 0.0f);
    fill (rig, 64);
    rig.run();
    EXPECT_EQ (rig.node->Voices()->sections[1].m_hist[0][0], h);
    EXPECT_EQ (rig.outs[0], rig.ins[0]);

    rig.set ("MID-In", 1.0f);
    rig.set ("WetMix", 0.0f);
    rig.run();
    EXPECT_EQ (rig.outs[1], rig.ins[1]);
    EXPECT_NE (rig.node->Voices()->sections[1].m_hist[0][0], h);
}
} // namespace
