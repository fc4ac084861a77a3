// The band shapers: the four curves and their bounds, the band split with
// its gains, the first-block ramps, the mix and bad input.

#include "dsp/effects/VAudioShaper.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/effects/tests/EffectTestSupport.h"
#include "dsp/support/VAnalog.h"

#include <cmath>
#include <limits>

using namespace VDSP;
using kavi::effects_test::EngineFloatMode;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
TEST (BandShaperCurves, BoundsKneesAndTableEnds)
{
    for (float s = -2.0f; s <= 2.0f; s += 0.001f)
    {
        const float op = ShaperCommon::Curve (2, s);
        ASSERT_LE (std::fabs (op), 20.0f / 20.1f + 1e-6f) << s;
        if (std::fabs (s) <= 19.0f / 20.1f)
        {
            ASSERT_EQ (op, s);
        }
        ASSERT_GE (ShaperCommon::Curve (3, s), -2.0f / 20.1f - 1e-6f) << s;
    }
    EXPECT_NEAR (ShaperCommon::Curve (3, 1.5f), 20.0f / 20.1f, 1e-6f);
    EXPECT_NEAR (ShaperCommon::Knee (2.0f), 1.0f, 1e-6f);
    EXPECT_NEAR (ShaperCommon::Knee (-7.0f), -1.0f, 1e-6f);

    for (int mode : { 0, 1 })
    {
        const float* t = mode == 0 ? VAnalog::ms_diodelim_tab : VAnalog::ms_otalim1_tab;
        EXPECT_EQ (ShaperCommon::Curve (mode, 31.9375f), t[2046]);
        EXPECT_EQ (ShaperCommon::Curve (mode, 1e6f), t[2046]);
        EXPECT_EQ (ShaperCommon::Curve (mode, -50.0f), t[2]);
        // Between entries on the negative side the segment on its positive side is used.
        EXPECT_FLOAT_EQ (ShaperCommon::Curve (mode, -2.5f / 32.0f), t[1022] - 0.5f * (t[1023] - t[1022]));
    }
    EngineFloatMode mode;
    EXPECT_EQ (EffectMath::EnumIndex (1.5f, 4), 2);
    EXPECT_EQ (EffectMath::EnumIndex (-3.0f, 4), 0);
    EXPECT_EQ (EffectMath::EnumIndex (7.0f, 4), 3);
    EXPECT_EQ (EffectMath::EnumIndex (std::numeric_limits<float>::quiet_NaN(), 4), 0);
}

class BandShaper : public LibraryFixture
{
};

template <class X>
void tone (NodeRig<X>& rig, int from)
{
    for (size_t c = 0; c < rig.ins.size(); ++c)
        for (int i = 0; i < rig.block(); ++i)
            rig.ins[c][static_cast<size_t> (i)] = 0.3f * std::sin (0.13f * static_cast<float> (from + i) + static_cast<float> (c));
}

TEST_F (BandShaper, MixZeroAndBadInput)
{
    NodeRig<VAudioShaper> rig (48000.0f, 128);
    rig.connectInputs (1);
    rig.setText ("Drive", "30db");
    rig.set ("WetMix", 0.0f);
    tone (rig, 0);
    rig.ins[0][5] = std::numeric_limits<float>::quiet_NaN();
    rig.run(); // the wet share ramps down over this block
    tone (rig, 128);
    rig.ins[0][7] = std::numeric_limits<float>::infinity();
    rig.run();
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ (rig.outs[0][i], i == 7 ? 0.0f : rig.ins[0][i]) << i;
    const auto& st = rig.node->Voices()->state;
    EXPECT_TRUE (std::isfinite (st.lp[0]) && std::isfinite (st.hs[0]) && std::isfinite (st.tone[0]) && std::isfinite (st.dc[0]));
}

TEST_F (BandShaper, BandSplitGainsAndTheFirstBlockRamp)
{
    // Clean path alone: the band between 3 Hz and 30 kHz is the whole tone,
    // so almost nothing is left.
    NodeRig<VAudioShaperS> clean (48000.0f, 256);
    clean.connectInputs (2);
    clean.setText ("Dirty", "-oodb");
    for (int b = 0; b < 4; ++b)
    {
        tone (clean, b * 256);
        clean.run();
    }
    for (int i = 0; i < 256; ++i)
        ASSERT_LT (std::fabs (clean.outs[0][i]), 0.02f) << i;

    // Dirty path alone with the linear OpAmp curve gives the tone back.
    NodeRig<VAudioShaperS> dirty (48000.0f, 256);
    dirty.connectInputs (2);
    dirty.setText ("Clean", "-oodb");
    dirty.set ("Mode", 2.0f);
    tone (dirty, 0);
    dirty.run();
    // The drive fades in from 0 over the first block.
    EXPECT_LT (std::fabs (dirty.outs[0][0]), 0.01f * std::fabs (dirty.ins[0][0]) + 1e-4f);
    for (int b = 1; b < 4; ++b)
    {
        tone (dirty, b * 256);
        dirty.run();
    }
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (dirty.outs[1][i], dirty.ins[1][i], 0.02f) << i;
}
} // namespace
