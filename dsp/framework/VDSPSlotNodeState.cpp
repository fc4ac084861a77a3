#include "dsp/framework/VDSPSlotNodeState.h"

#include "dsp/framework/ConvertTextRoundTrip.h"

#include "dsp/framework/VDSPNodeBlank.h"
#include "foundation/VLog.h"
#include "foundation/VXMLFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

using namespace VFoundation;

namespace VDSP
{
const VDSPSlotNodeTypes::NodeClass VDSPSlotNodeTypes::s_veNodeClasses[kNodeClassCount] = {
    { "(No Effect)", "VDSPNodeBlank", "(None)" },
    { "EQ", "VEQSSLESeriesS", "Equalizers/EQ4" },
    { "EQ-6F", "VEQ6FS", "Equalizers/EQ-6F" },
    { "PitchEQ", "VPitchEQ", "Equalizers/Pitch-EQ" },
    { "EQ-Filter", "VFiltersSSLChanS", "Equalizers/Mix Filters" },
    { "Enhancer", "VEnhancer", "Equalizers/Enhancer" },
    { "Comp VCA", "VCompressorFastS", "Dynamics/Comp VCA" },
    { "Comp Chan", "VCompressorUrei1176S", "Dynamics/Comp Chan" },
    { "Comp Bus", "VCompressorSSLMixbusS", "Dynamics/Comp Bus" },
    { "NoiseGate", "VNoiseGateS", "Dynamics/Noise Gate" },
    { "EnvShaper", "VDSPDrumDynamics", "Dynamics/Env Shaper" },
    { "Gain", "VAmpGainS", "Dynamics/Gain" },
    { "Delay", "VDelayStereo", "Delay + Reverb/Delay" },
    { "Zelverb", "VDSPMorvantixReverb", "Delay + Reverb/Zelverb" },
    { "PatternDelay", "VPatternDelay", "Delay + Reverb/Pattern Delay" },
    { "DorEzaZedi", "VReverbS", "Delay + Reverb/TinCan Reverb" },
    { "DirtyDelay", "VDelayStereoDirty", "Delay + Reverb/Dirty Delay" },
    { "Phaser", "VPhaser12", "Modulation/Phaser" },
    { "Flanger", "VFlangerS", "Modulation/Flanger" },
    { "Chorus", "VChorusS", "Modulation/Chorus" },
    { "Filter Mod", "VFilterAutoS", "Modulation/AutoFilter" },
    { "Lirenth Chorus", "VChorusLirenth", "Modulation/Lirenth Chorus" },
    { "Lirenth Formants", "VFilterString", "Modulation/Lirenth Formants" },
    { "RingMod", "VRingModS", "Modulation/RingMod" },
    { "RingModAnalog", "VRingModAnalogS", "Modulation/Nonlinear RingMod" },
    { "PhaseArray", "VPhaseArray", "Modulation/PhaseMod Array" },
    { "FreqShift", "VFreqShifterS", "Modulation/Frequency Shifter" },
    { "CombArray", "VCombArray", "Modulation/Comb Filters" },
    { "Drive", "VAudioShaperS", "Distortion/Drive" },
    { "BitCrusher", "VBitCrusherS", "Distortion/BitCrusher" },
    { "DirtyDAC", "VDirtyDAC", "Distortion/DirtyDAC" },
};

namespace
{
    std::mutex g_makersLock;
    std::map<std::string, VDSPSlotNodeTypes::NodeState::StereoArrayMaker>& stereoMakers()
    {
        static std::map<std::string, VDSPSlotNodeTypes::NodeState::StereoArrayMaker> makers;
        return makers;
    }

    const VDSPSlotNodeTypes::NodeClass* findNodeClass (const char* className)
    {
        for (const auto& row : VDSPSlotNodeTypes::s_veNodeClasses)
            if (std::strcmp (row.m_className, className) == 0)
                return &row;
        return nullptr;
    }

