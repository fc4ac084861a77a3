// The curve nodes: the spline curve's shape, bipolar forms, slew and gate,
// held voices and cached segment widths; the curve map's quantisation,
// glide, bipolar forms, state hand-off and its string form with bad input.

#include "dsp/nodes/VControlCurves.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace VDSP;
using VFoundation::VClass;
using VFoundation::VObjectRef;

namespace
{
constexpr int kVoices = 8;

class CurveNodeTest : public kavi::test::DSPLibrarySuite
{
protected:
    static void SetUpTestSuite()
    {
        kavi::test::StartDSPLibrary();
        AddCurveNodeClasses();
    }

    void SetUp() override
    {
        info.Initialize (0, kVoices, 64, 48000.0f);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (64, true);
        info.m_voicesToProcess = 1;
        for (int v = 0; v < kVoices; ++v)
            info.m_voiceLevels[v] = 1.0f;
    }

    template <class T>
    VObjectRef<T> make (const char* className)
    {
        VObjectRef<T> node;
        VClass* cls = VClass::ClassForClassName (className);
        if (cls == nullptr)
            return node;
        node.adopt (static_cast<T*> (cls->NewInstance()));
        node->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        node->SetAuxInput (aux);
        return node;
    }

    float run (VDSPNode& node, float input, int voice = 0)
    {
        aux[voice] = input;
        node.ProcessBuffer (&info);
        return node.ControlOutValues (0)[voice];
    }

    SongInfo info;
    alignas (64) float aux[kVoices] = {};
};

void set (VDSPNode& node, int input, float value) { node.ControlIn (input)->SetValue (value); }
} // namespace

