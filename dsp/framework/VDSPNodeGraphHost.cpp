#include "dsp/framework/VDSPNodeGraphHost.h"

#include "foundation/VXMLFile.h"

#include <string>

using namespace VFoundation;

namespace VDSP
{
V_IMPLEMENT_CLASS (VDSPNodeGraphHost, VDSPNode)

VDSPNodeGraphHost::VDSPNodeGraphHost() : VDSPNodeTmpl (TheClass())
{
    SetUpGeneralPorts (m_audioIn, m_audioOut, m_controlIn, m_controlOut);
}

VDSPNodeGraphHost::~VDSPNodeGraphHost()
{
    if (m_hostedGraph && m_hostedGraph->GetGraphHost() == this)
        m_hostedGraph->SetGraphHost (nullptr);
}

VDSPNodeGraphHost& VDSPNodeGraphHost::operator= (const VDSPNodeGraphHost& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int k = 0; k < 4; ++k)
    {
        m_controlIn[k] = other.m_controlIn[k];
        m_audioIn[k].SetName (other.m_audioIn[k].GetName());
        m_audioOut[k].SetName (other.m_audioOut[k].GetName());
        m_controlOut[k].SetName (other.m_controlOut[k].GetName());
    }
    VDSPGraph* copy = nullptr;
    if (other.m_hostedGraph)
        if (VObject* made = other.m_hostedGraph->Copy(); made != nullptr)
        {
            if (made->IsKindOfClass (VDSPGraph::TheClass()))
                copy = static_cast<VDSPGraph*> (made);
            else
                made->Release();
        }
    SetHostedGraph (copy);
    if (copy != nullptr)
        copy->Release(); // the host holds its own reference now
    return *this;
}

const VDSPPortTable<VDSPNodeGraphHost>& VDSPNodeGraphHost::GetPortTable()
{
    static const auto table = VDSPPortTable<VDSPNodeGraphHost>()
                                  .In (&VDSPNodeGraphHost::m_audioIn)
                                  .Out (&VDSPNodeGraphHost::m_audioOut)
                                  .In (&VDSPNodeGraphHost::m_controlIn)
                                  .Out (&VDSPNodeGraphHost::m_controlOut);
    return table;
}

void VDSPNodeGraphHost::SetHostedGraph (VDSPGraph* graph)
{
    if (m_hostedGraph && m_hostedGraph.get() != graph && m_hostedGraph->GetGraphHost() == this)
        m_hostedGraph->SetGraphHost (nullptr);
    m_hostedGraph = graph;
    if (graph != nullptr)
        graph->SetGraphHost (this);
}

void VDSPNodeGraphHost::InitializeSongInfo (const SongInfo* info, eNodeType type)
{
    if (m_hostedGraph && info != nullptr)
        m_hostedGraph->InitializeSongInfo (info);
    VDSPNode::InitializeSongInfo (info, type);
}

void VDSPNodeGraphHost::PrepareStream (const SongInfo* info)
{
    if (m_hostedGraph && info != nullptr && m_hostedGraph->GetContext() != nullptr)
        m_hostedGraph->PrepareForStreaming (info);
}

void VDSPNodeGraphHost::ProcessBuffer (const SongInfo* info)
{
    if (m_hostedGraph)
        m_hostedGraph->ProcessNodes (info);
}

void VDSPNodeGraphHost::SerializeAsXML (VXMLFile& file)
{
    VDSPNode::SerializeAsXML (file);
    if (file.IsSaving())
    {
        if (m_hostedGraph)
            file.WriteObject ("hosted_graph", m_hostedGraph.get());
        return;
    }
    VObject* made = file.ReadAndCreateObject ("hosted_graph", VDSPGraph::TheClass());
    VDSPGraph* graph = made != nullptr && made->IsKindOfClass (VDSPGraph::TheClass()) ? static_cast<VDSPGraph*> (made) : nullptr;
    if (made != nullptr && graph == nullptr)
        made->Release();
    SetHostedGraph (graph);
    if (graph != nullptr)
        graph->Release();
}
} // namespace VDSP