    void copyText (char* dst, const char* src, size_t size)
    {
        std::snprintf (dst, size, "%s", src != nullptr ? src : "");
    }
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VDSPSlotNodeTypes::EffectParamTuple, VObject, "EffectParamTuple")
VDSPSlotNodeTypes::EffectParamTuple* VDSPSlotNodeTypes::EffectParamTuple::New() { return new EffectParamTuple(); }
void VDSPSlotNodeTypes::EffectParamTuple::InitializeClass() {}
void VDSPSlotNodeTypes::EffectParamTuple::UninitializeClass() {}

VDSPSlotNodeTypes::EffectParamTuple::EffectParamTuple (const char* name, const char* value)
    : VObject (TheClass()), m_name (name != nullptr ? name : ""), m_value (value != nullptr ? value : "")
{
}

void VDSPSlotNodeTypes::EffectParamTuple::SerializeAsXML (VXMLFile& file)
{
    const VString empty ("");
    file.SerializeAttribute ("name", m_name, empty);
    file.SerializeAttribute ("val", m_value, empty);
}

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VDSPSlotNodeTypes::NodeStringState, VObject, "NodeStringState")
VDSPSlotNodeTypes::NodeStringState* VDSPSlotNodeTypes::NodeStringState::New() { return new NodeStringState(); }
void VDSPSlotNodeTypes::NodeStringState::InitializeClass() {}
void VDSPSlotNodeTypes::NodeStringState::UninitializeClass() {}

VDSPSlotNodeTypes::NodeStringState::NodeStringState() : VObject (TheClass())
{
    EffectParamTuple::TheClass(); // its tuples are read by class name
}

VDSPSlotNodeTypes::NodeStringState::NodeStringState (const NodeStringState& other)
    : VObject (TheClass()),
      m_effectName (other.m_effectName), m_effectClass (other.m_effectClass),
      m_effectPath (other.m_effectPath), m_presetName (other.m_presetName),
      m_nodeInternalState (other.m_nodeInternalState)
{
    m_params.DeepCopyContents (other.m_params);
}

void VDSPSlotNodeTypes::NodeStringState::AddParam (const char* name, const char* value)
{
    auto* tuple = new EffectParamTuple (name, value);
    m_params.AddObject (tuple);
    tuple->Release();
}

void VDSPSlotNodeTypes::NodeStringState::SerializeAsXML (VXMLFile& file)
{
    const VString empty ("");
    file.SerializeAttribute ("effect_name", m_effectName, empty);
    file.SerializeAttribute ("effect_class", m_effectClass, empty);
    file.SerializeAttribute ("preset_name", m_presetName, empty);
    file.SerializeObject ("effect_params", &m_params);
    file.SerializeObject ("node_internal_state", &m_nodeInternalState);
    if (file.IsLoading())
        for (int i = m_params.Count() - 1; i >= 0; --i)
        {
            VObject* object = m_params.ObjectAtIndex (i);
            if (object == nullptr || ! object->IsKindOfClass (EffectParamTuple::TheClass()))
                m_params.RemoveObjectAtIndex (i);
        }
}

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VDSPSlotNodeTypes::NodeState, VObject, "NodeState")
VDSPSlotNodeTypes::NodeState* VDSPSlotNodeTypes::NodeState::New() { return new NodeState(); }
void VDSPSlotNodeTypes::NodeState::InitializeClass() {}
void VDSPSlotNodeTypes::NodeState::UninitializeClass() {}

VDSPSlotNodeTypes::NodeState::NodeState() : VObject (TheClass()) {}

void VDSPSlotNodeTypes::NodeState::SetStereoArrayMaker (const char* className, StereoArrayMaker maker)
{
    std::lock_guard<std::mutex> lock (g_makersLock);
    stereoMakers()[className != nullptr ? className : ""] = maker;
}

void VDSPSlotNodeTypes::NodeState::clearValues()
{
    for (int i = 0; i < kMaxParameters; ++i)
    {
        m_value01[i] = 0.0f;
        m_value[i] = 0.0f;
        m_defaultValue01[i] = 0.0f;
        for (int s = 0; s < kModSlots; ++s)
            m_modDepth01[i][s] = 0.0f;
    }
}