TEST_F (CurveNodeTest, SplinePortsAndBinding)
{
    auto node = make<VControlCurveSpline> ("VControlCurveSpline");
    ASSERT_TRUE (node);
    EXPECT_STREQ (node->GetDescriptorString(), "Morvantix/Func/C-CurveSpline");
    const char* const names[] = { "Y0", "P01", "X1", "Y1", "P12", "X2", "Y2", "P23",
                                  "Y3", "InBipolar", "OutBipolar", "BipolarPitch", "Slew", "Gate", "Gain" };
    ASSERT_EQ (node->ControlInCount(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ (node->ControlInIndex (names[i]), i);
    EXPECT_EQ (node->ControlOutIndex ("Out"), 0);
    const SPortControlIn* slew = node->ControlIn (VControlCurveSpline::kSlew);
    EXPECT_NEAR (slew->GetValue(), std::log2 (1e-4) + 1.0, 1e-4);
    EXPECT_NEAR (slew->GetMax(), 2.0, 1e-4);
    EXPECT_NE (dynamic_cast<IDSPAuxInputNode*> (static_cast<VDSPNode*> (node.get())), nullptr);

    VObjectRef<VFoundation::VObject> copy;
    copy.adopt (node->Copy());
    EXPECT_EQ (static_cast<VControlCurveSpline*> (copy.get())->GetAuxInput(), aux);

    node->SetAuxInput (nullptr);
    EXPECT_EQ (run (*node, 0.7f), 0.0f); // unbound: 0
}

TEST_F (CurveNodeTest, SplineShapesTheInput)
{
    const struct
    {
        const char* what;
        std::initializer_list<std::pair<int, float>> settings;
        float input, expected;
    } cases[] = {
        { "default curve is a line", {}, 0.5f, 0.5f },
        { "positive bend lifts a rising segment", { { VControlCurveSpline::kP01, 1.0f } }, 0.165f,
          0.33f * (1.0f - 0.05f * 0.5f / (1.0f - 0.95f * 0.5f)) },
        { "negative bend lowers it", { { VControlCurveSpline::kP01, -1.0f } }, 0.165f, 0.33f * (0.05f * 0.5f / (1.0f - 0.95f * 0.5f)) },
        { "positive bend lifts a falling segment",
          { { VControlCurveSpline::kY0, 1.0f }, { VControlCurveSpline::kY1, 0.0f }, { VControlCurveSpline::kP01, 1.0f } },
          0.165f, 1.0f - 0.05f * 0.5f / (1.0f - 0.95f * 0.5f) },
        { "below 0 gives Y0", { { VControlCurveSpline::kY0, 0.2f } }, -0.3f, 0.2f },
        { "above 1 gives Y3", { { VControlCurveSpline::kY3, 0.9f } }, 1.5f, 0.9f },
        { "bipolar in and out", { { VControlCurveSpline::kInBipolar, 1.0f }, { VControlCurveSpline::kOutBipolar, 1.0f } },
          -0.5f, -0.5f },
        { "bipolar pitch at -1", { { VControlCurveSpline::kBipolarPitch, 1.0f }, { VControlCurveSpline::kGain, 2.0f } },
          -1.0f, -2.0f },
        { "bipolar pitch at 1", { { VControlCurveSpline::kBipolarPitch, 1.0f }, { VControlCurveSpline::kGain, 2.0f } },
          1.0f, 2.0f },
        { "gain", { { VControlCurveSpline::kGain, 0.5f } }, 1.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto node = make<VControlCurveSpline> ("VControlCurveSpline");
        for (const auto& s : c.settings)
            set (*node, s.first, s.second);
        EXPECT_NEAR (run (*node, c.input), c.expected, 2e-6f);
    }
    EXPECT_EQ (VControlCurveSpline::Curve::richardsMagicFormula (0.3f, 0.0f), 0.3f);
    EXPECT_EQ (VControlCurveSpline::Curve::richardsMagicFormula (-0.3f, 0.5f),
               -VControlCurveSpline::Curve::richardsMagicFormula (0.3f, 0.5f));
}

TEST_F (CurveNodeTest, SplineUpdatesOnlyWhenTheInputMoves)
{
    auto node = make<VControlCurveSpline> ("VControlCurveSpline");
    set (*node, VControlCurveSpline::kY0, 0.7f);
    EXPECT_EQ (run (*node, 0.0f), 0.0f); // unchanged input after a reset: nothing to do
    EXPECT_NEAR (run (*node, 2e-6f), 0.7f, 1e-5f);
    set (*node, VControlCurveSpline::kGain, 2.0f);
    EXPECT_NEAR (run (*node, 2e-6f), 0.7f, 1e-5f); // curve and gain changes wait for the input

    // Zero counts as not positive.
    set (*node, VControlCurveSpline::kGain, 1.0f);
    set (*node, VControlCurveSpline::kInBipolar, 1.0f);
    set (*node, VControlCurveSpline::kOutBipolar, 1.0f);
    set (*node, VControlCurveSpline::kY0, 0.4f);
    run (*node, 0.5f);
    EXPECT_FLOAT_EQ (run (*node, 0.0f), -0.4f);

    // Moving X1 and Y1 by opposite amounts keeps the cached segment widths
    // (values exact in binary, so the sums are equal to the bit).
    set (*node, VControlCurveSpline::kY0, 0.5f);
    set (*node, VControlCurveSpline::kX1, 0.25f);
    set (*node, VControlCurveSpline::kY1, 0.5f);
    run (*node, 0.3f);
    EXPECT_EQ (node->Voices()[0].m_r[0], 4.0f);
    set (*node, VControlCurveSpline::kX1, 0.375f);
    set (*node, VControlCurveSpline::kY1, 0.375f);
    run (*node, 0.6f);
    EXPECT_EQ (node->Voices()[0].m_r[0], 4.0f);
    set (*node, VControlCurveSpline::kX1, 0.5f);
    run (*node, 0.7f);
    EXPECT_FLOAT_EQ (node->Voices()[0].m_r[0], 2.0f);
}

TEST_F (CurveNodeTest, SplineSlewGateAndHeldVoices)
{
    auto node = make<VControlCurveSpline> ("VControlCurveSpline");
    set (*node, VControlCurveSpline::kSlew, 2.0f); // 2 s
    const float c = (64.0f / 48000.0f) / 2.0f;
    EXPECT_NEAR (run (*node, 1.0f), c * 1.0f, 1e-7f);

    // A rising gate bypasses the slew while the smoothed gate catches up: 44 blocks.
    set (*node, VControlCurveSpline::kGate, 1.0f);
    int jumps = 0;
    for (int b = 0; b < 80; ++b)
    {
        const float out = run (*node, b % 2 == 0 ? 0.25f : 0.75f);
        jumps += std::fabs (out - node->Voices()[0].m_target) < 1e-5f ? 1 : 0;
    }
    EXPECT_EQ (jumps, 44);

    // A voice other than 0 whose level is below 1e-6 keeps its last output.
    set (*node, VControlCurveSpline::kSlew, -12.0f);
    info.m_voicesToProcess = 2;
    const float held = run (*node, 0.6f, 1);
    EXPECT_NEAR (held, 0.6f, 1e-6f);
    info.m_voiceLevels[1] = 0.0f;
    EXPECT_EQ (run (*node, 0.9f, 1), held);
    info.m_voiceLevels[0] = 0.0f; // voice 0 is always computed
    EXPECT_NEAR (run (*node, 0.8f, 0), 0.8f, 1e-6f);
}

TEST_F (CurveNodeTest, CurveMapQuantisesAndGlides)
{
    const struct
    {
        const char* what;
        std::initializer_list<std::pair<int, float>> settings;
        float input, auxGain, expected;
    } cases[] = {
        { "ramp at 0.5", {}, 0.5f, 1.0f, std::trunc (128.0f / 255.0f * 1024.0f) / 1024.0f },
        { "coarse input steps", { { VControlCurveMap::kQuantize, 2.0f } }, 0.45f, 1.0f, std::trunc (64.0f / 255.0f * 1024.0f) / 1024.0f },
        { "coarse output levels", { { VControlCurveMap::kYQuantize, 2.0f } }, 0.6f, 1.0f, 0.5f },
        { "bipolar in at -1", { { VControlCurveMap::kInBipolar, 1.0f } }, -1.0f, 1.0f, 0.0f },
        { "bipolar in at 1", { { VControlCurveMap::kInBipolar, 1.0f } }, 1.0f, 1.0f, 1.0f },
        { "bipolar out at 0", { { VControlCurveMap::kOutBipolar, 1.0f } }, 0.0f, 1.0f, -1.0f },
        { "bipolar out at 1", { { VControlCurveMap::kOutBipolar, 1.0f } }, 1.0f, 1.0f, 1.0f },
        { "above 1", {}, 7.0f, 1.0f, 1.0f },
        { "below 0", {}, -3.0f, 1.0f, 0.0f },
        { "not a number", {}, std::nanf (""), 1.0f, 0.0f },
        { "gain input at 0", {}, 0.9f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto node = make<VControlCurveMap> ("VControlCurveMap");
        ASSERT_TRUE (node);
        for (const auto& s : c.settings)
            set (*node, s.first, s.second);
        set (*node, VControlCurveMap::kIn, c.input);
        EXPECT_FLOAT_EQ (run (*node, c.auxGain), c.expected); // 1 ms glide: done within one block
    }

    // A 500 ms glide takes ceil(T / block) blocks; moving within one input step starts none.
    auto node = make<VControlCurveMap> ("VControlCurveMap");
    set (*node, VControlCurveMap::kQuantize, 2.0f);
    set (*node, VControlCurveMap::kSlew, std::log2 (0.5f) + 1.0f);
    set (*node, VControlCurveMap::kIn, 0.30f);
    int blocks = 1;
    const float target = std::trunc (64.0f / 255.0f * 1024.0f) / 1024.0f;
    while (run (*node, 1.0f) != target && blocks < 1000)
        ++blocks;
    EXPECT_NEAR (blocks, 375, 2);
    set (*node, VControlCurveMap::kIn, 0.45f);
    EXPECT_EQ (run (*node, 1.0f), target);
    EXPECT_EQ (node->Voices()[0].m_phase, 1.0f);
}

TEST_F (CurveNodeTest, CurveMapStateStringsAndHandOff)
{
    auto node = make<VControlCurveMap> ("VControlCurveMap");
    EXPECT_TRUE (node->HasStateSerialization());
    set (*node, VControlCurveMap::kIn, 0.5f);
    run (*node, 1.0f);

    DSPStringState strings;
    auto current = node->CopyState();
    ASSERT_TRUE (node->GetStringsFromState (current.get(), strings));
    ASSERT_EQ (strings.m_params.Count(), 256);
    EXPECT_STREQ (strings.m_params[3]->m_name.CString(), "C1_3");
    EXPECT_STREQ (strings.m_params[255]->m_value.CString(), "1.000000");

    // A flat curve at 0.5, published while settled: the output moves at once.
    DSPStringState flat;
    for (int i = 0; i < 256; ++i)
        flat.AddParam (("C1_" + std::to_string (i)).c_str(), "0.5");
    auto state = node->GetStateFromStrings (&flat);
    ASSERT_TRUE (state);
    ASSERT_TRUE (node->PublishState (state.get(), true));
    EXPECT_EQ (run (*node, 1.0f), 0.5f);
    EXPECT_EQ (node->Table()[7], 0.5f);
}

TEST_F (CurveNodeTest, CurveMapStringsFromPresetsAreChecked)
{
    auto node = make<VControlCurveMap> ("VControlCurveMap");
    DSPStringState empty;
    EXPECT_FALSE (node->GetStateFromStrings (&empty));
    EXPECT_FALSE (node->GetStateFromStrings (nullptr));

    const auto valuesOf = [] (const VObjectRef<DSPNodeState>& s) {
        return static_cast<const VControlCurveMap::StateData*> (s->m_payload.get())->m_values;
    };

    DSPStringState shortList; // fewer values than points: the default curve
    for (int i = 0; i < 10; ++i)
        shortList.AddParam ("C1_0", "0.25");
    auto s1 = node->GetStateFromStrings (&shortList);
    ASSERT_TRUE (s1);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (valuesOf (s1)[i], static_cast<float> (i) / 255.0f) << i;

    DSPStringState malformed; // bad entries keep their default, the rest are read, extras ignored
    for (int i = 0; i < 300; ++i)
        malformed.AddParam ("C1", i == 3 ? "abc" : (i == 4 ? "nan" : "0.25"));
    auto s2 = node->GetStateFromStrings (&malformed);
    ASSERT_TRUE (s2);
    EXPECT_EQ (valuesOf (s2)[2], 0.25f);
    EXPECT_EQ (valuesOf (s2)[3], 3.0f / 255.0f);
    EXPECT_EQ (valuesOf (s2)[4], 4.0f / 255.0f);
    EXPECT_EQ (valuesOf (s2)[255], 0.25f);
}
