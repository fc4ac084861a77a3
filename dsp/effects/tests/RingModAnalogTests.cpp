// The non-linear ring modulator: the diode branches' law, silence without
// feed-through, carrier levels, the tone shelf, mix and reset.

#include "dsp/effects/VRingModAnalogS.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>

using namespace VDSP;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
TEST (RingModAnalogBranches, SameSignsCancelAndOppositeSignsModulate)
{
    const float A = 0.5125f;
    for (float shape : { 0.3f, -0.4f })
        for (float in : { 0.2f, -0.2f })
        {
            const float c = A * shape;
            const float g0 = VRingModAnalogS::Response (c, 0.0f);
            const float x = (VRingModAnalogS::Response (c, 0.25f * in) - g0) * 16.0f / A;
            if ((c > 0.0f) == (in > 0.0f))
                EXPECT_NEAR (x, 0.0f, 1e-5f) << shape << " " << in;
            else
            {
                const float expected = (c > 0.0f ? 1.0f : -1.0f) * (2.0f * in * shape + 0.125f * in * in / A);
                EXPECT_NEAR (x, expected, 1e-4f) << shape << " " << in;
            }
        }
}

class RingModAnalog : public LibraryFixture
{
};

TEST_F (RingModAnalog, SilenceMixAndReset)
{
    NodeRig<VRingModAnalogS> rig (44100.0f, 128);
    EXPECT_EQ (rig.node->ControlInCount(), 5);
    rig.connectInputs (2);
    for (int mode = 0; mode < 4; ++mode)
    {
        rig.set ("Mode", static_cast<float> (mode));
        rig.set ("WetMix", 1.0f);
        rig.run();
        for (int i = 0; i < 128; ++i)
            ASSERT_LT (std::fabs (rig.outs[0][i]), 1e-6f) << mode;
    }
    EXPECT_EQ (rig.node->Voices()->shelf.type, VFilterEQCommonSingle::kHighShelf);
    EXPECT_FLOAT_EQ (rig.node->Voices()->shelf.gain, 12.0f);

    for (int i = 0; i < 128; ++i)
        rig.ins[0][i] = rig.ins[1][i] = 0.5f * std::sin (0.05f * static_cast<float> (i));
    rig.set ("WetMix", 0.0f);
    rig.run();
    EXPECT_EQ (rig.outs[0], rig.ins[0]);
    rig.set ("WetMix", 1.0f);
    rig.run();
    EXPECT_NE (rig.outs[1], rig.ins[1]);

    rig.node->Reset();
    EXPECT_EQ (rig.node->Voices()->increment, 0.0f);
    EXPECT_EQ (rig.node->Voices()->shelf.y1L, 0.0f);
    rig.set ("Pitch", 6.0f);
    rig.run();
    EXPECT_NEAR (rig.node->Voices()->increment, 0.5f, 1e-4f);
    // Three times the carrier lies beyond 0.45 cycles per sample: the design holds it there.
    EXPECT_GT (rig.node->Voices()->shelf.freq, 0.45f);
    EXPECT_TRUE (std::isfinite (rig.node->Voices()->shelf.b0) && std::isfinite (rig.node->Voices()->shelf.a1));
}
} // namespace
