#include "DspFrameworkTestSupport.h"
#include "GraphTestNodes.h"

#include "dsp/framework/VDSPLibrary.h"
#include "foundation/VLog.h"
#include "foundation/VXMLFile.h"

using namespace VDSP;
using namespace VFoundation;
using namespace kavi::test;

namespace
{
class GraphTest : public kavi::test::DspFrameworkTest
{
protected:
    void SetUp() override
    {
        DspFrameworkTest::SetUp();
        VDSP::InitializeLibrary(); // the graph classes, as the engine's start-up registers them
        GraphNodeA::TheClass();
        info.Initialize (1, 4, 32, 96000.0f);
        info.SetOversample (1);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (32, true);
        info.m_voicesToProcess = 1;
        graph = new VDSPGraph();
        GraphNodeA::s_order.clear();
    }
    void TearDown() override
    {
        graph->Release();
        VDSP::UninitializeLibrary();
        DspFrameworkTest::TearDown();
    }

    template <class N = GraphNodeA>
    N* add (const char* name)
    {
        auto* node = new N();
        node->SetDisplayName (VString (name));
        graph->AddDSPNode (node);
        node->Release();
        return node;
    }

    VDSPGraphNode* graphNodeOf (VDSPNode* node)
    {
        for (int i = 0; i < graph->NodeCount(); ++i)
            if (graph->GraphNodeAt (i)->GetDSPNode() == node)
                return graph->GraphNodeAt (i);
        return nullptr;
    }

    /** A data edge from output (kind, index) of src to input (kind, index) of dst. */
    bool connect (VDSPNode* src, SPortID from, VDSPNode* dst, SPortID to, int type = VDSPGraphEdge::kData)
    {
        auto* edge = new VDSPGraphEdge();
        edge->SetType (type);
        edge->SetNodesAndIDs (graphNodeOf (src), VDSPPortID (from), graphNodeOf (dst), VDSPPortID (to));
        const bool added = graph->AddDSPEdge (edge);
        edge->Release();
        return added;
    }
    bool connectLevel (VDSPNode* src, VDSPNode* dst, int input = 0) { return connect (src, { 3, 0 }, dst, { 0, input }); }

    std::vector<VDSPNode*> order() const
    {
        std::vector<VDSPNode*> list;
        for (int i = 0; i < graph->ProcessingList().Count(); ++i)
            list.push_back (graph->ProcessingList()[i]->GetDSPNode());
        return list;
    }

    std::string write() const
    {
        VString out;
        VXMLFile f;
        f.WriteFileToString (out, "root");
        f.WriteObject ("graph", graph);
        f.CloseFile();
        return out.CString();
    }

    static VDSPGraph* read (const std::string& text)
    {
        VString in (text.c_str());
        VXMLFile f;
        auto* g = new VDSPGraph();
        if (! f.ReadFileFromString (in, "root") || ! f.ReadObject ("graph", g))
        {
            g->Release();
            return nullptr;
        }
        return g;
    }

    SongInfo info;
    VDSPGraph* graph = nullptr;
};
} // namespace

TEST_F (GraphTest, ProcessingOrderFollowsTheEdges)
{
    auto* p = add ("P");
    auto* q = add ("Q");
    auto* r = add ("R");
    ASSERT_TRUE (connectLevel (q, r));
    ASSERT_TRUE (connectLevel (p, q));
    graph->InitializeSongInfo (&info);
    EXPECT_EQ (order(), (std::vector<VDSPNode*> { p, q, r }));
    graph->ProcessNodes (&info);
    EXPECT_EQ (GraphNodeA::s_order, (std::vector<GraphNodeA*> { p, q, r }));
}

TEST_F (GraphTest, CycleReadsThePreviousBlock)
{
    auto* p = add ("P");
    auto* q = add ("Q");
    auto* r = add ("R");
    connectLevel (p, q);
    connectLevel (q, r);
    connectLevel (r, p);
    graph->InitializeSongInfo (&info);
    EXPECT_EQ (order(), (std::vector<VDSPNode*> { r, p, q }));
    EXPECT_EQ (r->m_gain.GetConnection(), q->ControlOutValues (0));
}