void VDSPSlotNodeTypes::NodeState::InitBlank()
{
    m_className = "VDSPNodeBlank";
    m_name = "(No Effect)";
    m_node.adopt (new VDSPNodeBlank());
    m_node->SetPoly (false);
    BindModeParam();
    clearValues();
    m_heldNodeState.reset();
}

void VDSPSlotNodeTypes::NodeState::BindModeParam()
{
    m_modeParamIndex = -1;
    if (! m_node)
        return;
    const int n = m_node->ControlInCount();
    for (int i = 0; i < n; ++i)
        if (const SPortControlIn* mode = m_node->ControlIn (i)->GetModePtr())
        {
            for (int j = 0; j < n; ++j)
                if (m_node->ControlIn (j) == mode)
                {
                    m_modeParamIndex = j;
                    break;
                }
            return;
        }
}

VObjectRef<VDSPNode> VDSPSlotNodeTypes::NodeState::MakeStereoNodeForClass (const char* className) const
{
    VClass* cls = VClass::ClassForClassName (className != nullptr ? className : "");
    if (cls == nullptr || ! cls->IsSubClassOfClass (VDSPNode::TheClass()))
        return {};
    VObjectRef<VDSPNode> node;
    node.adopt (static_cast<VDSPNode*> (cls->NewInstance()));
    if (! node)
        return {};
    if (node->AudioInCount() == 1)
    {
        node.reset();
        if (std::strcmp (className, "VFilterString") != 0)
            return {};
        StereoArrayMaker maker = nullptr;
        {
            std::lock_guard<std::mutex> lock (g_makersLock);
            const auto found = stereoMakers().find (className);
            if (found != stereoMakers().end())
                maker = found->second;
        }
        if (maker == nullptr)
            return {};
        node.adopt (maker());
        if (! node)
            return {};
    }
    node->SetPoly (false);
    return node;
}

