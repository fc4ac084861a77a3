#include "dsp/voices/VDSPGraphRoot.h"

#include <string>

#include "dsp/framework/VDSPGraph.h"
#include "dsp/voices/VDSPNodeDispatch.h"
#include "foundation/VXMLFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    constexpr float kDepthEpsilon = 1e-6f;
    const char* const kPerformanceNames[VDSPGraphRoot::kPerformanceCount] = { "Perf1", "Perf2", "PerfX", "PerfY",
                                                                                "Perf3" };

    float clamp01 (float x)
    {
        if (! (x > 0.0f)) // NaN too
            return 0.0f;
        return x < 1.0f ? x : 1.0f;
    }

    template <class T>
    void collect (VDSPGraph& graph, std::vector<VObjectRef<T>>& list)
    {
        list.clear();
        std::vector<VDSPNode*> nodes;
        graph.GetDSPNodeList (T::TheClass(), nodes, false);
        for (VDSPNode* node : nodes)
            if (auto* typed = dynamic_cast<T*> (node))
                list.emplace_back (typed);
    }
} // namespace

V_IMPLEMENT_CLASS (VDSPGraphRoot, VObject)

VDSPGraphRoot::VDSPGraphRoot() : VObject (TheClass()), m_transmod (&m_midiInRoot)
{
    m_graph = new VDSPGraph();
    m_graph->SetMidiInRoot (&m_midiInRoot);

    m_performance.resize (kPerformanceCount);
    for (int i = 0; i < kPerformanceCount; ++i)
    {
        auto* in = new VParamIn();
        in->SetDisplayName (VString (kPerformanceNames[i]));
        m_performance[static_cast<size_t> (i)].adopt (in);
    }
}

VDSPGraphRoot::~VDSPGraphRoot()
{
    // The graph goes first: its nodes point into the MIDI-in root and the context.
    m_graph->Release();
    m_graph = nullptr;
}

IDSPGraph* VDSPGraphRoot::GetGraph() const { return m_graph; }

//==============================================================================
void VDSPGraphRoot::SerializeAsXML (VXMLFile& file)
{
    VObject::SerializeAsXML (file);
    if (file.IsSaving())
    {
        file.WriteObject ("midi", m_midiInRoot);
        file.WriteObject ("graph", *m_graph);
        file.WriteAttribute ("voices", static_cast<int> (m_songInfo.m_voiceCount));
        file.WriteAttribute ("unison_voices", static_cast<int> (m_songInfo.m_unisonCount));
        return;
    }
    file.ReadObject ("midi", m_midiInRoot);
    file.ReadObject ("graph", *m_graph);
    int count = 0;
    if (file.ReadAttribute ("voices", count))
        m_songInfo.m_voiceCount = count;
    if (file.ReadAttribute ("unison_voices", count))
        m_songInfo.m_unisonCount = count;
    m_graph->SetMidiInRoot (&m_midiInRoot);
}

//==============================================================================
void VDSPGraphRoot::GetPortCount (int& params, int& paramOuts, int& audioIns, int& audioOuts)
{
    params = static_cast<int> (m_params.size());
    paramOuts = static_cast<int> (m_paramOuts.size());
    audioIns = static_cast<int> (m_audioIns.size());
    audioOuts = static_cast<int> (m_audioOuts.size());
}

