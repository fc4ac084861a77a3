// The noise gates: the linear threshold law, hold and hysteresis, preview,
// mix, the stereo link and the side-chain fallback.

#include "dsp/effects/VNoiseGate.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>

using namespace VDSP;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
class NoiseGate : public LibraryFixture
{
};

template <class X>
void sine (NodeRig<X>& rig, int ch, float amp, int from = 0)
{
    for (int i = 0; i < rig.block(); ++i)
        rig.ins[static_cast<size_t> (ch)][static_cast<size_t> (i)] = amp * std::sin (0.13f * static_cast<float> (from + i));
}

float peakOf (const std::vector<float>& b, int n)
{
    float m = 0.0f;
    for (int i = 0; i < n; ++i)
        m = std::max (m, std::fabs (b[static_cast<size_t> (i)]));
    return m;
}

TEST_F (NoiseGate, ThresholdIsTheLinearPortValue)
{
    EXPECT_NEAR (NoiseGateCommon::Log2 (8.0f), 3.0f, 1e-6f);
    EXPECT_NEAR (NoiseGateCommon::Log2 (0.2154f), std::log2 (0.2154f), 0.01f);
    struct Case
    {
        float amp;
        bool open;
    };
    for (const Case& c : { Case { 0.2f, false }, Case { 0.25f, true } })
    {
        NodeRig<VNoiseGate> rig (48000.0f, 256);
        EXPECT_NEAR (rig.node->ControlInNamed ("Threshold")->GetValue(), 0.2154f, 1e-3f);
        rig.connectInputs (1);
        for (int b = 0; b < 40; ++b)
        {
            sine (rig, 0, c.amp, b * 256);
            rig.run();
        }
        if (c.open)
            EXPECT_NEAR (peakOf (rig.outs[0], 256), peakOf (rig.ins[0], 256), 1e-3f) << c.amp;
        else
            EXPECT_EQ (peakOf (rig.outs[0], 256), 0.0f) << c.amp;
        EXPECT_EQ (rig.node->ControlOutValues (0)[0] > 0.5f, c.open);
    }
}

TEST_F (NoiseGate, HoldCountsDownByTwoAfterTheKeyFalls)
{
    NodeRig<VNoiseGate> rig (48000.0f, 1024, 1024);
    rig.connectInputs (2);
    rig.set ("Sidechain", 1.0f);
    rig.setText ("Release", "1ms");
    std::fill (rig.ins[0].begin(), rig.ins[0].end(), 1.0f); // the output is the gain
    for (int i = 0; i < 1024; ++i)
        rig.ins[1][i] = i < 100 ? (i % 2 == 0 ? 0.5f : -0.5f) : 0.0f;
    rig.run();
    int closing = -1;
    for (int i = 101; i < 1024 && closing < 0; ++i)
        if (rig.outs[0][i] < rig.outs[0][i - 1])
            closing = i;
    // H = 480 at 48 kHz: 241 counts after the last refresh (the peak stays
    // above the hysteresis level a few samples after the key stops).
    EXPECT_GE (closing, 99 + 241);
    EXPECT_LE (closing, 99 + 241 + 12);
}

TEST_F (NoiseGate, PreviewMixAndStereoLink)
{
    NodeRig<VNoiseGateS> rig (48000.0f, 256);
    rig.connectInputs (2);
    rig.set ("Preview", 1.0f);
    rig.set ("WetMix", 0.0f);
    for (int b = 0; b < 4; ++b)
    {
        sine (rig, 0, 0.5f, b * 256);
        sine (rig, 1, 0.01f, b * 256);
        rig.run();
    }
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (rig.outs[0][i], rig.ins[0][i], 2e-3f);

    rig.set ("Preview", 0.0f);
    rig.run();
    EXPECT_EQ (rig.outs[1], rig.ins[1]);
    EXPECT_GT (rig.node->ControlOutValues (0)[0], 0.5f);

    // The loud left key opens the gate for the quiet right channel as well.
    rig.set ("WetMix", 1.0f);
    for (int b = 0; b < 8; ++b)
    {
        sine (rig, 0, 0.5f, b * 256);
        sine (rig, 1, 0.01f, b * 256);
        rig.run();
    }
    EXPECT_NEAR (peakOf (rig.outs[1], 256), peakOf (rig.ins[1], 256), 1e-4f);
}

TEST_F (NoiseGate, SideChainWithoutBufferActsAsOffAndSilenceNeverWraps)
{
    NodeRig<VNoiseGateS> on (48000.0f, 256), off (48000.0f, 256);
    for (auto* r : { &on, &off })
    {
        r->connectInputs (2);
        sine (*r, 0, 0.4f);
        sine (*r, 1, 0.3f);
    }
    on.set ("Sidechain", 1.0f);
    on.run();
    off.run();
    EXPECT_EQ (on.outs[0], off.outs[0]);
    EXPECT_EQ (on.outs[1], off.outs[1]);

    std::fill (on.ins[0].begin(), on.ins[0].end(), 0.0f);
    std::fill (on.ins[1].begin(), on.ins[1].end(), 0.0f);
    for (int b = 0; b < 100; ++b)
        on.run();
    EXPECT_GE (on.node->Voices()->state.hold, -2);
    EXPECT_LT (on.node->Voices()->state.hold, 0);
}
} // namespace
