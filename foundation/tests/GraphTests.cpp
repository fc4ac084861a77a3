#include "FoundationTestSupport.h"

#include "foundation/VGraph.h"
#include "foundation/VXMLFile.h"

using namespace VFoundation;

namespace
{
class Graph : public kavi::test::FoundationTest
{
protected:
    void SetUp() override
    {
        FoundationTest::SetUp();
        graph = new VGraph();
        for (auto*& n : nodes)
        {
            n = new VGraphNode();
            graph->AddNode (n);
            n->Release();
        }
        e01 = connect (nodes[0], nodes[1]);
        e12 = connect (nodes[1], nodes[2]);
    }
    void TearDown() override
    {
        graph->Release();
        FoundationTest::TearDown();
    }
    VGraphEdge* connect (VGraphNode* a, VGraphNode* b)
    {
        auto* e = new VGraphEdge();
        e->SetNodes (a, b);
        graph->AddEdge (e);
        e->Release();
        return e;
    }

    VGraph* graph = nullptr;
    VGraphNode* nodes[3] = {};
    VGraphEdge* e01 = nullptr;
    VGraphEdge* e12 = nullptr;
};
} // namespace

TEST_F (Graph, NodeIdsCountUpAndAreRenumberedOnWrite)
{
    EXPECT_EQ (nodes[1]->NodeID(), nodes[0]->NodeID() + 1);
    VString out;
    {
        VXMLFile f;
        f.WriteFileToString (out, "root");
        f.WriteObject ("g", graph);
        f.CloseFile();
    }
    EXPECT_EQ (nodes[0]->NodeID(), 0);
    EXPECT_EQ (nodes[1]->NodeID(), 1);

    VXMLFile f;
    ASSERT_TRUE (f.ReadFileFromString (out, "root"));
    VGraph back;
    ASSERT_TRUE (f.ReadObject ("g", back));
    ASSERT_EQ (back.NodeCount(), 3);
    ASSERT_EQ (back.EdgeCount(), 2);
    EXPECT_EQ (back.EdgeAtIndex (0)->Node1(), back.NodeAtIndex (0));
    EXPECT_EQ (back.EdgeAtIndex (1)->Node1(), back.NodeAtIndex (1));
    EXPECT_EQ (back.EdgeAtIndex (1)->Node2(), back.NodeAtIndex (2));
    EXPECT_EQ (back.EdgeAtIndex (1)->EdgeID(), 1);
    EXPECT_EQ (back.NodeAtIndex (2)->Graph(), &back);
}

TEST_F (Graph, NeighboursRemovalAndReplacement)
{
    EXPECT_EQ (graph->CountNeighboursOfNode (nodes[1]), 2);
    connect (nodes[1], nodes[1]);
    EXPECT_EQ (graph->CountNeighboursOfNode (nodes[1]), 2);
    connect (nodes[0], nodes[1]);
    EXPECT_EQ (graph->CountNeighboursOfNode (nodes[1]), 3);

    auto* loop = connect (nodes[2], nodes[2]);
    auto* fresh = new VGraphNode();
    graph->ReplaceNode (nodes[2], fresh);
    EXPECT_EQ (loop->Node1(), fresh);
    EXPECT_EQ (loop->Node2()->Graph(), nullptr);  // the old node keeps only the second end
    EXPECT_EQ (graph->NodeAtIndex (2), fresh);
    fresh->Release();

    graph->RemoveNode (nodes[1]);
    EXPECT_EQ (graph->NodeCount(), 2);
    EXPECT_EQ (graph->EdgeCount(), 1);  // only the loop on the new node is left
}

TEST_F (Graph, SubGraphsMergesAndCopies)
{
    graph->AssignUniqueIDsToAllNodes (0);
    graph->UpdateEdgeNodeIDs();
    VObjectArrayTmpl<VGraphNode> selection;
    selection.AddObject (nodes[0]);
    selection.AddObject (nodes[1]);
    VGraph* sub = graph->CreateSubGraphWithNodes (&selection);
    ASSERT_NE (sub, nullptr);
    EXPECT_EQ (sub->NodeCount(), 2);
    ASSERT_EQ (sub->EdgeCount(), 1);
    EXPECT_EQ (sub->EdgeAtIndex (0)->Node1(), sub->NodeAtIndex (0));
    EXPECT_NE (sub->NodeAtIndex (0), nodes[0]);
    EXPECT_EQ (graph->NodeCount(), 3);

    EXPECT_TRUE (graph->MergeWithGraph (sub));
    EXPECT_EQ (graph->NodeCount(), 5);
    EXPECT_EQ (graph->NodeAtIndex (4)->NodeID(), 4);
    EXPECT_EQ (graph->EdgeAtIndex (2)->Node1(), graph->NodeAtIndex (3));
    EXPECT_FALSE (graph->MergeWithGraph (nullptr));
    sub->Release();

    VGraph target;
    VString key ("k"), value ("v");
    target.Properties().SetObjectForKey (&value, &key);
    target = *graph;
    EXPECT_EQ (target.Properties().Count(), 1);
    EXPECT_EQ (target.NodeCount(), 5);
    EXPECT_EQ (target.EdgeAtIndex (0)->Node2(), target.NodeAtIndex (1));
}

TEST_F (Graph, EdgeWithMissingOrOutOfRangeEndsReadsEmpty)
{
    VString text ("<root><VGraph name='g'><VObjectArray name='nodes' count='2'><VGraphNode/><VGraphNode/>"
                  "</VObjectArray><VObjectArray name='edges' count='2'><VGraphEdge srcNode_ID='0'/>"
                  "<VGraphEdge srcNode_ID='1' dstNode_ID='2'/></VObjectArray></VGraph></root>");
    VXMLFile f;
    ASSERT_TRUE (f.ReadFileFromString (text, "root"));
    VGraph g;
    ASSERT_TRUE (f.ReadObject ("g", g));
    ASSERT_EQ (g.EdgeCount(), 2);
    EXPECT_EQ (g.EdgeAtIndex (0)->Node2(), nullptr);
    EXPECT_EQ (g.EdgeAtIndex (1)->Node1(), g.NodeAtIndex (1));
    EXPECT_EQ (g.EdgeAtIndex (1)->Node2(), nullptr);
}
