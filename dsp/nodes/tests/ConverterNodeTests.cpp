// The rate and voice converters: ports and flags, the control sum over the
// block's voices, the first-sample audio-to-control rule, control to audio,
// and the poly-to-mono accumulator's storage.

#include "dsp/nodes/VConverters.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VDSP;
using VFoundation::VClass;
using VFoundation::VObjectRef;

namespace
{
class ConverterNodeTest : public kavi::test::DSPLibrarySuite
{
protected:
    static void SetUpTestSuite()
    {
        kavi::test::StartDSPLibrary();
        AddConverterNodeClasses();
    }

    void SetUp() override
    {
        info.Initialize (0, 4, 8, 48000.0f);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (8, true);
        info.m_voicesToProcess = 3;
    }
    VObjectRef<VDSPNode> make (const char* name, VDSPNode::eNodeType type = VDSPNode::kNodePoly)
    {
        VObjectRef<VDSPNode> node;
        node.adopt (static_cast<VDSPNode*> (VClass::ClassForClassName (name)->NewInstance()));
        node->InitializeSongInfo (&info, type);
        return node;
    }
    SongInfo info;
};
} // namespace

TEST_F (ConverterNodeTest, PortsDescriptorsAndFlags)
{
    const struct
    {
        const char* name;
        const char* descriptor;
        int audioIn, audioOut, controlIn, controlOut, flags;
    } cases[] = {
        { "VAudioPolyToMono", "Morvantix/Convert/A-PolyToMono", 1, 1, 0, 0, 2 },
        { "VAudioToControl", "Morvantix/Convert/AC-AudioToControl", 1, 0, 0, 1, 3 },
        { "VControlPolyToMono", "Morvantix/Convert/C-PolyToMono", 0, 0, 1, 1, 2 },
        { "VControlToAudio", "Morvantix/Convert/CA-ControlToAudio", 0, 2, 1, 0, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto node = make (c.name);
        EXPECT_STREQ (node->GetDescriptorString(), c.descriptor);
        EXPECT_EQ (node->AudioInCount(), c.audioIn);
        EXPECT_EQ (node->AudioOutCount(), c.audioOut);
        EXPECT_EQ (node->ControlInCount(), c.controlIn);
        EXPECT_EQ (node->ControlOutCount(), c.controlOut);
        EXPECT_EQ (node->Flags(), c.flags);
    }
    auto toAudio = make ("VControlToAudio");
    EXPECT_STREQ (toAudio->AudioOut (1)->GetName(), "OutLin");
    EXPECT_EQ (toAudio->ControlIn (0)->GetMin(), -1.0f);
}

TEST_F (ConverterNodeTest, ControlPolyToMonoSumsTheBlocksVoices)
{
    auto node = make ("VControlPolyToMono");
    alignas (16) float mod[4] = { 0.1f, 0.2f, 0.3f, 5.0f };
    node->SetControlInConnection (0, mod);
    node->ControlIn (0)->SetValue (0.25f);
    node->ControlOutValues (0)[1] = -1.0f;
    node->ProcessBuffer (&info);
    EXPECT_FLOAT_EQ (node->ControlOutValues (0)[0], 1.35f);
    EXPECT_EQ (node->ControlOutValues (0)[1], -1.0f); // other lanes untouched
    info.m_voicesToProcess = 0;
    node->ProcessBuffer (&info);
    EXPECT_EQ (node->ControlOutValues (0)[0], 0.0f);
}

TEST_F (ConverterNodeTest, AudioToControlTakesTheFirstSample)
{
    auto node = make ("VAudioToControl");
    std::vector<float> ramp (8 * 4);
    for (int n = 0; n < 8; ++n)
        for (int v = 0; v < 4; ++v)
            ramp[static_cast<size_t> (n * 4 + v)] = static_cast<float> (n) + 10.0f * static_cast<float> (v);
    node->SetAudioInP (0, ramp.data());
    node->ProcessBuffer (&info);
    EXPECT_EQ (node->ControlOutValues (0)[0], 0.0f);
    EXPECT_EQ (node->ControlOutValues (0)[2], 20.0f);

    auto unconnected = make ("VAudioToControl");
    unconnected->ProcessBuffer (&info);
    EXPECT_EQ (unconnected->ControlOutValues (0)[1], 0.0f);
}

TEST_F (ConverterNodeTest, ControlToAudioStepsAndRamps)
{
    auto node = make ("VControlToAudio");
    node->ControlIn (0)->SetValue (0.8f);
    node->ProcessBuffer (&info);
    const float* step = node->GetAudioOutPtr (0);
    const float* lin = node->GetAudioOutPtr (1);
    for (int n = 0; n < 8; ++n)
    {
        EXPECT_EQ (step[n * 4 + 1], 0.8f);
        EXPECT_FLOAT_EQ (lin[n * 4 + 1], 0.1f * static_cast<float> (n + 1)); // from 0 after the reset
    }
    node->ControlIn (0)->SetValue (-0.8f);
    node->ProcessBuffer (&info);
    EXPECT_FLOAT_EQ (lin[0 * 4 + 2], 0.6f);
    EXPECT_EQ (lin[7 * 4 + 2], -0.8f);
    node->VoiceReset();
    EXPECT_EQ (static_cast<VControlToAudio*> (node.get())->Voices()[2].m_state, 0u);
}

TEST_F (ConverterNodeTest, AudioPolyToMonoKeepsItsAccumulator)
{
    auto node = make ("VAudioPolyToMono");
    auto* p2m = static_cast<VAudioPolyToMono*> (node.get());
    ASSERT_EQ (p2m->AccumulatorCount(), 4);
    float* storage = p2m->Accumulator();
    storage[2] = 0.5f;
    node->InitializeVoices (4);
    EXPECT_EQ (p2m->Accumulator(), storage);
    EXPECT_EQ (p2m->Accumulator()[2], 0.5f);

    VObjectRef<VFoundation::VObject> copy;
    copy.adopt (node->Copy());
    EXPECT_EQ (static_cast<VAudioPolyToMono*> (copy.get())->Accumulator()[2], 0.5f);

    // A dynamic graph's poly-to-mono node leaves its output alone.
    float* out = node->GetAudioOutPtr (0);
    out[0] = 3.0f;
    node->ProcessBuffer (&info);
    EXPECT_EQ (out[0], 3.0f);
}