void VDSPSlotNodeTypes::NodeState::LoadFromStringState (const NodeStringState& saved, const char* defaultClass,
                                                        const ClassSubstitutions& substitutions, NodeState* previous)
{
    m_name = saved.m_effectName;
    m_className = saved.m_effectClass;
    m_effectPath = saved.m_effectPath;
    for (const auto& pair : substitutions)
        if (m_className == pair.first.c_str())
            m_className = pair.second.c_str();
    if (m_className == "")
    {
        if (defaultClass == nullptr)
            return;
        m_className = defaultClass;
    }
    VClass* cls = VClass::ClassForClassName (m_className.CString());
    if (cls == nullptr)
    {
        VLog::Trace ("Insert slot: no effect class named \"%s\".\n", m_className.CString());
        return;
    }
    if (const NodeClass* row = findNodeClass (m_className.CString()))
    {
        m_name = row->m_menuName;
        m_effectPath = row->m_browserPath;
    }

    if (previous != nullptr && previous->m_node && previous->m_node->IsA (cls))
        m_node = previous->m_node;
    else
        m_node = MakeStereoNodeForClass (m_className.CString());
    if (! m_node)
    {
        VLog::Trace ("Insert slot: the effect class \"%s\" cannot run in a slot.\n", m_className.CString());
        return;
    }
    BindModeParam();

    if (m_node->HasStateSerialization())
    {
        m_heldNodeState = m_node->GetStateFromStrings (&saved.m_nodeInternalState);
        if (m_heldNodeState)
            m_node->PublishState (m_heldNodeState.get(), true);
    }

    const int count = std::min<int> (m_node->ControlInCount(), kMaxParameters);
    for (int i = 0; i < count; ++i)
    {
        SPortControlIn* port = m_node->ControlIn (i);
        m_value01[i] = port->GetValue01();
        m_value[i] = port->GetValue();
        m_defaultValue01[i] = m_value01[i];
    }

    int last = -1;
    for (int t = 0; t < saved.m_params.Count(); ++t)
    {
        const EffectParamTuple* tuple = saved.m_params[t];
        if (tuple == nullptr || count == 0)
            continue;
        std::string name (tuple->m_name.CString());
        int slot = -1;
        int candidate = last + 1;
        const size_t mod = name.find ("_Mod");
        if (mod != std::string::npos)
        {
            slot = std::atoi (name.c_str() + mod + 4);
            name.resize (mod);
            candidate = last;
        }
        last = candidate;
        int i = std::min (std::max (candidate, 0), count - 1);
        if (std::strcmp (m_node->ControlIn (i)->GetName(), name.c_str()) != 0)
        {
            i = -1;
            for (int j = 0; j < count; ++j)
                if (std::strcmp (m_node->ControlIn (j)->GetName(), name.c_str()) == 0)
                {
                    i = j;
                    last = j;
                    break;
                }
            if (i < 0)
                continue;
        }
        SPortControlIn* port = m_node->ControlIn (i);
        if (mod != std::string::npos)
        {
            if (slot >= 0 && slot < kModSlots)
            {
                const float depth = ConvertHelpers::sc_percentage->ConvertFromText (tuple->m_value.CString(), 0.0f,
                                                                                    VDSPPortConvert::kDisplay);
                m_modDepth01[i][slot] = depth;
                if (depth != 0.0f)
                    m_anyModDepth.store (true, std::memory_order_release);
            }
        }
        else
        {
            const char* text = tuple->m_value.CString();
            const float value = ValueWritingText (port->ConvertFromTextExact (text, VDSPPortConvert::kExact), text, [port] (float x) {
                char written[64];
                port->ConvertToTextExact (x, written, 64, VDSPPortConvert::kExact);
                return std::string (written);
            });
            m_value[i] = value;
            m_value01[i] = port->GetValue01FromValue (value);
        }
    }
    m_presetName = saved.m_presetName;
}

void VDSPSlotNodeTypes::NodeState::SaveToStringState (NodeStringState& saved) const
{
    if (! m_node)
        return;
    saved.m_effectName = m_name;
    saved.m_effectClass = m_className;
    saved.m_effectPath = m_effectPath;
    saved.m_presetName = m_presetName;
    saved.m_params.RemoveAllObjects();
    saved.m_nodeInternalState.m_params.RemoveAllObjects();
    const int count = GetParameterCount();
    char text[64];
    char name[160];
    for (int i = 0; i < count; ++i)
    {
        SPortControlIn* port = m_node->ControlIn (i);
        port->ConvertToTextExact (m_value[i].load(), text, 64, VDSPPortConvert::kExact);
        saved.AddParam (port->GetName(), text);
        for (int s = 0; s < kModSlots; ++s)
        {
            const float depth = m_modDepth01[i][s].load();
            if (std::fabs (depth) < 1e-6f)
                continue;
            std::snprintf (name, sizeof (name), "%s_Mod%d", port->GetName(), s);
            ConvertHelpers::sc_percentage->ConvertToText (depth, text, 64, 1.0f, VDSPPortConvert::kDisplay);
            saved.AddParam (name, text);
        }
    }
    if (m_node->HasStateSerialization())
    {
        VObjectRef<DSPNodeState> state = m_node->CopyState();
        m_node->GetStringsFromState (state.get(), saved.m_nodeInternalState);
    }
}

