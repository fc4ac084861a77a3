#pragma once

// Building small dynamic graphs inside a graph root, for the tests of the
// root and of the engine adaptor.

#include "dsp/framework/VDSPGraph.h"
#include "dsp/voices/VDSPGraphRoot.h"

#include <gtest/gtest.h>

namespace kavi::test::graph
{
/** Adds a new node of class N under the display name; the graph keeps it. */
template <class N>
N* add (VDSP::VDSPGraphRoot& root, const char* name)
{
    auto* node = new N();
    node->SetDisplayName (VFoundation::VString (name));
    root.GetDSPGraph()->AddDSPNode (node);
    node->Release();
    return node;
}

/** Connects port `from` of `src` to port `to` of `dst`. */
inline void connect (VDSP::VDSPGraphRoot& root, VDSP::VDSPNode* src, VDSP::SPortID from, VDSP::VDSPNode* dst, VDSP::SPortID to)
{
    VDSP::VDSPGraph* graph = root.GetDSPGraph();
    auto graphNodeOf = [graph] (VDSP::VDSPNode* node) -> VDSP::VDSPGraphNode* {
        for (int i = 0; i < graph->NodeCount(); ++i)
            if (graph->GraphNodeAt (i)->GetDSPNode() == node)
                return graph->GraphNodeAt (i);
        return nullptr;
    };
    auto* edge = new VDSP::VDSPGraphEdge();
    edge->SetNodesAndIDs (graphNodeOf (src), VDSP::VDSPPortID (from), graphNodeOf (dst), VDSP::VDSPPortID (to));
    EXPECT_TRUE (graph->AddDSPEdge (edge));
    edge->Release();
}
} // namespace kavi::test::graph
