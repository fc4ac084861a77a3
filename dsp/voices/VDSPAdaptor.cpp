#include "dsp/voices/VDSPAdaptor.h"
#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/VDSPNodeDispatch.h"

#include "dsp/framework/FloatQuads.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPPort.h"
#include "dsp/voices/ITransmod.h"
#include "dsp/voices/VDSPGraphRoot.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VCPUInfo.h"
#include "foundation/VXMLFile.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

using VFoundation::VObject;
using VFoundation::VString;

namespace VDSP
{
//==============================================================================
void VDSPAdaptorSettings::GetParameterName (int index, VString& name) const
{
    static const char* const names[4] = { "VoiceCount", "UnisonCount", "OversampleRealtime", "OversampleRender" };
    name = (index >= 0 && index < 4) ? names[index] : "";
}

float VDSPAdaptorSettings::GetParameterValue (int index) const
{
    switch (index)
    {
        case 0: return static_cast<float> (m_owner->GetVoiceCount());
        case 1: return static_cast<float> (m_owner->GetUnisonCount());
        case 2: return static_cast<float> (m_owner->GetOversampleRealtime());
        case 3: return static_cast<float> (m_owner->GetOversampleRender());
        default: return 0.0f;
    }
}

void VDSPAdaptorSettings::SetParameterValue (int index, float value)
{
    const int n = static_cast<int> (value + (value < 0.0f ? -0.5f : 0.5f));
    switch (index)
    {
        case 0: m_owner->SetVoiceCount (n); break;
        case 1: m_owner->SetUnisonCount (n); break;
        case 2: m_owner->SetOversampleRealtime (n); break;
        case 3: m_owner->SetOversampleRender (n); break;
        default: break;
    }
}

//==============================================================================
V_IMPLEMENT_CLASS_RECORD (VDSPAdaptor, VObject, "VDSPAdaptor")
VDSPAdaptor* VDSPAdaptor::New() { return nullptr; } // needs construction arguments
void VDSPAdaptor::InitializeClass() {}
void VDSPAdaptor::UninitializeClass() {}

VDSPAdaptor* VDSPAdaptor::ms_modClipboardInstance = nullptr;
VDSPAdaptor::RootFactory VDSPAdaptor::ms_rootFactory = nullptr;

void VDSPAdaptor::SetRootFactory (RootFactory factory) { ms_rootFactory = factory; }
VDSPAdaptor::RootFactory VDSPAdaptor::GetRootFactory() { return ms_rootFactory; }

int VDSPAdaptor::ChooseRootLevel (int maxVoices)
{
    const int probe = VFoundation::VCPUInfo::GetSIMDSupport();
    if (maxVoices > 7)
        return (probe >= 1 && probe <= 4) ? probe : 0;
    // Small voice counts run the SSE4.1 build, or the SSE2 one on a processor without SSE4.1.
    if (probe >= 2 && probe <= 4)
        return 2;
    return probe == 1 ? 1 : 0;
}

namespace
{
void logError (const juce::String& text) { juce::Logger::writeToLog ("VDSPAdaptor: " + text); }

void releaseRoot (IDSPRoot* root)
{
    if (root == nullptr)
        return;
    if (auto* object = dynamic_cast<VObject*> (root))
        object->Release();
    else
        delete root;
}

float numberOr0 (float v) { return v == v ? v : 0.0f; }
} // namespace

VDSPAdaptor::VDSPAdaptor (const char* engineName, const char* graphPath, VDSPEngineFlags& flags, int maxVoices,
                          int songInfoValue, int oversample, int blockLengthMax, int blockLength, float maxSampleRate,
                          float sampleRate, int inputChannels, int outputChannels, bool modEnabled)
    : VObject (TheClass()), m_songInfoValue (songInfoValue), m_maxVoices (maxVoices),
      m_blockLengthMaxInit (blockLengthMax), m_maxSampleRate (maxSampleRate), m_sampleRate (sampleRate),
      m_blockLength (blockLength), m_blockLengthMax (blockLengthMax), m_inputChannels (std::max (inputChannels, 0)),
      m_outputChannels (std::max (outputChannels, 0)), m_modEnabled (modEnabled), m_flags (flags)
{
    // Step 1
    m_oversampleCurrent = m_oversampleRealtime = m_oversampleRender = oversample;
    m_processLevel = 2;
    m_forceUpdate = true;
    m_prepared = false;
    m_ownStorage.resize (static_cast<size_t> (kOwnEventCapacity));
    for (int i = 0; i < kOwnEventCapacity; ++i)
        m_ownList.events[i] = reinterpret_cast<VstEvent*> (&m_ownStorage[static_cast<size_t> (i)]);

    // Step 2
    for (int k = 0; k < kInsertSlotCount; ++k)
        m_inserts.push_back (new VDSPNodeAdaptorMod (this, false, 0));
    m_arp = new VDSPNodeAdaptorMod (this, true, flags.SeqFeatureLevel());

    // Step 3
    IDSPRoot* root = nullptr;
    int rowVoices = 0; // the voices a generated graph's rows hold
    if (graphPath != nullptr)
    {
        VFoundation::VXMLFile file;
        if (! file.OpenFileForRead (graphPath, "root"))
        {
            logError (juce::String ("cannot read the graph file ") + graphPath);
            return;
        }
        VDSPGraphRoot* graphRoot = VDSPGraphRoot::New();
        if (! file.ReadObject ("DNA_Machine", graphRoot))
        {
            logError (juce::String ("no engine graph in ") + graphPath);
            graphRoot->Release();
            return;
        }
        root = graphRoot;
    }
    else
    {
        const int level = ChooseRootLevel (maxVoices);
        if (level == 0)
        {
            logError ("no supported processor level");
            return;
        }
        root = ms_rootFactory != nullptr ? ms_rootFactory (engineName != nullptr ? engineName : "", level) : nullptr;
        if (root == nullptr)
        {
            logError (juce::String ("no engine named ") + (engineName != nullptr ? engineName : "(null)"));
            return;
        }
        // A generated graph's rows hold a fixed number of voices; a part that
        // asks for more plays that many.
        const int voiceLimit = DSPRootFactory::EngineVoiceLimit (engineName);
        rowVoices = voiceLimit;
        if (voiceLimit > 0 && maxVoices > voiceLimit)
        {
            logError (juce::String ("the engine ") + engineName + " plays at most " + juce::String (voiceLimit)
                      + " voices; a part asked for " + juce::String (maxVoices) + " plays " + juce::String (voiceLimit));
            maxVoices = voiceLimit;
            m_maxVoices = voiceLimit;
        }
    }
    m_root.reset (root);

    // Step 4. The block context and every engine buffer are sized for the
    // largest oversampling factor: oversampled sub-blocks hold up to
    // block length x factor samples.
    m_rowLength = std::max (blockLengthMax, 8) * kMaxOversample;
    m_root->SetModFramework (modEnabled);
    if (VMidiInRoot* midi = m_root->GetMidiInRoot())
        midi->SetEngineFlags (flags);
    m_songInfo = m_root->GetSongInfo();
    // The vector workers of a dynamic graph's nodes address sample rows of 32
    // lanes, and node buffers and voice records are laid out by the block
    // context's maximum voice count: a dynamic graph is laid out for 32 lanes
    // whatever its part's voice count, which then limits the voices that play.
    // Likewise a generated graph is laid out for the rows it was built with
    // (its voice limit), so a part of fewer voices still plays.
    const int layoutVoices = graphPath != nullptr ? std::max (maxVoices, kDispatchRowLanes) : std::max (maxVoices, rowVoices);
    m_songInfo->Initialize (songInfoValue, layoutVoices, m_rowLength, maxSampleRate);
    for (auto* slot : m_inserts)
        slot->InitializeSongInfo (m_songInfo);
    m_arp->InitializeSongInfo (m_songInfo);

    // Step 5
    m_oversampleRealtime = GetOversampleRealtime();
    m_oversampleRender = GetOversampleRender();
    m_songInfo->SetOversample (m_oversampleRealtime);
    m_songInfo->SetKillThreshold (flags.m_flags[5]);
    SetOversampleCurrent (m_oversampleRealtime);
    SetSampleRate (sampleRate);
    SetBlockLength (blockLength);
    InitializeSongInfo();
    if (layoutVoices > maxVoices)
        m_root->SetVoiceCount (maxVoices);

    // Step 6
    int params = 0, paramOuts = 0, audioIns = 0, audioOuts = 0;
    m_root->GetPortCount (params, paramOuts, audioIns, audioOuts);
    if (params > kMaxParameters)
    {
        logError (juce::String ("the engine has ") + juce::String (params) + " parameters; only the first "
                  + juce::String (kMaxParameters) + " are reachable");
        params = kMaxParameters;
    }
    m_paramCount = std::max (params, 0);
    const size_t row = static_cast<size_t> (m_rowLength);
    const float rate = m_songInfo->m_sampleRate;
    const float osRate = m_songInfo->m_internalSampleRate;

    m_inResamplerCount = std::min (m_inputChannels, audioIns);
    m_inResamplers.reset (new ResamplerFixed[static_cast<size_t> (std::max (m_inResamplerCount, 0))]);
    m_engineInRows = std::max (m_inputChannels, audioIns);
    m_engineIn.assign (row * static_cast<size_t> (m_engineInRows), 0.0f);
    m_engineInPtrs.assign (static_cast<size_t> (m_inputChannels), nullptr);
    for (int r = 0; r < audioIns; ++r)
    {
        m_root->SetAudioInPtr (r, m_engineIn.data() + row * static_cast<size_t> (r));
        if (r < m_inputChannels)
            m_engineInPtrs[static_cast<size_t> (r)] = m_root->GetAudioIn (r);
    }

    m_outResamplerCount = std::min (m_outputChannels, audioOuts);
    m_outResamplers.reset (new ResamplerFixed[static_cast<size_t> (std::max (m_outResamplerCount, 0))]);
    m_engineOutRows = std::max (m_outputChannels, audioOuts);
    m_engineOut.assign (row * static_cast<size_t> (m_engineOutRows), 0.0f);
    m_engineOutPtrs.assign (static_cast<size_t> (m_outputChannels), nullptr);
    for (int r = 0; r < audioOuts; ++r)
    {
        m_root->SetAudioOutPtr (r, outRow (r));
        if (r < m_outputChannels)
            m_engineOutPtrs[static_cast<size_t> (r)] = m_root->GetAudioOut (r);
    }
    // Planned first for the largest ratio so that later rate changes never
    // grow the resamplers' buffers.
    for (int r = 0; r < m_inResamplerCount; ++r)
    {
        m_inResamplers[static_cast<size_t> (r)].Init (rate, rate * kMaxOversample, m_rowLength);
        m_inResamplers[static_cast<size_t> (r)].UpdateSampleRate (rate, osRate);
    }
    for (int r = 0; r < m_outResamplerCount; ++r)
    {
        m_outResamplers[static_cast<size_t> (r)].Init (rate * kMaxOversample, rate, m_rowLength);
        m_outResamplers[static_cast<size_t> (r)].UpdateSampleRate (osRate, rate);
    }
    m_resampledIn.assign (row * static_cast<size_t> (m_inResamplerCount), 0.0f);
    m_resampledOut.assign (row * static_cast<size_t> (m_outResamplerCount), 0.0f);

    // Step 7
    for (int i = 0; i < m_paramCount; ++i)
        m_target[i] = m_current[i] = m_root->GetParameter01 (i);
    m_prepared = true;
    m_forceUpdate = false;
    m_clipValues.assign (static_cast<size_t> (m_paramCount), 0.0f);
    m_clipInserts.assign (static_cast<size_t> (kInsertSlotCount * kClipboardColumns), 0.0f);
    m_clipSource = m_clipVia = -1;
    m_clipFilled = false;

    // Step 8
    m_idxAuxMode1 = m_root->GetParameterIndexForName ("AuxMode1");
    m_idxFxLevel1 = m_root->GetParameterIndexForName ("FxLevel1");
    m_idxAuxMode2 = m_root->GetParameterIndexForName ("AuxMode2");
    m_idxFxLevel2 = m_root->GetParameterIndexForName ("FxLevel2");
    m_idxMasterVolume = m_root->GetParameterIndexForName ("MasterVolume");
    for (int k = 0; k < kInsertSlotCount; ++k)
    {
        char name[32];
        std::snprintf (name, sizeof (name), "FxPower%d", k + 1);
        m_idxFxPower[k] = m_root->GetParameterIndexForName (name);
    }
    m_idxGlobalFxPower = m_root->GetParameterIndexForName ("GlobalFxPower");
    m_idxGlobalArpPower = m_root->GetParameterIndexForName ("GlobalArpPower");
    m_idxHold = m_root->GetParameterIndexForName ("Hold");
    for (int* index : { &m_idxAuxMode1, &m_idxFxLevel1, &m_idxAuxMode2, &m_idxFxLevel2, &m_idxMasterVolume,
                        &m_idxGlobalFxPower, &m_idxGlobalArpPower, &m_idxHold })
        if (*index >= m_paramCount)
            *index = -1;
    for (int& index : m_idxFxPower)
        if (index >= m_paramCount)
            index = -1;

    // Step 9
    juce::String resourcePath;
    if (graphPath != nullptr)
    {
        const juce::String path (graphPath);
        const int slash = path.lastIndexOfChar ('/');
        resourcePath = slash >= 0 ? path.substring (0, slash) : juce::String();
    }
    if (VMidiInRoot* midi = m_root->GetMidiInRoot())
        midi->SetResourcePath (0, resourcePath.toRawUTF8());
    if (IDSPGraph* graph = m_root->GetGraph())
        graph->UpdateResourcePaths();
}

VDSPAdaptor::~VDSPAdaptor()
{
    m_songInfo = nullptr;
    if (ms_modClipboardInstance == this)
        ms_modClipboardInstance = nullptr;
    releaseSlots();
    releaseRoot (m_root.release());
}

void VDSPAdaptor::releaseSlots()
{
    for (auto* slot : m_inserts)
        slot->Release();
    m_inserts.clear();
    if (m_arp != nullptr)
        m_arp->Release();
    m_arp = nullptr;
}

//==============================================================================
void VDSPAdaptor::SetParameterValue01 (int i, float v)
{
    m_root->SetParameter (i, v);
    m_target[i] = v;
    m_current[i] = v;
}

void VDSPAdaptor::SetParameterValue01Smooth (int i, float v)
{
    if (! m_flags.m_flags[2] || (m_smoothIndex != -1 && m_smoothIndex != i))
    {
        SetParameterValue01 (i, v);
        return;
    }
    if (std::fabs (m_target[i] - v) >= 1e-6f)
    {
        m_target[i] = v;
        m_smoothIndex = i;
    }
}

SPortControlIn* VDSPAdaptor::GetControlInPort (int i) const
{
    if (m_root == nullptr || i < 0 || i >= m_paramCount)
        return nullptr;
    return m_root->GetControlInPort (i);
}

int VDSPAdaptor::GetParameterSnapMode (int i) const
{
    SPortControlIn* port = GetControlInPort (i);
    if (port == nullptr || port->GetConvert() == nullptr)
        return 0;
    return port->GetConvert()->GetSnapMode();
}

VMidiInRoot* VDSPAdaptor::GetMidiInRoot() const { return m_root->GetMidiInRoot(); }

void VDSPAdaptor::GetParameterName (int i, VString& name) const
{
    if (i < 0 || i >= m_paramCount)
        name = "-";
    else
        name = m_root->GetParameterName (i);
}

void VDSPAdaptor::GetParameterNameMod (int slot, int i, VString& name) const
{
    ITransmod* transmod = m_root->GetTransmod();
    const int slots = transmod != nullptr ? transmod->GetModCount() : 0;
    if (i < 0 || slot < 0 || i >= m_paramCount || slot >= slots)
    {
        name = "-";
        return;
    }
    char text[160];
    std::snprintf (text, sizeof (text), "%sMod%d", m_root->GetParameterName (i), slot);
    name = text;
}

void VDSPAdaptor::GetParameterOutName (int i, VString& name) const { name = m_root->GetParameterOutName (i); }

void VDSPAdaptor::GetParameterInformation (SParameterInfo& info, VDSPPortConvert::ConvertType type)
{
    if (m_root == nullptr)
        return;
    GetParameterInformation (GetControlInPort (info.m_index), info, type);
}

void VDSPAdaptor::GetParameterInformation (const SPortControlIn* port, SParameterInfo& info,
                                           VDSPPortConvert::ConvertType type)
{
    std::memset (info.m_name, 0, sizeof (info.m_name));
    std::memset (info.m_text, 0, sizeof (info.m_text));
    const bool inRange = info.m_index >= 0 && info.m_index < m_paramCount;
    if (port == nullptr)
    {
        if (inRange)
            std::snprintf (info.m_name, 64, "%s", m_root->GetParameterName (info.m_index));
        if (! info.m_valueSupplied)
            info.m_value01 = inRange ? GetParameterValue01 (info.m_index) : 0.0f;
        std::snprintf (info.m_text, 64, "%f", static_cast<double> (info.m_value01));
        return;
    }
    const bool supplied = info.m_valueSupplied != 0;
    if (! supplied)
        info.m_value01 = port->GetValue01();
    const float value = info.m_value01;
    if (value >= 0.0f && value <= 1.01f)
    {
        if (supplied)
            port->ConvertToText01Exact (value, info.m_text, 63, type);
        else
            port->ConvertToTextExact (port->GetValue(), info.m_text, 63, type);
    }
    else if (type == 1)
        std::snprintf (info.m_text, 64, "!!%f", static_cast<double> (value));
    std::snprintf (info.m_name, 64, "%s", inRange ? m_root->GetParameterName (info.m_index) : port->GetName());
}

void VDSPAdaptor::GetParameterInformationMod (int slot, SParameterInfo& info, VDSPPortConvert::ConvertType type,
                                              bool nameOnly)
{
    if (m_root == nullptr || ! m_modEnabled)
        return;
    ITransmod* transmod = m_root->GetTransmod();
    const int slots = transmod != nullptr ? transmod->GetModCount() : 0;
    const bool valid = info.m_index >= 0 && info.m_index < m_paramCount && slot >= 0 && slot < slots;
    SPortControlIn fallback;
    const SPortControlIn* port = valid ? m_root->GetControlInPort (info.m_index) : nullptr;
    if (port == nullptr)
        port = &fallback;
    std::memset (info.m_name, 0, sizeof (info.m_name));
    if (! nameOnly)
    {
        std::memset (info.m_text, 0, sizeof (info.m_text));
        const bool supplied = info.m_valueSupplied != 0;
        if (! supplied)
            info.m_value01 = valid ? m_root->GetParameterMod01 (slot, info.m_index) : 0.0f;
        const float value = info.m_value01;
        if (value >= 0.0f && value <= 1.01f)
            port->ConvertToText01Exact (value, info.m_text, 63, type);
        else if (type == 1)
            std::snprintf (info.m_text, 64, "!!%f", static_cast<double> (value));
    }
    const char* base = valid ? m_root->GetParameterName (info.m_index) : port->GetName();
    std::snprintf (info.m_name, 64, "%sMod%d", base != nullptr ? base : "", slot + 1);
}

void VDSPAdaptor::SetParameterInformation (SParameterInfo& info)
{
    SPortControlIn* port = m_root != nullptr ? GetControlInPort (info.m_index) : nullptr;
    if (port == nullptr)
    {
        info.m_value01 = 0.0f;
        return;
    }
    info.m_value01 = port->GetValue01FromValue (port->ConvertFromText (info.m_text));
    SetParameterValue01 (info.m_index, info.m_value01);
}

void VDSPAdaptor::SetParameterInformationMod (int, SParameterInfo& info)
{
    SPortControlIn* port = m_root != nullptr ? GetControlInPort (info.m_index) : nullptr;
    info.m_value01 = port != nullptr ? port->GetValue01FromValue (port->ConvertFromText (info.m_text)) : 0.0f;
}

//==============================================================================
void VDSPAdaptor::ModClear (int slot)
{
    for (int i = 0; i < m_paramCount; ++i)
        ClearParameterValueMod (slot, i);
}

void VDSPAdaptor::ModClearAll()
{
    ITransmod* transmod = m_root->GetTransmod();
    const int slots = transmod != nullptr ? transmod->GetModCount() : 0;
    for (int s = 0; s < slots; ++s)
        ModClear (s);
}

void VDSPAdaptor::ModCopy (int slot)
{
    ms_modClipboardInstance = this;
    m_clipFilled = true;
    ITransmod* transmod = m_root->GetTransmod();
    if (slot == -1 || transmod == nullptr)
        m_clipSource = m_clipVia = -1;
    else
    {
        m_clipSource = transmod->GetModSourceIndex (0, slot);
        m_clipVia = transmod->GetModSourceIndex (1, slot);
    }
    for (int i = 0; i < m_paramCount; ++i)
        m_clipValues[static_cast<size_t> (i)] =
            slot == -1 ? GetParameterValue01 (i) : GetParameterValueMod01 (i, slot) - GetParameterValue01 (i);
    std::fill (m_clipInserts.begin(), m_clipInserts.end(), 0.0f);
    for (int k = 0; k < kInsertSlotCount; ++k)
        if (auto* state = m_inserts[static_cast<size_t> (k)]->GetNodeUI())
            for (int j = 0; j < std::min (state->GetParameterCount(), int (kClipboardColumns)); ++j)
                m_clipInserts[static_cast<size_t> (k * kClipboardColumns + j)] =
                    slot == -1 ? state->GetParameterValue01 (j) : state->GetParameterValueMod01 (j, slot);
}

void VDSPAdaptor::ModPaste (int slot, bool withSources)
{
    const VDSPAdaptor* clip = ms_modClipboardInstance;
    if (clip == nullptr)
        return;
    ITransmod* transmod = m_root->GetTransmod();
    if (slot != -1 && withSources && clip->m_clipSource != -1 && clip->m_clipVia != -1 && transmod != nullptr)
    {
        transmod->SetModSourceIndex (0, slot, clip->m_clipSource);
        transmod->SetModSourceIndex (1, slot, clip->m_clipVia);
    }
    // A clipboard from a part with another parameter count pastes what both have.
    const int count = std::min (m_paramCount, static_cast<int> (clip->m_clipValues.size()));
    for (int i = 0; i < count; ++i)
    {
        const float v = clip->m_clipValues[static_cast<size_t> (i)];
        if (slot == -1)
            SetParameterValue01 (i, v);
        else
            SetParameterValueMod01 (i, slot, GetParameterValue01 (i) + v);
    }
    for (int k = 0; k < kInsertSlotCount; ++k)
        if (auto* state = m_inserts[static_cast<size_t> (k)]->GetNodeUI())
            for (int j = 0; j < std::min (state->GetParameterCount(), int (kClipboardColumns)); ++j)
            {
                const float v = clip->m_clipInserts[static_cast<size_t> (k * kClipboardColumns + j)];
                if (slot == -1)
                    state->SetParameterValue01 (j, v);
                else
                    state->SetParameterValueMod01 (j, slot, v);
            }
    if (withSources)
        m_root->SetModSources();
}

void VDSPAdaptor::swapValues (IDSPAdaptor2& target, int count, int a, int b)
{
    for (int i = 0; i < count; ++i)
    {
        const float va = a == -1 ? target.GetParameterValue01 (i) : target.GetParameterValueMod01 (i, a);
        const float vb = b == -1 ? target.GetParameterValue01 (i) : target.GetParameterValueMod01 (i, b);
        if (a == -1)
            target.SetParameterValue01 (i, vb);
        else
            target.SetParameterValueMod01 (i, a, vb);
        if (b == -1)
            target.SetParameterValue01 (i, va);
        else
            target.SetParameterValueMod01 (i, b, va);
    }
}

void VDSPAdaptor::ModSwap (int a, int b)
{
    if (a == -1 && b == -1)
        return;
    ITransmod* transmod = m_root->GetTransmod();
    if (a != -1 && b != -1 && transmod != nullptr)
    {
        const int sa = transmod->GetModSourceIndex (0, a), va = transmod->GetModSourceIndex (1, a);
        const int sb = transmod->GetModSourceIndex (0, b), vb = transmod->GetModSourceIndex (1, b);
        transmod->SetModSourceIndex (0, a, sb);
        transmod->SetModSourceIndex (1, a, vb);
        transmod->SetModSourceIndex (0, b, sa);
        transmod->SetModSourceIndex (1, b, va);
        m_root->SetModSources();
    }
    swapValues (*this, m_paramCount, a, b);
    for (auto* slot : m_inserts)
        if (auto* state = slot->GetNodeUI())
            swapValues (*state, state->GetParameterCount(), a, b);
    if (auto* state = m_arp->GetNodeUI())
        swapValues (*state, state->GetParameterCount(), a, b);
}

//==============================================================================
int VDSPAdaptor::GetVoiceCount() const { return m_songInfo->m_voiceCount; }
int VDSPAdaptor::GetUnisonCount() const { return m_songInfo->m_unisonCount; }

void VDSPAdaptor::SetSampleRate (float rate)
{
    if (rate == m_sampleRate && ! m_forceUpdate)
        return;
    m_sampleRate = rate;
    m_prepared = false;
    m_songInfo->SetSampleRate (rate);
    prepareNow();
}

void VDSPAdaptor::SetBlockLengthMax (int n)
{
    if (n == m_blockLengthMax && ! m_forceUpdate)
        return;
    // The buffers keep their construction size: a larger maximum is limited to it.
    n = std::max (1, std::min (n, m_blockLengthMaxInit));
    m_prepared = false;
    m_blockLengthMax = n;
    m_blockLength = std::min (m_blockLength, n);
    m_songInfo->SetBlockLengthMax (std::max (n, 8) * kMaxOversample);
    m_songInfo->SetBlockLength (m_blockLength, true);
    prepareNow();
}

void VDSPAdaptor::SetBlockLength (int n)
{
    n = std::max (1, std::min (n, m_blockLengthMax));
    if (n == m_blockLength && ! m_forceUpdate)
        return;
    m_blockLength = n;
    m_songInfo->SetBlockLength (n, true);
}

void VDSPAdaptor::SetOversampleCurrent (int n)
{
    n = std::max (1, std::min (n, int (kMaxOversample)));
    if (n == m_oversampleCurrent && ! m_forceUpdate)
        return;
    m_prepared = false;
    m_oversampleCurrent = n;
    m_songInfo->SetOversample (n);
    prepareNow();
}

void VDSPAdaptor::prepareNow()
{
    // Rate changes come while the part is not processing: preparing here
    // keeps the graph's re-preparation (which may allocate) off the audio
    // thread. Process still prepares a part that was left unprepared.
    if (! m_forceUpdate && m_root != nullptr)
        UpdateSampleRate();
}

void VDSPAdaptor::SetOversampleRealtime (int n)
{
    m_oversampleRealtime = std::max (1, std::min (n, int (kMaxOversample)));
    if (m_processLevel != 4)
        SetOversampleCurrent (m_oversampleRealtime);
}

void VDSPAdaptor::SetOversampleRender (int n)
{
    m_oversampleRender = std::max (1, std::min (n, int (kMaxOversample)));
    if (m_processLevel == 4)
        SetOversampleCurrent (m_oversampleRender);
}

void VDSPAdaptor::SetProcessLevel (int level)
{
    const int mapped = level == 4 ? 4 : 2;
    if (mapped == m_processLevel)
        return;
    m_processLevel = mapped;
    SetOversampleCurrent (mapped == 4 ? m_oversampleRender : m_oversampleRealtime);
}

void VDSPAdaptor::InitializeSongInfo()
{
    if (m_root == nullptr)
        return;
    m_prepared = false;
    m_root->InitializeSongInfo();
    m_root->PrepareForStreaming();
    for (auto* slot : m_inserts)
        slot->InitializeSongInfo (m_songInfo);
    m_arp->InitializeSongInfo (m_songInfo);
}

void VDSPAdaptor::UpdateSampleRate()
{
    if (m_root != nullptr)
    {
        m_root->PrepareForStreaming();
        const float rate = m_songInfo->m_sampleRate;
        const float osRate = m_songInfo->m_internalSampleRate;
        for (int r = 0; r < m_inResamplerCount; ++r)
            m_inResamplers[static_cast<size_t> (r)].UpdateSampleRate (rate, osRate);
        for (int r = 0; r < m_outResamplerCount; ++r)
            m_outResamplers[static_cast<size_t> (r)].UpdateSampleRate (osRate, rate);
        m_streamPosition = 0;
        m_cellOpen = false;
        if (! m_flags.m_flags[0])
            for (auto* slot : m_inserts)
            {
                slot->PrepareStream (m_songInfo);
                slot->Reset();
            }
    }
    m_prepared = true;
}

VObject* VDSPAdaptor::GetSerializable() const
{
    return m_root != nullptr ? dynamic_cast<VDSPGraphRoot*> (m_root.get()) : nullptr;
}

void VDSPAdaptor::SetSongGate (float gate)
{
    if (gate != m_songGate)
        m_arp->Reset();
    m_songGate = gate;
    if (m_root != nullptr)
        if (VMidiInRoot* midi = m_root->GetMidiInRoot())
            midi->SetSongGate (gate);
}

void VDSPAdaptor::Suspend()
{
    if (m_root != nullptr)
        if (VMidiInRoot* midi = m_root->GetMidiInRoot())
            midi->AllSoundOff();
    m_queuedCount = 0;
    m_queuedEventTotal = 0;
}

void VDSPAdaptor::Resume()
{
    // Streaming starts again as from a fresh instance: prepared anew (the
    // grid at the stream's start, the random sequences at their seeds) and
    // the part asleep until its next note.
    m_streamPosition = 0;
    m_cellOpen = false;
    m_vu[0] = m_vu[1] = 0.0f;
    m_quietSamples = kAsleepFromTheStart;
    m_asleep = true;
    m_wokenFromSleep = m_wokenBeforeEvent = false;
    if (m_root != nullptr)
    {
        m_songInfo->SetSongPhase (0.0);
        m_songInfo->m_clockCountdown = 0;
        m_root->Reset();
        UpdateSampleRate();
        for (int r = 0; r < m_inResamplerCount; ++r)
            m_inResamplers[static_cast<size_t> (r)].Reset();
        for (int r = 0; r < m_outResamplerCount; ++r)
            m_outResamplers[static_cast<size_t> (r)].Reset();
    }
    m_arp->Reset();
    for (auto* slot : m_inserts)
        slot->Reset();
}

//==============================================================================
// Block processing
//==============================================================================
void VDSPAdaptor::StoreEvents (VstEvents* list)
{
    if (list == nullptr || list->numEvents <= 0 || m_queuedCount >= kMaxQueuedLists)
        return;
    m_queued[m_queuedCount] = list;
    m_readPos[m_queuedCount] = 0;
    ++m_queuedCount;
    m_queuedEventTotal += list->numEvents;
    for (int i = 0; i < list->numEvents; ++i)
    {
        VstEvent* e = list->events[i];
        if (e == nullptr || e->type != kVstMidiType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*> (e);
        const int status = static_cast<unsigned char> (midi->midiData[0]) & 0xF0;
        if (status == 0x80 || (status == 0x90 && midi->midiData[2] == 0))
            e->deltaFrames = std::max (e->deltaFrames - 2, 0);
    }
}

void VDSPAdaptor::ProcessBlank (float**, float** outputs, int channelCount, int sampleCount, bool replace)
{
    if (! replace || channelCount <= 0 || outputs == nullptr)
        return;
    for (int c = 0; c < channelCount; ++c)
        if (outputs[c] != nullptr)
            std::fill (outputs[c], outputs[c] + std::max (sampleCount, 0), 0.0f);
}

float VDSPAdaptor::summed (int index, int voice, float absent) const
{
    return index >= 0 ? m_root->GetParameterSummed01 (index, voice) : absent;
}

void VDSPAdaptor::Process (float**, float** outputs, int sampleCount, bool replace, ITickCallback* callback,
                           bool skipWhenSilent, const int* sharedCuts, int sharedCutCount)
{
    BlockRun run;
    if (! BeginBlock (run, outputs, sampleCount, replace, callback, skipWhenSilent, sharedCuts, sharedCutCount))
    {
        // A pad that sleeps through the block writes silence.
        if (replace && m_root != nullptr)
            for (int c = 0; c < 2; ++c)
                std::fill (outputs[c], outputs[c] + std::max (sampleCount, 0), 0.0f);
        return;
    }
    while (NextSubBlock (run))
    {
        m_root->ProcessNodes();
        FinishSubBlock (run);
    }
}

bool VDSPAdaptor::BeginBlock (BlockRun& run, float** outputs, int sampleCount, bool replace, ITickCallback* callback,
                              bool skipWhenSilent, const int* sharedCuts, int sharedCutCount)
{
    run = BlockRun {};
    run.ended = true;
    if (m_root == nullptr)
    {
        m_queuedCount = 0;
        m_queuedEventTotal = 0;
        return false;
    }
    if (! m_prepared)
        UpdateSampleRate();

    m_ownDispatched = 0;
    m_deliveredCount = 0;
    m_arpPosition = 0;
    m_ownList.numEvents = 0;
    if (m_queuedCount < kMaxQueuedLists)
    {
        m_queued[m_queuedCount] = m_ownList.AsList();
        m_readPos[m_queuedCount] = 0;
        ++m_queuedCount;
    }

    const bool arpOn = m_idxGlobalArpPower >= 0 && m_root->GetParameterSummed01 (m_idxGlobalArpPower, 0) >= 0.5f;
    if (! arpOn && m_arpOn)
        m_arp->Reset();
    m_arpOn = arpOn ? 1 : 0;
    if (! arpOn)
        m_songInfo->m_arpVoiceIndex = -1;

    if (skipWhenSilent && sleepThroughBlock (sampleCount, callback))
    {
        m_queuedEventTotal = 0;
        m_queuedCount = 0;
        return false;
    }
    if (replace)
        for (int c = 0; c < 2; ++c)
            std::fill (outputs[c], outputs[c] + std::max (sampleCount, 0), 0.0f);

    run.outputs = outputs;
    run.sampleCount = sampleCount;
    run.keep = replace ? 0.0f : 1.0f;
    run.callback = callback;
    run.skipWhenSilent = skipWhenSilent;
    run.sharedCuts = sharedCuts;
    run.sharedCutCount = sharedCuts != nullptr ? sharedCutCount : 0;
    run.freshStart = ! m_cellOpen;
    run.ended = false;
    return true;
}

bool VDSPAdaptor::NextSubBlock (BlockRun& run)
{
    if (run.ended)
        return false;
    // Sub-blocks follow a grid of cells of one block length anchored to the
    // stream, not to the host block: a host block that ends inside a cell
    // leaves the cell open, and the next block's first sub-block continues it
    // with the targets and steps the cell began with. Events and clock ticks
    // still cut sub-blocks where they fall, but only a sub-block that delivers
    // events begins afresh: a cut alone (a clock tick, another pad's event on
    // the shared grid) splits the cell and changes nothing of what it plays,
    // as a host block's end inside it does not. Where a tick lands is worked
    // out from the song position at each sub-block's start and may move by a
    // sample with the host's block sizes; a fresh start there moved the ramps'
    // targets with it.
    SongInfo& info = *m_songInfo;
    while (run.start < run.sampleCount)
    {
        const int cell = m_blockLength > 0 ? static_cast<int> (m_streamPosition % m_blockLength) : 0;
        int end = std::min (run.start + (m_blockLength - cell), run.sampleCount);

        // A shared cut ends the sub-block before the tick and the events are
        // looked at, so that a tick or an event beyond it stays for the next
        // sub-block; the cell goes on through it.
        while (run.nextShared < run.sharedCutCount && run.sharedCuts[run.nextShared] <= run.start)
            ++run.nextShared;
        if (run.nextShared < run.sharedCutCount && run.sharedCuts[run.nextShared] < end)
            end = run.sharedCuts[run.nextShared];

        // The next 96-per-quarter-note tick ends the sub-block.
        const double t = info.m_songPhase * 96.0;
        double x = static_cast<double> (static_cast<int> (static_cast<float> (t))) - t + 1.0;
        if (info.m_clockCountdown > 0)
            x += 1.0;
        const int tick = std::max (0, run.start + static_cast<int> (static_cast<float> (
                                                  static_cast<double> (info.m_sampleRate) * x / 96.0
                                                  * static_cast<double> (info.m_secondsPerQuarterNote))));
        const bool tickDue = tick <= end;
        if (tickDue)
            end = tick;

        if (m_flags.m_flags[2])
        {
            if (run.callback != nullptr)
                run.callback->TickCallback();
            // The smoothed parameter moves once per cell, not once more for
            // the part of a cell that a host block's end split off.
            const int s = run.freshStart || cell == 0 ? m_smoothIndex : -1;
            if (s >= 0 && s < m_paramCount)
            {
                const float target = m_target[s];
                float current = m_current[s];
                if (std::fabs (target - current) < 0.001f)
                {
                    current = target;
                    m_smoothIndex = -1;
                }
                else
                    current += 0.03f * (target - current);
                m_current[s] = current;
                m_root->SetParameterFastNoUpdate (s, current);
            }
        }

        m_arp->ProcessCommon (&info);
        const int delivered = m_deliveredCount;
        end = AudioDispatchPendingEvents (run.start, end, run.sampleCount, run.callback);
        info.SetBlockLength (std::max (0, std::min (m_blockLength, end - m_arpPosition)), false);
        end = AudioProcessArp (run.start, end);
        // The clock counts down from the tick only when the sub-block reaches
        // it: an event just before the tick ends the sub-block first, and the
        // next one finds the tick again.
        if (tickDue && end == tick)
            info.m_clockCountdown = 2;
        if (m_deliveredCount != delivered)
            run.freshStart = true; // events at this sub-block's start begin it afresh
        const int w = std::min (m_blockLength, end - run.start);
        if (w <= 0 || w * m_oversampleCurrent <= 0)
        {
            // The event or tick due at the start goes out with the next pass; a
            // pass that cannot move on at all ends the block.
            if (++run.stalls > 8)
                break;
            continue;
        }
        run.stalls = 0;
        info.SetBlockLength (w, false);
        info.SetRampSpan (m_blockLength - cell);
        info.m_cellContinues = ! run.freshStart && cell != 0;
        m_streamPosition += w;
        m_cellOpen = m_blockLength > 0 && m_streamPosition % m_blockLength != 0;
        // A cell ends on the grid only. A sub-block cut short by an event or
        // a tick does not end it: the host block that ends just before an
        // event at the next block's first sample cannot know of the event,
        // and leaves its cell open; a cut inside a block must do the same, or
        // work done once per cell (the voices' levels) would run once more or
        // less depending on where the host's blocks begin.
        info.m_cellEnds = m_blockLength <= 0 || m_streamPosition % m_blockLength == 0;
        run.freshStart = false;

        // The pad falls asleep only where a cell of the grid begins, which
        // every layout of host blocks shares: where its voices stop (and
        // what their filters hold when they next run) then does not depend
        // on the host's block sizes.
        if (cell == 0 || m_blockLength <= 0)
            m_asleep = m_asleep || m_quietSamples >= quietHoldSamples();

        // A pad woken from sleep by a note-on in this block sleeps on until
        // the sub-block that delivers the note, so that what it plays does
        // not depend on where the host block began. (A pad that was still
        // sounding plays on up to the note.)
        if (m_deliveredCount != 0)
            m_wokenBeforeEvent = false;
        else if (run.start == 0 && m_wokenFromSleep)
            m_wokenBeforeEvent = true;
        if (run.start == 0)
            m_wokenFromSleep = false;
        if (run.skipWhenSilent && (IsAsleep() || m_wokenBeforeEvent))
        {
            // A sleeping pad hears no clock tick; its song position runs on.
            info.m_clockCountdown = 0;
            advanceSongPhase (w);
            run.start += w;
            continue;
        }
        info.m_streamSample = (m_streamPosition - w) * m_oversampleCurrent;
        run.length = w;
        return true;
    }

    info.SetBlockLength (m_blockLength, false);
    info.m_cellContinues = false;
    info.m_cellEnds = true;
    m_queuedEventTotal = 0;
    m_queuedCount = 0;
    run.ended = true;
    return false;
}

void VDSPAdaptor::FinishSubBlock (BlockRun& run)
{
    const int w = run.length;
    if (! m_flags.m_flags[0])
        AudioProcessFX();
    advanceSongPhase (w);
    AudioResampleProcessToOutputs (run.outputs, run.start, run.keep);
    trackQuiet (w);
    run.start += w;
}

int VDSPAdaptor::quietHoldSamples() const
{
    const float rate = m_songInfo != nullptr ? m_songInfo->m_sampleRate : 48000.0f;
    return static_cast<int> ((m_insertsOn ? kQuietHoldInsertsSeconds : kQuietHoldSeconds) * rate);
}

void VDSPAdaptor::trackQuiet (int samples)
{
    // A voice whose key is still held (or sustained) keeps the pad awake
    // whatever its level, so that a sound that starts or returns after a
    // quiet stretch while the key is down is never skipped. (A released
    // voice that has fallen silent the MIDI root culls by itself.)
    bool held = false;
    if (VMidiInRoot* midi = m_root->GetMidiInRoot())
    {
        auto& pool = midi->GetVoicePool();
        for (int v = 0; v < pool.GetVoiceRecordCount() && ! held; ++v)
            held = pool.GetVoiceRecord (v).isHeld();
    }
    if (held)
    {
        m_quietSamples = 0;
        return;
    }
    // The last loud sample of what the sub-block wrote (engine rate, both
    // rows): the quiet count is exact to the sample, so it does not depend on
    // how the host's blocks cut the stream.
    const int n = samples * m_oversampleCurrent;
    int lastLoud = -1;
    for (int r = 0; r < std::min (m_engineOutRows, 2); ++r)
    {
        const float* row = outRow (r);
        for (int i = n - 1; i > lastLoud; --i)
            if (std::fabs (row[i]) >= kQuietLevel)
            {
                lastLoud = i;
                break;
            }
    }
    if (lastLoud >= 0)
        m_quietSamples = samples - 1 - lastLoud / std::max (m_oversampleCurrent, 1);
    else
        m_quietSamples = std::min (m_quietSamples, std::numeric_limits<int>::max() / 2) + samples;
}

bool VDSPAdaptor::sleepThroughBlock (int sampleCount, ITickCallback* callback)
{
    // A sleeping pad with nothing to deliver, no arpeggiator running and no
    // parameter gliding skips the block whole: the sub-block loop would skip
    // every sub-block of it anyway. Only the host-parameter ticks run, one
    // per sub-block.
    if (! IsAsleep() || m_arpOn || m_smoothIndex >= 0 || m_arp->ArpeggiatorHasQueuedEntries())
        return false;
    for (int q = 0; q < m_queuedCount; ++q)
        if (m_queued[q] != nullptr && m_readPos[q] < m_queued[q]->numEvents)
            return false;
    if (m_flags.m_flags[2] && callback != nullptr && m_blockLength > 0)
        for (int start = 0; start < sampleCount; start += m_blockLength)
            callback->TickCallback();
    // The stream's grid and song position run on while the pad sleeps, as
    // they do through the sub-blocks a sleeping pad skips, so that where its
    // next note falls on the grid does not depend on how the host cut the
    // silence before it into blocks.
    m_streamPosition += sampleCount;
    m_cellOpen = m_blockLength > 0 && m_streamPosition % m_blockLength != 0;
    m_songInfo->m_clockCountdown = 0;
    advanceSongPhase (sampleCount);
    return true;
}

void VDSPAdaptor::advanceSongPhase (int hostSamples)
{
    SongInfo& info = *m_songInfo;
    info.m_songPhase += static_cast<double> (hostSamples * info.m_oversample)
                        * static_cast<double> (info.m_inverseInternalSampleRate)
                        * static_cast<double> (info.m_quarterNotesPerSecond);
}

void VDSPAdaptor::deliver (VstEvent* event, bool own, ITickCallback* callback)
{
    if (event->type != kVstMidiType)
        return;
    auto* midi = reinterpret_cast<VstMidiEvent*> (event);
    const auto* bytes = reinterpret_cast<const unsigned char*> (midi->midiData);
    ++m_deliveredCount;
    if (own)
        ++m_ownDispatched;
    if (m_arpOn && ! own && ! m_arp->SetMidi (bytes))
        return;
    if ((bytes[0] & 0xF0) == 0xB0 && bytes[1] == 64 && m_idxHold >= 0)
    {
        SetParameterValue01 (m_idxHold, static_cast<float> (bytes[2]) / 127.0f);
        if (callback != nullptr)
            callback->InvalidateParameter (m_idxHold);
    }
    if (VMidiInRoot* root = m_root->GetMidiInRoot())
        root->SetMidi (bytes, 3, 0);
}

int VDSPAdaptor::AudioDispatchPendingEvents (int start, int end, int sampleCount, ITickCallback* callback)
{
    VstEvents* ownList = m_ownList.AsList();
    for (int q = 0; q < m_queuedCount; ++q)
    {
        VstEvents* list = m_queued[q];
        const bool own = list == ownList;
        while (m_readPos[q] < list->numEvents)
        {
            VstEvent* e = list->events[m_readPos[q]];
            if (e == nullptr)
            {
                ++m_readPos[q];
                continue;
            }
            const int d = e->deltaFrames;
            if (d < end && d > start)
            {
                end = d;
                break;
            }
            if (d <= start)
            {
                deliver (e, own, callback);
                ++m_readPos[q];
                continue;
            }
            if (d >= sampleCount && sampleCount > 0)
            {
                e->deltaFrames = sampleCount - 1; // late events play on the block's last sample
                if (sampleCount - 1 >= end)
                    break;
                continue;
            }
            break; // due in a later sub-block
        }
    }
    return end;
}

int VDSPAdaptor::AudioProcessArp (int start, int end)
{
    const int n = m_songInfo->m_hostBlockLength;
    float o[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    VMidiInRoot* midi = m_root->GetMidiInRoot();
    static const int sources[4] = { VMidiInRoot::kSrcStepSeqBi, VMidiInRoot::kSrcStepSeq1Bi,
                                    VMidiInRoot::kSrcStepSeq1Bi + 2, VMidiInRoot::kSrcStepSeq1Bi + 4 };
    if (! m_flags.m_flags[1])
    {
        m_arp->ProcessMidi (m_arpPosition, 0, nullptr, o);
        if (midi != nullptr)
            for (int s : sources)
            {
                midi->SetGlobalValue (s, -1.0f);
                midi->SetGlobalValue (s + 1, 0.0f);
            }
        return end;
    }
    if (n > 0)
    {
        // A switched-off arpeggiator still runs while its first voice has
        // queued entries, so that held notes finish.
        if (m_arpOn || m_arp->ArpeggiatorHasQueuedEntries())
            m_arp->ProcessMidi (m_arpPosition, n, m_ownList.AsList(), o);
        m_arpPosition += n;
        if (midi != nullptr)
            for (int k = 0; k < 4; ++k)
            {
                const float v = numberOr0 (o[k]);
                midi->SetGlobalValue (sources[k], 2.0f * v - 1.0f);
                midi->SetGlobalValue (sources[k] + 1, v);
            }
    }
    m_ownList.numEvents = std::min (m_ownList.numEvents, int (kOwnEventCapacity));
    if (m_ownDispatched < m_ownList.numEvents)
        end = std::min (end, std::max (start, m_ownList.events[m_ownDispatched]->deltaFrames));
    return end;
}

void VDSPAdaptor::AudioProcessFX()
{
    // The insert stage needs the four stereo pairs of rows 0-7.
    if (m_inserts.empty() || m_engineOutRows < 8)
        return;
    SongInfo& info = *m_songInfo;
    const int n = m_oversampleCurrent * info.m_hostBlockLength;
    if (n <= 0)
        return;

    const int v = info.m_newestVoice;
    const bool aux = m_idxAuxMode1 >= 0 && m_root->GetParameterSummed01 (m_idxAuxMode1, v) > 0.5f;
    const float level1 = summed (m_idxFxLevel1, v, 1.0f);
    const float level2 = summed (m_idxFxLevel2, v, 1.0f);

    float gain = 1.0f;
    if (m_idxMasterVolume >= 0)
    {
        const float pos = m_root->GetParameterSummed01 (m_idxMasterVolume, 0);
        const SPortControlIn* port = m_root->GetControlInPort (m_idxMasterVolume);
        float x = port != nullptr ? port->GetValueFromValue01 (pos) : pos;
        x = std::max (-126.0f, std::min (126.0f, x));
        const float i = std::floor (x);
        const float f = x - i;
        const float p = ((0.079440236f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f;
        gain = std::ldexp (p, static_cast<int> (i));
        if (gain < 0.02f)
            gain = 0.0f;
    }

    bool on[kInsertSlotCount] = {};
    const bool allOff = m_idxGlobalFxPower >= 0 && m_root->GetParameterSummed01 (m_idxGlobalFxPower, 0) < 0.5f;
    m_insertsOn = false;
    for (int k = 0; k < kInsertSlotCount; ++k)
    {
        on[k] = ! allOff && m_idxFxPower[k] >= 0 && m_root->GetParameterSummed01 (m_idxFxPower[k], 0) >= 0.5f;
        m_insertsOn = m_insertsOn || on[k];
    }

    float* M[2] = { outRow (0), outRow (1) };
    const bool hasS = m_outResamplerCount > 2;
    float* S[2] = { outRow (2), outRow (3) };
    float* F1[2] = { outRow (4), outRow (5) };
    float* F2[2] = { outRow (6), outRow (7) };
    const size_t bytes = sizeof (float) * static_cast<size_t> (n);

    auto runChain = [&] (int first, float** in, float** out) {
        VDSPNodeAdaptorMod* slot = m_inserts[static_cast<size_t> (first)];
        if (on[first])
        {
            const float* src[2] = { in[0], in[1] };
            slot->ProcessAnyIo22 (src, out);
        }
        else
        {
            std::memcpy (out[0], in[0], bytes);
            std::memcpy (out[1], in[1], bytes);
            slot->ProcessCommon (&info, false);
        }
        for (int k = first + 1; k < first + 3; ++k)
        {
            VDSPNodeAdaptorMod* next = m_inserts[static_cast<size_t> (k)];
            if (on[k])
            {
                const float* src[2] = { out[0], out[1] };
                next->ProcessAnyIo22 (src, out);
            }
            else
                next->ProcessCommon (&info, false);
        }
    };

    const float rampLength = 8.0f * static_cast<float> (m_blockLength);

    // Chain 1 and its mix (both channels ride the same wet and dry ramps)
    runChain (0, M, F1);
    {
        const float wet0 = m_fx1[0], dry0 = m_fx1[1];
        const float dw = (level1 - wet0) / rampLength, dd = ((1.0f - level1) - dry0) / rampLength;
        float wet = wet0, dry = dry0;
        if (wet + dw == wet && dry + dd == dry)
        {
            // Settled: the steps no longer move the gains, every sample has
            // the same ones (no running sum: four samples at a time).
            int s = 0;
            for (; s + 4 <= n; s += 4)
                for (int c = 0; c < 2; ++c)
                    store4 (F1[c] + s, load4 (F1[c] + s) * wet + load4 (M[c] + s) * dry);
            for (; s < n; ++s)
            {
                F1[0][s] = F1[0][s] * wet + M[0][s] * dry;
                F1[1][s] = F1[1][s] * wet + M[1][s] * dry;
            }
        }
        else
            for (int s = 0; s < n; ++s)
            {
                wet += dw;
                dry += dd;
                F1[0][s] = F1[0][s] * wet + M[0][s] * dry;
                F1[1][s] = F1[1][s] * wet + M[1][s] * dry;
            }
        if (hasS && ! aux)
            for (int c = 0; c < 2; ++c)
                for (int s = 0; s < n; ++s)
                    S[c][s] += F1[c][s];
        m_fx1[0] = wet;
        m_fx1[1] = dry;
    }

    // Chain 2 and the final mix
    float** X = hasS ? S : F1;
    runChain (3, X, F2);
    {
        const float a = (hasS && aux) ? 1.0f : 0.0f;
        const float wet0 = m_fx2[0], dry0 = m_fx2[1];
        const float dw = (level2 - wet0) / rampLength, dd = ((1.0f - level2) - dry0) / rampLength;
        float wet = wet0, dry = dry0;
        if (wet + dw == wet && dry + dd == dry)
        {
            int s = 0;
            for (; s + 4 <= n; s += 4)
                for (int c = 0; c < 2; ++c)
                    store4 (M[c] + s, (load4 (F2[c] + s) * wet + load4 (X[c] + s) * dry + load4 (F1[c] + s) * a) * gain);
            for (; s < n; ++s)
            {
                M[0][s] = (F2[0][s] * wet + X[0][s] * dry + F1[0][s] * a) * gain;
                M[1][s] = (F2[1][s] * wet + X[1][s] * dry + F1[1][s] * a) * gain;
            }
        }
        else
            for (int s = 0; s < n; ++s)
            {
                wet += dw;
                dry += dd;
                M[0][s] = (F2[0][s] * wet + X[0][s] * dry + F1[0][s] * a) * gain;
                M[1][s] = (F2[1][s] * wet + X[1][s] * dry + F1[1][s] * a) * gain;
            }
        m_fx2[0] = wet;
        m_fx2[1] = dry;
    }

    // Meters: each channel's summed magnitude, in four running sums (a
    // single one was a chain of adds per sample and pad; the meters feed
    // nothing but the display).
    float sum[2] = { 0.0f, 0.0f };
    {
        typedef std::int32_t I4 __attribute__ ((vector_size (16)));
        const I4 magnitudeBits = { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
        F4 acc[2] = {};
        int s = 0;
        for (; s + 4 <= n; s += 4)
            for (int c = 0; c < 2; ++c)
                acc[c] += (F4) ((I4) load4 (M[c] + s) & magnitudeBits);
        for (int c = 0; c < 2; ++c)
        {
            sum[c] = (acc[c][0] + acc[c][1]) + (acc[c][2] + acc[c][3]);
            for (int t = s; t < n; ++t)
                sum[c] += std::fabs (M[c][t]);
        }
    }
    for (int c = 0; c < 2; ++c)
    {
        const float m = sum[c] / static_cast<float> (n);
        m_vu[c] = m > m_vu[c] ? m_vu[c] * 0.8f + m * 0.2f : m_vu[c] * 0.99f + m * 0.01f;
    }
}

void VDSPAdaptor::AudioResampleProcessToOutputs (float** outputs, int start, float keep)
{
    const int u = m_songInfo->m_hostBlockLength;
    const float gain = m_outputGain;
    const float* src[2] = { nullptr, nullptr };
    int channels = 2;
    if (m_oversampleCurrent == 1)
    {
        src[0] = outRow (0);
        src[1] = m_engineOutRows > 1 ? outRow (1) : nullptr;
    }
    else if (m_outResamplerCount >= 2)
    {
        const size_t row = static_cast<size_t> (m_rowLength);
        float* r0 = m_resampledOut.data();
        float* r1 = r0 + row;
        ResamplerFixed& resampler = m_outResamplers[0];
        resampler.GetCountSrcFromCountDst (u);
        resampler.Resample2 (r0, r1, outRow (0), outRow (1));
        src[0] = r0;
        src[1] = r1;
    }
    else if (m_outResamplerCount == 1)
    {
        ResamplerFixed& resampler = m_outResamplers[0];
        resampler.GetCountSrcFromCountDst (u);
        resampler.Resample (m_resampledOut.data(), outRow (0));
        src[0] = m_resampledOut.data();
        channels = 1;
    }
    else
        return;

    for (int c = 0; c < channels; ++c)
    {
        if (src[c] == nullptr || outputs[c] == nullptr)
            continue;
        // Four at a time.
        float* out = outputs[c] + start;
        const float* in = src[c];
        int i = 0;
        for (; i + 4 <= u; i += 4)
            store4 (out + i, keep * load4 (out + i) + gain * load4 (in + i));
        for (; i < u; ++i)
            out[i] = keep * out[i] + gain * in[i];
    }
}
} // namespace VDSP
