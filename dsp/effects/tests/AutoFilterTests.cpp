// The auto-filters: bypass, the silent envelope, mix, mode rounding, the
// side-chain fallback, and bounded resonance.

#include "dsp/effects/VEffectMath.h"
#include "dsp/effects/VFilterAuto.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>

using namespace VDSP;
using kavi::effects_test::EngineFloatMode;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
class AutoFilter : public LibraryFixture
{
};

template <class X>
void sine (NodeRig<X>& rig, int from, float amp)
{
    for (size_t c = 0; c < rig.ins.size(); ++c)
        for (int i = 0; i < rig.block(); ++i)
            rig.ins[c][static_cast<size_t> (i)] = amp * std::sin (0.09f * static_cast<float> (from + i) + static_cast<float> (c));
}

TEST_F (AutoFilter, LawsOfTheHelpers)
{
    EXPECT_NEAR (FilterAutoCommon::Log2 (1.0), 0.0f, 1e-3f);
    EXPECT_NEAR (FilterAutoCommon::Log2 (6.0), std::log2 (6.0f), 0.01f);
    EXPECT_NEAR (FilterAutoCommon::Saturate (100.0f), 10.0f / 3.0f, 1e-5f);
    EXPECT_NEAR (FilterAutoCommon::Saturate (-1e30f), -10.0f / 3.0f, 1e-5f);
    EngineFloatMode mode;
    EXPECT_EQ (EffectMath::EnumIndex (4.4f, 5), 4);
    EXPECT_EQ (EffectMath::EnumIndex (4.6f, 5), 4);
}

TEST_F (AutoFilter, BypassSilentEnvelopeAndMix)
{
    NodeRig<VFilterAutoS> rig (48000.0f, 128);
    EXPECT_EQ (rig.node->ControlOutValues (0)[0], -4.0f);
    rig.connectInputs (2);
    rig.run();
    EXPECT_NEAR (rig.node->ControlOutValues (0)[0], -5.0f, 0.01f); // (log2 1 - 1) * 5
    EXPECT_NEAR (rig.node->Voices()->envelope[0], -5.0f, 0.01f);

    sine (rig, 0, 0.5f);
    rig.set ("In", 0.0f);
    rig.run();
    EXPECT_EQ (rig.outs[0], rig.ins[0]);
    EXPECT_EQ (rig.node->ControlOutValues (0)[0], 0.0f);

    rig.set ("In", 1.0f);
    rig.set ("WetMix", 0.0f);
    rig.run();
    rig.run();
    EXPECT_EQ (rig.outs[1], rig.ins[1]);
    EXPECT_GT (rig.node->ControlOutValues (0)[0], -5.0f); // the envelope still follows
}

TEST_F (AutoFilter, SideChainFallbackAndBoundedResonance)
{
    NodeRig<VFilterAutoS> on (48000.0f, 256), off (48000.0f, 256);
    for (auto* r : { &on, &off })
    {
        r->connectInputs (2);
        sine (*r, 0, 0.8f);
        r->set ("Res", 1.2f);
        r->set ("FMDepth", 1.0f);
        r->setText ("Drive", "30db");
        r->setText ("OutDrive", "30db");
    }
    on.set ("ExtSidechain", 1.0f);
    for (int b = 0; b < 20; ++b)
    {
        sine (on, b * 256, 0.8f);
        sine (off, b * 256, 0.8f);
        on.run();
        off.run();
        ASSERT_EQ (on.outs[0], off.outs[0]) << b;
        for (float y : on.outs[1])
        {
            ASSERT_TRUE (std::isfinite (y));
            ASSERT_LT (std::fabs (y), 200.0f);
        }
    }
}
} // namespace
