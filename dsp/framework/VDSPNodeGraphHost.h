#pragma once

#include "dsp/framework/VDSPGraph.h"

namespace VDSP
{
/** A node that runs a whole dynamic graph (its hosted graph) as one step of
    the graph that contains it. Its sixteen ports let edges of the parent
    graph attach to it; nothing passes between them and the hosted graph. The
    host keeps one counted reference to its hosted graph. */
class VDSPNodeGraphHost : public VDSPNodeTmpl<VDSPNodeGraphHost>, public IDSPGraphHostNode
{
    V_DECLARE_CLASS (VDSPNodeGraphHost)

    VDSPNodeGraphHost();
    ~VDSPNodeGraphHost() override;
    /** Ports and node settings, and an independent copy of the hosted graph. */
    VDSPNodeGraphHost& operator= (const VDSPNodeGraphHost& other);

    virtual void SetParentGraph (VDSPGraph* parent) { m_parentGraph = parent; }
    VDSPGraph* GetParentGraph() const override { return m_parentGraph; }
    virtual void SetHostedGraph (VDSPGraph* graph);
    VDSPGraph* GetHostedGraph() const override { return m_hostedGraph.get(); }

    void SerializeAsXML (VFoundation::VXMLFile& file) override;
    /** Gives the hosted graph the host's context before the host's own set-up. */
    void InitializeSongInfo (const SongInfo* info, eNodeType type) override;
    void PrepareStream (const SongInfo* info) override;
    /** Runs the hosted graph once for all voices on the parent's context. */
    void ProcessBuffer (const SongInfo* info) override;
    int Flags() const override { return kFlagMayRunPoly | kFlagConnectWithoutEdges; }
    const char* GetDescriptorString() const override { return ""; }

    static const VDSPPortTable<VDSPNodeGraphHost>& GetPortTable();

    class Voice : public VDSPVoiceTmpl<VDSPNodeGraphHost>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const SongInfo*) {}
        /** Voice 0 resets the hosted graph, so it resets once per host reset. */
        virtual void Reset()
        {
            if (m_voiceIndex == 0 && m_node->m_hostedGraph)
                m_node->m_hostedGraph->Reset();
        }
    };

    SPortAudioIn m_audioIn[4];
    SPortAudioOut m_audioOut[4];
    SPortControlIn m_controlIn[4];
    SPortControlOut m_controlOut[4];

private:
    VFoundation::VObjectRef<VDSPGraph> m_hostedGraph;
    VDSPGraph* m_parentGraph = nullptr;
};
} // namespace VDSP
