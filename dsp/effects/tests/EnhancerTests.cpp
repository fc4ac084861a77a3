// The enhancer: mix, the amount law, DC rejection and the fold of modes I and IV.

#include "dsp/effects/VEnhancer.h"
#include "dsp/effects/VEffectMath.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>

using namespace VDSP;
using kavi::effects_test::EngineFloatMode;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
class Enhancer : public LibraryFixture
{
};

void sine (NodeRig<VEnhancer>& rig, int from, float w = 1.2f)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rig.block(); ++i)
            rig.ins[static_cast<size_t> (c)][static_cast<size_t> (i)] = 0.3f * std::sin (w * static_cast<float> (from + i));
}

TEST_F (Enhancer, MixZeroAmountLawAndDC)
{
    NodeRig<VEnhancer> rig (48000.0f, 256);
    rig.connectInputs (2);
    EXPECT_NEAR (EffectMath::Pow2 (rig.node->ControlInNamed ("Amount")->GetMax()) - 0.016367754f, 15.85f, 0.05f);
    EXPECT_NEAR (EffectMath::Pow2 (rig.node->ControlInNamed ("Amount")->GetMin()) - 0.016367754f, 0.063f, 0.002f);
    rig.set ("WetMix", 0.0f);
    sine (rig, 0);
    rig.run();
    EXPECT_EQ (rig.outs[0], rig.ins[0]);

    rig.set ("WetMix", 1.0f);
    std::fill (rig.ins[0].begin(), rig.ins[0].end(), 0.5f);
    std::fill (rig.ins[1].begin(), rig.ins[1].end(), 0.5f);
    for (int b = 0; b < 40; ++b)
        rig.run();
    for (int i = 0; i < 256; ++i)
        ASSERT_NEAR (rig.outs[0][i], 0.5f, 1e-5f);
}

TEST_F (Enhancer, ModeOneAddsTheBandAndModeFourFoldsEverySample)
{
    NodeRig<VEnhancer> one (48000.0f, 256), four (48000.0f, 256);
    for (auto* r : { &one, &four })
        r->connectInputs (2);
    four.set ("Mode", 3.0f);
    for (int b = 0; b < 20; ++b)
    {
        sine (one, b * 256);
        sine (four, b * 256);
        one.run();
        four.run();
    }
    // Mode I: the fold never engages, so the stages see the band unchanged.
    const auto& st = one.node->Voices()->stages;
    const float b = st[VEnhancer::kBandHighPass].y1L;
    const float e = st[VEnhancer::kLevelLowPass].y1L;
    EXPECT_LT (b, 12.0f * e);
    EXPECT_NEAR (st[VEnhancer::kOutputHighPass].x1L, b, 1e-6f);
    // Mode IV: g = -72 e - b on every sample.
    const auto& s4 = four.node->Voices()->stages;
    EXPECT_NEAR (s4[VEnhancer::kOutputHighPass].x1L, -72.0f * s4[VEnhancer::kLevelLowPass].y1L - s4[VEnhancer::kBandHighPass].y1L, 1e-4f);
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE (std::isfinite (four.outs[1][i]));
}
} // namespace
