#pragma once

#include "dsp/framework/CAutoTimerCallback.h"
#include "dsp/framework/VDSPSlotNodeState.h"
#include "dsp/framework/VStateExchange.h"
#include "dsp/framework/VstEventRecords.h"

#include <atomic>

namespace VDSP
{
class VDSPNodeAdaptorMod;

/** What a slot needs of the engine part that owns it. */
class IDSPSlotOwner
{
public:
    virtual ~IDSPSlotOwner() = default;
    /** The part's per-block context, or null before it has one. */
    virtual SongInfo* GetSlotSongInfo() = 0;
};

/** Implemented by the arpeggiator node classes: what a slot calls on their
    first voice. */
class IDSPArpeggiatorNode
{
public:
    virtual ~IDSPArpeggiatorNode() = default;
    virtual bool SetMidi (const unsigned char* message) = 0;
    virtual void ProcessMidi (const SongInfo* info, int position, int sampleCount, VstEvents* events, float* controlOut) = 0;
    /** Whether the first voice still has queued entries: a switched-off
        arpeggiator keeps running while it does, so held notes finish. */
    virtual bool HasQueuedEntries() const { return false; }
    /** Only the arpeggiator with its own tempo input answers this. */
    virtual void ProcessTempo (const SongInfo*) {}
    virtual void SetSlot (VDSPNodeAdaptorMod*) {}
};

/** One insert-effect or arpeggiator slot of an engine part: runs one node
    outside the voice graph as a single mono voice. The editing side builds
    and publishes node states; the audio side takes a published state at the
    start of its next block through the lock-free exchange, and only the
    editing side frees the states it replaced. */
class VDSPNodeAdaptorMod : public VFoundation::VObject, public CAutoTimerCallback, public VDSPSlotNodeTypes
{
    V_DECLARE_CLASS (VDSPNodeAdaptorMod)

    VDSPNodeAdaptorMod (IDSPSlotOwner* owner, bool isArpeggiator, int seqFeatureLevel);
    ~VDSPNodeAdaptorMod() override;
    VDSPNodeAdaptorMod (const VDSPNodeAdaptorMod&) = delete;

    void SerializeAsXML (VFoundation::VXMLFile& file) override;

    // Editing side ----------------------------------------------------------
    virtual void InitializeSongInfo (SongInfo* info);
    virtual void PrepareStream (const SongInfo* info);
    virtual void Reset();
    /** Makes state (which must have a node) the slot's state; the audio side
        runs it from its next block. */
    virtual void PublishNode (NodeState* state);
    void ATC_Tick() override;
    /** Frees the state the audio side stopped using. */
    virtual void FreeDeletedNode();
    virtual void UICompletePendingExchange();
    virtual VFoundation::VObjectRef<NodeState> CopyNodeState() const;

    VFoundation::VObjectRef<NodeState> CreateNodeStateFromStringState (const NodeStringState& saved,
                                                                      const char* defaultClass);
    NodeState* GetNodeUI() const { return m_nodeUI.get(); }
    /** The state the audio side runs (safe to use on the editing side, which
        alone frees states). */
    NodeState* GetNodeDSP() const { return m_exchange.Current(); }
    bool IsPublishPending() const { return m_exchange.HasPending(); }
    bool IsExchangeDone() const { return m_exchange.HasRetired(); }
    int IdleTicks() const { return m_idleTicks.load (std::memory_order_relaxed); }

    // Audio side ------------------------------------------------------------
    /** Takes a published state, if any; true when the running state changed. */
    bool CheckAndExchangeNodes();
    /** The per-block work of the slot: takes a published node, sets the
        tempo and, with `values`, the node's control inputs from the slot's
        values and modulation (a switched-off slot leaves them out: they are
        set again before it next processes). */
    void ProcessCommon (const SongInfo* info, bool values = true);
    void ProcessAnyIo22 (const float** in, float** out);
    bool SetMidi (const unsigned char* midiData);
    void ProcessMidi (int position, int sampleCount, VstEvents* events, float* controlOut);
    /** True when the running node is an arpeggiator whose first voice still
        has queued entries. */
    bool ArpeggiatorHasQueuedEntries() const;

    /** The value control input i of the running node reads. */
    float ParamValue (int i) const { return m_paramValue[i]; }

private:
    /** The class records the audio side tests nodes against, looked up on
        the editing side (the registry takes a lock). */
    void resolveClasses();
    VFoundation::VClass* arpeggiatorClass (int version) const;
    IDSPArpeggiatorNode* arpeggiatorOf (NodeState* state) const;
    /** Audio side: the running node as an arpeggiator (or null), found once
        per state taken rather than by a cast every block. */
    IDSPArpeggiatorNode* runningArpeggiator() const;

    IDSPSlotOwner* m_owner = nullptr;
    VFoundation::VObjectRef<NodeState> m_nodeUI;
    VStateExchange<NodeState> m_exchange; ///< pending = published, current = DSP, retired = deleted
    std::atomic<int> m_idleTicks { 0 };
    float m_paramValue[kMaxParameters] = {};
    /** The running node's control inputs, looked up once per node taken
        (audio side only), not through the port table every sub-block. */
    VDSPNode* m_portsNode = nullptr;
    int m_portCount = 0;
    SPortControlIn* m_ports[kMaxParameters] = {};
    /** The running state's arpeggiator as last found (audio side only);
        found again after every state taken. */
    mutable NodeState* m_arpState = nullptr;
    /** The running state's node and what its class says (audio side only),
        found once per state taken: a switched-off slot is then skipped
        without reading the state's or the node's memory each block. */
    NodeState* m_runState = nullptr;
    VDSPNode* m_runNode = nullptr;
    VFoundation::VClass* m_runBlankClass = nullptr;
    VFoundation::VClass* m_runArp3Class = nullptr;
    bool m_runBlank = true;
    bool m_runArp3 = false;
    mutable IDSPArpeggiatorNode* m_arpNode = nullptr;
    mutable bool m_arpFound = false;
    std::atomic<bool> m_firstProcessPending { true };
    int m_seqFeatureLevel = 0;
    std::atomic<VFoundation::VClass*> m_arpeggiator2Class { nullptr };
    std::atomic<VFoundation::VClass*> m_arpeggiator3Class { nullptr };
    std::atomic<VFoundation::VClass*> m_blankClass { nullptr };
};
} // namespace VDSP
