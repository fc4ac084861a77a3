#include "dsp/framework/VDSPGraph.h"

#include "dsp/framework/VConvertEnum.h"
#include "foundation/VLog.h"
#include "foundation/VThread.h"
#include "foundation/VXMLFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
void (*CAutoTimerCallback::ms_registerCallback) (CAutoTimerCallback*) = nullptr;
void (*CAutoTimerCallback::ms_unregisterCallback) (CAutoTimerCallback*) = nullptr;

namespace
{
    /** Classes of other subsystems are found by name, so that the graph works
        with whatever node classes the library has registered. */
    VClass* classNamed (const char* name) { return VClass::ClassForClassName (name); }

    bool isExactly (const VObject* object, VClass* cls) { return object != nullptr && cls != nullptr && object->Class() == cls; }
    bool isExactly (const VObject* object, const char* name) { return isExactly (object, classNamed (name)); }
    bool isKind (const VObject* object, const char* name)
    {
        VClass* cls = classNamed (name);
        return object != nullptr && cls != nullptr && object->IsKindOfClass (cls);
    }

    bool isIONode (const VDSPNode* node)
    {
        return isKind (node, "VParamIn") || isKind (node, "VParamOut") || isKind (node, "VAudioIn")
               || isKind (node, "VAudioOut");
    }

    int portCount (VDSPNode* node, int kind)
    {
        switch (kind)
        {
            case kPortControlIn: return node->ControlInCount();
            case kPortAudioIn: return node->AudioInCount();
            case kPortControlOut: return node->ControlOutCount();
            case kPortAudioOut: return node->AudioOutCount();
            default: return 0;
        }
    }

    bool portInRange (VDSPNode* node, const SPortID& id)
    {
        return node != nullptr && id.m_index >= 0 && id.m_index < portCount (node, id.m_type);
    }

    VDSPGraphNode* asGraphNode (VObject* object)
    {
        return object != nullptr && object->IsKindOfClass (VDSPGraphNode::TheClass()) ? static_cast<VDSPGraphNode*> (object)
                                                                                        : nullptr;
    }

    VDSPGraphEdge* asGraphEdge (VObject* object)
    {
        return object != nullptr && object->IsKindOfClass (VDSPGraphEdge::TheClass()) ? static_cast<VDSPGraphEdge*> (object)
                                                                                        : nullptr;
    }

    VDSPNode* dspNodeOf (VGraphNode* node)
    {
        auto* graphNode = asGraphNode (node);
        return graphNode != nullptr ? graphNode->GetDSPNode() : nullptr;
    }

    const float* zeroValues (const VDSPNode* node)
    {
        auto* info = const_cast<VDSPNode*> (node)->GetSongInfo();
        return info != nullptr ? info->m_zeroValues.Data() : nullptr;
    }