void VDSPGraphRoot::InitializeSongInfo()
{
    collect (*m_graph, m_audioIns);
    collect (*m_graph, m_audioOuts);
    std::vector<ParamInRef> graphParams;
    collect (*m_graph, graphParams);
    m_params.clear();
    m_params.reserve (m_performance.size() + graphParams.size());
    m_params.insert (m_params.end(), m_performance.begin(), m_performance.end());
    m_params.insert (m_params.end(), graphParams.begin(), graphParams.end());
    collect (*m_graph, m_paramOuts);

    const int outs = static_cast<int> (m_paramOuts.size());
    m_midiInRoot.SetOutPortCount (outs);
    for (int i = 0; i < outs; ++i)
        m_midiInRoot.SetOutPortName (i, m_paramOuts[static_cast<size_t> (i)]->GetDisplayName()->CString());

    m_midiInRoot.GetVoicePool().SetVoiceCount (m_songInfo.m_voiceCount);
    m_midiInRoot.VDSPNode::InitializeSongInfo (&m_songInfo, VDSPNode::kNodePoly);

    // Nodes added since the graph was read (an editor's) meet the MIDI-in root here.
    m_graph->SetMidiInRoot (&m_midiInRoot);
    m_graph->InitializeSongInfo (&m_songInfo);
    m_graph->UpdateValuesFromStrings();

    for (int i = 0; i < kPerformanceCount; ++i)
        m_performance[static_cast<size_t> (i)]->SetTargetControlIn (&m_midiInRoot, VMidiInRoot::kPerf1 + i);

    m_mods.clear();
    if (m_modFramework)
    {
        m_mods.reserve (m_params.size());
        for (const auto& param : m_params)
        {
            VObjectRef<VParamInMod> m;
            m.adopt (VParamInMod::New());
            SPortControlIn* t = param->GetTargetControlIn();
            m->m_target = t;
            m->m_base = t != nullptr ? t->GetValue() : 0.0f;
            m->m_base01 = t != nullptr ? t->GetValue01() : 0.0f;
            std::fill (std::begin (m->m_depths), std::end (m->m_depths), 0.0f);
            m->SetValueCount (m_songInfo.m_maxVoices);
            if (param->GetTargetNode() != nullptr)
                param->GetTargetNode()->SetControlInConnection (param->GetTargetIndex(), m->m_values.Data());
            m->UpdateStaticModulation();
            m_mods.push_back (std::move (m));
        }
    }

    for (int i = 0; i < outs; ++i)
        m_midiInRoot.SetOutPortPtr (i, m_paramOuts[static_cast<size_t> (i)]->GetValuePtr());

    SetModSources();
}

void VDSPGraphRoot::renormalizeDepths (VParamInMod& m, const SPortControlIn* t)
{
    const float b = m.m_base;
    for (float& depth : m.m_depths)
    {
        const float p = clamp01 (toPos (t, b + depth));
        const float v = toValue (t, p);
        depth = std::fabs (v - b) < kDepthEpsilon ? 0.0f : v - b;
    }
}

void VDSPGraphRoot::PrepareForStreaming()
{
    m_graph->PrepareForStreaming (&m_songInfo);
    if (! m_modFramework)
        return;
    for (size_t i = 0; i < m_mods.size() && i < m_params.size(); ++i)
    {
        VParamIn& param = *m_params[i];
        SPortControlIn* t = param.GetTargetControlIn();
        if (t == nullptr)
            continue;
        VParamInMod& m = *m_mods[i];
        m.m_base01 = toPos (t, m.m_base);
        renormalizeDepths (m, t);
        t->SetValue (0.0f);
        param.GetTargetNode()->SetControlInConnection (param.GetTargetIndex(), m.m_values.Data());
        m.UpdateStaticModulation();
    }
}

void VDSPGraphRoot::connectModulation()
{
    for (size_t i = 0; i < m_mods.size() && i < m_params.size(); ++i)
    {
        VParamIn& param = *m_params[i];
        if (param.GetTargetControlIn() != nullptr)
            param.GetTargetNode()->SetControlInConnection (param.GetTargetIndex(), m_mods[i]->m_values.Data());
    }
}

namespace
{
/** The node's auxiliary input when the node is of the named class (or,
    unless exact, derives from it). Set-up only: the registry takes a lock. */
IDSPAuxInputNode* auxInputOf (VDSPNode* node, const char* className, bool exact)
{
    if (node == nullptr)
        return nullptr;
    const VClass* cls = VClass::ClassForClassName (className);
    if (cls == nullptr || (exact ? ! node->IsA (cls) : ! node->IsKindOfClass (cls)))
        return nullptr;
    return dynamic_cast<IDSPAuxInputNode*> (node);
}
} // namespace

