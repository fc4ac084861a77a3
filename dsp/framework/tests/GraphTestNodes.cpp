#include "GraphTestNodes.h"

using namespace VDSP;

namespace kavi::test
{
std::vector<GraphNodeA*> GraphNodeA::s_order;
ShapeModes GraphNodeA::s_shapes;

V_IMPLEMENT_CLASS (GraphNodeA, VDSPNode)

GraphNodeA::GraphNodeA (VFoundation::VClass* cls)
    : VDSPNodeTmpl (cls != nullptr ? cls : TheClass()), m_gain ("Gain", 0.5f, 0.0f, 1.0f, sc_double),
      m_cutoff ("Cutoff", 100.0f, 20.0f, 20000.0f, sc_double), m_shape ("Shape", 3, &s_shapes), m_in ("In"),
      m_level ("Level"), m_out ("Out")
{
}

const VDSPPortTable<GraphNodeA>& GraphNodeA::GetPortTable()
{
    static const auto table = VDSPPortTable<GraphNodeA>()
                                  .In (&GraphNodeA::m_gain)
                                  .In (&GraphNodeA::m_cutoff)
                                  .In (&GraphNodeA::m_shape)
                                  .In (&GraphNodeA::m_in)
                                  .Out (&GraphNodeA::m_level)
                                  .Out (&GraphNodeA::m_out);
    return table;
}

void GraphNodeA::Voice::ProcessBuffer (const SongInfo*)
{
    if (m_voiceIndex == 0)
        s_order.push_back (m_node);
}

V_IMPLEMENT_CLASS (GraphNodeB, VDSPNode)

GraphNodeB::GraphNodeB()
    : VDSPNodeTmpl (TheClass()), m_shape ("Shape", 0, &GraphNodeA::s_shapes), m_other ("Other"),
      m_cutoff ("Cutoff", 1000.0f, 0.0f, 40000.0f, sc_double), m_in ("In"), m_level ("Level"), m_out ("Out")
{
}

const VDSPPortTable<GraphNodeB>& GraphNodeB::GetPortTable()
{
    static const auto table = VDSPPortTable<GraphNodeB>()
                                  .In (&GraphNodeB::m_shape)
                                  .In (&GraphNodeB::m_other)
                                  .In (&GraphNodeB::m_cutoff)
                                  .In (&GraphNodeB::m_in)
                                  .Out (&GraphNodeB::m_level)
                                  .Out (&GraphNodeB::m_out);
    return table;
}

V_IMPLEMENT_CLASS (VMidiIn, GraphNodeA)
V_IMPLEMENT_CLASS (VControlSwitch8, GraphNodeA)
V_IMPLEMENT_CLASS (VParamIn, GraphNodeA)
V_IMPLEMENT_CLASS (VParamOut, GraphNodeA)
} // namespace kavi::test
