#pragma once

#include "dsp/framework/VDSPNode.h"

#include <cstring>

namespace VDSP
{
/** The node of an empty insert slot: copies In1 to Out1 and In2 to Out2. */
class VDSPNodeBlank : public VDSPNodeTmpl<VDSPNodeBlank>
{
    V_DECLARE_CLASS (VDSPNodeBlank)

    VDSPNodeBlank();
    VDSPNodeBlank& operator= (const VDSPNodeBlank& other);

    const char* GetDescriptorString() const override { return "Morvantix/Func/A-Blank2"; }
    static const VDSPPortTable<VDSPNodeBlank>& GetPortTable();

    class Voice : public VDSPVoiceTmpl<VDSPNodeBlank>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const SongInfo* info)
        {
            const size_t bytes = sizeof (float) * static_cast<size_t> (info->m_blockLength);
            for (int c = 0; c < 2; ++c)
            {
                const float* in = m_node->m_in[c].m_input;
                float* out = m_node->m_out[c].m_buffer;
                if (in != nullptr && out != nullptr && in != out)
                    std::memmove (out, in, bytes);
            }
        }
    };

    SPortAudioIn m_in[2];
    SPortAudioOut m_out[2];
    SPortControlIn m_wetMix;
};
} // namespace VDSP