void VDSPGraphRoot::connectAuxInputs()
{
    for (int n = 1; n <= 4; ++n)
    {
        const std::string name = "C-CurveMap" + std::to_string (n);
        if (IDSPAuxInputNode* map = auxInputOf (m_graph->NodeNamed (name.c_str()), "VControlCurveMap", false))
            map->SetAuxInput (m_transmod.GetModAuxFrame (7 + n));
    }

    // The engine flags' first value picks the spline names and frames.
    static const char* const curveNames[8] = { "CCurve1", "CCurve2", "CCurve3", "CCurve4", "CCurve5", "SplineU1", "SplineU2", "SplineU3" };
    static const char* const splineNames[8] = { "SplineStrike", "SplinePitch", "SplineSlide", "SplinePress", "SplineLift", "SplineU1", "SplineU2", "SplineU3" };
    const int selector = m_midiInRoot.GetEngineFlags().m_values[0];
    const char* const* names = selector == 3 ? curveNames : splineNames;
    const int firstFrame = (selector == 3 || selector == 2) ? 8 : 0;
    for (int i = 0; i < 8; ++i)
        if (IDSPAuxInputNode* spline = auxInputOf (m_graph->NodeNamed (names[i]), "VControlCurveSpline", true))
            spline->SetAuxInput (m_transmod.GetModAuxFrame (firstFrame + i));
}

void VDSPGraphRoot::SetModSources()
{
    connectModulation();
    m_transmod.SetModSources();
    connectAuxInputs();

    // The Euclid node reads the performance pad's X and Y rows.
    if (VDSPNode* euclid = m_graph->NodeNamed ("C-Euclid"); euclid != nullptr && euclid->ControlInCount() >= 2)
    {
        euclid->SetControlInConnection (0, m_midiInRoot.GetModSourcePtr (0, VMidiInRoot::kSrcPerf1 + 2));
        euclid->SetControlInConnection (1, m_midiInRoot.GetModSourcePtr (0, VMidiInRoot::kSrcPerf1 + 3));
    }

    m_songInfo.m_modFrame = m_transmod.GetTransmodPointer();
    m_songInfo.m_modSlotCount = m_transmod.GetModCount();
    m_songInfo.m_modRowPitch = TransmodDyn::kLaneCount;
}

//==============================================================================
void VDSPGraphRoot::ProcessNodes()
{
    if (m_songInfo.m_voiceCount == 0)
        return;
    // A re-sort connects every input anew, parameter targets to zeros: give
    // them their modulation buffers back (pointer stores only).
    const bool resorted = m_graph->NeedsUpdate() || m_graph->IsChanged();
    m_graph->CheckAndUpdate();
    if (resorted)
        connectModulation();
    m_midiInRoot.ProcessBuffer (&m_songInfo);
    m_transmod.ProcessModulation();
    for (auto& m : m_mods)
        if (m->m_hasModulation)
            VDSPNodeDispatchMod<VParamInMod, kSlotCount>::DispatchMod (m.get(), &m_songInfo);
    m_graph->ProcessNodes (&m_songInfo);
    m_midiInRoot.ProcessMonoPost (&m_songInfo);
}

void VDSPGraphRoot::Reset()
{
    m_midiInRoot.VoiceReset();
    m_graph->Reset();
}

//==============================================================================
void VDSPGraphRoot::SetParameter (int param, float pos)
{
    if (m_modFramework)
    {
        SetParameterFast (param, pos);
        return;
    }
    if (SPortControlIn* t = target (param))
        t->SetValue01 (pos);
}

void VDSPGraphRoot::SetParameterFast (int param, float pos)
{
    VParamInMod& m = mod (param);
    const SPortControlIn* t = target (param);
    m.m_base01 = pos;
    m.m_base = toValue (t, pos);
    renormalizeDepths (m, t);
    m.UpdateStaticModulation();
}

void VDSPGraphRoot::SetParameterFastNoUpdate (int param, float pos)
{
    VParamInMod& m = mod (param);
    const SPortControlIn* t = target (param);
    m.m_base01 = pos;
    m.m_base = toValue (t, pos);
    renormalizeDepths (m, t);
    if (! m.m_hasModulation && m.m_values.Data() != nullptr)
        std::fill_n (m.m_values.Data(), std::min (m.m_count, m.m_values.Count()), m.m_base);
}

void VDSPGraphRoot::SetParameterFastMod (int slot, int param, float pos)
{
    VParamInMod& m = mod (param);
    m.m_depths[slot] = toValue (target (param), pos) - m.m_base;
    m.UpdateStaticModulation();
}

float VDSPGraphRoot::GetParameter01 (int param) const
{
    if (m_modFramework)
        return clamp01 (mod (param).m_base01);
    const SPortControlIn* t = target (param);
    return t != nullptr ? t->GetValue01() : 0.0f;
}