    const float* silentBuffer (const VDSPNode* node)
    {
        auto* info = const_cast<VDSPNode*> (node)->GetSongInfo();
        return info != nullptr ? info->m_silentBuffer.Data() : nullptr;
    }
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS (VDSPGraphNode, VGraphNode)

VDSPGraphNode::VDSPGraphNode (VClass* cls) : VGraphNode (cls != nullptr ? cls : TheClass()) {}

VDSPGraphNode::VDSPGraphNode (VDSPNode* node) : VGraphNode (TheClass()), m_node (node) {}

VObject* VDSPGraphNode::Copy() const
{
    VObject* made = Class()->NewInstance();
    auto* copy = asGraphNode (made);
    if (copy == nullptr)
    {
        if (made != nullptr)
            made->Release();
        return nullptr;
    }
    *copy = *this;
    return copy;
}

VDSPGraphNode& VDSPGraphNode::operator= (const VDSPGraphNode& other)
{
    if (this != &other)
    {
        VGraphNode::operator= (other);
        if (other.m_node)
            m_node.adopt (static_cast<VDSPNode*> (other.m_node->Copy()));
        else
            m_node.reset();
    }
    return *this;
}

void VDSPGraphNode::SetNodeID (int id)
{
    VGraphNode::SetNodeID (id);
    if (m_node)
        m_node->SetNodeID (id);
}

bool VDSPGraphNode::IsMono() const
{
    return m_node && ! m_node->IsPoly();
}

bool VDSPGraphNode::SetMono (bool mono)
{
    if (! m_node)
        return false;
    if (SongInfo* info = m_node->GetSongInfo())
    {
        const int flags = m_node->Flags();
        bool runMono = mono;
        if (mono && (flags & VDSPNode::kFlagMayRunMono) == 0)
            runMono = false;
        if (! mono && (flags & VDSPNode::kFlagMayRunPoly) == 0)
            runMono = true;
        m_node->InitializeSongInfo (info, runMono ? VDSPNode::kNodeMono : VDSPNode::kNodePoly);
    }
    else
        m_node->SetPoly (! mono);
    if (m_graph != nullptr && m_graph->IsKindOfClass (VDSPGraph::TheClass()))
        static_cast<VDSPGraph*> (m_graph)->SetChanged (true);
    return true;
}

int VDSPGraphNode::NumInPorts() const
{
    return m_node ? m_node->ControlInCount() + m_node->AudioInCount() : 0;
}

int VDSPGraphNode::NumOutPorts() const
{
    return m_node ? m_node->ControlOutCount() + m_node->AudioOutCount() : 0;
}

void VDSPGraphNode::UpdateValuesFromStrings()
{
    if (m_node)
        m_node->UpdateValuesFromStrings (nullptr);
}

void VDSPGraphNode::SerializeAsXML (VXMLFile& file)
{
    VGraphNode::SerializeAsXML (file);
    if (file.IsSaving())
    {
        if (m_node)
            file.WriteObject ("dsp_node", m_node.get());
        return;
    }
    m_node.reset();
    VObject* made = file.ReadAndCreateObject ("dsp_node", VDSPNode::TheClass());
    if (made != nullptr && made->IsKindOfClass (VDSPNode::TheClass()))
        m_node.adopt (static_cast<VDSPNode*> (made));
    else if (made != nullptr)
        made->Release();
}

void VDSPGraphNode::AddControlSrc (VDSPNode* src, int srcPort, VDSPNode* dst, int dstPort)
{
    if (dst == nullptr)
        return;
    if (src != nullptr)
    {
        dst->ControlIn (dstPort)->m_connected = 1;
        src->ControlOut (srcPort)->m_connected = 1;
    }
    if (isExactly (src, "VParamIn"))
    {
        if (auto* paramIn = dynamic_cast<IDSPParamInTarget*> (src))
            paramIn->SetTargetControlIn (dst, dstPort);
        src = nullptr;
    }
    if (isExactly (dst, "VParamOut"))
        if (auto* paramOut = dynamic_cast<IDSPParamOutTarget*> (dst))
            paramOut->SetTargetControlOut (src, srcPort);
    dst->SetControlInConnection (dstPort, src != nullptr ? src->ControlOutValues (srcPort) : zeroValues (dst));
}

void VDSPGraphNode::AddAudioSrc (int dstPort, VDSPGraphEdge* edge)
{
    if (! m_node)
        return;
    const float* address = silentBuffer (m_node.get());
    VDSPNode* source = edge != nullptr && edge->SrcNode() != nullptr ? edge->SrcNode()->GetDSPNode() : nullptr;
    const SPortID& id = edge != nullptr ? edge->SrcPortID() : SPortID {};
    // Only an audio output can feed an audio input; anything else reads silence.
    if (source != nullptr && id.m_type == kPortAudioOut && portInRange (source, id))
    {
        m_node->AudioIn (dstPort)->m_connected = 1;
        source->AudioOut (id.m_index)->m_connected = 1;
        address = source->GetAudioOutPtr (id.m_index);
    }
    m_node->SetAudioInP (dstPort, address);
}

//==============================================================================
V_IMPLEMENT_CLASS (VDSPGraphEdge, VGraphEdge)

VDSPGraphEdge::VDSPGraphEdge (VClass* cls) : VGraphEdge (cls != nullptr ? cls : TheClass()) {}

VObject* VDSPGraphEdge::Copy() const
{
    VObject* made = Class()->NewInstance();
    auto* copy = asGraphEdge (made);
    if (copy == nullptr)
    {
        if (made != nullptr)
            made->Release();
        return nullptr;
    }
    *copy = *this;
    return copy;
}

VDSPGraphEdge& VDSPGraphEdge::operator= (const VDSPGraphEdge& other)
{
    if (this != &other)
    {
        VGraphEdge::operator= (other);
        m_type = other.m_type;
        m_srcID.m_id = other.m_srcID.m_id;
        m_dstID.m_id = other.m_dstID.m_id;
        m_srcName = other.m_srcName;
        m_dstName = other.m_dstName;
        SetNodes (other.SrcNode(), other.DstNode());
    }
    return *this;
}

bool VDSPGraphEdge::operator== (const VDSPGraphEdge& other) const
{
    return m_type == other.m_type && Node1() == other.Node1() && Node2() == other.Node2()
           && m_srcID.m_id == other.m_srcID.m_id && m_dstID.m_id == other.m_dstID.m_id;
}

bool VDSPGraphEdge::SetIDs (const VDSPPortID& src, const VDSPPortID& dst)
{
    m_srcID.m_id = src.m_id;
    m_dstID.m_id = dst.m_id;
    return true;
}

VDSPGraphNode* VDSPGraphEdge::SrcNode() const { return asGraphNode (Node1()); }
VDSPGraphNode* VDSPGraphEdge::DstNode() const { return asGraphNode (Node2()); }

bool VDSPGraphEdge::SetNodes (VDSPGraphNode* src, VDSPGraphNode* dst)
{
    if (src == nullptr || dst == nullptr || src->GetDSPNode() == nullptr || dst->GetDSPNode() == nullptr)
        return false;
    VGraphEdge::SetNodes (src, dst);
    VDSPNode* s = src->GetDSPNode();
    VDSPNode* d = dst->GetDSPNode();
    bool srcOK = portInRange (s, m_srcID.m_id);
    bool dstOK = portInRange (d, m_dstID.m_id);

    const SPortID byNameSrc = s->GetOutPortIDFromName (m_srcName.CString());
    const SPortID byNameDst = d->GetInPortIDFromName (m_dstName.CString());
    if (byNameSrc.m_type != -1 && byNameSrc.m_index != -1)
    {
        m_srcID.m_id = byNameSrc;
        srcOK = true;
    }
    else
        m_srcName = s->GetNameFromPortID (m_srcID.m_id);
    if (byNameDst.m_type != -1 && byNameDst.m_index != -1)
    {
        m_dstID.m_id = byNameDst;
        dstOK = true;
    }
    else
        m_dstName = d->GetNameFromPortID (m_dstID.m_id);
    return srcOK && dstOK;
}

bool VDSPGraphEdge::SetNodesAndIDs (VDSPGraphNode* src, const VDSPPortID& srcID, VDSPGraphNode* dst,
                                    const VDSPPortID& dstID)
{
    SetIDs (srcID, dstID);
    return SetNodes (src, dst);
}

void VDSPGraphEdge::SerializeAsXML (VXMLFile& file)
{
    VGraphEdge::SerializeAsXML (file);
    if (file.IsSaving())
    {
        file.WriteAttribute ("type", static_cast<int> (m_type));
        if (VDSPGraphNode* src = SrcNode(); src != nullptr && src->GetDSPNode() != nullptr)
        {
            m_srcName = src->GetDSPNode()->GetNameFromPortID (m_srcID.m_id);
            file.WriteAttribute ("srcPort_Name", m_srcName);
            file.WriteAttribute ("srcNode_Name", src->GetDSPNode()->ClassName());
        }
        if (VDSPGraphNode* dst = DstNode(); dst != nullptr && dst->GetDSPNode() != nullptr)
        {
            m_dstName = dst->GetDSPNode()->GetNameFromPortID (m_dstID.m_id);
            file.WriteAttribute ("dstPort_Name", m_dstName);
            file.WriteAttribute ("dstNode_Name", dst->GetDSPNode()->ClassName());
        }
        file.WriteObject ("srcPort_ID", &m_srcID);
        file.WriteObject ("dstPort_ID", &m_dstID);
        return;
    }
    int type = m_type;
    if (file.ReadAttribute ("type", type))
        m_type = type;
    const char* text = nullptr;
    if (file.ReadAttribute ("srcPort_Name", text) && text != nullptr)
        m_srcName = text;
    file.ReadObject ("srcPort_ID", &m_srcID);
    text = nullptr;
    if (file.ReadAttribute ("dstPort_Name", text) && text != nullptr)
        m_dstName = text;
    file.ReadObject ("dstPort_ID", &m_dstID);
}

//==============================================================================
V_IMPLEMENT_CLASS (VDSPGraph, VGraph)

VDSPGraph::VDSPGraph (VClass* cls) : VGraph (cls != nullptr ? cls : TheClass())
{
    RegisterWithTimer (this);
}

VDSPGraph::~VDSPGraph()
{
    UnregisterFromTimer (this);
    m_processList.RemoveAllObjects();
}

VDSPGraphNode* VDSPGraph::GraphNodeAt (int i) const { return asGraphNode (NodeAtIndex (i)); }
VDSPGraphEdge* VDSPGraph::EdgeAt (int i) const { return asGraphEdge (EdgeAtIndex (i)); }

VDSPGraph* VDSPGraph::parentGraph() const
{
    return m_host != nullptr ? m_host->GetParentGraph() : nullptr;
}

bool VDSPGraph::RemoveNode (VGraphNode* node)
{
    if (node == nullptr)
        return false;
    node->Retain();
    const bool io = isIONode (dspNodeOf (node));
    const bool removed = VGraph::RemoveNode (node);
    if (io)
        Update();
    node->Release();
    return removed;
}

void VDSPGraph::Update()
{
    m_needsUpdate = true;
    if (VDSPGraph* parent = parentGraph())
        parent->Update();
}

void VDSPGraph::SetChanged (bool changed)
{
    m_changed = changed;
    if (changed)
        if (VDSPGraph* parent = parentGraph())
            parent->SetChanged (true, false);
}

void VDSPGraph::SetChanged (bool changed, bool propagate)
{
    m_changed = changed;
    if (changed && propagate)
        if (VDSPGraph* parent = parentGraph())
            parent->SetChanged (true, true);
}

//==============================================================================
void VDSPGraph::ATC_Tick()
{
    for (int i = 0; i < NodeCount(); ++i)
        if (VDSPNode* node = dspNodeOf (NodeAtIndex (i)))
            node->Idle();
}

void VDSPGraph::SetMidiInRoot (VMidiInRoot* root)
{
    std::vector<VDSPGraphNode*> nodes;
    GetNodeList (VDSPNode::TheClass(), nodes, false);
    for (auto* graphNode : nodes)
    {
        InitializeNodeSpecificInfo (graphNode->GetDSPNode());
        graphNode->GetDSPNode()->SetMidiInRoot (root);
    }
}

void VDSPGraph::InitializeSongInfo (const SongInfo* info)
{
    m_info = info;
    VClass* paramIn = classNamed ("VParamIn");
    for (int i = 0; i < NodeCount(); ++i)
        if (VDSPNode* node = dspNodeOf (NodeAtIndex (i)); node != nullptr && ! isExactly (node, paramIn) && info != nullptr)
            node->InitializeSongInfo (info, node->IsPoly() ? VDSPNode::kNodePoly : VDSPNode::kNodeMono);
    SortNodes();
}

void VDSPGraph::PrepareForStreaming (const SongInfo* info)
{
    m_info = info;
    VClass* paramIn = classNamed ("VParamIn");
    for (int i = 0; i < NodeCount(); ++i)
    {
        VDSPGraphNode* graphNode = GraphNodeAt (i);
        VDSPNode* node = graphNode != nullptr ? graphNode->GetDSPNode() : nullptr;
        if (node == nullptr || isExactly (node, paramIn))
            continue;
        node->PrepareStream (info);
        node->VoicePrepareStream (info, graphNode->IsMono());
    }
}

void VDSPGraph::Reset()
{
    for (int i = 0; i < NodeCount(); ++i)
        if (VDSPNode* node = dspNodeOf (NodeAtIndex (i)))
            node->VoiceReset();
    m_stateCount = 1;
}

void VDSPGraph::UpdateValuesFromStrings()
{
    for (int i = 0; i < NodeCount(); ++i)
        if (VDSPNode* node = dspNodeOf (NodeAtIndex (i)))
            node->UpdateValuesFromStrings (nullptr);
}

void VDSPGraph::ProcessNodes (const SongInfo* info)
{
    if (m_offlineHandling && m_stateCount <= 0 && m_unlockRequests == 0)
        return;
    HandleOfflineRequests();
    if (m_offlineHandling && m_stateCount <= 0)
        return;
    for (int i = 0; i < m_processList.Count(); ++i)
        m_processList[i]->GetDSPNode()->ProcessBuffer (info);
}

void VDSPGraph::UpdateResourcePaths()
{
    for (int i = 0; i < NodeCount(); ++i)
        if (VDSPNode* node = dspNodeOf (NodeAtIndex (i)))
            node->ResourcePathsChanged();
}

void VDSPGraph::GetDSPNodeList (const VClass* cls, std::vector<VDSPNode*>& nodes, bool recurse)
{
    nodes.clear();
    if (cls == nullptr)
        return;
    for (int i = 0; i < NodeCount(); ++i)
    {
        VDSPNode* node = dspNodeOf (NodeAtIndex (i));
        if (node == nullptr)
            continue;
        if (node->IsKindOfClass (cls))
            nodes.push_back (node);
        else if (recurse)
            if (auto* host = dynamic_cast<IDSPGraphHostNode*> (node); host != nullptr && host->GetHostedGraph() != nullptr)
            {
                std::vector<VDSPNode*> hosted;
                host->GetHostedGraph()->GetDSPNodeList (cls, hosted, true);
                nodes.insert (nodes.end(), hosted.begin(), hosted.end());
            }
    }
}

VDSPNode* VDSPGraph::NodeNamed (const char* name) const
{
    const char* wanted = name != nullptr ? name : "";
    for (int i = 0; i < NodeCount(); ++i)
    {
        VGraphNode* entry = NodeAtIndex (i);
        VDSPGraphNode* graphNode = asGraphNode (entry);
        if (graphNode == nullptr)
        {
            VLog::Trace ("Node of wrong type found: %s", entry != nullptr ? entry->ClassName() : "NULL");
            continue;
        }
        VDSPNode* node = graphNode->GetDSPNode();
        if (node != nullptr && std::strcmp (node->GetDisplayName()->CString(), wanted) == 0)
            return node;
    }
    if (std::strcmp (wanted, "VMidiInRoot") == 0 && NodeCount() > 0)
        if (VDSPNode* first = dspNodeOf (NodeAtIndex (0)))
            // The MIDI-in root is a node class along one line of single inheritance.
            return reinterpret_cast<VDSPNode*> (first->GetMidiInRoot());
    return nullptr;
}

void VDSPGraph::LockGraph()
{
    while (m_offlineHandling && m_stateCount > 0)
    {
        ++m_lockRequests;
        VThread::Sleep (1);
    }
}

void VDSPGraph::UnlockGraph()
{
    while (m_offlineHandling && m_stateCount <= 0)
    {
        ++m_unlockRequests;
        VThread::Sleep (1);
    }
}

void VDSPGraph::HandleOfflineRequests()
{
    if (! m_offlineHandling)
        return;
    if (m_stateCount <= 0)
    {
        if (m_unlockRequests == 0)
            return;
        m_stateCount = 1;
        m_unlockRequests = 0;
    }
    if (m_lockRequests > 0)
    {
        m_lockRequests = 0;
        m_stateCount = 0;
    }
}

void VDSPGraph::CheckAndUpdate()
{
    if (m_needsUpdate)
        DoUpdate();
    if (m_changed)
        SortNodes();
}

//==============================================================================
VDSPGraphNode* VDSPGraph::AddDSPNode (VDSPNode* node)
{
    if (node == nullptr)
        return nullptr;
    auto* graphNode = new VDSPGraphNode (node);
    AddDSPGraphNode (graphNode);
    graphNode->Release();
    return graphNode;
}

VDSPGraphNode* VDSPGraph::AddDSPGraphNode (VDSPGraphNode* graphNode)
{
    if (graphNode == nullptr)
        return nullptr;
    const bool lock = ! isLocked();
    if (lock)
        LockGraph();
    VDSPNode* node = graphNode->GetDSPNode();
    InitializeNodeSpecificInfo (node);
    graphNode->SetGraph (this);
    if (node != nullptr && m_info != nullptr)
        node->InitializeSongInfo (m_info, node->IsPoly() ? VDSPNode::kNodePoly : VDSPNode::kNodeMono);
    VGraph::AddNode (graphNode);
    if (isIONode (node))
        Update();
    if (lock)
        UnlockGraph();
    return graphNode;
}

void VDSPGraph::InitializeNodeSpecificInfo (VDSPNode* node)
{
    if (! isKind (node, "VParamIn") || ! node->GetDisplayIdentifier()->IsEmpty())
        return;
    std::vector<VDSPGraphNode*> inputs;
    GetNodeList (classNamed ("VParamIn"), inputs, false);
    int largest = 0;
    for (auto* input : inputs)
        largest = std::max (largest, std::atoi (input->GetDSPNode()->GetDisplayIdentifier()->CString()));
    node->SetDisplayIdentifier (VString (std::to_string (largest + 1).c_str()));
}

bool VDSPGraph::EdgeValid (VDSPGraphEdge* edge)
{
    if (edge == nullptr || edge->SrcNode() == nullptr || edge->DstNode() == nullptr)
        return false;
    return portInRange (edge->SrcNode()->GetDSPNode(), edge->SrcPortID())
           && portInRange (edge->DstNode()->GetDSPNode(), edge->DstPortID());
}

bool VDSPGraph::AddDSPEdge (VDSPGraphEdge* edge)
{
    if (edge == nullptr || ! EdgeValid (edge))
        return false;
    for (int i = 0; i < EdgeCount(); ++i)
        if (VDSPGraphEdge* existing = EdgeAt (i); existing != nullptr && *existing == *edge)
            return false;
    VGraph::AddEdge (edge);
    return true;
}

VDSPGraphNode* VDSPGraph::SwapDSPNode (VDSPNode* old, VDSPNode* replacement)
{
    if (old == nullptr || replacement == nullptr)
        return nullptr;
    const auto oldType = old->IsPoly() ? VDSPNode::kNodePoly : VDSPNode::kNodeMono;
    InitializeNodeSpecificInfo (replacement);
    if (m_info != nullptr)
        replacement->InitializeSongInfo (m_info, oldType);
    replacement->SetDisplayNameFromDescriptorString();

    auto* added = new VDSPGraphNode (replacement);
    VGraph::AddNode (added);
    added->SetGraph (this);
    added->Release();
    if (m_info != nullptr)
        replacement->InitializeSongInfo (m_info, replacement->IsPoly() ? VDSPNode::kNodePoly : VDSPNode::kNodeMono);

    VObjectRef<VDSPGraphNode> oldGraphNode;
    for (int i = 0; i < NodeCount() && ! oldGraphNode; ++i)
        if (dspNodeOf (NodeAtIndex (i)) == old)
            oldGraphNode = GraphNodeAt (i);

    std::vector<VObjectRef<VDSPGraphEdge>> outgoing, incoming;
    for (int i = 0; i < EdgeCount(); ++i)
    {
        VDSPGraphEdge* e = EdgeAt (i);
        if (e == nullptr)
            continue;
        if (e->SrcNode() != nullptr && e->SrcNode()->GetDSPNode() == old)
            outgoing.emplace_back (e);
        else if (e->DstNode() != nullptr && e->DstNode()->GetDSPNode() == old)
            incoming.emplace_back (e);
    }

    auto carry = [&] (VDSPGraphEdge* e, bool isOutgoing) {
        const SPortID oldID = isOutgoing ? e->SrcPortID() : e->DstPortID();
        const VString name = old->GetNameFromPortID (oldID);
        SPortID id = isOutgoing ? replacement->GetOutPortIDFromName (name.CString())
                                : replacement->GetInPortIDFromName (name.CString());
        if (id.m_type != oldID.m_type)
            id = oldID;
        if (! portInRange (replacement, id))
            return;
        auto* fresh = new VDSPGraphEdge();
        if (isOutgoing)
            fresh->SetNodesAndIDs (added, VDSPPortID (id), e->DstNode(), VDSPPortID (e->DstPortID()));
        else
            fresh->SetNodesAndIDs (e->SrcNode(), VDSPPortID (e->SrcPortID()), added, VDSPPortID (id));
        RemoveEdge (e);
        AddDSPEdge (fresh);
        fresh->Release();
    };
    for (auto& e : outgoing)
        carry (e.get(), true);
    for (auto& e : incoming)
        carry (e.get(), false);

    for (int i = 0; i < old->ControlInCount(); ++i)
    {
        SPortControlIn* a = old->ControlIn (i);
        SPortID id = replacement->GetInPortIDFromName (a->GetName());
        const bool matched = id.m_type == kPortControlIn;
        if (! matched)
            id = SPortID { kPortControlIn, i };
        if (! matched || id.m_index >= replacement->ControlInCount())
            continue;
        SPortControlIn* b = replacement->ControlIn (id.m_index);
        VDSPPortConvert* bConvert = b->GetConvert();
        if (bConvert == nullptr)
            continue;
        if (bConvert->IsKindOfClass (VConvertEnum::TheClass()))
        {
            VDSPPortConvert* aConvert = a->GetConvert();
            if (aConvert == nullptr || ! aConvert->IsKindOfClass (VConvertEnum::TheClass()))
                continue;
            auto* aEnum = static_cast<VConvertEnum*> (aConvert);
            if (aEnum->EnumCount() < 1)
                continue;
            int k = static_cast<int> (std::floor (a->GetValue() + 0.5f));
            k = std::max (0, std::min (aEnum->EnumCount() - 1, k));
            b->SetValue (bConvert->ConvertFromText (aEnum->Item (k), b->GetModeValue(), VDSPPortConvert::kDisplay));
        }
        else
        {
            b->SetMin (a->GetMin());
            b->SetMax (a->GetMax());
            b->SetValue (a->GetValue());
        }
    }

    if (oldGraphNode)
        RemoveNode (oldGraphNode.get());
    return added;
}

void VDSPGraph::MergeWithDSPGraph (const VDSPGraph* other)
{
    if (other == nullptr)
        return;
    std::vector<VDSPGraphNode*> copies;
    for (int i = 0; i < other->NodeCount(); ++i)
    {
        VDSPGraphNode* source = other->GraphNodeAt (i);
        auto* copy = source != nullptr ? static_cast<VDSPGraphNode*> (source->Copy()) : nullptr;
        copies.push_back (copy);
        if (copy != nullptr)
        {
            AddDSPGraphNode (copy);
            copy->Release();
        }
    }
    auto indexIn = [other] (VGraphNode* node) {
        for (int i = 0; i < other->NodeCount(); ++i)
            if (other->NodeAtIndex (i) == node)
                return i;
        return -1;
    };
    for (int i = 0; i < other->EdgeCount(); ++i)
    {
        VDSPGraphEdge* edge = other->EdgeAt (i);
        if (edge == nullptr)
            continue;
        const int s = indexIn (edge->Node1());
        const int d = indexIn (edge->Node2());
        if (s < 0 || d < 0 || copies[static_cast<size_t> (s)] == nullptr || copies[static_cast<size_t> (d)] == nullptr)
            continue;
        auto* copy = static_cast<VDSPGraphEdge*> (edge->Copy());
        if (copy == nullptr)
            continue;
        if (copy->SetNodes (copies[static_cast<size_t> (s)], copies[static_cast<size_t> (d)]))
            VGraph::AddEdge (copy);
        copy->Release();
    }
    Update();
}

void VDSPGraph::GetEdgesAttachedToSrcNode (VDSPGraphNode* graphNode, const VString& portName,
                                           std::vector<VDSPGraphEdge*>& out)
{
    out.clear();
    if (graphNode == nullptr)
        return;
    SPortID id;
    if (VDSPNode* node = graphNode->GetDSPNode())
    {
        id = node->GetOutPortIDFromName (portName.CString());
        if (! id.IsValid())
            id = node->GetInPortIDFromName (portName.CString());
    }
    for (int i = 0; i < EdgeCount(); ++i)
    {
        VDSPGraphEdge* e = EdgeAt (i);
        if (e != nullptr && e->SrcNode() == graphNode && (portName.IsEmpty() || e->SrcPortID() == id))
            out.push_back (e);
    }
}

void VDSPGraph::GetNodeList (const VClass* cls, std::vector<VDSPGraphNode*>& out, bool recurse)
{
    if (cls == nullptr)
        return;
    for (int i = 0; i < NodeCount(); ++i)
    {
        VDSPGraphNode* graphNode = GraphNodeAt (i);
        VDSPNode* node = graphNode != nullptr ? graphNode->GetDSPNode() : nullptr;
        if (node == nullptr)
            continue;
        if (node->IsKindOfClass (cls))
            out.push_back (graphNode);
        else if (recurse)
            if (auto* host = dynamic_cast<IDSPGraphHostNode*> (node); host != nullptr && host->GetHostedGraph() != nullptr)
                host->GetHostedGraph()->GetNodeList (cls, out, true);
    }
    std::sort (out.begin(), out.end(),
               [] (VDSPGraphNode* a, VDSPGraphNode* b) { return NumericDisplayIdentifier (&a, &b) < 0; });
}

int VDSPGraph::NumericDisplayIdentifier (VDSPGraphNode* const* a, VDSPGraphNode* const* b)
{
    const VString* ia = (*a)->GetDSPNode()->GetDisplayIdentifier();
    const VString* ib = (*b)->GetDSPNode()->GetDisplayIdentifier();
    if (! ia->IsEmpty() || ! ib->IsEmpty())
        return std::atoi (ia->CString()) - std::atoi (ib->CString());
    return (*a)->NodeID() - (*b)->NodeID();
}

void VDSPGraph::DoUpdate()
{
    m_needsUpdate = false;
    auto reresolve = [] (VDSPGraph* graph) {
        for (int i = graph->EdgeCount() - 1; i >= 0; --i)
        {
            VGraphEdge* entry = graph->EdgeAtIndex (i);
            VDSPGraphEdge* e = asGraphEdge (entry);
            if (e == nullptr || ! e->SetNodes (e->SrcNode(), e->DstNode()))
                graph->VGraph::RemoveEdge (entry);
        }
    };

    if (VDSPGraph* parent = parentGraph())
    {
        auto* hostNode = dynamic_cast<VDSPNode*> (m_host);
        for (int i = 0; i < parent->NodeCount() && hostNode != nullptr && m_info != nullptr; ++i)
            if (dspNodeOf (parent->NodeAtIndex (i)) == hostNode)
            {
                hostNode->PrepareStream (m_info);
                break;
            }
        reresolve (parent);
        parent->SetChanged (true);
    }

    for (int i = 0; i < NodeCount(); ++i)
        if (auto* host = dynamic_cast<IDSPGraphHostNode*> (dspNodeOf (NodeAtIndex (i))))
        {
            if (m_info != nullptr)
                dspNodeOf (NodeAtIndex (i))->PrepareStream (m_info);
            if (host->GetHostedGraph() != nullptr)
                host->GetHostedGraph()->DoUpdate();
        }
    reresolve (this);
    SetChanged (true);
}

//==============================================================================
void VDSPGraph::SortNodes()
{
    SetChanged (false);

    for (int i = 0; i < NodeCount(); ++i)
    {
        VDSPGraphNode* graphNode = GraphNodeAt (i);
        if (graphNode == nullptr)
            continue;
        graphNode->m_mark = false;
        VDSPNode* node = graphNode->GetDSPNode();
        if (node == nullptr)
            continue;
        if (auto* host = dynamic_cast<IDSPGraphHostNode*> (node))
        {
            if (host->GetHostedGraph() != nullptr)
                host->GetHostedGraph()->SortNodes();
        }
        else
            node->SetAllPortsConnected (false);
    }

    // Pass 1: an edge that feeds the source of an earlier edge moves in front of it.
    const int edgeCount = EdgeCount();
    for (int k = 0; k + 1 < edgeCount; ++k)
    {
        VGraphEdge* p = EdgeAtIndex (k);
        for (int j = k + 1; j < edgeCount; ++j)
        {
            VGraphEdge* e = EdgeAtIndex (j);
            if (p != nullptr && e != nullptr && e->Node2() == p->Node1())
            {
                m_edges.SwapObjectsAtIndicies (k, j);
                p = EdgeAtIndex (k);
            }
        }
    }

    // Pass 2: edges from MIDI inputs first, then from eight-way switches.
    VClass* midiIn = classNamed ("VMidiIn");
    VClass* switch8 = classNamed ("VControlSwitch8");
    auto priority = [&] (int index) {
        VDSPNode* source = dspNodeOf (EdgeAtIndex (index) != nullptr ? EdgeAtIndex (index)->Node1() : nullptr);
        if (isExactly (source, midiIn))
            return 3;
        if (isExactly (source, switch8))
            return 2;
        return 1;
    };
    for (int h = 0; h < edgeCount;)
    {
        int higher = -1;
        const int ph = priority (h);
        for (int j = h + 1; j < edgeCount && higher < 0; ++j)
            if (priority (j) > ph)
                higher = j;
        if (higher >= 0)
        {
            m_edges.SwapObjectsAtIndicies (h, higher);
            h = 0;
        }
        else
            ++h;
    }

    auto appendEnds = [this] (bool skipParameters) {
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < EdgeCount(); ++i)
            {
                VDSPGraphEdge* e = EdgeAt (i);
                if (e == nullptr || ! e->IsData())
                    continue;
                VDSPGraphNode* end = pass == 0 ? e->SrcNode() : e->DstNode();
                if (end == nullptr || end->m_mark)
                    continue;
                if (skipParameters
                    && (end->GetDSPNode() == nullptr || (end->GetDSPNode()->Flags() & VDSPNode::kFlagGraphParameter) != 0))
                    continue;
                end->m_mark = true;
                m_processList.AddObject (end);
            }
    };

