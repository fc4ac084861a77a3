#include "dsp/voices/VGraphInOut.h"

#include "dsp/voices/VMidiInRoot.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    const char* const kMidiInInputNames[VMidiIn::kInputCount] = {
        "Tune", "Sustain", "AutoSus", "BendUp", "BendDn", "VelGlide", "PitchGlide", "GlideMode", "Legato",
        "Retrigger", "Steal", "Priority", "ArpOn", "ArpRange", "ArpNoteMode", "ArpOctMode", "ArpRetrig", "ArpGate",
        "AnalogNoise", "AnalogNoiseTone", "AnalogNoiseBal", "AnalogNoise60Hz", "Maths1Mode", "Maths1Scale1",
        "Maths1Scale2", "Maths2Mode", "Maths2Scale1", "Maths2Scale2", "Maths3Mode", "Maths3Scale1", "Maths3Scale2",
        "Maths4Mode", "Maths4Scale1", "Maths4Scale2", "Keyzone1NoteScale", "Keyzone2NoteScale",
    };

    /** Each output, the root source it carries and whether that source is per voice. */
    struct MidiInOutput
    {
        const char* name;
        int source;
        bool perVoice;
    };
    const MidiInOutput kMidiInOutputs[VMidiIn::kOutputCount] = {
        { "SongGate+", VMidiInRoot::kSrcSongGate, false },
        { "MnGate+", VMidiInRoot::kSrcMnGate, false },
        { "PlGate+", VMidiInRoot::kSrcPlGate, true },
        { "PlOnGate+", VMidiInRoot::kSrcPlOnGate, true },
        { "PlKeyGate+", VMidiInRoot::kSrcPlKeyGate, true },
        { "Pitch\xC2\xB1", VMidiInRoot::kSrcPitch, true },
        { "Bend\xC2\xB1", VMidiInRoot::kSrcMnBendBi, false },
        { "Bend+", VMidiInRoot::kSrcMnBendUni, false },
        { "OnVel+", VMidiInRoot::kSrcOnVel, true },
        { "OffVel+", VMidiInRoot::kSrcOffVel, true },
        { "Clock96ppq+", VMidiInRoot::kSrcClock96, false },
    };
} // namespace

//==============================================================================
V_IMPLEMENT_CLASS (VMidiIn, VDSPNode)

VMidiIn::VMidiIn() : VDSPNodeTmpl (TheClass())
{
    for (int i = 0; i < kInputCount; ++i)
        m_in[i].SetName (kMidiInInputNames[i]);
    for (int o = 0; o < kOutputCount; ++o)
        m_out[o].SetName (kMidiInOutputs[o].name);
}

VMidiIn::VMidiIn (VMidiInRoot* root) : VMidiIn() { SetMidiInRoot (root); }

VMidiIn& VMidiIn::operator= (const VMidiIn& other)
{
    if (this == &other)
        return *this;
    VDSPNodeTmpl::operator= (other);
    for (int i = 0; i < kInputCount; ++i)
        m_in[i] = other.m_in[i];
    for (int o = 0; o < kOutputCount; ++o)
        m_out[o].SetName (other.m_out[o].GetName());
    return *this;
}

const VDSPPortTable<VMidiIn>& VMidiIn::GetPortTable()
{
    static const auto table = VDSPPortTable<VMidiIn>().In (&VMidiIn::m_in).Out (&VMidiIn::m_out);
    return table;
}

SPortControlIn* VMidiIn::ControlIn (int i)
{
    return m_midiInRoot != nullptr ? m_midiInRoot->ControlIn (i) : VDSPNodeTmpl::ControlIn (i);
}

SPortControlIn* VMidiIn::ControlInNamed (const char* name) const
{
    return m_midiInRoot != nullptr ? m_midiInRoot->ControlInNamed (name) : VDSPNodeTmpl::ControlInNamed (name);
}

int VMidiIn::ControlInIndex (const char* name) const
{
    return m_midiInRoot != nullptr ? m_midiInRoot->ControlInIndex (name) : VDSPNodeTmpl::ControlInIndex (name);
}

SPortControlIn* VMidiIn::SetControlInConnection (int i, const float* values)
{
    return m_midiInRoot != nullptr ? m_midiInRoot->SetControlInConnection (i, values)
                                   : VDSPNodeTmpl::SetControlInConnection (i, values);
}

void VMidiIn::ProcessBuffer (const SongInfo*)
{
    const int n = AllocatedVoiceCount();
    if (m_midiInRoot == nullptr || n <= 0 || ControlOutValueArray().Count() < kOutputCount * n)
        return;
    // The root's rows are as wide as its own voices; lanes beyond them read 0.
    const int rootVoices = std::min (n, m_midiInRoot->AllocatedVoiceCount());
    for (int o = 0; o < kOutputCount; ++o)
    {
        float* out = ControlOutValues (o);
        const MidiInOutput& output = kMidiInOutputs[o];
        if (output.perVoice)
        {
            const float* row = m_midiInRoot->GetModSourcePtr (0, output.source, 0);
            std::copy_n (row, rootVoices, out);
            std::fill (out + rootVoices, out + n, 0.0f);
        }
        else
            std::fill_n (out, n, m_midiInRoot->GetGlobalValue (output.source));
    }
}

//==============================================================================
V_IMPLEMENT_CLASS (VAudioIn, VDSPNode)

VAudioIn::VAudioIn() : VDSPNodeTmpl (TheClass()) { m_out.SetName ("Out"); }

VAudioIn& VAudioIn::operator= (const VAudioIn& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        m_out.SetName (other.m_out.GetName());
    }
    return *this;
}

const VDSPPortTable<VAudioIn>& VAudioIn::GetPortTable()
{
    static const auto table = VDSPPortTable<VAudioIn>().Out (&VAudioIn::m_out);
    return table;
}