TEST_F (GraphTest, MidiAndSwitchEdgesComeFirst)
{
    auto* x = add ("X");
    auto* y = add ("Y");
    auto* s = add<VControlSwitch8> ("S");
    auto* w = add ("W");
    auto* m = add<VMidiIn> ("M");
    auto* z = add ("Z");
    connectLevel (x, y);
    connectLevel (s, w);
    connectLevel (m, z);
    graph->InitializeSongInfo (&info);
    const auto list = order();
    ASSERT_EQ (list.size(), 6u);
    EXPECT_EQ (list[0], m);
    EXPECT_EQ (list[1], s);
    EXPECT_EQ (list[2], x);
}

TEST_F (GraphTest, InputsConnectToSourcesOrToSilence)
{
    auto* a = add ("A");
    auto* b = add ("B");
    auto* lonely = add ("Lonely");
    connectLevel (a, b, 1);
    connect (a, { 4, 0 }, b, { 1, 0 });
    connectLevel (lonely, b, 1); // a second edge into the same input has no effect
    graph->InitializeSongInfo (&info);
    EXPECT_EQ (b->m_cutoff.GetConnection(), a->ControlOutValues (0));
    EXPECT_EQ (b->m_in.m_input, a->m_out.m_buffer);
    EXPECT_EQ (b->m_gain.GetConnection(), info.m_zeroValues.Data());
    EXPECT_EQ (a->m_in.m_input, info.m_silentBuffer.Data());
    EXPECT_EQ (a->m_level.m_connected, 1);
    EXPECT_EQ (b->m_gain.m_connected, 0);

    auto* unused = add ("Unused"); // in no edge: not processed, inputs read zeros
    graph->CheckAndUpdate();
    EXPECT_EQ (unused->m_in.m_input, info.m_silentBuffer.Data());
    const auto list = order();
    EXPECT_EQ (std::count (list.begin(), list.end(), unused), 0);
}

TEST_F (GraphTest, ParameterNodesDriveTargetsAndStayOutOfTheOrder)
{
    auto* in1 = add<VParamIn> ("p1");
    auto* in2 = add<VParamIn> ("p2");
    EXPECT_STREQ (in1->GetDisplayIdentifier()->CString(), "1");
    EXPECT_STREQ (in2->GetDisplayIdentifier()->CString(), "2");
    in1->SetDisplayIdentifier (VString ("7"));
    auto* in3 = add<VParamIn> ("p3");
    EXPECT_STREQ (in3->GetDisplayIdentifier()->CString(), "8");

    auto* target = add ("Target");
    auto* out = add<VParamOut> ("out");
    connect (in1, { 3, 0 }, target, { 0, 1 });
    connect (target, { 3, 0 }, out, { 0, 0 });
    graph->InitializeSongInfo (&info);
    EXPECT_EQ (target->m_cutoff.GetConnection(), info.m_zeroValues.Data());
    EXPECT_EQ (in1->targetNode, target);
    EXPECT_EQ (in1->targetIndex, 1);
    EXPECT_EQ (out->sourceNode, target);
    EXPECT_EQ (order(), (std::vector<VDSPNode*> { target }));
}

TEST_F (GraphTest, EdgesAreCheckedAndQueried)
{
    auto* a = add ("A");
    auto* b = add ("B");
    EXPECT_TRUE (connectLevel (a, b));
    EXPECT_FALSE (connectLevel (a, b));                      // equal to an existing edge
    EXPECT_FALSE (connect (a, { 3, 0 }, b, { 0, 3 }));      // index equals the input count
    EXPECT_FALSE (connect (a, { 2, 0 }, b, { 0, 0 }));      // kind 2 names no port
    EXPECT_EQ (graph->EdgeCount(), 1);
    connect (a, { 4, 0 }, b, { 1, 0 });

    std::vector<VDSPGraphEdge*> edges;
    graph->GetEdgesAttachedToSrcNode (graphNodeOf (a), VString (""), edges);
    EXPECT_EQ (edges.size(), 2u);
    graph->GetEdgesAttachedToSrcNode (graphNodeOf (a), VString ("Out"), edges);
    ASSERT_EQ (edges.size(), 1u);
    EXPECT_EQ (edges[0]->SrcPortID(), (SPortID { 4, 0 }));
    graph->GetEdgesAttachedToSrcNode (graphNodeOf (a), VString ("Nothing"), edges);
    EXPECT_TRUE (edges.empty());

    std::vector<VDSPNode*> nodes { a };
    graph->GetDSPNodeList (VParamIn::TheClass(), nodes, true);
    EXPECT_TRUE (nodes.empty());
    graph->GetDSPNodeList (GraphNodeA::TheClass(), nodes, true);
    EXPECT_EQ (nodes.size(), 2u);

    EXPECT_EQ (graph->NodeNamed ("B"), b);
    EXPECT_EQ (graph->NodeNamed ("b"), nullptr);
    EXPECT_EQ (graph->NodeNamed ("VMidiInRoot"), nullptr); // no MIDI-in root known
    auto* empty = new VDSPGraph();
    EXPECT_EQ (empty->NodeNamed ("VMidiInRoot"), nullptr);
    empty->Release();

    graph->LockGraph();
    graph->UnlockGraph(); // returns at once: no offline handling here
}

