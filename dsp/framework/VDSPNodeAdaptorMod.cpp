#include "dsp/framework/VDSPNodeAdaptorMod.h"

#include "dsp/framework/VDSPNodeBlank.h"
#include "foundation/VLog.h"
#include "foundation/VThread.h"
#include "foundation/VXMLFile.h"

#include <algorithm>
#include <cmath>

using namespace VFoundation;

namespace VDSP
{
V_IMPLEMENT_CLASS_RECORD (VDSPNodeAdaptorMod, VObject, "VDSPNodeAdaptorMod")
VDSPNodeAdaptorMod* VDSPNodeAdaptorMod::New() { return nullptr; }
void VDSPNodeAdaptorMod::InitializeClass() {}
void VDSPNodeAdaptorMod::UninitializeClass() {}

VDSPNodeAdaptorMod::VDSPNodeAdaptorMod (IDSPSlotOwner* owner, bool isArpeggiator, int seqFeatureLevel)
    : VObject (TheClass()), m_owner (owner), m_seqFeatureLevel (seqFeatureLevel)
{
    m_tickDivider = 1;
    m_paused = false;
    RegisterWithTimer (this);
    resolveClasses();

    VObjectRef<NodeState> initial;
    if (isArpeggiator)
    {
        NodeStringState saved;
        saved.m_effectName = "Arpeggiator";
        saved.m_effectClass = seqFeatureLevel == 2 ? "VArpeggiator3" : "VArpeggiator2";
        saved.m_effectPath = "Arpeggiator";
        initial = CreateNodeStateFromStringState (saved, nullptr);
        if (IDSPArpeggiatorNode* arp = arpeggiatorOf (initial.get()))
            if (initial->GetNode()->IsA (arpeggiatorClass (3)))
                arp->SetSlot (this);
    }
    else
    {
        initial = MakeRef<NodeState>();
        initial->InitBlank();
    }
    m_exchange.SetInitial (initial.get());
    m_nodeUI = initial;
}

VDSPNodeAdaptorMod::~VDSPNodeAdaptorMod()
{
    UnregisterFromTimer (this);
    // The exchange releases the deleted, running and published states.
}

void VDSPNodeAdaptorMod::resolveClasses()
{
    m_arpeggiator2Class.store (VClass::ClassForClassName ("VArpeggiator2"), std::memory_order_release);
    m_arpeggiator3Class.store (VClass::ClassForClassName ("VArpeggiator3"), std::memory_order_release);
    m_blankClass.store (VDSPNodeBlank::TheClass(), std::memory_order_release);
}

VClass* VDSPNodeAdaptorMod::arpeggiatorClass (int version) const
{
    return (version == 3 ? m_arpeggiator3Class : m_arpeggiator2Class).load (std::memory_order_acquire);
}

IDSPArpeggiatorNode* VDSPNodeAdaptorMod::arpeggiatorOf (NodeState* state) const
{
    if (state == nullptr || state->GetNode() == nullptr)
        return nullptr;
    VDSPNode* node = state->GetNode();
    VClass* v2 = arpeggiatorClass (2);
    VClass* v3 = arpeggiatorClass (3);
    if ((v2 != nullptr && node->IsA (v2)) || (v3 != nullptr && node->IsA (v3)))
        return dynamic_cast<IDSPArpeggiatorNode*> (node);
    return nullptr;
}

//==============================================================================
VObjectRef<VDSPSlotNodeTypes::NodeState> VDSPNodeAdaptorMod::CreateNodeStateFromStringState (const NodeStringState& saved,
                                                                                            const char* defaultClass)
{
    auto state = MakeRef<NodeState>();
    ClassSubstitutions substitutions;
    if (m_seqFeatureLevel == 2)
        substitutions.emplace_back ("VArpeggiator2", "VArpeggiator3");
    state->LoadFromStringState (saved, defaultClass, substitutions, m_nodeUI.get());
    return state;
}

VObjectRef<VDSPSlotNodeTypes::NodeState> VDSPNodeAdaptorMod::CopyNodeState() const
{
    VObjectRef<NodeState> copy;
    if (m_nodeUI)
        copy.adopt (static_cast<NodeState*> (m_nodeUI->Copy()));
    return copy;
}

void VDSPNodeAdaptorMod::InitializeSongInfo (SongInfo* info)
{
    if (m_nodeUI && m_nodeUI->GetNode() != nullptr && info != nullptr)
        m_nodeUI->GetNode()->InitializeSongInfo (info, VDSPNode::kNodeMono);
}

void VDSPNodeAdaptorMod::PrepareStream (const SongInfo* info)
{
    if (m_nodeUI && m_nodeUI->GetNode() != nullptr)
        m_nodeUI->GetNode()->PrepareStream (info);
}

void VDSPNodeAdaptorMod::Reset()
{
    if (m_nodeUI && m_nodeUI->GetNode() != nullptr)
        m_nodeUI->GetNode()->Reset();
}

// Every hand-over is one atomic step of the exchange, taken by the audio side
// alone; the editing side never exchanges in its place. A publication the
// audio side has not taken yet (it may be stalled, or not started) is simply
// replaced by the next one and freed here, because the audio side never saw it.
void VDSPNodeAdaptorMod::PublishNode (NodeState* state)
{
    if (state == nullptr || state->GetNode() == nullptr)
    {
        VLog::Trace ("Insert slot: a state without a node cannot be published.\n");
        return;
    }
    if (! m_firstProcessPending.load (std::memory_order_acquire))
        for (int i = 0; i < 50 && m_exchange.HasPending(); ++i)
            VThread::Sleep (1);
    UICompletePendingExchange();
    resolveClasses();

    VObjectRef<NodeState> old = m_nodeUI;
    m_nodeUI = state;
    if (old && old->GetNode() != nullptr && state->m_className == old->m_className)
        state->m_node = old->m_node; // the running effect keeps its tails
    else
    {
        if (SongInfo* info = m_owner != nullptr ? m_owner->GetSlotSongInfo() : nullptr)
            InitializeSongInfo (info);
        Reset();
    }
    if (state->GetNode()->HasStateSerialization() && state->m_heldNodeState)
        state->GetNode()->PublishState (state->m_heldNodeState.get(), false);
    m_exchange.Publish (state);
}

void VDSPNodeAdaptorMod::ATC_Tick()
{
    m_idleTicks.fetch_add (1, std::memory_order_relaxed);
    UICompletePendingExchange();
}

void VDSPNodeAdaptorMod::UICompletePendingExchange()
{
    if (m_nodeUI && m_nodeUI->GetNode() != nullptr)
        m_nodeUI->GetNode()->UICompletePendingExchange();
    FreeDeletedNode();
}

void VDSPNodeAdaptorMod::FreeDeletedNode() { m_exchange.ReleaseRetired(); }

//==============================================================================
bool VDSPNodeAdaptorMod::CheckAndExchangeNodes()
{
    if (! m_exchange.Take())
        return false;
    m_arpFound = false;
    NodeState* running = m_exchange.Current();
    if (VDSPNode* node = running != nullptr ? running->GetNode() : nullptr)
    {
        const int count = std::min (node->ControlInCount(), static_cast<int> (kMaxParameters));
        for (int i = 0; i < count; ++i)
        {
            node->SetControlInConnection (i, &m_paramValue[i]);
            node->ControlIn (i)->SetValue (0.0f);
        }
    }
    return true;
}

void VDSPNodeAdaptorMod::ProcessCommon (const SongInfo* constInfo, bool values)
{
    auto* info = const_cast<SongInfo*> (constInfo); // the owner's context; the slot sets its tempo
    m_firstProcessPending.store (false, std::memory_order_release);
    m_idleTicks.store (0, std::memory_order_relaxed);
    const bool taken = CheckAndExchangeNodes();

    NodeState* state = m_exchange.Current();
    VClass* blank = m_blankClass.load (std::memory_order_acquire);
    VClass* v3 = arpeggiatorClass (3);
    if (taken || state != m_runState || blank != m_runBlankClass || v3 != m_runArp3Class)
    {
        m_runState = state;
        m_runBlankClass = blank;
        m_runArp3Class = v3;
        m_runNode = state != nullptr ? state->GetNode() : nullptr;
        m_runBlank = m_runNode == nullptr || m_runNode->IsA (blank);
        m_runArp3 = m_runNode != nullptr && v3 != nullptr && m_runNode->IsA (v3);
    }
    VDSPNode* node = m_runNode;
    if (m_runBlank)
        return;
    if (taken || node != m_portsNode)
    {
        m_portsNode = node;
        m_portCount = std::min (node->ControlInCount(), static_cast<int> (kMaxParameters));
        for (int i = 0; i < m_portCount; ++i)
            m_ports[i] = node->ControlIn (i);
    }

    const int n = values ? state->GetParameterCount() : 0;
    // The frame holds slots rows of pitch lanes, as the root published it:
    // a row narrower than 32 lanes (the drum graph's 4) must not be stepped
    // through as 32, or the reads run past the matrix's buffer.
    const float* frame = info->m_modFrame;
    const int slots = std::min (info->m_modSlotCount, static_cast<int> (kModSlots));
    const int pitch = info->m_modRowPitch;
    const int column = info->m_arpVoiceIndex >= 0 ? info->m_arpVoiceIndex : info->m_newestVoice;
    const bool modulated = frame != nullptr && slots >= 1 && column >= 0 && column < pitch
                           && state->m_anyModDepth.load (std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
    {
        float sum = state->m_value01[i].load();
        if (modulated)
            for (int s = 0; s < slots; ++s)
            {
                // Most routes are unused: a zero depth adds nothing.
                const float depth = state->m_modDepth01[i][s].load();
                if (depth != 0.0f)
                    sum += depth * frame[s * pitch + column];
            }
        if (sum != sum)
            sum = 0.0f;
        sum = sum < 0.0f ? 0.0f : (sum > 1.0f ? 1.0f : sum);
        SPortControlIn* port = i < m_portCount ? m_ports[i] : node->ControlIn (i);
        m_paramValue[i] = port->GetValueFromValue01 (sum);
    }

    if (m_runArp3)
    {
        if (IDSPArpeggiatorNode* arp = dynamic_cast<IDSPArpeggiatorNode*> (node))
            arp->ProcessTempo (info);
    }
    else if (std::fabs (info->m_tempo - 1.0f) < 1e-6f)
    {
        info->m_tempo = 120.0f;
        info->m_inverseTempo = 1.0f / 120.0f;
        info->m_quarterNotesPerSecond = 2.0f;
        info->m_secondsPerQuarterNote = 0.5f;
    }
}

void VDSPNodeAdaptorMod::ProcessAnyIo22 (const float** in, float** out)
{
    SongInfo* info = m_owner != nullptr ? m_owner->GetSlotSongInfo() : nullptr;
    if (info == nullptr)
        return;
    ProcessCommon (info);
    NodeState* state = m_exchange.Current();
    VDSPNode* node = state != nullptr ? state->GetNode() : nullptr;
    if (node == nullptr)
        return;
    const float* silent = info->m_silentBuffer.Data();
    const int ins = std::min (node->AudioInCount(), 2);
    const int outs = std::min (node->AudioOutCount(), 2);
    for (int c = 0; c < ins; ++c)
        node->SetAudioInP (c, in != nullptr && in[c] != nullptr ? in[c] : silent);
    for (int c = 0; c < outs; ++c)
        node->SetAudioOutP (c, out[c]);
    node->ProcessBuffer (info);
}

IDSPArpeggiatorNode* VDSPNodeAdaptorMod::runningArpeggiator() const
{
    // The current state changes only when the audio side takes a new one
    // (which clears m_arpFound), so the state it was found for is still the
    // same object, alive and with the same node.
    NodeState* state = m_exchange.Current();
    if (! m_arpFound || state != m_arpState)
    {
        m_arpNode = arpeggiatorOf (state);
        m_arpState = state;
        m_arpFound = true;
    }
    return m_arpNode;
}

bool VDSPNodeAdaptorMod::SetMidi (const unsigned char* midiData)
{
    IDSPArpeggiatorNode* arp = runningArpeggiator();
    return arp != nullptr && arp->SetMidi (midiData);
}

bool VDSPNodeAdaptorMod::ArpeggiatorHasQueuedEntries() const
{
    const IDSPArpeggiatorNode* arp = runningArpeggiator();
    return arp != nullptr && arp->HasQueuedEntries();
}

void VDSPNodeAdaptorMod::ProcessMidi (int position, int sampleCount, VstEvents* events, float* controlOut)
{
    NodeState* state = m_exchange.Current();
    IDSPArpeggiatorNode* arp = arpeggiatorOf (state);
    SongInfo* info = m_owner != nullptr ? m_owner->GetSlotSongInfo() : nullptr;
    if (arp == nullptr || info == nullptr)
        return;
    VClass* v3 = arpeggiatorClass (3);
    if (v3 != nullptr && state->GetNode()->IsA (v3))
        arp->SetSlot (this);
    arp->ProcessMidi (info, position, sampleCount, events, controlOut);
}

//==============================================================================
void VDSPNodeAdaptorMod::SerializeAsXML (VXMLFile& file)
{
    if (file.IsSaving())
    {
        if (m_nodeUI)
            file.WriteObject ("EffectNode", m_nodeUI.get());
        return;
    }
    auto state = MakeRef<NodeState>();
    if (! file.ReadObject ("EffectNode", state.get()))
        return;
    NodeState* running = GetNodeDSP();
    if (running != nullptr && running->m_name == state->m_name)
    {
        state->m_node = running->m_node;
        state->m_className = running->m_className;
    }
    PublishNode (state.get()); // refused (and logged) when the state has no node
}
} // namespace VDSP