void VAudioIn::Voice::ProcessBuffer (const SongInfo* info)
{
    float* out = m_node->m_out.m_buffer;
    if (m_input == nullptr || out == nullptr)
        return;
    // Voices lie side by side in the buffer: one voice copies the block as it
    // is, more voices each fill their own lane.
    const int stride = std::max (1, m_node->AllocatedVoiceCount());
    const int length = info->m_blockLength;
    out += m_voiceIndex;
    for (int s = 0; s < length; ++s)
        out[s * stride] = m_input[s];
}

//==============================================================================
V_IMPLEMENT_CLASS (VAudioOut, VDSPNode)

VAudioOut::VAudioOut() : VDSPNodeTmpl (TheClass()) { m_in.SetName ("In"); }

VAudioOut& VAudioOut::operator= (const VAudioOut& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        m_in.SetName (other.m_in.GetName());
    }
    return *this;
}

const VDSPPortTable<VAudioOut>& VAudioOut::GetPortTable()
{
    static const auto table = VDSPPortTable<VAudioOut>().In (&VAudioOut::m_in);
    return table;
}

void VAudioOut::Voice::SetAudioIn (int, const float*)
{
    const SongInfo* info = m_node->GetSongInfo();
    if (info != nullptr && m_output != nullptr && info->m_blockLengthMax > 0)
        std::fill_n (m_output, info->m_blockLengthMax, 0.0f);
}

void VAudioOut::Voice::ProcessBuffer (const SongInfo* info)
{
    if (m_output == nullptr)
        return;
    const int length = info->m_blockLength;
    const float* in = m_node->m_in.m_input;
    const bool loneSilentVoice = info->m_voicesToProcess <= 1 && info->m_voiceLevels.Count() > 0
                                 && std::fabs (info->m_voiceLevels[0]) < 1e-6f;
    if (loneSilentVoice || in == nullptr)
    {
        std::fill_n (m_output, length, 0.0f);
        return;
    }
    const int stride = std::max (1, m_node->AllocatedVoiceCount());
    in += m_voiceIndex;
    if (stride == 1)
        std::memmove (m_output, in, sizeof (float) * static_cast<size_t> (length));
    else
        for (int s = 0; s < length; ++s)
            m_output[s] = in[s * stride];
}

//==============================================================================
V_IMPLEMENT_CLASS (VParamIn, VDSPNode)

VParamIn::VParamIn() : VDSPNodeTmpl (TheClass()) { m_out.SetName ("Out"); }

VParamIn& VParamIn::operator= (const VParamIn& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        m_out.SetName (other.m_out.GetName());
        m_moddable = other.m_moddable;
    }
    return *this;
}

const VDSPPortTable<VParamIn>& VParamIn::GetPortTable()
{
    static const auto table = VDSPPortTable<VParamIn>().Out (&VParamIn::m_out);
    return table;
}

void VParamIn::InitVoices (int count)
{
    VDSPNodeTmpl::InitVoices (0);
    m_voiceCount = std::max (0, count);
}

void VParamIn::SetTargetControlIn (VDSPNode* node, int index)
{
    m_targetNode = node;
    m_targetIndex = index;
}

SPortControlIn* VParamIn::GetTargetControlIn() const
{
    if (m_targetNode == nullptr || m_targetIndex < 0 || m_targetIndex >= m_targetNode->ControlInCount())
        return nullptr;
    return m_targetNode->ControlIn (m_targetIndex);
}

//==============================================================================
V_IMPLEMENT_CLASS (VParamOut, VDSPNode)

VParamOut::VParamOut() : VDSPNodeTmpl (TheClass()), m_in ("In", 0.0f, -1.0f, 1.0f, sc_double) {}

VParamOut& VParamOut::operator= (const VParamOut& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        m_in = other.m_in;
    }
    return *this;
}

const VDSPPortTable<VParamOut>& VParamOut::GetPortTable()
{
    static const auto table = VDSPPortTable<VParamOut>().In (&VParamOut::m_in);
    return table;
}

void VParamOut::InitVoices (int count)
{
    VDSPNodeTmpl::InitVoices (0);
    m_voiceCount = std::max (0, count);
}

void VParamOut::SetTargetControlOut (VDSPNode* node, int index)
{
    if (node == nullptr || index < 0 || index >= node->ControlOutCount())
    {
        m_target = nullptr;
        SetControlInConnection (0, nullptr);
        return;
    }
    m_target = node->ControlOut (index);
    SetControlInConnection (0, node->ControlOutValues (index));
}

//==============================================================================
V_IMPLEMENT_CLASS (VParamInMod, VObject)

VParamInMod::VParamInMod() : VObject (TheClass()) { UpdateStaticModulation(); }

void VParamInMod::SetValueCount (int count)
{
    m_count = std::max (0, count);
    // The level dispatch writes whole vector chunks of up to a full row of 32
    // lanes: the buffer always holds whole rows beyond the counted values.
    const int rows = (m_count + 31) / 32;
    m_values.init_aligned (rows * 32, m_base);
}

void VParamInMod::UpdateStaticModulation()
{
    m_hasModulation = false;
    for (const float depth : m_depths)
        if (! (std::fabs (depth) < 1e-6f)) // NaN counts as modulation
            m_hasModulation = true;
    if (! m_hasModulation && m_values.Data() != nullptr)
        std::fill_n (m_values.Data(), std::min (m_count, m_values.Count()), m_base);
}

//==============================================================================
void InitializeGraphInOutClasses()
{
    VMidiIn::TheClass();
    VAudioIn::TheClass();
    VAudioOut::TheClass();
    VParamIn::TheClass();
    VParamOut::TheClass();
    VParamInMod::TheClass();
}
} // namespace VDSP
