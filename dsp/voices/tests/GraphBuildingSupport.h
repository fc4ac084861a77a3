#pragma once

// Building small dynamic graphs inside a graph root, for the tests of the
// root and of the engine adaptor, and the voice node they play through.

#include "dsp/framework/VDSPGraph.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/voices/VDSPGraphRoot.h"

#include <gtest/gtest.h>

#include <algorithm>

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

/** Control in "Gate" and "Level" (0..1); audio out "Out" and control out
    "Amp", both gate x level per voice. */
class TestVoiceNode : public VDSP::VDSPNodeTmpl<TestVoiceNode>
{
    V_DECLARE_CLASS (TestVoiceNode)
    TestVoiceNode()
        : VDSPNodeTmpl (TheClass()), m_gate ("Gate", 0.0f, 0.0f, 1.0f, sc_double),
          m_level ("Level", 0.5f, 0.0f, 1.0f, sc_double), m_out ("Out"), m_amp ("Amp")
    {
    }
    const char* GetDescriptorString() const override { return "Morvantix/Func/A-TestVoice"; }
    static const VDSP::VDSPPortTable<TestVoiceNode>& GetPortTable()
    {
        static const auto table = VDSP::VDSPPortTable<TestVoiceNode>()
                                      .In (&TestVoiceNode::m_gate)
                                      .In (&TestVoiceNode::m_level)
                                      .Out (&TestVoiceNode::m_amp)
                                      .Out (&TestVoiceNode::m_out);
        return table;
    }

    class Voice : public VDSP::VDSPVoiceTmpl<TestVoiceNode>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const VDSP::SongInfo* info)
        {
            const int v = m_voiceIndex;
            const float amp = m_node->m_gate.GetVoiceValue (v) * m_node->m_level.GetVoiceValue (v);
            m_node->ControlOutValues (0)[v] = amp;
            const int stride = std::max (1, m_node->AllocatedVoiceCount());
            for (int s = 0; s < info->m_blockLength; ++s)
                m_node->m_out.m_buffer[s * stride + v] = amp;
        }
    };

    VDSP::SPortControlIn m_gate;
    VDSP::SPortControlIn m_level;
    VDSP::SPortAudioOut m_out;
    VDSP::SPortControlOut m_amp;
};
} // namespace kavi::test::graph
