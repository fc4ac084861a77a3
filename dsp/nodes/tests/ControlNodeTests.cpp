// The control nodes: creation by name with their ports, the per-voice
// formulas, the switch choice, the processor-level paths (which lanes each
// writes, the same bits at every level) and the voice-by-voice form taken
// when buffers do not suit vectors.

#include "dsp/nodes/ControlNodesLibrary.h"
#include "dsp/nodes/VControlArith.h"
#include "dsp/nodes/VControlSwitch.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "dsp/voices/MathopsKernels.h"
#include "foundation/VCPUInfo.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace VDSP;
using VFoundation::VClass;
using VFoundation::VCPUInfo;

namespace
{
constexpr int kLanes = 32;
constexpr int kMaxInputs = 11;
constexpr float kUntouched = -123.0f;

const char* const kClassNames[] = { "VControlConst",     "VControlAdd2",    "VControlAdd4",   "VControlMult2",
                                    "VControlCubeMult2", "VControlSwitch4", "VControlSwitch8" };

/** One node made by class name, its inputs connected to the rig's own
    per-voice arrays. */
struct Rig
{
    explicit Rig (const char* className, int maxVoices = kLanes, VDSPNode::eNodeType type = VDSPNode::kNodePoly)
    {
        info.Initialize (0, maxVoices, 16, 48000.0f);
        VClass* cls = VClass::ClassForClassName (className);
        if (cls == nullptr)
            return;
        node.adopt (static_cast<VDSPNode*> (cls->NewInstance()));
        node->InitializeSongInfo (&info, type);
        for (int i = 0; i < node->ControlInCount(); ++i)
            node->SetControlInConnection (i, mod[i]);
        clearOutput();
    }

    float* out() { return node->ControlOutValues (0); }
    int outCount() const { return node->ControlOutValueArray().Count(); }
    void clearOutput()
    {
        for (int v = 0; v < outCount(); ++v)
            out()[v] = kUntouched;
    }

    /** One block of `voices` voices at a forced processor level (0: the processor's own). */
    void run (int voices, int level = 0)
    {
        VCPUInfo::SetSIMDSupportOverride (level);
        info.m_voicesToProcess = voices;
        node->ProcessBuffer (&info);
        VCPUInfo::SetSIMDSupportOverride (0);
    }

    float effective (int input, int voice) const
    {
        return node->ControlIn (input)->GetValue() + mod[input][voice];
    }

    /** What "Out" of a voice must be, from the effective inputs. */
    float expected (int voice) const
    {
        const std::string cls = node->ClassName();
        const auto in = [this, voice] (int i) { return effective (i, voice); };
        if (cls == "VControlConst")
            return in (0);
        if (cls == "VControlAdd2")
            return in (0) + in (1);
        if (cls == "VControlAdd4")
            return ((in (0) + in (1)) + in (2)) + in (3);
        if (cls == "VControlMult2")
            return in (0) * in (1);
        if (cls == "VControlCubeMult2")
            return ((in (0) * in (0)) * in (0)) * in (1);
        // Switches: voice 0's "Switch" chooses for every voice.
        const float last = static_cast<float> (node->ControlInCount() - 2);
        float s = effective (0, 0);
        s = s >= 0.0f ? (s > last ? last : s) : 0.0f;
        return in (1 + static_cast<int> (std::floor (static_cast<double> (s) + 0.5)));
    }

    /** Port values and per-voice values that differ per input and voice. */
    void fillInputs (float scale = 1.0f)
    {
        for (int i = 0; i < node->ControlInCount(); ++i)
        {
            if (i == 0 && node->ControlIn (0)->IsEnum())
            {
                node->ControlIn (0)->SetValue (2.0f);
                continue;
            }
            node->ControlIn (i)->SetValue (scale * (0.37f - 0.21f * static_cast<float> (i)));
            for (int v = 0; v < kLanes; ++v)
                mod[i][v] = scale * static_cast<float> ((v * 7 + i * 13) % 19 - 9) / 17.0f;
        }
    }