    // Provisional list: sources, then destinations of the data edges.
    m_processList.RemoveAllObjects();
    appendEnds (false);

    for (int i = 0; i < NodeCount(); ++i)
    {
        VDSPGraphNode* graphNode = GraphNodeAt (i);
        VDSPNode* node = graphNode != nullptr ? graphNode->GetDSPNode() : nullptr;
        if (node == nullptr || graphNode->m_mark)
            continue;
        if ((node->Flags() & VDSPNode::kFlagConnectWithoutEdges) != 0)
        {
            graphNode->m_mark = true;
            m_processList.AddObject (graphNode);
            continue;
        }
        for (int j = 0; j < node->ControlInCount(); ++j)
            node->SetControlInConnection (j, zeroValues (node));
        for (int j = 0; j < node->AudioInCount(); ++j)
            node->SetAudioInP (j, silentBuffer (node));
    }

    // Unit and mode edges join two control inputs.
    for (int i = 0; i < EdgeCount(); ++i)
    {
        VDSPGraphEdge* e = EdgeAt (i);
        if (e == nullptr || (! e->IsUnit() && ! e->IsMode()) || e->SrcNode() == nullptr || e->DstNode() == nullptr)
            continue;
        VDSPNode* s = e->SrcNode()->GetDSPNode();
        VDSPNode* d = e->DstNode()->GetDSPNode();
        const SPortID si { kPortControlIn, e->SrcPortID().m_index };
        const SPortID di { kPortControlIn, e->DstPortID().m_index };
        if (! portInRange (s, si) || ! portInRange (d, di))
            continue;
        if (e->IsUnit())
            s->ControlIn (si.m_index)->SetConvert (d->ControlIn (di.m_index)->GetConvert());
        else
            s->ControlIn (si.m_index)->SetModePtr (d->ControlIn (di.m_index));
    }

