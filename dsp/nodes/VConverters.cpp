#include "dsp/nodes/VConverters.h"

#include "dsp/framework/VDSPLibrary.h"

#include <cstring>

using namespace VFoundation;

namespace VDSP
{
namespace
{
    /** Samples of the block that the port buffers hold. */
    int blockSamples (const SongInfo* info)
    {
        return info->m_blockLength < info->m_blockLengthMax ? info->m_blockLength : info->m_blockLengthMax;
    }
} // namespace

V_IMPLEMENT_CLASS (VAudioPolyToMono, VDSPNode)
V_IMPLEMENT_CLASS (VAudioToControl, VDSPNode)
V_IMPLEMENT_CLASS (VControlPolyToMono, VDSPNode)
V_IMPLEMENT_CLASS (VControlToAudio, VDSPNode)

//==============================================================================
VAudioPolyToMono::VAudioPolyToMono() : VDSPNodeTmpl (TheClass()) {}

VAudioPolyToMono& VAudioPolyToMono::operator= (const VAudioPolyToMono& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        m_in = other.m_in;
        m_out.SetName (other.m_out.GetName());
        m_accumulator.init (other.m_accumulator.Count(), 0.0f);
        if (other.m_accumulator.Count() > 0)
            std::memcpy (m_accumulator.Data(), other.m_accumulator.Data(), sizeof (float) * static_cast<size_t> (other.m_accumulator.Count()));
    }
    return *this;
}

const VDSPPortTable<VAudioPolyToMono>& VAudioPolyToMono::GetPortTable()
{
    static const auto table = VDSPPortTable<VAudioPolyToMono>().In (&VAudioPolyToMono::m_in).Out (&VAudioPolyToMono::m_out);
    return table;
}

void VAudioPolyToMono::InitializeVoices (int count)
{
    VDSPNodeTmpl::InitializeVoices (count);
    const int voices = AllocatedVoiceCount();
    if (m_accumulator.Count() != voices)
        m_accumulator.init (voices, 0.0f);
}

//==============================================================================
VAudioToControl::VAudioToControl() : VDSPNodeTmpl (TheClass()) {}

VAudioToControl& VAudioToControl::operator= (const VAudioToControl& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        m_in = other.m_in;
        m_out.SetName (other.m_out.GetName());
    }
    return *this;
}

const VDSPPortTable<VAudioToControl>& VAudioToControl::GetPortTable()
{
    static const auto table = VDSPPortTable<VAudioToControl>().In (&VAudioToControl::m_in).Out (&VAudioToControl::m_out);
    return table;
}

void VAudioToControl::Voice::ProcessBuffer (const SongInfo*)
{
    VAudioToControl& node = *m_node;
    const int v = m_voiceIndex;
    if (v >= node.AllocatedVoiceCount())
        return;
    // Sample 0 of voice v: lane v of the first row (the only lane when mono).
    node.ControlOutValues (0)[v] = node.m_in.m_input != nullptr ? node.m_in.m_input[node.IsPoly() ? v : 0] : 0.0f;
}

//==============================================================================
VControlPolyToMono::VControlPolyToMono() : VDSPNodeTmpl (TheClass())
{
    m_in = SPortControlIn ("In", 0.0f, 0.0f, 1.0f, sc_double);
}

VControlPolyToMono& VControlPolyToMono::operator= (const VControlPolyToMono& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        m_in = other.m_in;
        m_out.SetName (other.m_out.GetName());
    }
    return *this;
}

const VDSPPortTable<VControlPolyToMono>& VControlPolyToMono::GetPortTable()
{
    static const auto table = VDSPPortTable<VControlPolyToMono>().In (&VControlPolyToMono::m_in).Out (&VControlPolyToMono::m_out);
    return table;
}

void VControlPolyToMono::ProcessBuffer (const SongInfo* info)
{
    if (info == nullptr || AllocatedVoiceCount() < 1)
        return;
    int voices = info->m_voicesToProcess;
    voices = voices < AllocatedVoiceCount() ? voices : AllocatedVoiceCount();
    float sum = 0.0f;
    for (int v = 0; v < voices; ++v)
        sum += m_in.GetVoiceValue (v);
    ControlOutValues (0)[0] = sum;
}

//==============================================================================
VControlToAudio::VControlToAudio() : VDSPNodeTmpl (TheClass())
{
    m_in = SPortControlIn ("In", 0.0f, -1.0f, 1.0f, sc_double);
}

VControlToAudio& VControlToAudio::operator= (const VControlToAudio& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        m_in = other.m_in;
        for (int i = 0; i < 2; ++i)
            m_outs[i].SetName (other.m_outs[i].GetName());
    }
    return *this;
}

const VDSPPortTable<VControlToAudio>& VControlToAudio::GetPortTable()
{
    static const auto table = VDSPPortTable<VControlToAudio>().In (&VControlToAudio::m_in).Out (&VControlToAudio::m_outs);
    return table;
}

void VControlToAudio::Voice::ProcessBuffer (const SongInfo* info)
{
    VControlToAudio& node = *m_node;
    const int v = m_voiceIndex;
    if (v >= node.AllocatedVoiceCount())
        return;
    const float value = node.m_in.GetVoiceValue (v);
    float previous;
    std::memcpy (&previous, &m_state, sizeof (previous));
    const int samples = blockSamples (info);
    const size_t stride = node.IsPoly() ? static_cast<size_t> (node.AllocatedVoiceCount()) : 1u;
    const size_t lane = node.IsPoly() ? static_cast<size_t> (v) : 0u;
    float* step = node.m_outs[0].m_buffer;
    float* lin = node.m_outs[1].m_buffer;
    const float inc = samples > 0 ? (value - previous) / static_cast<float> (samples) : 0.0f;
    for (int n = 0; n < samples; ++n)
    {
        const size_t at = static_cast<size_t> (n) * stride + lane;
        if (step != nullptr)
            step[at] = value;
        if (lin != nullptr)
            lin[at] = n + 1 == samples ? value : previous + inc * static_cast<float> (n + 1);
    }
    std::memcpy (&m_state, &value, sizeof (m_state));
}

//==============================================================================
namespace
{
    VClass* (*const kConverterClasses[])() = { &VAudioPolyToMono::TheClass, &VAudioToControl::TheClass,
                                               &VControlPolyToMono::TheClass, &VControlToAudio::TheClass };

    [[maybe_unused]] const bool g_convertersAdded = (AddConverterNodeClasses(), true);
} // namespace

int RegisterConverterNodeClasses()
{
    return RegisterClassList (kConverterClasses, static_cast<int> (sizeof (kConverterClasses) / sizeof (kConverterClasses[0])));
}

void AddConverterNodeClasses() { AddLibraryClassProvider (&RegisterConverterNodeClasses); }
} // namespace VDSP