    SongInfo info;
    VFoundation::VObjectRef<VDSPNode> node;
    alignas (64) float mod[kMaxInputs][kLanes + 8] = {};
};

class ControlNodeTest : public kavi::test::DSPLibrarySuite
{
protected:
    static void SetUpTestSuite()
    {
        kavi::test::StartDSPLibrary();
        AddControlNodeClasses();
        VCPUInfo::InitializeClass();
    }

    void TearDown() override { VCPUInfo::SetSIMDSupportOverride (0); }
};
} // namespace

//==============================================================================
TEST_F (ControlNodeTest, CreatedByNameWithTheirPorts)
{
    const auto* dbl = ConvertHelpers::sc_double;
    const auto* cube = ConvertHelpers::sc_cube;
    struct Port
    {
        const char* name;
        float min, max;
        const VDSPPortConvert* convert;
    };
    const struct
    {
        const char* name;
        const char* descriptor;
        std::vector<Port> inputs;
    } cases[] = {
        { "VControlConst", "Morvantix/Func/C-Const", { { "In", 0, 1, dbl } } },
        { "VControlAdd2", "Morvantix/Func/C-Add2", { { "In1", 0, 1, dbl }, { "In2", 0, 1, dbl } } },
        { "VControlAdd4",
          "Morvantix/Func/C-Add4",
          { { "In1", 0, 1, dbl }, { "In2", 0, 1, dbl }, { "In3", 0, 1, dbl }, { "In4", 0, 1, dbl } } },
        { "VControlMult2", "Morvantix/Func/C-Mult2", { { "In1", 0, 1, dbl }, { "In2", 0, 1, dbl } } },
        { "VControlCubeMult2", "Morvantix/Func/C-CubeMult2", { { "In1", -1, 1, cube }, { "In2", 0, 1, dbl } } },
        { "VControlSwitch4", "Morvantix/Switch/C-Switch4", { { "Switch", 0, 3, nullptr } } },
        { "VControlSwitch8", "Morvantix/Switch/C-Switch8", { { "Switch", 0, 9, nullptr } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VClass* cls = VClass::ClassForClassName (c.name);
        ASSERT_NE (cls, nullptr);
        EXPECT_STREQ (cls->Parent()->Name(), "VDSPNode");
        Rig rig (c.name);
        ASSERT_TRUE (rig.node);
        VDSPNode& node = *rig.node;
        EXPECT_STREQ (node.GetDescriptorString(), c.descriptor);
        EXPECT_EQ (node.AudioInCount(), 0);
        EXPECT_EQ (node.AudioOutCount(), 0);
        ASSERT_EQ (node.ControlOutCount(), 1);
        EXPECT_STREQ (node.ControlOut (0)->GetName(), "Out");
        EXPECT_EQ (node.ControlOutIndex ("Out"), 0);
        EXPECT_EQ (node.ControlInIndex ("in1"), -1); // names compare exactly

        const bool isSwitch = std::strstr (c.name, "Switch") != nullptr;
        const int choices = isSwitch ? static_cast<int> (c.inputs[0].max) + 1 : 0;
        ASSERT_EQ (node.ControlInCount(), isSwitch ? choices + 1 : static_cast<int> (c.inputs.size()));
        for (int i = 0; i < node.ControlInCount(); ++i)
        {
            SCOPED_TRACE (i);
            const SPortControlIn* port = node.ControlIn (i);
            EXPECT_EQ (port->GetValue(), 0.0f);
            EXPECT_EQ (node.ControlInIndex (port->GetName()), i);
            if (isSwitch && i > 0)
            {
                EXPECT_EQ (std::string (port->GetName()), "In" + std::to_string (i));
                EXPECT_EQ (port->GetMin(), -1.0f);
                EXPECT_EQ (port->GetMax(), 1.0f);
                EXPECT_EQ (port->GetConvert(), dbl);
                EXPECT_EQ (port->m_flag, 1);
                continue;
            }
            const Port& want = c.inputs[static_cast<size_t> (i)];
            EXPECT_STREQ (port->GetName(), want.name);
            EXPECT_EQ (port->GetMin(), want.min);
            EXPECT_EQ (port->GetMax(), want.max);
            if (want.convert != nullptr)
            {
                EXPECT_EQ (port->GetConvert(), want.convert);
            }
        }
        if (isSwitch)
        {
            const SPortControlIn* sw = node.ControlIn (0);
            ASSERT_TRUE (sw->IsEnum());
            EXPECT_EQ (sw->EnumCount(), choices);
            char text[32];
            sw->ConvertToText (static_cast<float> (choices - 1), text, sizeof (text));
            EXPECT_EQ (std::string (text), "In" + std::to_string (choices));
        }
    }
}

TEST_F (ControlNodeTest, SwitchChoiceNamesFollowInputsAndCopiesKeepTheirOwnList)
{
    Rig rig ("VControlSwitch4");
    auto& sw = static_cast<VControlSwitch4&> (*rig.node);
    sw.ControlIn (2)->SetName ("Snare");
    sw.ControlIn (0)->SetValue (1.0f);
    sw.ControlIn (2)->SetValue (0.25f);
    sw.UpdateValuesFromStrings (nullptr);
    EXPECT_STREQ (sw.GetChoiceList().Item (1), "Snare");
    char text[32];
    sw.ControlIn (0)->ConvertToText (1.0f, text, sizeof (text));
    EXPECT_STREQ (text, "Snare");

    VFoundation::VObjectRef<VControlSwitch4> copy;
    copy.adopt (static_cast<VControlSwitch4*> (sw.Copy()));
    ASSERT_TRUE (copy);
    EXPECT_TRUE (copy->IsA (VControlSwitch4::TheClass()));
    EXPECT_EQ (copy->ControlIn (0)->GetValue(), 1.0f);
    EXPECT_EQ (copy->ControlIn (2)->GetValue(), 0.25f);
    EXPECT_STREQ (copy->ControlIn (2)->GetName(), "Snare");
    EXPECT_STREQ (copy->GetChoiceList().Item (1), "Snare");
    EXPECT_EQ (copy->ControlIn (0)->GetConvert(), &copy->GetChoiceList());

    // Renaming the original's input later leaves the copy's list alone.
    sw.ControlIn (2)->SetName ("Kick");
    sw.UpdateValuesFromStrings (nullptr);
    EXPECT_STREQ (copy->GetChoiceList().Item (1), "Snare");
}

TEST_F (ControlNodeTest, FormulasOnPortValuesWithoutClamping)
{
    const struct
    {
        const char* cls;
        std::vector<float> values;
        float expected;
    } cases[] = {
        { "VControlConst", { 0.3f }, 0.3f },                 // unconnected values: the port value
        { "VControlAdd2", { 1.0f, 1.0f }, 2.0f },            // no clamping to the port range
        { "VControlAdd4", { 1e8f, -1e8f, 1.0f, 0.0f }, 1.0f }, // left to right
        { "VControlMult2", { 0.7f }, 0.0f },                 // "In2" at its default
        { "VControlCubeMult2", { 0.9f }, 0.0f },
        { "VControlCubeMult2", { -0.5f, 1.0f }, -0.125f },
        { "VControlCubeMult2", { 0.5f, 1.0f }, 0.125f },
        { "VControlCubeMult2", { -1.0f, 1.0f }, -1.0f },
        { "VControlCubeMult2", { -0.5f, 2.0f }, -0.25f },
    };
    for (const auto& c : cases)
        for (const int voices : { 3, 8 })
        {
            SCOPED_TRACE (testing::Message() << c.cls << " " << c.expected << ", " << voices << " voices");
            Rig rig (c.cls);
            for (size_t i = 0; i < c.values.size(); ++i)
                rig.node->ControlIn (static_cast<int> (i))->SetValue (c.values[i]);
            rig.run (voices);
            for (int v = 0; v < voices; ++v)
                EXPECT_EQ (rig.out()[v], c.expected) << "voice " << v;
        }
}

TEST_F (ControlNodeTest, SwitchChoosesByVoiceZeroHalfUpAndClamped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* cls;
        float value, voice0Mod, otherVoicesMod;
        int chosen; // 1-based input number
    } cases[] = {
        { "VControlSwitch4", 1.5f, 0, 0, 3 },  // an exact half goes up
        { "VControlSwitch4", 2.49f, 0, 0, 3 },
        { "VControlSwitch4", 0.49f, 0, 0, 1 },
        { "VControlSwitch4", 0.5f, 0, 0, 2 },
        { "VControlSwitch4", 2.6f, 0, 0, 4 },
        { "VControlSwitch4", -1.0f, 0, 0, 1 },
        { "VControlSwitch4", 7.0f, 0, 0, 4 },
        { "VControlSwitch4", 0.0f, 0, 2.0f, 1 }, // other voices' modulation is ignored
        { "VControlSwitch4", 0.0f, 2.0f, 0, 3 }, // voice 0's chooses for all
        { "VControlSwitch4", 1.0f, -5.0f, 0, 1 },
        { "VControlSwitch4", nan, 0, 0, 1 },
        { "VControlSwitch8", 9.7f, 0, 0, 10 },
        { "VControlSwitch8", 4.5f, 0, 0, 6 },
        { "VControlSwitch8", 0.0f, 8.2f, -8.0f, 9 },
    };
    for (const auto& c : cases)
        for (const int voices : { 2, 8, 13 })
        {
            SCOPED_TRACE (testing::Message() << c.cls << " switch " << c.value << " + " << c.voice0Mod << ", "
                                             << voices << " voices");
            Rig rig (c.cls);
            rig.fillInputs();
            rig.node->ControlIn (0)->SetValue (c.value);
            for (int v = 0; v < kLanes; ++v)
                rig.mod[0][v] = v == 0 ? c.voice0Mod : c.otherVoicesMod;
            rig.run (voices);
            for (int v = 0; v < voices; ++v)
                EXPECT_EQ (rig.out()[v], rig.effective (c.chosen, v)) << "voice " << v;
        }
}

TEST_F (ControlNodeTest, VoicesComputedTogetherAreEachVoiceComputedAlone)
{
    // ComputeVoices over a row (the drum graph's lanes) against ComputeVoice
    // voice by voice, to the bit, for every node and a spread of switch
    // positions; voices past the node's own count are left alone.
    auto computeVoices = [] (VDSPNode& node, int first, int count) {
        const std::string cls = node.ClassName();
        if (cls == "VControlConst")
            static_cast<VControlConst&> (node).ComputeVoices (first, count);
        else if (cls == "VControlAdd2")
            static_cast<VControlAdd2&> (node).ComputeVoices (first, count);
        else if (cls == "VControlAdd4")
            static_cast<VControlAdd4&> (node).ComputeVoices (first, count);
        else if (cls == "VControlMult2")
            static_cast<VControlMult2&> (node).ComputeVoices (first, count);
        else if (cls == "VControlCubeMult2")
            static_cast<VControlCubeMult2&> (node).ComputeVoices (first, count);
        else if (cls == "VControlSwitch4")
            static_cast<VControlSwitch4&> (node).ComputeVoices (first, count);
        else
            static_cast<VControlSwitch8&> (node).ComputeVoices (first, count);
    };
    auto bits = [] (float x) {
        std::uint32_t u;
        std::memcpy (&u, &x, sizeof (u));
        return u;
    };
    for (const char* cls : kClassNames)
        for (const float position : { -1.0f, 0.0f, 1.5f, 2.0f, 3.4f, 9.0f })
        {
            SCOPED_TRACE (testing::Message() << cls << " switch at " << position);
            Rig rig (cls, 6);
            rig.fillInputs();
            if (rig.node->ControlIn (0)->IsEnum())
                rig.node->ControlIn (0)->SetValue (position);
            computeVoices (*rig.node, 0, 4);
            computeVoices (*rig.node, 4, 8); // past the six voices the rig holds
            for (int v = 0; v < 6; ++v)
                EXPECT_EQ (bits (rig.out()[v]), bits (rig.expected (v))) << "voice " << v;
            for (int v = 6; v < rig.outCount(); ++v)
                EXPECT_EQ (rig.out()[v], kUntouched) << "voice " << v;
        }
}

TEST_F (ControlNodeTest, PathByVoiceCountAndLevelWritesWholeGroups)
{
    const struct
    {
        int voices, level, written;
    } cases[] = {
        { 4, 3, 4 },    // four voices: one SSE2 vector even on AVX
        { 4, 4, 4 },
        { 1, 3, 4 },
        { 5, 3, 8 },    // five on AVX: one group of 8 lanes
        { 5, 4, 8 },
        { 5, 1, 8 },    // five on SSE: two groups of 4
        { 5, 2, 8 },
        { 9, 1, 12 },
        { 9, 4, 16 },
        { 32, 3, 32 },
        { 5, 999, 0 },  // no usable level: the block's voices read 0
        { 0, 3, 0 },    // no voices: nothing
    };
    for (const char* cls : kClassNames)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << cls << ", " << c.voices << " voices, level " << c.level);
            if (c.level <= 4 && ! ProcessorRunsMathopsLevel (c.level))
                continue;
            Rig rig (cls);
            rig.fillInputs();
            rig.run (c.voices, c.level);
            for (int v = 0; v < kLanes; ++v)
            {
                if (v < c.written)
                    EXPECT_EQ (rig.out()[v], rig.expected (v)) << "lane " << v;
                else if (c.level == 999 && v < c.voices)
                    EXPECT_EQ (rig.out()[v], 0.0f) << "lane " << v;
                else
                    EXPECT_EQ (rig.out()[v], kUntouched) << "lane " << v;
            }
        }
}

