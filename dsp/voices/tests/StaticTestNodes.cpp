#include "dsp/voices/tests/StaticTestNodes.h"

#include "dsp/framework/SongInfo.h"
#include "dsp/voices/DSPGraphStaticTmpl.h"

namespace VDSP
{
V_IMPLEMENT_CLASS (VStaticTestTone, VDSPNode)

VStaticTestTone::VStaticTestTone()
    : VDSPNodeTmpl (TheClass()), m_pitch ("Pitch", 0.01f, 0.0f, 0.5f, sc_double), m_level ("Level", 0.5f, 0.0f, 1.0f, sc_double),
      m_out ("Out"), m_ctlOut ("Out"), m_levelOut ("Lvl")
{
}

VStaticTestTone& VStaticTestTone::operator= (const VStaticTestTone& other)
{
    if (this != &other)
    {
        VDSPNodeTmpl::operator= (other);
        m_pitch = other.m_pitch;
        m_level = other.m_level;
    }
    return *this;
}

const VDSPPortTable<VStaticTestTone>& VStaticTestTone::GetPortTable()
{
    static const auto table = VDSPPortTable<VStaticTestTone>()
                                  .In (&VStaticTestTone::m_pitch)
                                  .In (&VStaticTestTone::m_level)
                                  .Out (&VStaticTestTone::m_out)
                                  .Out (&VStaticTestTone::m_ctlOut)
                                  .Out (&VStaticTestTone::m_levelOut);
    return table;
}

//==============================================================================
V_IMPLEMENT_CLASS (VStaticTestMix, VDSPNode)

VStaticTestMix::VStaticTestMix() : VDSPNodeTmpl (TheClass()), m_in ("In"), m_left ("L"), m_right ("R") {}

VStaticTestMix& VStaticTestMix::operator= (const VStaticTestMix& other)
{
    if (this != &other)
        VDSPNodeTmpl::operator= (other);
    return *this;
}

const VDSPPortTable<VStaticTestMix>& VStaticTestMix::GetPortTable()
{
    static const auto table = VDSPPortTable<VStaticTestMix>()
                                  .In (&VStaticTestMix::m_in)
                                  .Out (&VStaticTestMix::m_left)
                                  .Out (&VStaticTestMix::m_right);
    return table;
}

void VStaticTestMix::Voice::ProcessBuffer (const SongInfo* info)
{
    const float* in = m_node->m_in.m_input;
    float* left = m_node->m_left.m_buffer;
    float* right = m_node->m_right.m_buffer;
    if (left == nullptr || right == nullptr)
        return;
    const int stride = info->m_maxVoices > 0 ? info->m_maxVoices : 1;
    const int voices = info->m_voicesToProcess < stride ? info->m_voicesToProcess : stride;
    for (int s = 0; s < info->m_blockLength; ++s)
    {
        float sum = 0.0f;
        if (in != nullptr)
            for (int v = 0; v < voices; ++v)
                sum += in[s * stride + v];
        left[s] = sum;
        right[s] = 0.5f * sum;
    }
}

void ProcessStaticTestNodes (const ActiveNode* entries, int count, const SongInfo* info)
{
    for (int i = 0; i < count; ++i)
        entries[i].node->ProcessBuffer (info);
}
} // namespace VDSP
