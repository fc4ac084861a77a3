#pragma once

#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/VDSPNode.h"
#include "foundation/VGraph.h"

#include <vector>

namespace VDSP
{
class VDSPGraph;
class VDSPGraphEdge;

/** Implemented by the graph's parameter input node: it drives the value of
    its target control input instead of feeding a buffer. */
class IDSPParamInTarget
{
public:
    virtual ~IDSPParamInTarget() = default;
    virtual void SetTargetControlIn (VDSPNode* node, int index) = 0;
};

/** Implemented by the graph's parameter output node: it reads the control
    output it is connected to. */
class IDSPParamOutTarget
{
public:
    virtual ~IDSPParamOutTarget() = default;
    virtual void SetTargetControlOut (VDSPNode* node, int index) = 0;
};

/** Implemented by a node that hosts a whole graph inside another graph. */
class IDSPGraphHostNode
{
public:
    virtual ~IDSPGraphHostNode() = default;
    virtual VDSPGraph* GetHostedGraph() const = 0;
    /** The graph that holds the host node, or null. */
    virtual VDSPGraph* GetParentGraph() const = 0;
};

//==============================================================================
/** A graph node holding one DSP node. */
class VDSPGraphNode : public VFoundation::VGraphNode
{
    V_DECLARE_CLASS (VDSPGraphNode)
    explicit VDSPGraphNode (VFoundation::VClass* cls = nullptr);
    explicit VDSPGraphNode (VDSPNode* node);
    VDSPGraphNode (const VDSPGraphNode&) = delete;

    VFoundation::VObject* Copy() const override;
    void SerializeAsXML (VFoundation::VXMLFile& file) override;
    void SetGraph (VFoundation::VGraph* graph) override { VGraphNode::SetGraph (graph); }
    void SetNodeID (int id) override;
    using VGraphNode::operator=;
    /** The DSP node becomes a fresh copy of the other's. */
    virtual VDSPGraphNode& operator= (const VDSPGraphNode& other);
    virtual bool IsMono() const;
    virtual bool SetMono (bool mono);
    virtual int NumInPorts() const;
    virtual int NumOutPorts() const;
    virtual void UpdateValuesFromStrings();

    /** Connects control input dstPort of dst to control output srcPort of src
        (or to zeros without src). */
    void AddControlSrc (VDSPNode* src, int srcPort, VDSPNode* dst, int dstPort);
    /** Connects audio input dstPort to the edge's source output, or to silence. */
    void AddAudioSrc (int dstPort, VDSPGraphEdge* edge);

    VDSPNode* GetDSPNode() const { return m_node.get(); }
    void SetDSPNode (VDSPNode* node) { m_node = node; }

    VFoundation::VObjectRef<VDSPNode> m_node;
    bool m_mark = false;
};

//==============================================================================
/** An edge from a port of one node to a port of another. */
class VDSPGraphEdge : public VFoundation::VGraphEdge
{
    V_DECLARE_CLASS (VDSPGraphEdge)

    enum eEdgeType
    {
        kUndefined = 0,
        kData = 1,
        kUnit = 2,
        kMode = 3
    };

    explicit VDSPGraphEdge (VFoundation::VClass* cls = nullptr);
    VDSPGraphEdge (const VDSPGraphEdge&) = delete;

    VFoundation::VObject* Copy() const override;
    void SerializeAsXML (VFoundation::VXMLFile& file) override;
    using VGraphEdge::operator=;
    virtual VDSPGraphEdge& operator= (const VDSPGraphEdge& other);
    /** Same type, same graph nodes and equal port IDs (names aside). */
    virtual bool operator== (const VDSPGraphEdge& other) const;
    virtual bool SetIDs (const VDSPPortID& src, const VDSPPortID& dst);
    /** Attaches the edge and resolves its ports, names first. */
    virtual bool SetNodes (VDSPGraphNode* src, VDSPGraphNode* dst);
    virtual bool SetNodesAndIDs (VDSPGraphNode* src, const VDSPPortID& srcID, VDSPGraphNode* dst, const VDSPPortID& dstID);
    virtual const SPortID& SrcPortID() const { return m_srcID.m_id; }
    virtual const SPortID& DstPortID() const { return m_dstID.m_id; }
    virtual VDSPGraphNode* SrcNode() const;
    virtual VDSPGraphNode* DstNode() const;
    virtual void SetType (int type) { m_type = type; }
    virtual int GetType() const { return m_type; }
    virtual bool IsUndefined() const { return m_type == kUndefined; }
    virtual bool IsData() const { return m_type == kData; }
    virtual bool IsUnit() const { return m_type == kUnit; }
    virtual bool IsMode() const { return m_type == kMode; }