TEST_F (ControlNodeTest, EveryLevelAndTheVoiceByVoiceFormGiveTheBitsOfSSE2)
{
    for (const char* cls : kClassNames)
        for (const float scale : { 1.0f, 3.1e7f, 1.7e-19f })
        {
            SCOPED_TRACE (testing::Message() << cls << ", scale " << scale);
            Rig reference (cls);
            reference.fillInputs (scale);
            reference.run (kLanes, 1);
            for (int v = 0; v < kLanes; ++v)
                ASSERT_EQ (reference.out()[v], reference.expected (v)) << "lane " << v;

            for (int level = 2; level <= 4; ++level)
            {
                if (! ProcessorRunsMathopsLevel (level))
                    continue;
                Rig rig (cls);
                rig.fillInputs (scale);
                rig.run (kLanes, level);
                EXPECT_EQ (std::memcmp (rig.out(), reference.out(), sizeof (float) * kLanes), 0) << "level " << level;
            }

            // Per-voice arrays that are not vector-aligned: computed voice by
            // voice, to the same bits.
            Rig unaligned (cls);
            unaligned.fillInputs (scale);
            float shifted[kMaxInputs][kLanes + 1];
            for (int i = 0; i < unaligned.node->ControlInCount(); ++i)
            {
                std::memcpy (&shifted[i][1], unaligned.mod[i], sizeof (float) * kLanes);
                unaligned.node->SetControlInConnection (i, &shifted[i][1]);
            }
            unaligned.run (kLanes);
            EXPECT_EQ (std::memcmp (unaligned.out(), reference.out(), sizeof (float) * kLanes), 0);
        }
}

