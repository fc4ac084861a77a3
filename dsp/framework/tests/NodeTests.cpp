#include "DspFrameworkTestSupport.h"
#include "TestNodes.h"

#include "foundation/VXMLFile.h"

using namespace VDSP;
using namespace VFoundation;
using kavi::test::TestNode;

namespace
{
class NodeTest : public kavi::test::DspFrameworkTest
{
protected:
    void SetUp() override
    {
        DspFrameworkTest::SetUp();
        info.Initialize (1, 8, 64, 96000.0f);
        info.SetOversample (1);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (64, true);
    }
    SongInfo info;
};

std::string writeNode (VDSPNode& node)
{
    VString out;
    VXMLFile f;
    f.WriteFileToString (out, "root");
    f.WriteObject ("dsp_node", &node);
    f.CloseFile();
    return out.CString();
}

bool readNode (const std::string& text, VDSPNode& node)
{
    VString in (text.c_str());
    VXMLFile f;
    return f.ReadFileFromString (in, "root") && f.ReadObject ("dsp_node", &node);
}
} // namespace

TEST_F (NodeTest, FreshNodeNamesAndDescriptor)
{
    TestNode node;
    EXPECT_STREQ (node.GetDisplayName()->CString(), "TestNode");
    EXPECT_STREQ (node.GetDisplayIdentifier()->CString(), "");
    EXPECT_EQ (node.GetSongInfo(), nullptr);
    EXPECT_EQ (node.Voices(), nullptr);
    node.SetDisplayNameFromDescriptorString();
    EXPECT_STREQ (node.GetDisplayName()->CString(), "A-Blank2");
    node.SetDisplayName (VString ("Env-Mod+\xC2\xB1"));
    EXPECT_STREQ (node.GetNameCode().CString(), "Env_ModUNIBI");
    EXPECT_TRUE (VDSPNode::TheClass()->Parent() == VObject::TheClass());
    EXPECT_TRUE (TestNode::TheClass()->IsSubClassOfClass (VDSPNode::TheClass()));
}

TEST_F (NodeTest, InitialisationSizesBuffersByPolyChoice)
{
    TestNode node;
    node.InitializeSongInfo (&info, VDSPNode::kNodePoly);
    EXPECT_EQ (node.AllocatedVoiceCount(), 8);
    EXPECT_EQ (node.AudioOutBuffer().Count(), 1024);
    EXPECT_EQ (node.GetAudioOutPtr (1) - node.GetAudioOutPtr (0), 512);
    EXPECT_EQ (node.ControlOutValueArray().Count(), 8);
    EXPECT_EQ (node.m_gain.GetConnection(), info.m_zeroValues.Data());
    EXPECT_EQ (node.m_in.m_input, nullptr);
    EXPECT_EQ (reinterpret_cast<uintptr_t> (node.Voices()) % 64, 0u);
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_EQ (node.Voices()[v].m_voiceIndex, v);
        EXPECT_EQ (node.Voices()[v].m_node, &node);
        EXPECT_FLOAT_EQ (node.Voices()[v].m_antiDenormal, 1e-8f);
        EXPECT_EQ (node.Voices()[v].prepared, 2); // through VoiceInitializeSongInfo and VoicePrepareStream
        EXPECT_EQ (node.Voices()[v].resets, 1);
    }

    node.InitializeSongInfo (&info, VDSPNode::kNodeMono);
    EXPECT_EQ (node.AudioOutBuffer().Count(), 128);
    EXPECT_EQ (node.GetAudioOutPtr (1) - node.GetAudioOutPtr (0), 64);
}

TEST_F (NodeTest, PolyNodesRunTheVoicesToProcess)
{
    TestNode node;
    node.InitializeSongInfo (&info, VDSPNode::kNodePoly);
    info.m_voicesToProcess = 3;
    node.ProcessBuffer (&info);
    for (int v = 0; v < 8; ++v)
        EXPECT_EQ (node.Voices()[v].processed, v < 3 ? 1 : 0) << v;

    info.m_voicesToProcess = 40; // never beyond the allocated voices
    node.ProcessBuffer (&info);
    EXPECT_EQ (node.Voices()[7].processed, 1);

    node.InitializeSongInfo (&info, VDSPNode::kNodeMono);
    node.ProcessBuffer (&info);
    EXPECT_EQ (node.Voices()[0].processed, 1);
}

TEST_F (NodeTest, SetPolyFollowsTheNodesFlags)
{
    TestNode polyOnly;
    polyOnly.flags = 2;
    polyOnly.SetPoly (false); // without a context only the flag is stored
    EXPECT_FALSE (polyOnly.IsPoly());
    polyOnly.InitializeSongInfo (&info, VDSPNode::kNodePoly);
    polyOnly.SetPoly (false);
    EXPECT_TRUE (polyOnly.IsPoly());
    EXPECT_EQ (polyOnly.AllocatedVoiceCount(), 8);

    TestNode monoOnly;
    monoOnly.flags = 1;
    monoOnly.InitializeSongInfo (&info, VDSPNode::kNodePoly);
    monoOnly.SetPoly (true);
    EXPECT_FALSE (monoOnly.IsPoly());
    EXPECT_EQ (monoOnly.AllocatedVoiceCount(), 1);
}

