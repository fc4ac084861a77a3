// The fast (VCA) compressors: the gain law, the threshold floor of the
// detector, the ratio law of the port, the side-chain fallback and the
// stereo link.

#include "dsp/effects/VCompressorFast.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>

using namespace VDSP;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
class FastCompressor : public LibraryFixture
{
};

void fill (std::vector<float>& b, float amp)
{
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = amp * std::sin (0.05f * static_cast<float> (i));
}

TEST_F (FastCompressor, PortsAndRatioLaw)
{
    NodeRig<VCompressorFastS> rig;
    EXPECT_EQ (rig.node->AudioInCount(), 4);
    EXPECT_STREQ (rig.node->AudioIn (3)->GetName(), "Sidechain2");
    EXPECT_EQ (rig.node->ControlInCount(), 8);
    EXPECT_EQ (rig.node->ControlOutIndex ("Meter"), 0);
    // The port holds log2 of the shown number; the law divides by value + 1.
    EXPECT_NEAR (rig.node->ControlInNamed ("Ratio")->GetValue() + 1.0f, 3.0f, 1e-5f);
    EXPECT_NEAR (rig.node->ControlInNamed ("Ratio")->GetMax() + 1.0f, 6.64f, 0.01f);
    EXPECT_EQ (rig.node->Voices()->state.envelope, 0.25f);
}

TEST_F (FastCompressor, BelowThresholdIsUntouchedAndRatioOneNeverReduces)
{
    NodeRig<VCompressorFast> rig (48000.0f, 256);
    rig.connectInputs (1);
    rig.setText ("Release", "10ms");
    fill (rig.ins[0], 0.05f); // about -26 dB, under the -20 dB threshold
    for (int b = 0; b < 200; ++b)
        rig.run(); // the reset envelope (-12 dB) releases onto the threshold
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (rig.outs[0][i], rig.ins[0][i]);
    EXPECT_EQ (rig.node->ControlOutValues (0)[0], 1.0f);

    rig.setText ("Ratio", "1");
    fill (rig.ins[0], 0.9f);
    rig.run();
    for (int i = 0; i < 256; ++i)
        ASSERT_FLOAT_EQ (rig.outs[0][i], rig.ins[0][i]);
    EXPECT_NEAR (rig.node->ControlOutValues (0)[0], 1.0f, 1e-6f);
}

TEST_F (FastCompressor, ReductionFollowsTheStaticLaw)
{
    NodeRig<VCompressorFast> rig (48000.0f, 256);
    rig.connectInputs (1);
    rig.setText ("Attack", "0.1ms");
    rig.setText ("Release", "2s");
    std::fill (rig.ins[0].begin(), rig.ins[0].end(), 1.0f); // 0 dB, constant
    for (int b = 0; b < 10; ++b)
        rig.run();
    // 20 dB over the threshold at 3:1: 13.33 dB of reduction.
    EXPECT_NEAR (20.0f * std::log10 (rig.outs[0][255]), -40.0f / 3.0f, 0.01f);
    EXPECT_NEAR (rig.node->ControlOutValues (0)[0], 1.0f - (40.0f / 3.0f) / 60.0f, 1e-3f);

    // WetMix extrapolates unclamped; OutGain acts on the wet path only.
    rig.set ("WetMix", 2.0f);
    rig.setText ("OutGain", "6dB");
    rig.run();
    const float g = std::pow (10.0f, (-40.0f / 3.0f) / 20.0f);
    EXPECT_NEAR (rig.outs[0][255], std::pow (10.0f, 0.3f) * g * 2.0f - 1.0f, 1e-3f);
}

TEST_F (FastCompressor, SideChainWithoutBufferIsSilenceAndStereoIsLinked)
{
    NodeRig<VCompressorFastS> rig (48000.0f, 256);
    rig.connectInputs (2); // an insert slot: no side-chain buffers
    rig.set ("Sidechain", 1.0f);
    rig.setText ("Release", "10ms");
    fill (rig.ins[0], 0.9f);
    fill (rig.ins[1], 0.9f);
    for (int b = 0; b < 200; ++b)
        rig.run();
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (rig.outs[0][i], rig.ins[0][i]);
    EXPECT_NEAR (rig.node->Voices()->state.envelope, std::pow (10.0f, -1.0f), 1e-6f);

    // A loud left channel reduces the quiet right channel by the same gain.
    rig.set ("Sidechain", 0.0f);
    fill (rig.ins[1], 0.01f);
    for (int b = 0; b < 4; ++b)
        rig.run();
    for (int i = 1; i < 256; ++i)
        if (std::fabs (rig.ins[0][i]) > 1e-3f && std::fabs (rig.ins[1][i]) > 1e-4f)
        {
            ASSERT_NEAR (rig.outs[1][i] / rig.ins[1][i], rig.outs[0][i] / rig.ins[0][i], 1e-3f) << i;
        }
    EXPECT_LT (rig.node->ControlOutValues (0)[0], 1.0f);
}
} // namespace