    // Connections of every listed node's inputs.
    for (int i = 0; i < m_processList.Count(); ++i)
    {
        VDSPGraphNode* graphNode = m_processList[i];
        VDSPNode* node = graphNode->GetDSPNode();
        if (node == nullptr)
            continue;
        for (int j = 0; j < node->ControlInCount(); ++j)
        {
            VDSPGraphEdge* feeding = nullptr;
            for (int k = 0; k < EdgeCount() && feeding == nullptr; ++k)
            {
                VDSPGraphEdge* e = EdgeAt (k);
                if (e != nullptr && e->IsData() && e->DstNode() == graphNode && e->DstPortID() == SPortID { kPortControlIn, j })
                    feeding = e;
            }
            VDSPNode* source = feeding != nullptr && feeding->SrcNode() != nullptr ? feeding->SrcNode()->GetDSPNode() : nullptr;
            if (source != nullptr && feeding->SrcPortID().m_type == kPortControlOut && portInRange (source, feeding->SrcPortID()))
                graphNode->AddControlSrc (source, feeding->SrcPortID().m_index, node, j);
            else
                node->SetControlInConnection (j, zeroValues (node));
        }
        for (int j = 0; j < node->AudioInCount(); ++j)
        {
            VDSPGraphEdge* feeding = nullptr;
            for (int k = 0; k < EdgeCount() && feeding == nullptr; ++k)
            {
                VDSPGraphEdge* e = EdgeAt (k);
                if (e != nullptr && e->DstNode() == graphNode && e->DstPortID() == SPortID { kPortAudioIn, j })
                    feeding = e;
            }
            graphNode->AddAudioSrc (j, feeding);
        }
    }

    // Final list: the same walk, without parameter inputs and outputs.
    m_processList.RemoveAllObjects();
    for (int i = 0; i < NodeCount(); ++i)
        if (VDSPGraphNode* graphNode = GraphNodeAt (i))
            graphNode->m_mark = false;
    appendEnds (true);
}

//==============================================================================
void VDSPGraph::SerializeAsXML (VXMLFile& file)
{
    VGraph::SerializeAsXML (file);
    if (file.IsSaving())
        return;

    for (int i = EdgeCount() - 1; i >= 0; --i)
    {
        VGraphEdge* entry = EdgeAtIndex (i);
        VDSPGraphEdge* e = asGraphEdge (entry);
        if (e == nullptr || ! e->SetNodes (e->SrcNode(), e->DstNode()))
            VGraph::RemoveEdge (entry);
    }
    for (int i = NodeCount() - 1; i >= 0; --i)
        if (dspNodeOf (NodeAtIndex (i)) == nullptr)
            VGraph::RemoveNode (NodeAtIndex (i));
    SetChanged (true);
}
} // namespace VDSP
