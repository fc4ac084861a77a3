// The console channel filters: pass-through and mix, the high-pass and
// low-pass responses and clamps, history across changes and resets, and a
// change of processing rate.

#include "dsp/effects/VFiltersSSLChan.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>

using namespace VDSP;
using kavi::effects_test::EngineFloatMode;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
class ChannelFilters : public LibraryFixture
{
};

float hzValue (float hz) { return std::log2 (hz) - 1.0f; }

TEST_F (ChannelFilters, OffAndDryMixPassTheInput)
{
    NodeRig<VFiltersSSLChanS> rig (48000.0f, 64);
    EXPECT_EQ (rig.node->ControlInCount(), 5);
    EXPECT_NEAR (EffectMath::Pow2 (rig.node->ControlInNamed ("LPFreq")->GetValue() + 1.0f), 18000.0f, 20.0f);
    rig.connectInputs (2);
    for (int i = 0; i < 64; ++i)
        rig.ins[0][i] = rig.ins[1][i] = std::sin (0.3f * static_cast<float> (i));
    rig.run();
    EXPECT_EQ (rig.outs[0], rig.ins[0]);
    rig.set ("HPIn", 1.0f);
    rig.set ("LPIn", 1.0f);
    rig.set ("WetMix", -2.0f);
    rig.run();
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (rig.outs[1][i], rig.ins[1][i]);
}

TEST_F (ChannelFilters, HighPassRemovesDCAndLowPassRemovesTheTop)
{
    NodeRig<VFiltersSSLChan> rig (48000.0f, 256);
    rig.connectInputs (1);
    rig.set ("HPIn", 1.0f);
    rig.set ("HPFreq", hzValue (200.0f));
    std::fill (rig.ins[0].begin(), rig.ins[0].end(), 1.0f);
    for (int b = 0; b < 40; ++b)
        rig.run();
    EXPECT_LT (std::fabs (rig.outs[0][255]), 1e-3f);

    rig.set ("HPIn", 0.0f);
    rig.set ("LPIn", 1.0f);
    rig.set ("LPFreq", hzValue (1000.0f));
    for (int i = 0; i < 256; ++i)
        rig.ins[0][i] = (i % 2 == 0) ? 1.0f : -1.0f; // at the Nyquist frequency
    for (int b = 0; b < 4; ++b)
        rig.run();
    EXPECT_LT (std::fabs (rig.outs[0][255]), 1e-3f);
}

TEST_F (ChannelFilters, CoefficientClampsAndHistory)
{
    NodeRig<VFiltersSSLChanS> rig (48000.0f, 64);
    rig.connectInputs (2);
    rig.set ("HPIn", 1.0f);
    rig.set ("LPIn", 1.0f);
    rig.set ("HPFreq", hzValue (12000.0f)); // above rate / 8
    rig.set ("LPFreq", hzValue (23000.0f)); // above 0.45 of the rate
    for (int i = 0; i < 64; ++i)
        rig.ins[0][i] = rig.ins[1][i] = std::sin (0.1f * static_cast<float> (i));
    rig.run();
    SSLChanFilters& f = rig.node->Voices()->filters;
    EXPECT_FLOAT_EQ (f.f, 2.0f * std::sin (3.14159265f / 8.0f));
    EXPECT_NEAR (f.a, 1.0f - std::exp (-2.0f * 3.14159265f * 0.25f), 1e-3f);
    VFilterEQCommon ref;
    ref.DesignPass (VFilterEQCommon::kTypeLowPass, 0.45f, 0.70710677f, 0.0f);
    EXPECT_DOUBLE_EQ (f.lowPass.b0, ref.b0);
    EXPECT_DOUBLE_EQ (f.lowPass.a2, ref.a2);

    // A new low-pass frequency keeps the history.
    const double x1 = f.lowPass.m_hist[0][0];
    rig.set ("LPFreq", hzValue (5000.0f));
    f.UpdateCoeffs (rig.node->m_ctl, 0, &rig.info, true);
    EXPECT_EQ (f.lowPass.m_hist[0][0], x1);
    EXPECT_NE (f.lowPass.b0, ref.b0);

    // The stereo reset clears the low-pass; the mono reset keeps it.
    rig.node->Reset();
    EXPECT_EQ (f.lowPass.m_type, -1);
    EXPECT_EQ (f.lowPass.m_hist[0][0], 0.0);
    NodeRig<VFiltersSSLChan> mono (48000.0f, 64);
    mono.connectInputs (1);
    mono.set ("LPIn", 1.0f);
    mono.ins[0] = rig.ins[0];
    mono.connectInputs (1);
    mono.run();
    const double m1 = mono.node->Voices()->filters.lowPass.m_hist[0][0];
    mono.node->Reset();
    EXPECT_EQ (mono.node->Voices()->filters.lowPass.m_hist[0][0], m1);
    EXPECT_NE (m1, 0.0);
}

TEST_F (ChannelFilters, ARateChangeRedesignsBothFilters)
{
    NodeRig<VFiltersSSLChanS> rig (44100.0f, 64);
    rig.connectInputs (2);
    rig.set ("LPIn", 1.0f);
    rig.set ("HPIn", 1.0f);
    rig.run();
    const SSLChanFilters before = rig.node->Voices()->filters;
    rig.info.SetSampleRate (96000.0f);
    rig.run();
    const SSLChanFilters& after = rig.node->Voices()->filters;
    EXPECT_NE (after.lowPass.b0, before.lowPass.b0);
    EXPECT_NE (after.a, before.a);
    VFilterEQCommon ref;
    {
        EffectMath::ScopedRoundNearest nearest;
        ref.DesignPass (VFilterEQCommon::kTypeLowPass, EffectMath::Pow2 (rig.node->m_ctl[SSLChanFilters::kLPFreq].GetValue() + 1.0f) / 96000.0f,
                        0.70710677f, 0.0f);
    }
    EXPECT_NEAR (after.lowPass.b0, ref.b0, 1e-9);
}
} // namespace