VObject* VDSPSlotNodeTypes::NodeState::Copy() const
{
    if (! m_node)
        return nullptr;
    auto* copy = new NodeState();
    for (int i = 0; i < kMaxParameters; ++i)
    {
        copy->m_value01[i] = m_value01[i].load();
        copy->m_value[i] = m_value[i].load();
        copy->m_defaultValue01[i] = m_defaultValue01[i];
        for (int s = 0; s < kModSlots; ++s)
            copy->m_modDepth01[i][s] = m_modDepth01[i][s].load();
    }
    copy->m_anyModDepth.store (m_anyModDepth.load (std::memory_order_acquire), std::memory_order_release);
    copy->m_name = m_name;
    copy->m_className = m_className;
    copy->m_effectPath = m_effectPath;
    copy->m_presetName = m_presetName;
    copy->m_modeParamIndex = m_modeParamIndex;
    if (m_node->HasStateSerialization())
        copy->m_heldNodeState = m_node->CopyState();
    copy->m_node = MakeStereoNodeForClass (m_className.CString());
    if (copy->m_node && copy->m_heldNodeState)
        copy->m_node->PublishState (copy->m_heldNodeState.get(), true);
    return copy;
}

int VDSPSlotNodeTypes::NodeState::GetParameterCount() const
{
    return m_node ? std::min<int> (m_node->ControlInCount(), kMaxParameters) : 0;
}

int VDSPSlotNodeTypes::NodeState::GetParameterOutCount() const { return m_node ? m_node->ControlOutCount() : 0; }

void VDSPSlotNodeTypes::NodeState::GetParameterOutName (int i, VString& name) const
{
    if (m_node && i >= 0 && i < m_node->ControlOutCount())
        name = m_node->ControlOut (i)->GetName();
}

float VDSPSlotNodeTypes::NodeState::GetParameterValue01 (int i) const { return validIndex (i) ? m_value01[i].load() : 0.0f; }

float VDSPSlotNodeTypes::NodeState::GetParameterValueMod01 (int i, int slot) const
{
    return validIndex (i) && slot >= 0 && slot < kModSlots ? m_modDepth01[i][slot].load() : 0.0f;
}

float VDSPSlotNodeTypes::NodeState::GetParameterDefaultValue01 (int i) { return validIndex (i) ? m_defaultValue01[i] : 0.0f; }

int VDSPSlotNodeTypes::NodeState::GetParameterSnapMode (int i) const
{
    if (! validIndex (i))
        return 0;
    const VDSPPortConvert* convert = m_node->ControlIn (i)->GetConvert();
    return convert != nullptr ? convert->GetSnapMode() : 0;
}

void VDSPSlotNodeTypes::NodeState::SetParameterValue01 (int i, float v)
{
    if (! validIndex (i))
        return;
    SPortControlIn* port = m_node->ControlIn (i);
    m_value01[i] = v;
    m_value[i] = port->GetValueFromValue01 (v);
    if (i == m_modeParamIndex)
        port->SetValue01 (v);
}

void VDSPSlotNodeTypes::NodeState::SetParameterValueMod01 (int i, int slot, float v)
{
    if (validIndex (i) && slot >= 0 && slot < kModSlots)
    {
        m_modDepth01[i][slot] = v;
        if (v != 0.0f)
            m_anyModDepth.store (true, std::memory_order_release);
    }
}

void VDSPSlotNodeTypes::NodeState::GetParameterInformation (SParameterInfo& info, VDSPPortConvert::ConvertType)
{
    if (! validIndex (info.m_index))
        return;
    SPortControlIn* port = m_node->ControlIn (info.m_index);
    if (info.m_valueSupplied == 0)
        info.m_value01 = port->GetValue01();
    copyText (info.m_name, port->GetName(), sizeof (info.m_name));
    port->ConvertToText01 (info.m_value01, info.m_text, 63);
}