float VDSPGraphRoot::GetParameterSummed01 (int param, int voice) const
{
    if (! m_modFramework)
        return GetParameter01 (param);
    const VParamInMod& m = mod (param);
    return clamp01 (toPos (target (param), m.m_values[voice]));
}

float VDSPGraphRoot::GetParameterMod01 (int slot, int param) const
{
    if (! m_modFramework)
        return 0.0f;
    const VParamInMod& m = mod (param);
    return clamp01 (toPos (target (param), m.m_base + m.m_depths[slot]));
}

bool VDSPGraphRoot::GetParameterHasMod (int param) const { return m_modFramework && mod (param).m_hasModulation; }

bool VDSPGraphRoot::GetParameterHasModFromMod (int slot, int param) const
{
    return m_modFramework && std::fabs (mod (param).m_depths[slot]) >= kDepthEpsilon;
}

bool VDSPGraphRoot::GetParameterIsEnum (int param) const
{
    const SPortControlIn* t = target (param);
    return t != nullptr && t->IsEnum();
}

const char* VDSPGraphRoot::GetParameterName (int param)
{
    return m_params[static_cast<size_t> (param)]->GetDisplayName()->CString();
}

int VDSPGraphRoot::GetParameterIndexForName (const char* name) const
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < m_params.size(); ++i)
        if (std::strcmp (m_params[i]->GetDisplayName()->CString(), name) == 0)
            return static_cast<int> (i);
    return -1;
}

float VDSPGraphRoot::GetParameterOutDisplay (int out)
{
    const float* value = m_paramOuts[static_cast<size_t> (out)]->GetValuePtr();
    return value != nullptr ? *value : 0.0f;
}

const char* VDSPGraphRoot::GetParameterOutName (int out)
{
    return m_paramOuts[static_cast<size_t> (out)]->GetDisplayName()->CString();
}

VParamInMod* VDSPGraphRoot::GetParameterMod (int param) const
{
    return param >= 0 && static_cast<size_t> (param) < m_mods.size() ? m_mods[static_cast<size_t> (param)].get()
                                                                       : nullptr;
}

//==============================================================================
void VDSPGraphRoot::SetVoiceCount (int count)
{
    m_songInfo.m_newestVoice = 0;
    m_songInfo.m_oldestVoice = 0;
    m_songInfo.SetVoiceCount (count);
    m_midiInRoot.GetVoicePool().SetVoiceCount (m_songInfo.m_voiceCount);
    m_midiInRoot.UpdateToNote();
    m_midiInRoot.KillHighVoices();
}

void VDSPGraphRoot::SetUnisonCount (int count)
{
    m_songInfo.m_newestVoice = 0;
    m_songInfo.m_oldestVoice = 0;
    m_songInfo.SetUnisonCount (count);
    m_midiInRoot.GetVoicePool().ClearToNote();
    m_midiInRoot.GetVoicePool().SetVoiceCount (m_songInfo.m_voiceCount);
    m_midiInRoot.UpdateToNote();
    m_midiInRoot.KillHighVoices();
}

//==============================================================================
float* VDSPGraphRoot::GetAudioIn (int i)
{
    auto* voices = m_audioIns[static_cast<size_t> (i)]->Voices();
    return voices != nullptr ? const_cast<float*> (voices[0].m_input) : nullptr;
}

float* VDSPGraphRoot::GetAudioOut (int i)
{
    return const_cast<float*> (m_audioOuts[static_cast<size_t> (i)]->m_in.m_input);
}

void VDSPGraphRoot::SetAudioInPtr (int i, float* p)
{
    if (auto* voices = m_audioIns[static_cast<size_t> (i)]->Voices())
        voices[0].SetAudioIn (0, p);
}

void VDSPGraphRoot::SetAudioOutPtr (int i, float* p)
{
    if (auto* voices = m_audioOuts[static_cast<size_t> (i)]->Voices())
        voices[0].SetAudioOut (0, p);
}

int VDSPGraphRoot::GetControlInPortCount()
{
    return static_cast<int> (m_modFramework ? m_mods.size() : m_params.size());
}

SPortControlIn* VDSPGraphRoot::GetControlInPort (int param)
{
    if (m_modFramework)
        return m_mods[static_cast<size_t> (param)]->m_target;
    return target (param);
}
} // namespace VDSP