TEST_F (GraphTest, XmlRoundTripKeepsNodesEdgesAndOrder)
{
    auto* a = add ("A");
    auto* b = add ("B");
    a->m_cutoff.SetValue (440.0f);
    connect (a, { 4, 0 }, b, { 1, 0 });
    connectLevel (a, b, 2);
    const auto text = write();
    EXPECT_NE (text.find ("dstPort_Name=\"Shape\""), std::string::npos) << text;
    EXPECT_NE (text.find ("srcNode_Name=\"GraphNodeA\""), std::string::npos);

    VDSPGraph* back = read (text);
    ASSERT_NE (back, nullptr);
    ASSERT_EQ (back->NodeCount(), 2);
    ASSERT_EQ (back->EdgeCount(), 2);
    auto* a2 = static_cast<GraphNodeA*> (back->NodeNamed ("A"));
    auto* b2 = static_cast<GraphNodeA*> (back->NodeNamed ("B"));
    ASSERT_NE (a2, nullptr);
    EXPECT_NEAR (a2->m_cutoff.GetValue(), 440.0f, 1e-3f);
    back->InitializeSongInfo (&info);
    EXPECT_EQ (b2->m_shape.GetConnection(), a2->ControlOutValues (0));
    EXPECT_EQ (b2->m_in.m_input, a2->m_out.m_buffer);
    back->Release();
}

TEST_F (GraphTest, EdgesFromFilesFollowPortNames)
{
    // Edge 0 names "Cutoff" at a stale index; edge 1 names a port the class lacks
    // but its index is valid; edge 2 has neither; a node of an unknown class is dropped.
    const std::string text = R"(<root><VDSPGraph name="graph">
<VObjectArray name="nodes" count="3">
 <VDSPGraphNode><GraphNodeA name="dsp_node" display_name="A"/></VDSPGraphNode>
 <VDSPGraphNode><GraphNodeA name="dsp_node" display_name="B"/></VDSPGraphNode>
 <VDSPGraphNode><VNoSuchNode name="dsp_node"/></VDSPGraphNode>
</VObjectArray>
<VObjectArray name="edges" count="3">
 <VDSPGraphEdge srcNode_ID="0" dstNode_ID="1" type="1" srcPort_Name="Level" dstPort_Name="Cutoff">
  <VDSPPortID name="srcPort_ID" type="3" index="0"/><VDSPPortID name="dstPort_ID" type="0" index="0"/></VDSPGraphEdge>
 <VDSPGraphEdge srcNode_ID="0" dstNode_ID="1" type="1" srcPort_Name="Level" dstPort_Name="Resonance">
  <VDSPPortID name="srcPort_ID" type="3" index="0"/><VDSPPortID name="dstPort_ID" type="0" index="2"/></VDSPGraphEdge>
 <VDSPGraphEdge srcNode_ID="0" dstNode_ID="1" type="1" srcPort_Name="Level" dstPort_Name="Nope">
  <VDSPPortID name="srcPort_ID" type="3" index="0"/><VDSPPortID name="dstPort_ID" type="0" index="9"/></VDSPGraphEdge>
</VObjectArray></VDSPGraph></root>)";
    VDSPGraph* g = read (text);
    ASSERT_NE (g, nullptr);
    EXPECT_EQ (g->NodeCount(), 2);
    ASSERT_EQ (g->EdgeCount(), 2);
    EXPECT_EQ (g->EdgeAt (0)->DstPortID(), (SPortID { 0, 1 }));
    EXPECT_EQ (g->EdgeAt (1)->DstPortID(), (SPortID { 0, 2 }));
    EXPECT_STREQ (g->EdgeAt (1)->m_dstName.CString(), "Shape");
    g->Release();
}

