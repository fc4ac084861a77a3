#include "DspFrameworkTestSupport.h"
#include "GraphTestNodes.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPNodeGraphHost.h"
#include "foundation/VXMLFile.h"

#include <algorithm>
#include <string>

using namespace VDSP;
using namespace VFoundation;
using namespace kavi::test;

namespace
{
class GraphHostTest : public DspFrameworkTest
{
protected:
    void SetUp() override
    {
        DspFrameworkTest::SetUp();
        VDSP::InitializeLibrary();
        GraphNodeA::TheClass();
        info.Initialize (1, 4, 32, 96000.0f);
        info.SetOversample (1);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (32, true);
        info.m_voicesToProcess = 1;
        GraphNodeA::s_order.clear();
    }
    void TearDown() override
    {
        VDSP::UninitializeLibrary();
        DspFrameworkTest::TearDown();
    }

    template <class N = GraphNodeA>
    static N* add (VDSPGraph& graph, const char* name)
    {
        auto* node = new N();
        node->SetDisplayName (VString (name));
        graph.AddDSPNode (node);
        node->Release();
        return node;
    }
    static VDSPGraphNode* graphNodeOf (VDSPGraph& graph, VDSPNode* node)
    {
        for (int i = 0; i < graph.NodeCount(); ++i)
            if (graph.GraphNodeAt (i)->GetDSPNode() == node)
                return graph.GraphNodeAt (i);
        return nullptr;
    }
    /** "Level" of src into "Gain" of dst. */
    static bool connect (VDSPGraph& graph, VDSPNode* src, VDSPNode* dst)
    {
        auto* edge = new VDSPGraphEdge();
        edge->SetNodesAndIDs (graphNodeOf (graph, src), VDSPPortID (SPortID { 3, 0 }), graphNodeOf (graph, dst),
                              VDSPPortID (SPortID { 0, 0 }));
        const bool added = graph.AddDSPEdge (edge);
        edge->Release();
        return added;
    }

    /** A host holding a graph of P -> Q. */
    VDSPNodeGraphHost* hostWithGraph (GraphNodeA** p = nullptr, GraphNodeA** q = nullptr)
    {
        auto* host = new VDSPNodeGraphHost();
        auto hosted = MakeRef<VDSPGraph>();
        auto* first = add (*hosted, "P");
        auto* second = add (*hosted, "Q");
        EXPECT_TRUE (connect (*hosted, first, second));
        host->SetHostedGraph (hosted.get());
        if (p != nullptr)
            *p = first;
        if (q != nullptr)
            *q = second;
        return host;
    }