    std::int32_t m_type = kData;
    VFoundation::VString m_srcName;
    VDSPPortID m_srcID;
    VFoundation::VString m_dstName;
    VDSPPortID m_dstID;
};

//==============================================================================
/** A voice graph assembled at run time: DSP nodes in graph nodes, joined by
    port-to-port edges, read from and written to XML, editable while it
    exists. Edits take effect through CheckAndUpdate at the start of a block. */
class VDSPGraph : public VFoundation::VGraph, public IDSPGraph
{
    V_DECLARE_CLASS (VDSPGraph)
    explicit VDSPGraph (VFoundation::VClass* cls = nullptr);
    ~VDSPGraph() override;
    VDSPGraph (const VDSPGraph&) = delete;

    void SerializeAsXML (VFoundation::VXMLFile& file) override;
    bool AddNode (VFoundation::VGraphNode* node) override { return VGraph::AddNode (node); }
    bool RemoveNode (VFoundation::VGraphNode* node) override;
    bool AddEdge (VFoundation::VGraphEdge* edge) override { return VGraph::AddEdge (edge); }
    bool RemoveEdge (VFoundation::VGraphEdge* edge) override { return VGraph::RemoveEdge (edge); }
    void Update() override;

    // IDSPGraph
    void ATC_Tick() override;
    void SetMidiInRoot (VMidiInRoot* root) override;
    void InitializeSongInfo (const SongInfo* info) override;
    void PrepareForStreaming (const SongInfo* info) override;
    void Reset() override;
    void UpdateValuesFromStrings() override;
    void ProcessNodes (const SongInfo* info) override;
    void UpdateResourcePaths() override;
    void GetDSPNodeList (const VFoundation::VClass* cls, std::vector<VDSPNode*>& nodes, bool recurse) override;
    VDSPNode* NodeNamed (const char* name) const override;
    void InitializePorts() override { SetChanged (true); }
    void LockGraph() override;
    void UnlockGraph() override;
    void HandleOfflineRequests() override;
    void CheckAndUpdate() override;

    virtual void SetChanged (bool changed);
    virtual void SetChanged (bool changed, bool propagate);
    virtual VDSPGraphNode* AddDSPNode (VDSPNode* node);
    virtual VDSPGraphNode* SwapDSPNode (VDSPNode* old, VDSPNode* replacement);
    virtual VDSPGraphNode* AddDSPGraphNode (VDSPGraphNode* graphNode);
    virtual bool AddDSPEdge (VDSPGraphEdge* edge);
    virtual void MergeWithDSPGraph (const VDSPGraph* other);
    virtual void GetEdgesAttachedToSrcNode (VDSPGraphNode* node, const VFoundation::VString& portName,
                                            std::vector<VDSPGraphEdge*>& out);
    virtual void GetNodeList (const VFoundation::VClass* cls, std::vector<VDSPGraphNode*>& out, bool recurse);

    static bool EdgeValid (VDSPGraphEdge* edge);
    void InitializeNodeSpecificInfo (VDSPNode* node);
    void DoUpdate();
    /** Orders the edges, builds the processing list and connects every input. */
    void SortNodes();
    static int NumericDisplayIdentifier (VDSPGraphNode* const* a, VDSPGraphNode* const* b);

    void SetGraphHost (IDSPGraphHostNode* host) { m_host = host; }
    IDSPGraphHostNode* GetGraphHost() const { return m_host; }
    const SongInfo* GetContext() const { return m_info; }
    bool NeedsUpdate() const { return m_needsUpdate; }
    VDSPGraphNode* GraphNodeAt (int i) const;
    VDSPGraphEdge* EdgeAt (int i) const;
    /** The graph nodes in processing order. */
    const VFoundation::VObjectArrayTmpl<VDSPGraphNode>& ProcessingList() const { return m_processList; }

private:
    bool isLocked() const { return m_offlineHandling && m_stateCount <= 0; }
    VDSPGraph* parentGraph() const;

    IDSPGraphHostNode* m_host = nullptr;
    const SongInfo* m_info = nullptr;
    int m_stateCount = 0;
    int m_unlockRequests = 0;
    int m_lockRequests = 0;
    bool m_offlineHandling = false;
    VFoundation::VObjectArrayTmpl<VDSPGraphNode> m_processList;
    bool m_needsUpdate = false;
};
} // namespace VDSP