TEST_F (GraphTest, SwapCarriesEdgesAndSettingsByName)
{
    auto* src = add ("Src");
    auto* old = add ("Old");
    auto* sink = add ("Sink");
    old->m_cutoff.SetMin (10.0f);
    old->m_cutoff.SetMax (5000.0f);
    old->m_cutoff.SetValue (1234.0f);
    old->m_shape.SetValue (3.0f); // "Noise"
    connectLevel (src, old, 1);   // into "Cutoff"
    connectLevel (src, old, 0);   // into "Gain", which the new class lacks: the edge keeps its index
    connect (old, { 4, 0 }, sink, { 1, 0 });
    graph->InitializeSongInfo (&info);

    auto* replacement = new GraphNodeB();
    VDSPGraphNode* swapped = graph->SwapDSPNode (old, replacement);
    replacement->Release();
    ASSERT_NE (swapped, nullptr);
    EXPECT_EQ (graph->NodeCount(), 3);
    EXPECT_STREQ (replacement->GetDisplayName()->CString(), "A-TestB");
    EXPECT_FLOAT_EQ (replacement->m_cutoff.GetValue(), 1234.0f);
    EXPECT_FLOAT_EQ (replacement->m_cutoff.GetMin(), 10.0f);
    EXPECT_FLOAT_EQ (replacement->m_cutoff.GetMax(), 5000.0f);
    EXPECT_FLOAT_EQ (replacement->m_shape.GetValue(), 3.0f); // same item by its text

    ASSERT_EQ (graph->EdgeCount(), 3);
    graph->CheckAndUpdate();
    EXPECT_EQ (replacement->m_shape.GetConnection(), src->ControlOutValues (0));
    EXPECT_EQ (replacement->m_cutoff.GetConnection(), src->ControlOutValues (0));
    EXPECT_EQ (sink->m_in.m_input, replacement->m_out.m_buffer);
}

TEST_F (GraphTest, MergeCopiesNodesAndEdges)
{
    auto* other = new VDSPGraph();
    auto* a = new GraphNodeA();
    auto* b = new GraphNodeA();
    other->AddDSPNode (a);
    other->AddDSPNode (b);
    auto* edge = new VDSPGraphEdge();
    edge->SetNodesAndIDs (other->GraphNodeAt (0), VDSPPortID (3, 0), other->GraphNodeAt (1), VDSPPortID (0, 0));
    other->AddDSPEdge (edge);
    edge->Release();

    add ("Mine");
    graph->MergeWithDSPGraph (other);
    EXPECT_EQ (graph->NodeCount(), 3);
    ASSERT_EQ (graph->EdgeCount(), 1);
    EXPECT_NE (graph->EdgeAt (0)->SrcNode()->GetDSPNode(), a);
    EXPECT_EQ (graph->EdgeAt (0)->SrcNode()->Graph(), static_cast<VGraph*> (graph));
    EXPECT_TRUE (graph->NeedsUpdate());
    a->Release();
    b->Release();
    other->Release();
}

TEST_F (GraphTest, MonoChoiceFollowsFlagsAndResorts)
{
    auto* a = add ("A");
    auto* b = add ("B");
    connectLevel (a, b);
    graph->InitializeSongInfo (&info);
    EXPECT_FALSE (graph->IsChanged());
    VDSPGraphNode* gn = graphNodeOf (a);
    EXPECT_TRUE (gn->SetMono (true));
    EXPECT_TRUE (gn->IsMono());
    EXPECT_EQ (a->AllocatedVoiceCount(), 1);
    EXPECT_TRUE (graph->IsChanged());
    graph->CheckAndUpdate(); // re-sorts and reconnects the re-initialised node
    EXPECT_EQ (b->m_gain.GetConnection(), a->ControlOutValues (0));
    auto* empty = new VDSPGraphNode();
    EXPECT_FALSE (empty->SetMono (true)); // no DSP node
    empty->Release();
}