    SongInfo info;
};

TEST_F (GraphHostTest, PortsAndClass)
{
    auto host = MakeRef<VDSPNodeGraphHost>();
    EXPECT_EQ (host->ControlInIndex ("Ci_2"), 2);
    EXPECT_EQ (host->ControlOutIndex ("co_0"), -1);
    EXPECT_EQ (host->AudioInCount(), 4);
    EXPECT_EQ (host->AudioOutCount(), 4);
    EXPECT_EQ (host->ControlOutCount(), 4);
    SPortControlIn* ci = host->ControlInNamed ("Ci_0");
    ASSERT_NE (ci, nullptr);
    EXPECT_EQ (ci->GetValue(), 0.0f);
    EXPECT_EQ (ci->GetMin(), -1.0f);
    EXPECT_EQ (ci->GetMax(), 1.0f);
    EXPECT_EQ (ci->GetConvert(), ConvertHelpers::sc_double);
    EXPECT_EQ (host->Flags(), 6);
    EXPECT_STREQ (host->GetDescriptorString(), "");
    EXPECT_EQ (VClass::ClassForClassName ("VDSPNodeGraphHost"), VDSPNodeGraphHost::TheClass());

    // Without a hosted graph it does nothing.
    host->InitializeSongInfo (&info, VDSPNode::kNodePoly);
    host->ProcessBuffer (&info);
    host->Reset();
}

TEST_F (GraphHostTest, ParentRunsAndListsTheHostedGraph)
{
    GraphNodeA* p = nullptr;
    GraphNodeA* q = nullptr;
    auto parent = MakeRef<VDSPGraph>();
    VObjectRef<VDSPNodeGraphHost> host;
    host.adopt (hostWithGraph (&p, &q));
    EXPECT_EQ (host->GetHostedGraph()->GetGraphHost(), host.get());
    auto* r = add (*parent, "R");
    parent->AddDSPNode (host.get());
    host->SetParentGraph (parent.get());
    ASSERT_TRUE (connect (*parent, r, host.get()));

    parent->InitializeSongInfo (&info);
    EXPECT_EQ (host->GetHostedGraph()->GetContext(), &info);
    parent->ProcessNodes (&info);
    EXPECT_EQ (GraphNodeA::s_order, (std::vector<GraphNodeA*> { r, p, q }));

    std::vector<VDSPNode*> listed;
    parent->GetDSPNodeList (GraphNodeA::TheClass(), listed, true);
    EXPECT_EQ (listed.size(), 3u);
    EXPECT_NE (std::find (listed.begin(), listed.end(), q), listed.end());
}

TEST_F (GraphHostTest, XmlRoundTripAndIndependentCopies)
{
    VObjectRef<VDSPNodeGraphHost> host;
    host.adopt (hostWithGraph());
    host->m_controlIn[1].SetValue (0.5f);

    VString text;
    {
        VXMLFile f;
        f.WriteFileToString (text, "root");
        f.WriteObject ("host", host.get());
        f.CloseFile();
    }
    EXPECT_NE (std::string (text.CString()).find ("hosted_graph"), std::string::npos);
    VObjectRef<VObject> read;
    {
        VXMLFile f;
        ASSERT_TRUE (f.ReadFileFromString (text, "root"));
        read.adopt (f.ReadAndCreateObject ("host", VDSPNode::TheClass()));
    }
    ASSERT_NE (read.get(), nullptr);
    auto* back = static_cast<VDSPNodeGraphHost*> (read.get());
    ASSERT_NE (back->GetHostedGraph(), nullptr);
    EXPECT_EQ (back->GetHostedGraph()->NodeCount(), 2);
    EXPECT_EQ (back->GetHostedGraph()->EdgeCount(), 1);
    EXPECT_NE (back->GetHostedGraph()->NodeNamed ("Q"), nullptr);
    EXPECT_EQ (back->GetHostedGraph()->GetGraphHost(), back);
    EXPECT_NEAR (back->m_controlIn[1].GetValue(), 0.5f, 1e-6f);

    // A host without a graph writes none and reads back without one.
    {
        auto empty = MakeRef<VDSPNodeGraphHost>();
        VString emptyText;
        VXMLFile f;
        f.WriteFileToString (emptyText, "root");
        f.WriteObject ("host", empty.get());
        f.CloseFile();
        EXPECT_EQ (std::string (emptyText.CString()).find ("hosted_graph"), std::string::npos);
    }

    VObjectRef<VDSPNodeGraphHost> copy;
    copy.adopt (static_cast<VDSPNodeGraphHost*> (host->Copy()));
    ASSERT_NE (copy->GetHostedGraph(), nullptr);
    EXPECT_NE (copy->GetHostedGraph(), host->GetHostedGraph());
    EXPECT_EQ (copy->GetHostedGraph()->GetGraphHost(), copy.get());
    EXPECT_EQ (copy->GetHostedGraph()->NodeCount(), 2);
    add (*copy->GetHostedGraph(), "Extra");
    EXPECT_EQ (copy->GetHostedGraph()->NodeCount(), 3);
    EXPECT_EQ (host->GetHostedGraph()->NodeCount(), 2);
    EXPECT_NE (copy->GetHostedGraph()->NodeNamed ("P"), host->GetHostedGraph()->NodeNamed ("P"));
}
} // namespace
