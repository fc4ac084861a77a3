#include "foundation/VGraph.h"

#include "foundation/VLog.h"
#include "foundation/VXMLFile.h"

namespace VFoundation
{
int VGraphNode::ms_masterGraphNodeID = 1;

V_IMPLEMENT_CLASS (VGraphNode, VObject)

VGraphNode::VGraphNode (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()), m_nodeID (ms_masterGraphNodeID++) {}

VGraphNode::VGraphNode (const VGraphNode& other) : VObject (other) { *this = other; }

VGraphNode& VGraphNode::operator= (const VGraphNode& other)
{
    if (this == &other)
        return *this;
    VObject::operator= (other);
    m_nodeID = other.m_nodeID;
    m_attribute = other.m_attribute;
    m_properties.DeepCopyContents (other.m_properties);
    return *this;
}

VObject* VGraphNode::Copy() const
{
    VObject* copy = Class() != nullptr ? Class()->NewInstance() : nullptr;
    if (copy == nullptr)
        return nullptr;
    *static_cast<VGraphNode*> (copy) = *this;
    return copy;
}

void VGraphNode::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    if (file.IsSaving())
        file.WriteObject ("properties", m_properties);
    else
        file.ReadObject ("properties", m_properties);
}

//==============================================================================
const char* VGraphEdge::ms_attribTag_srcNodeID = "srcNode_ID";
const char* VGraphEdge::ms_attribTag_dstNodeID = "dstNode_ID";

V_IMPLEMENT_CLASS (VGraphEdge, VObject)

VGraphEdge::VGraphEdge (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}
VGraphEdge::VGraphEdge (const VGraphEdge& other) : VObject (other) { *this = other; }

VGraphEdge& VGraphEdge::operator= (const VGraphEdge& other)
{
    if (this == &other)
        return *this;
    VObject::operator= (other);
    m_edgeID = other.m_edgeID;
    m_node1 = other.m_node1;
    m_node2 = other.m_node2;
    UpdateNodeIDs();
    return *this;
}

VObject* VGraphEdge::Copy() const
{
    VObject* copy = Class() != nullptr ? Class()->NewInstance() : nullptr;
    if (copy == nullptr)
        return nullptr;
    *static_cast<VGraphEdge*> (copy) = *this;
    return copy;
}

bool VGraphEdge::SetNodes (VGraphNode* node1, VGraphNode* node2)
{
    m_node1 = node1;
    m_node2 = node2;
    UpdateNodeIDs();
    return true;
}

void VGraphEdge::UpdateNodeIDs()
{
    m_node1ID = m_node1 ? m_node1->NodeID() : -1;
    m_node2ID = m_node2 ? m_node2->NodeID() : -1;
}

void VGraphEdge::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    if (file.IsSaving())
    {
        UpdateNodeIDs();
        file.WriteAttribute (ms_attribTag_srcNodeID, m_node1ID);
        file.WriteAttribute (ms_attribTag_dstNodeID, m_node2ID);
        return;
    }
    m_node1ID = -1;
    m_node2ID = -1;
    file.ReadAttribute (ms_attribTag_srcNodeID, m_node1ID);
    file.ReadAttribute (ms_attribTag_dstNodeID, m_node2ID);
}

//==============================================================================
V_IMPLEMENT_CLASS (VGraph, VObject)

