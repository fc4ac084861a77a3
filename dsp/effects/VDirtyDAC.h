#pragma once

// A cheap low-rate converter imitated on a stereo signal: band-limit at a
// multiple of the converter frequency, fold the top band back with a triangle
// at that frequency, add a quantisation ripple one step of the bit depth
// wide and noise that follows the level, then mix with the dry input.
// In1, In2 -> Out1, Out2.

#include "dsp/effects/DrumDynamics.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VFilterEQCommonSingle.h"

#include <cstdint>

namespace VDSP
{
class VDirtyDAC : public VDSPNodeTmpl<VDirtyDAC>
{
    V_DECLARE_CLASS (VDirtyDAC)

    enum
    {
        kFrequency = 0,
        kAntiAlias,
        kBits,
        kWetMix,
        kControls
    };
    static constexpr std::uint32_t kSeed = 0xFEEDFACEu;

    VDirtyDAC();
    VDirtyDAC& operator= (const VDirtyDAC& other);
    static const VDSPPortTable<VDirtyDAC>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-DirtyDAC"; }
    void InitVoices (int count) override;

    class Voice : public VDSPVoiceTmpl<VDirtyDAC>
    {
    public:
        virtual ~Voice() = default;
        /** Signal memories, phase and level to 0, the noise restarted, step 1e-4. */
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        EnvelopeFollower2 level;
        std::uint32_t noise = 0;
        /** Stages 1-2 anti-alias low-pass, 3-5 image high-pass. */
        VFilterEQCommonSingle stages[5];
        float phase = 0.0f;
        float step = 0.0f;
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};
} // namespace VDSP
