// The dirty converter: mix, silence, repeatability after a reset, the step
// ramp and bad input.

#include "dsp/effects/VDirtyDAC.h"
#include "dsp/effects/tests/EffectTestSupport.h"

#include <cmath>
#include <limits>

using namespace VDSP;
using kavi::effects_test::LibraryFixture;
using kavi::effects_test::NodeRig;

namespace
{
class DirtyDAC : public LibraryFixture
{
};

void music (NodeRig<VDirtyDAC>& rig, int from)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < rig.block(); ++i)
        {
            const float t = static_cast<float> (from + i);
            rig.ins[static_cast<size_t> (c)][static_cast<size_t> (i)] = 0.4f * std::sin (0.05f * t + c) + 0.2f * std::sin (1.9f * t);
        }
}

TEST_F (DirtyDAC, MixZeroIsTheInputAndResetsRepeat)
{
    NodeRig<VDirtyDAC> dry (48000.0f, 256);
    dry.connectInputs (2);
    dry.set ("WetMix", 0.0f);
    music (dry, 0);
    dry.run();
    EXPECT_EQ (dry.outs[0], dry.ins[0]);
    EXPECT_EQ (dry.outs[1], dry.ins[1]);

    NodeRig<VDirtyDAC> a (48000.0f, 256), b (48000.0f, 256);
    for (auto* r : { &a, &b })
    {
        r->connectInputs (2);
        r->set ("WetMix", 1.0f);
        music (*r, 0);
    }
    a.run();
    a.node->Reset();
    a.run();
    b.run();
    EXPECT_EQ (a.outs[0], b.outs[0]);
    EXPECT_EQ (a.outs[1], b.outs[1]);
    EXPECT_NE (a.outs[0], a.ins[0]);
}

TEST_F (DirtyDAC, SilenceFadesOutAndTheStepRampsToTheConverterRate)
{
    NodeRig<VDirtyDAC> rig (48000.0f, 256);
    rig.connectInputs (2);
    rig.set ("WetMix", 1.0f);
    EXPECT_EQ (rig.node->Voices()->step, 1e-4f);
    music (rig, 0);
    rig.run();
    EXPECT_NEAR (rig.node->Voices()->step, 5000.0f / 48000.0f, 1e-6f);
    std::fill (rig.ins[0].begin(), rig.ins[0].end(), 0.0f);
    std::fill (rig.ins[1].begin(), rig.ins[1].end(), 0.0f);
    for (int b = 0; b < 100; ++b)
        rig.run();
    for (int i = 0; i < 256; ++i)
        ASSERT_LT (std::fabs (rig.outs[0][i]), 1e-5f);
}

TEST_F (DirtyDAC, BadInputNeverReachesTheStages)
{
    NodeRig<VDirtyDAC> rig (44100.0f, 128);
    rig.connectInputs (2);
    music (rig, 0);
    rig.ins[0][10] = std::numeric_limits<float>::quiet_NaN();
    rig.ins[1][11] = -std::numeric_limits<float>::infinity();
    rig.run();
    music (rig, 128);
    rig.set ("Frequency", -5000.0f); // a negative frequency by modulation wraps the phase
    for (int b = 0; b < 20; ++b)
        rig.run();
    EXPECT_GE (rig.node->Voices()->phase, 0.0f);
    EXPECT_LE (rig.node->Voices()->phase, 1.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
        {
            const float y = rig.outs[static_cast<size_t> (c)][static_cast<size_t> (i)];
            ASSERT_TRUE (std::isfinite (y)) << c << " " << i;
            ASSERT_LT (std::fabs (y), 4.0f) << c << " " << i;
        }
}
} // namespace
