// The bit crushers: the quantiser and its rounding, the hold clock, the
// first-block behaviour, the mix and bad input.

#include "dsp/effects/VBitCrusher.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>
#include <limits>

using namespace VDSP;
using kavi::effects_test::EngineFloatMode;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
TEST (BitCrusherQuantiser, StepsKneeAndHalves)
{
    EngineFloatMode mode;
    EXPECT_EQ (BitCrusherCommon::Quantise (2.0f, 2.0f), 1.0f);
    EXPECT_EQ (BitCrusherCommon::Quantise (-7.0f, 2.0f), -1.0f);
    EXPECT_EQ (BitCrusherCommon::Quantise (1e30f, 65536.0f), 1.0f);
    // Halves go up: the knee of +-2 is +-1, so with L = 0.5, k L = -0.5 gives
    // 0 and +0.5 gives 1 / L.
    EXPECT_EQ (BitCrusherCommon::Quantise (-2.0f, 0.5f), 0.0f);
    EXPECT_EQ (BitCrusherCommon::Quantise (2.0f, 0.5f), 2.0f);
    EXPECT_EQ (BitCrusherCommon::Quantise (-1e30f, 0.5f), 0.0f);
    for (float x = -3.0f; x <= 3.0f; x += 0.01f)
    {
        const float q = BitCrusherCommon::Quantise (x, 2.0f);
        ASSERT_TRUE (q == -1.0f || q == -0.5f || q == 0.0f || q == 0.5f || q == 1.0f) << x;
    }
    // Level counts far beyond the port's range never overflow.
    EXPECT_TRUE (std::isfinite (BitCrusherCommon::Quantise (0.3f, 8.5e37f)));
}

class BitCrusher : public LibraryFixture
{
};

TEST_F (BitCrusher, HoldClockAndFirstSample)
{
    NodeRig<VBitCrusher> rig (48000.0f, 256);
    rig.connectInputs (1);
    rig.setText ("Freq", "1Hz");
    rig.setText ("Clean", "-oodb");
    rig.setText ("Tone", "100KHz");
    for (int i = 0; i < 256; ++i)
        rig.ins[0][i] = 0.5f * std::sin (0.2f * static_cast<float> (i));
    rig.run();
    const auto& st = rig.node->Voices()->state;
    EXPECT_NEAR (st.phase, 256.0f * 2.0f / 48000.0f, 1e-5f);
    // One held value, taken at the first sample, for 24000 samples.
    const float held = st.held[0];
    rig.run();
    EXPECT_EQ (rig.node->Voices()->state.held[0], held);
    for (int i = 1; i < 256; ++i)
        ASSERT_NEAR (rig.outs[0][i], rig.outs[0][i - 1], 1e-3f);

    rig.setText ("Freq", "100KHz"); // at least half the rate: a step of 1, every sample
    const float phase = rig.node->Voices()->state.phase;
    rig.run();
    EXPECT_NEAR (rig.node->Voices()->state.phase, phase, 1e-6f);
    EXPECT_NE (rig.node->Voices()->state.held[0], held);
}

TEST_F (BitCrusher, MixZeroAndBadInput)
{
    NodeRig<VBitCrusherS> rig (44100.0f, 128);
    rig.connectInputs (2);
    rig.set ("WetMix", 0.0f);
    rig.set ("Bits", 2.0f);
    for (int i = 0; i < 128; ++i)
        rig.ins[0][i] = rig.ins[1][i] = 0.4f * std::sin (0.1f * static_cast<float> (i));
    rig.ins[1][3] = std::numeric_limits<float>::quiet_NaN();
    rig.run();
    rig.ins[1][3] = 0.1f;
    rig.run();
    EXPECT_EQ (rig.outs[0], rig.ins[0]);
    EXPECT_EQ (rig.outs[1], rig.ins[1]);
    const auto& st = rig.node->Voices()->state;
    EXPECT_TRUE (std::isfinite (st.lp[1]) && std::isfinite (st.hs[1]) && std::isfinite (st.tone[1]) && std::isfinite (st.dc[1]));
}
} // namespace