VGraph::VGraph (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

VGraph::~VGraph()
{
    for (int i = 0; i < m_nodes.Count(); ++i)
        if (auto* n = m_nodes.TypedObjectAtIndex (i))
            n->SetGraph (nullptr);
    m_nodes.RemoveAllObjects();
    m_edges.RemoveAllObjects();
}

bool VGraph::AddNode (VGraphNode* node)
{
    m_nodes.AddObject (node);
    if (node != nullptr)
        node->SetGraph (this);
    m_changed = true;
    return true;
}

bool VGraph::RemoveNode (VGraphNode* node)
{
    for (int i = 0; i < m_edges.Count();)
    {
        auto* e = m_edges.TypedObjectAtIndex (i);
        if (e != nullptr && (e->Node1() == node || e->Node2() == node))
            m_edges.RemoveObjectAtIndex (i);
        else
            ++i;
    }
    if (node != nullptr)
    {
        node->Retain();
        node->SetGraph (nullptr);
        m_nodes.RemoveObject (node);
        node->Release();
    }
    m_changed = true;
    return true;
}

bool VGraph::ReplaceNode (VGraphNode* oldNode, VGraphNode* newNode)
{
    for (int i = 0; i < m_edges.Count(); ++i)
    {
        auto* e = m_edges.TypedObjectAtIndex (i);
        if (e == nullptr)
            continue;
        if (e->Node1() == oldNode)
            e->SetNodes (newNode, e->Node2());
        else if (e->Node2() == oldNode)
            e->SetNodes (e->Node1(), newNode);
    }
    if (oldNode != nullptr)
        oldNode->SetGraph (nullptr);
    if (newNode != nullptr)
        newNode->SetGraph (this);
    const int index = m_nodes.IndexOfObject (oldNode);
    if (index >= 0)
        m_nodes.ReplaceObjectAtIndex (newNode, index);
    m_changed = true;
    return true;
}

bool VGraph::AddEdge (VGraphEdge* edge)
{
    m_edges.AddObject (edge);
    m_changed = true;
    return true;
}

bool VGraph::RemoveEdge (VGraphEdge* edge)
{
    m_edges.RemoveObject (edge);
    m_changed = true;
    return true;
}

int VGraph::CountNeighboursOfNode (const VGraphNode* node) const
{
    int count = 0;
    for (int i = 0; i < m_edges.Count(); ++i)
    {
        auto* e = m_edges.TypedObjectAtIndex (i);
        if (e != nullptr && (e->Node1() == node || e->Node2() == node) && e->Node1() != e->Node2())
            ++count;
    }
    return count;
}

void VGraph::UpdateEdgeNodeIDs()
{
    for (int i = 0; i < m_edges.Count(); ++i)
        if (auto* e = m_edges.TypedObjectAtIndex (i))
            e->UpdateNodeIDs();
}

void VGraph::AssignUniqueIDsToAllNodes (int first)
{
    int id = first;
    for (int i = 0; i < m_nodes.Count(); ++i)
    {
        VObject* o = m_nodes.ObjectAtIndex (i);
        if (o == nullptr || ! o->IsKindOfClass (VGraphNode::TheClass()))
        {
            VLog::Trace ("VGraph::SerializeAsXML - node expected to be VGraphNode: %s\n",
                         o != nullptr ? o->ClassName() : "NULL");
            continue;
        }
        static_cast<VGraphNode*> (o)->SetNodeID (id++);
    }
}

void VGraph::AssignEdgeIDs()
{
    int id = 0;
    for (int i = 0; i < m_edges.Count(); ++i)
        if (auto* e = m_edges.TypedObjectAtIndex (i))
            e->SetEdgeID (id++);
}

void VGraph::UpdateEdgesFromIDs()
{
    auto nodeAt = [this] (int id) -> VGraphNode* {
        return id >= 0 && id < m_nodes.Count() ? m_nodes.TypedObjectAtIndex (id) : nullptr;
    };
    for (int i = 0; i < m_edges.Count(); ++i)
        if (auto* e = m_edges.TypedObjectAtIndex (i))
            e->SetNodes (nodeAt (e->Node1ID()), nodeAt (e->Node2ID()));
}

namespace
{
VGraphNode* findByID (const VObjectArrayTmpl<VGraphNode>& nodes, int id)
{
    for (int i = 0; i < nodes.Count(); ++i)
        if (auto* n = nodes.TypedObjectAtIndex (i))
            if (n->NodeID() == id)
                return n;
    return nullptr;
}
} // namespace

VGraph& VGraph::operator= (const VGraph& other)
{
    if (this == &other)
        return *this;
    m_nodes.DeepCopyContents (other.m_nodes);
    m_edges.DeepCopyContents (other.m_edges);
    for (int i = 0; i < m_edges.Count(); ++i)
        if (auto* e = m_edges.TypedObjectAtIndex (i))
            e->SetNodes (findByID (m_nodes, e->Node1ID()), findByID (m_nodes, e->Node2ID()));
    m_changed = true;
    return *this;
}

VObject* VGraph::Copy() const
{
    VObject* copy = Class() != nullptr ? Class()->NewInstance() : nullptr;
    if (copy == nullptr)
        return nullptr;
    *static_cast<VGraph*> (copy) = *this;
    return copy;
}

VGraph* VGraph::CopyGraph() const { return static_cast<VGraph*> (Copy()); }

VGraph* VGraph::CreateSubGraphWithNodes (const VObjectArrayTmpl<VGraphNode>* selection) const
{
    if (selection == nullptr)
        return nullptr;
    auto* graph = static_cast<VGraph*> (Class()->NewInstance());
    if (graph == nullptr)
        return nullptr;
    graph->m_nodes.DeepCopyContents (*selection);
    for (int i = 0; i < m_edges.Count(); ++i)
    {
        auto* e = m_edges.TypedObjectAtIndex (i);
        if (e == nullptr || ! selection->ContainsObject (e->Node1()) || ! selection->ContainsObject (e->Node2()))
            continue;
        auto* copy = static_cast<VGraphEdge*> (e->Copy());
        if (copy == nullptr)
            continue;
        copy->SetNodes (findByID (graph->m_nodes, e->Node1ID()), findByID (graph->m_nodes, e->Node2ID()));
        graph->AddEdge (copy);
        copy->Release();
    }
    graph->AssignUniqueIDsToAllNodes (0);
    graph->AssignEdgeIDs();
    graph->UpdateEdgeNodeIDs();
    return graph;
}

bool VGraph::MergeWithGraph (const VGraph* other)
{
    if (other == nullptr)
        return false;
    VGraph* copy = other->CopyGraph();
    if (copy == nullptr)
        return false;
    for (int i = 0; i < copy->m_edges.Count(); ++i)
        m_edges.AddObject (copy->m_edges.ObjectAtIndex (i));
    for (int i = 0; i < copy->m_nodes.Count(); ++i)
        m_nodes.AddObject (copy->m_nodes.ObjectAtIndex (i));
    copy->Release();
    m_changed = true;
    AssignUniqueIDsToAllNodes (0);
    AssignEdgeIDs();
    UpdateEdgeNodeIDs();
    return true;
}

void VGraph::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    if (file.IsSaving())
    {
        file.WriteObject ("properties", m_properties);
        AssignUniqueIDsToAllNodes (0);
        AssignEdgeIDs();
        UpdateEdgeNodeIDs();
        file.WriteObject ("nodes", m_nodes);
        file.WriteObject ("edges", m_edges);
        return;
    }
    file.ReadObject ("properties", m_properties);
    m_nodes.RemoveAllObjects();
    m_edges.RemoveAllObjects();
    file.ReadObject ("nodes", m_nodes);
    file.ReadObject ("edges", m_edges);
    // A damaged file may put other classes into the arrays: they are dropped,
    // so that every entry is what the graph's operations take it for.
    for (int i = m_nodes.Count() - 1; i >= 0; --i)
    {
        VObject* o = m_nodes.ObjectAtIndex (i);
        if (o == nullptr || ! o->IsKindOfClass (VGraphNode::TheClass()))
        {
            VLog::Trace ("VGraph::SerializeAsXML - node expected to be VGraphNode: %s\n",
                         o != nullptr ? o->ClassName() : "NULL");
            m_nodes.RemoveObjectAtIndex (i);
        }
    }
    for (int i = m_edges.Count() - 1; i >= 0; --i)
    {
        VObject* o = m_edges.ObjectAtIndex (i);
        if (o == nullptr || ! o->IsKindOfClass (VGraphEdge::TheClass()))
        {
            VLog::Trace ("VGraph::SerializeAsXML - edge expected to be VGraphEdge: %s\n",
                         o != nullptr ? o->ClassName() : "NULL");
            m_edges.RemoveObjectAtIndex (i);
        }
    }
    for (int i = 0; i < m_nodes.Count(); ++i)
    {
        VObject* o = m_nodes.ObjectAtIndex (i);
        if (o != nullptr && o->IsKindOfClass (VGraphNode::TheClass()))
            static_cast<VGraphNode*> (o)->SetGraph (this);
    }
    AssignUniqueIDsToAllNodes (0);
    AssignEdgeIDs();
    UpdateEdgesFromIDs();
}
} // namespace VFoundation