TEST_F (ControlNodeTest, SmallVoiceBuffersAndMonoNodesStayInsideTheirVoices)
{
    for (const char* cls : kClassNames)
    {
        SCOPED_TRACE (cls);
        // Six voices: whole groups of 8 would reach past every per-voice
        // array, so the voices are computed one by one.
        for (int level = 1; level <= 4; ++level)
        {
            if (! ProcessorRunsMathopsLevel (level))
                continue;
            Rig six (cls, 6);
            six.fillInputs();
            ASSERT_EQ (six.outCount(), 6);
            six.run (5, level);
            for (int v = 0; v < 5; ++v)
                EXPECT_EQ (six.out()[v], six.expected (v)) << "level " << level << ", voice " << v;
            EXPECT_EQ (six.out()[5], kUntouched) << "level " << level;
        }

        // A mono node computes voice 0 alone.
        Rig mono (cls, kLanes, VDSPNode::kNodeMono);
        mono.fillInputs();
        ASSERT_EQ (mono.outCount(), 1);
        mono.run (8);
        EXPECT_EQ (mono.out()[0], mono.expected (0));
    }
}

TEST_F (ControlNodeTest, AudioSwitchFollowsEachVoiceWithinItsRange)
{
    SongInfo info;
    info.Initialize (0, 4, 16, 48000.0f);
    info.SetSampleRate (48000.0f);
    info.SetBlockLength (16, true);
    info.m_voicesToProcess = 4;
    VFoundation::VObjectRef<VDSPNode> node;
    node.adopt (static_cast<VDSPNode*> (VClass::ClassForClassName ("VAudioSwitch4")->NewInstance()));
    ASSERT_TRUE (node);
    EXPECT_STREQ (node->GetDescriptorString(), "Morvantix/Switch/A-Switch4");
    node->InitializeSongInfo (&info, VDSPNode::kNodePoly);
    ASSERT_EQ (node->AudioInCount(), 4);
    ASSERT_EQ (node->AudioOutCount(), 1);
    ASSERT_EQ (node->ControlInCount(), 1);

    // Input i holds 100 i + sample for every voice lane; input 3 is unconnected.
    std::vector<float> in[3];
    for (int i = 0; i < 3; ++i)
    {
        in[i].assign (16 * 4, 0.0f);
        for (int n = 0; n < 16; ++n)
            for (int v = 0; v < 4; ++v)
                in[i][static_cast<size_t> (n * 4 + v)] = 100.0f * static_cast<float> (i + 1) + static_cast<float> (n);
        node->SetAudioInP (i, in[i].data());
    }
    alignas (16) float mod[4] = { 0.0f, 0.49f, 1.5f, -7.0f };
    node->SetControlInConnection (0, mod);
    node->ControlIn (0)->SetValue (1.0f); // voices see 1, 1.49, 2.5, -6
    node->ProcessBuffer (&info);
    const float* out = node->GetAudioOutPtr (0);
    const int expectInput[4] = { 1, 1, 3, 0 };
    for (int v = 0; v < 4; ++v)
        for (int n = 0; n < 16; ++n)
        {
            const int k = expectInput[v];
            const float want = k == 3 ? 0.0f : 100.0f * static_cast<float> (k + 1) + static_cast<float> (n);
            ASSERT_EQ (out[n * 4 + v], want) << "voice " << v << ", sample " << n;
        }

    // A range narrowed to In1..In2 never reaches In3 or In4.
    node->ControlIn (0)->SetValMinMaxStr ("In1", "In1", "In2");
    node->ControlIn (0)->SetValue (3.0f);
    node->ProcessBuffer (&info);
    EXPECT_EQ (out[5 * 4 + 2], 205.0f);

    // Renamed inputs rename the choices.
    node->AudioIn (1)->SetName ("Body");
    node->UpdateValuesFromStrings (nullptr);
    EXPECT_STREQ (static_cast<VAudioSwitch4*> (node.get())->GetChoiceList().Item (1), "Body");
}

