// The formula nodes (mode choice, every formula's worked values, the
// per-voice memories) and the two-dimensional follower (rest, axis moves,
// polar outputs, slew, time constant, reset).

#include "dsp/nodes/VControlFunc.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VDSP;
using VFoundation::VClass;
using VFoundation::VObjectRef;

namespace
{
class FormulaNodeTest : public kavi::test::DSPLibrarySuite
{
protected:
    static void SetUpTestSuite()
    {
        kavi::test::StartDSPLibrary();
        AddFormulaNodeClasses();
    }

    void SetUp() override
    {
        info.Initialize (0, 4, 64, 48000.0f);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (64, true);
        info.m_voicesToProcess = 1;
    }
    VObjectRef<VDSPNode> make (const char* name)
    {
        VObjectRef<VDSPNode> node;
        node.adopt (static_cast<VDSPNode*> (VClass::ClassForClassName (name)->NewInstance()));
        node->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        return node;
    }
    float run (VDSPNode& node, std::initializer_list<float> inputs, int output = 0)
    {
        int i = 0;
        for (const float value : inputs)
            node.ControlIn (i++)->SetValue (value);
        node.ProcessBuffer (&info);
        return node.ControlOutValues (output)[0];
    }
    SongInfo info;
};
} // namespace

TEST_F (FormulaNodeTest, Func1FormulasAndModeChoice)
{
    const struct
    {
        float mode, a, expected, tolerance;
    } cases[] = {
        { 0, 0.3f, 0.3f, 0 },        { 1, 0.3f, -0.3f, 0 },        { 2, 0.25f, 0.75f, 0 },     { 2.5f, 0.5f, 0.75f, 0 },
        { 4, 0.75f, 0.5f, 0 },       { 5, -2, 2, 0 },              { 6, -0.5f, 0, 0 },         { 7, 3, 1, 0 },
        { 8, -4, -1, 0 },            { 9, 1.5f, 1, 0 },            { 10, 1, -1, 0 },           { 10, 0.5f, 0.5f, 0 },
        { 10, 3, -1, 0 },            { 11, -0.25f, 0.75f, 0 },     { 12, 2, 1, 1e-6f },        { 12, 0.75f, 0.6875f, 1e-6f },
        { 13, -3, 9, 0 },            { 14, 0, 0, 0 },              { 14, 0.25f, 0.5f, 2e-3f }, { 14, -0.25f, -0.5f, 2e-3f },
        { 15, -2, -8, 0 },           { 16, 1, 1, 0 },              { 16, 0.5f, 0.4142f, 2e-3f }, { 17, 1, 1, 1e-6f },
        { 17, -1, -1, 1e-6f },       { 17, 3, 2, 1e-2f },          { 18, 0, 1, 0 },            { 18, -2, -1.0f / 3.0f, 1e-7f },
        { 19, -1, -0.5f, 0 },        { 20, 0.25f, 1, 1e-6f },      { 21, 0.5f, -1, 1e-6f },    { 22, 0, 0, 0 },
        { 23, -0.5f, -1, 0 },        { 24, 0.5f, 1, 0 },           { 24, -0.5f, 0, 0 },        { 25, -1.5f, -1, 0 },
        { 40, 0.5f, 1, 0 }, // above the last index: "dir(a)", rising from 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << ", a " << c.a);
        auto node = make ("VControlFunc1");
        EXPECT_NEAR (run (*node, { c.mode, c.a }), c.expected, c.tolerance);
    }

    // A negative zero counts as negative (reachable only through the formula:
    // a port value of -0 plus an unconnected 0 reads +0).
    float previous = 0.0f;
    EXPECT_EQ (VControlFunc1::Evaluate (18, -0.0f, previous), -1.0f);
    EXPECT_EQ (VControlFunc1::Evaluate (23, -0.0f, previous), -1.0f);

    auto node = make ("VControlFunc1");
    EXPECT_EQ (node->ControlIn (0)->EnumCount(), 27);
    EXPECT_EQ (node->ControlIn (0)->GetMax(), 26.0f);
    EXPECT_STREQ (VControlFunc1::ConvertMode::GetConvertor()->Item (14), "(|a|)^1/2");
}

TEST_F (FormulaNodeTest, Func1DirectionMemory)
{
    auto node = make ("VControlFunc1");
    EXPECT_EQ (run (*node, { 26, 0.5f }), 1.0f);
    EXPECT_EQ (run (*node, { 26, 0.5f }), 1.0f); // constant: +1
    EXPECT_EQ (run (*node, { 26, 0.4f }), -1.0f);
    EXPECT_EQ (run (*node, { 26, 0.3f }), -1.0f);
    run (*node, { 0, 0.3f });                      // away and back: the memory restarts at 0
    EXPECT_EQ (run (*node, { 26, -0.1f }), -1.0f); // below 0
    EXPECT_EQ (run (*node, { 26, -0.1f }), 1.0f);
}