//==============================================================================
const VDSPSlotNodeTypes::NodeClass VDSPNodeAdaptor::s_nodeClasses[kNodeClassCount] = {
    { "(No Effect)", "VDSPNodeBlank", "" },
    { "EQ", "VEQSSLESeriesS", "Equalizers/EQ4" },
    { "EQ-6F", "VEQ6FS", "Equalizers/EQ-6F" },
    { "PitchEQ", "VPitchEQ", "Equalizers/Pitch-EQ" },
    { "EQ-Filter", "VFiltersSSLChanS", "Equalizers/Mix Filters" },
    { "Enhancer", "VEnhancer", "Equalizers/Enhancer" },
    { "Comp VCA", "VCompressorFastS", "Dynamics/Comp VCA" },
    { "Comp Chan", "VCompressorUrei1176S", "Dynamics/Comp Chan" },
    { "Comp Bus", "VCompressorSSLMixbusS", "Dynamics/Comp Bus" },
    { "NoiseGate", "VNoiseGateS", "Dynamics/Noise Gate" },
    { "EnvShaper", "VDSPDrumDynamics", "Dynamics/Env Shaper" },
    { "Gain", "VAmpGainS", "Dynamics/Gain" },
    { "Delay", "VDelayStereo", "Delay + Reverb/Delay" },
    { "Zelverb", "VDSPMorvantixReverb", "Delay + Reverb/Zelverb" },
    { "PatternDelay", "VPatternDelay", "Delay + Reverb/Pattern Delay" },
    { "DorEzaZedi", "VReverbS", "Delay + Reverb/TinCan Reverb" },
    { "DirtyDelay", "VDelayStereoDirty", "Delay + Reverb/Dirty Delay" },
    { "Phaser", "VPhaser12", "Modulation/Phaser" },
    { "Flanger", "VFlangerS", "Modulation/Flanger" },
    { "Chorus", "VChorusS", "Modulation/Chorus" },
    { "Filter Mod", "VFilterAutoS", "Modulation/AutoFilter" },
    { "Lirenth Chorus", "VChorusLirenth", "Modulation/Lirenth Chorus" },
    { "Lirenth Formants", "VFilterString", "Modulation/Lirenth Formants" },
    { "RingMod", "VRingModS", "Modulation/RingMod" },
    { "RingModAnalog", "VRingModAnalogS", "Modulation/Nonlinear RingMod" },
    { "PhaseArray", "VPhaseArray", "Modulation/PhaseMod Array" },
    { "FreqShift", "VFreqShifterS", "Modulation/Frequency Shifter" },
    { "Drive", "VAudioShaperS", "Distortion/Drive" },
    { "BitCrusher", "VBitCrusherS", "Distortion/BitCrusher" },
    { "DirtyDAC", "VDirtyDAC", "Distortion/DirtyDAC" },
};

V_IMPLEMENT_CLASS (VDSPNodeAdaptor, VObject)

VDSPNodeAdaptor::VDSPNodeAdaptor() : VObject (TheClass()) {}

void VDSPNodeAdaptor::InitializeSongInfo (SongInfo* info)
{
    if (m_nodes[0])
        m_nodes[0]->InitializeSongInfo (info, VDSPNode::kNodeMono);
}

void VDSPNodeAdaptor::Reset()
{
    if (m_nodes[2])
        m_nodes[2]->VoiceReset();
}

//==============================================================================
V_IMPLEMENT_CLASS (VDSPNodeBlank, VDSPNode)

VDSPNodeBlank::VDSPNodeBlank() : VDSPNodeTmpl (TheClass()), m_wetMix ("WetMix", 0.5f, 0.0f, 1.0f, sc_percentage)
{
    m_in[0].SetName ("In1");
    m_in[1].SetName ("In2");
    m_out[0].SetName ("Out1");
    m_out[1].SetName ("Out2");
}

VDSPNodeBlank& VDSPNodeBlank::operator= (const VDSPNodeBlank& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int c = 0; c < 2; ++c)
    {
        m_in[c].SetName (other.m_in[c].GetName());
        m_out[c].SetName (other.m_out[c].GetName());
    }
    m_wetMix = other.m_wetMix;
    return *this;
}

const VDSPPortTable<VDSPNodeBlank>& VDSPNodeBlank::GetPortTable()
{
    static const auto table = VDSPPortTable<VDSPNodeBlank>()
                                  .In (&VDSPNodeBlank::m_in)
                                  .Out (&VDSPNodeBlank::m_out)
                                  .In (&VDSPNodeBlank::m_wetMix);
    return table;
}
} // namespace VDSP