TEST_F (ControlNodeTest, FXRouteHoldsTheSendRoutingAndOutputsZero)
{
    Rig rig ("VControlFXRoute");
    ASSERT_TRUE (rig.node);
    EXPECT_STREQ (rig.node->GetDescriptorString(), "Morvantix/Switch/C-FXRoute");
    const char* const names[4] = { "AuxMode1", "AuxMode2", "Level1", "Level2" };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (rig.node->ControlInIndex (names[i]), i);
        EXPECT_EQ (rig.node->ControlIn (i)->GetValue(), 0.0f);
        EXPECT_EQ (rig.node->ControlIn (i)->GetMax(), 1.0f);
        rig.node->ControlIn (i)->SetValue (1.0f);
    }
    for (int b = 0; b < 3; ++b)
    {
        rig.run (kLanes);
        for (int v = 0; v < kLanes; ++v)
            ASSERT_EQ (rig.out()[v], kUntouched);
    }
    SongInfo info;
    info.Initialize (0, 8, 16, 48000.0f);
    info.m_voicesToProcess = 8;
    VFoundation::VObjectRef<VDSPNode> fresh;
    fresh.adopt (VControlFXRoute::New());
    fresh->InitializeSongInfo (&info, VDSPNode::kNodePoly);
    fresh->ProcessBuffer (&info);
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ (fresh->ControlOutValues (0)[v], 0.0f);
}