TEST_F (FormulaNodeTest, Func2FormulasAndMemory)
{
    const struct
    {
        float mode, a, b, expected;
    } cases[] = {
        { 0, 1, 1, 0 },        { 2.5f, 0.5f, 0.25f, 0.75f }, { 4, 0.5f, 0.25f, 0.25f }, { 6, 1, 0, 1000000 },
        { 8, -1, 0.5f, 0.5f }, { 10, -1, 0, 1000000 },      { 12, 0.25f, 1, 0.75f },    { 13, 0.25f, 1, 0.75f },
        { 14, 2, 3, 8 },       { 16, 2, 3, 2 },             { 17, 2, 3, 3 },            { 18, 1, 2, 2000000 },
        { 20, 1, 2, 9 },       { 23, 1, 0.5f, 63.0f / 127.0f }, { 24, 1, 0.5f, 1 },     { 25, 0.5f, 4, 1 },
        { 26, 0.5f, -1, 0 },   { 32, 0.7f, 0.3f, 0.3f },    { 33, 0.7f, 0.3f, 0 },      { 99, 0.2f, 0.3f, 0.3f }, // above the last index: the last row
        { 23, 1e30f, 0.5f, 0.0f }, // far outside the integer range: held inside it (0x7fffff80)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode);
        auto node = make ("VControlFunc2");
        EXPECT_FLOAT_EQ (run (*node, { c.mode, c.a, c.b }), c.expected);
    }

    auto node = make ("VControlFunc2");
    EXPECT_EQ (node->ControlIn (0)->EnumCount(), 34);
    // Sample and hold: follows B while A is above 0.5, holds it after.
    EXPECT_EQ (run (*node, { 30, 0.9f, 0.2f }), 0.2f);
    EXPECT_EQ (run (*node, { 30, 0.9f, 0.4f }), 0.4f);
    EXPECT_EQ (run (*node, { 30, 0.5f, 0.8f }), 0.4f);
    // "Off" clears Y: "A*(B-Y)" then starts from 0.
    EXPECT_EQ (run (*node, { 0, 0.5f, 0.8f }), 0.0f);
    EXPECT_FLOAT_EQ (run (*node, { 19, 0.5f, 0.8f }), 0.4f);
    EXPECT_FLOAT_EQ (run (*node, { 19, 0.5f, 0.8f }), 0.2f);
    node->VoiceReset();
    EXPECT_FLOAT_EQ (run (*node, { 19, 0.5f, 0.8f }), 0.4f);
}

TEST_F (FormulaNodeTest, EuclidFollowsItsTarget)
{
    auto node = make ("VControlEuclid");
    EXPECT_STREQ (node->GetDescriptorString(), "Morvantix/Func/C-Euclid");
    ASSERT_EQ (node->ControlInCount(), 7);
    ASSERT_EQ (node->ControlOutCount(), 4);
    EXPECT_EQ (node->ControlOutIndex ("OutAngle"), 3);
    const auto outputs = [&node] (int o) { return node->ControlOutValues (o)[0]; };

    // At rest in the centre.
    for (int b = 0; b < 10; ++b)
        run (*node, { 0.5f, 0.5f });
    EXPECT_EQ (outputs (0), 0.5f);
    EXPECT_EQ (outputs (1), 0.5f);
    EXPECT_EQ (outputs (2), 0.0f);
    EXPECT_EQ (outputs (3), 0.0f);

    // Target to the right: moves along X only, angle 0.
    for (int b = 0; b < 200; ++b)
    {
        run (*node, { 1.0f, 0.5f });
        // Y gets only the 1e-7 guard's share of the pull.
        ASSERT_NEAR (static_cast<VControlEuclid*> (node.get())->Voices()[0].m_velocityY, 0.0f, 1e-6f);
        if (outputs (0) > 0.5f)
        {
            ASSERT_NEAR (outputs (3), 0.0f, 1e-5f);
        }
    }
    EXPECT_GT (outputs (0), 0.9f);

    // Left of the centre on the axis: angle 1.
    node->VoiceReset();
    run (*node, { 0.0f, 0.5f });
    EXPECT_LT (outputs (0), 0.5f);
    EXPECT_FLOAT_EQ (outputs (3), 1.0f);

    // Adjust_X -1 with In_X 0.3 aims at x 0.
    node->VoiceReset();
    run (*node, { 0.3f, 0.5f, -1.0f, 0.0f });
    EXPECT_EQ (static_cast<VControlEuclid*> (node.get())->Voices()[0].m_targetX, 0.0f);

    // Slew 1 leaves 0.02 of the pull; TimeConstant 1 scales the step by 100 blocks.
    const float d = 64.0f / 48000.0f;
    node->VoiceReset();
    run (*node, { 1.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f });
    const float h = 100.0f * d;
    const float v = 0.5f * 0.02f * h;
    EXPECT_NEAR (static_cast<VControlEuclid*> (node.get())->Voices()[0].m_velocityX, v, 1e-6f);
    EXPECT_NEAR (outputs (0), 0.5f + v * h, 1e-6f);

    // A reset stops the point in the centre.
    node->VoiceReset();
    run (*node, { 0.5f, 0.5f, 0.0f, 0.0f, 0.6f, 0.85f, 0.6f });
    EXPECT_EQ (outputs (0), 0.5f);
    EXPECT_EQ (outputs (1), 0.5f);
}