TEST_F (NodeTest, PortLookups)
{
    TestNode node;
    EXPECT_EQ (node.GetInPortIDFromName ("Shared"), (SPortID { 0, 1 }));
    EXPECT_EQ (node.GetInPortIDFromName ("In"), (SPortID { 1, 1 }));
    EXPECT_EQ (node.GetOutPortIDFromName ("Out2"), (SPortID { 4, 1 }));
    EXPECT_EQ (node.GetOutPortIDFromName ("gain"), (SPortID {}));
    EXPECT_STREQ (node.GetNameFromPortID ({ 3, 0 }).CString(), "Level");
    EXPECT_STREQ (node.GetNameFromPortID ({ 2, 0 }).CString(), "");
    EXPECT_STREQ (node.GetNameFromPortID ({ 0, node.ControlInCount() }).CString(), "");
    EXPECT_EQ (node.ControlInNamed ("Gain"), &node.m_gain);
    EXPECT_EQ (node.ControlOutIndex ("Level"), 0);
    EXPECT_EQ (node.ControlInIndex ("Nope"), -1);
    node.SetAllPortsConnected (true);
    EXPECT_EQ (node.m_out2.m_connected, 1);
}

TEST_F (NodeTest, SavedValueTextsWidenTheRangeBeforeLimits)
{
    TestNode node;
    node.UpdateValuesFromStrings (nullptr);
    EXPECT_NEAR (node.m_gain.GetValue(), 1.0f, 1e-6f);

    VDSPPortArray saved;
    auto* gain = new VDSPPortControlIn ("Gain");
    gain->SetValStr ("48 dB");
    saved.AddPort (0, gain, true);
    node.UpdateValuesFromStrings (&saved);
    EXPECT_NEAR (node.m_gain.GetMax(), std::cbrt (std::pow (10.0f, 2.4f)), 1e-4f);
    EXPECT_FLOAT_EQ (node.m_gain.GetValue01(), 1.0f);
    EXPECT_STREQ (gain->GetValStr(), "48 dB"); // the node leaves the texts in place

    gain->SetMaxStr ("6 dB");
    node.UpdateValuesFromStrings (&saved);
    EXPECT_NEAR (node.m_gain.GetMax(), std::cbrt (std::pow (10.0f, 0.3f)), 1e-4f);
}

TEST_F (NodeTest, XmlRoundTripRestoresNamesValuesAndPolyButNotTheId)
{
    TestNode node;
    node.InitializeSongInfo (&info, VDSPNode::kNodePoly);
    node.SetPoly (false);
    node.SetDisplayName (VString ("My Gain"));
    node.SetDisplayIdentifier (VString ("g1"));
    node.SetNodeID (3);
    node.m_gain.SetValue (0.5f);
    node.m_shared.SetMin (-2.0f);
    node.m_in.SetName ("Side");
    const auto text = writeNode (node);
    EXPECT_NE (text.find ("<TestNode name=\"dsp_node\""), std::string::npos) << text;
    EXPECT_NE (text.find ("display_name=\"My Gain\""), std::string::npos) << text;

    TestNode back;
    ASSERT_TRUE (readNode (text, back));
    EXPECT_STREQ (back.GetDisplayName()->CString(), "My Gain");
    EXPECT_STREQ (back.GetDisplayIdentifier()->CString(), "g1");
    EXPECT_FALSE (back.IsPoly());
    EXPECT_EQ (back.GetNodeID(), 0);
    EXPECT_NEAR (back.m_gain.GetValue(), 0.5f, 1e-3f); // saved as display text, 0.1 dB
    EXPECT_NEAR (back.m_shared.GetMin(), -2.0f, 1e-5f);
    EXPECT_STREQ (back.m_in.GetName(), "Side");

    // An empty display name keeps the class-name default; unknown port classes are dropped.
    TestNode fresh;
    ASSERT_TRUE (readNode ("<root><TestNode name=\"dsp_node\" display_name=\"\"><VObjectArray name=\"control_in\" "
                           "count=\"1\"><VDSPPortAudioOut name=\"Bogus\"/></VObjectArray></TestNode></root>",
                           fresh));
    EXPECT_STREQ (fresh.GetDisplayName()->CString(), "TestNode");
    EXPECT_STREQ (fresh.m_gain.GetName(), "Gain");
}

TEST_F (NodeTest, CopyIsUninitialisedWithItsOwnVoices)
{
    auto* node = new TestNode();
    node->InitializeSongInfo (&info, VDSPNode::kNodePoly);
    node->m_gain.SetValue (0.25f);
    node->SetDisplayName (VString ("Copied"));
    auto* copy = static_cast<TestNode*> (node->Copy());
    EXPECT_EQ (copy->Voices(), nullptr);
    EXPECT_STREQ (copy->GetDisplayName()->CString(), "Copied");
    EXPECT_FLOAT_EQ (copy->m_gain.GetValue(), 0.25f);
    EXPECT_EQ (copy->m_out1.m_buffer, nullptr); // never the other node's buffer
    node->Release();
    copy->InitializeSongInfo (&info, VDSPNode::kNodePoly);
    info.m_voicesToProcess = 2;
    copy->ProcessBuffer (&info);
    EXPECT_EQ (copy->Voices()[1].processed, 1);
    copy->Release();
}
