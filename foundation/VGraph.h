#pragma once

#include "foundation/VDictionary.h"
#include "foundation/VObjectArray.h"

namespace VFoundation
{
class VGraph;

/** A node of a directed graph: free-form properties, a number and a
    caller-defined attribute. Identity is the object itself. */
class VGraphNode : public VObject
{
    V_DECLARE_CLASS (VGraphNode)

    VGraphNode (VClass* cls = nullptr);
    VGraphNode (const VGraphNode& other);

    VObject* Copy() const override;
    void SerializeAsXML (VXMLFile& file) override;

    virtual VGraphNode& operator= (const VGraphNode& other);
    virtual bool operator== (const VGraphNode& other) const { return this == &other; }
    virtual void SetAttrib (int a) { m_attribute = a; }
    virtual int Attrib() const { return m_attribute; }
    virtual void SetGraph (VGraph* g) { m_graph = g; }
    virtual VGraph* Graph() const { return m_graph; }
    virtual int NodeID() const { return m_nodeID; }
    virtual void SetNodeID (int id) { m_nodeID = id; }

    VDictionary& Properties() { return m_properties; }

    static int ms_masterGraphNodeID;

protected:
    VDictionary m_properties;
    int m_nodeID = 0;
    int m_attribute = 0;
    VGraph* m_graph = nullptr;
};

/** An edge from node 1 to node 2, caching their node IDs for the file. */
class VGraphEdge : public VObject
{
    V_DECLARE_CLASS (VGraphEdge)

    VGraphEdge (VClass* cls = nullptr);
    VGraphEdge (const VGraphEdge& other);

    VObject* Copy() const override;
    void SerializeAsXML (VXMLFile& file) override;

    virtual VGraphEdge& operator= (const VGraphEdge& other);
    virtual VGraphNode* Node1() const { return m_node1.get(); }
    virtual VGraphNode* Node2() const { return m_node2.get(); }
    virtual void SetEdgeID (int id) { m_edgeID = id; }
    virtual int EdgeID() const { return m_edgeID; }
    virtual void UpdateNodeIDs();

    bool SetNodes (VGraphNode* node1, VGraphNode* node2);
    int Node1ID() const { return m_node1ID; }
    int Node2ID() const { return m_node2ID; }
    void SetNodeIDs (int id1, int id2)
    {
        m_node1ID = id1;
        m_node2ID = id2;
    }

    static const char* ms_attribTag_srcNodeID;
    static const char* ms_attribTag_dstNodeID;

protected:
    VObjectRef<VGraphNode> m_node1;
    VObjectRef<VGraphNode> m_node2;
    int m_edgeID = -1;
    int m_node1ID = -1;
    int m_node2ID = -1;
};

/** A graph owning arrays of nodes and edges. */
class VGraph : public VObject
{
    V_DECLARE_CLASS (VGraph)

    VGraph (VClass* cls = nullptr);
    ~VGraph() override;

    VObject* Copy() const override;
    void SerializeAsXML (VXMLFile& file) override;

    virtual VGraph& operator= (const VGraph& other);
    virtual bool AddNode (VGraphNode* node);
    virtual bool RemoveNode (VGraphNode* node);
    virtual bool ReplaceNode (VGraphNode* oldNode, VGraphNode* newNode);
    virtual bool AddEdge (VGraphEdge* edge);
    virtual bool RemoveEdge (VGraphEdge* edge);
    virtual void Update() {}
    virtual int NodeCount() const { return m_nodes.Count(); }
    virtual int EdgeCount() const { return m_edges.Count(); }
    virtual bool ContainsNode (const VGraphNode* node) const { return m_nodes.ContainsObject (node); }
    virtual bool ContainsEdge (const VGraphEdge* edge) const { return m_edges.ContainsObject (edge); }
    virtual int CountNeighboursOfNode (const VGraphNode* node) const;
    virtual void UpdateEdgeNodeIDs();
    /** A new graph (caller's reference) of copies of the selected nodes and
        the edges between them; null for a null selection. */
    virtual VGraph* CreateSubGraphWithNodes (const VObjectArrayTmpl<VGraphNode>* selection) const;
    virtual bool MergeWithGraph (const VGraph* other);
    virtual VGraph* CopyGraph() const;

    void AssignUniqueIDsToAllNodes (int first);
    void UpdateEdgesFromIDs();
    void AssignEdgeIDs();

    VGraphNode* NodeAtIndex (int i) const { return m_nodes.TypedObjectAtIndex (i); }
    VGraphEdge* EdgeAtIndex (int i) const { return m_edges.TypedObjectAtIndex (i); }
    bool IsChanged() const { return m_changed; }
    void SetChanged (bool c) { m_changed = c; }
    VDictionary& Properties() { return m_properties; }

protected:
    VObjectArrayTmpl<VGraphNode> m_nodes;
    VObjectArrayTmpl<VGraphEdge> m_edges;
    bool m_changed = false;
    VDictionary m_properties;
};
} // namespace VFoundation
