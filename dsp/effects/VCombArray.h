#pragma once

// The stereo pitched comb "Morvantix/FX/A-CombArray": per channel a feedback
// comb tuned relative to the reference frequency, with eight modes (positive
// or negative feedback; plain, damped, low-pass-coloured or high-passed),
// soft saturation in the loop and the context's analog noise stirring it.

#include "dsp/effects/TimeEffectBlocks.h"
#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPNode.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
/** One comb's state; its ring is handed to the block call. */
struct CombVoiceBuffered
{
    /** One block of the comb: in and out are a voice's samples at `stride`. */
    void ProcessBuffer_CombVars (const SongInfo* info, const float* in, float* out, const float* extra, float outputGain, float,
                                 int, VBufferPow2& ring, float dry, float wet, int stride);

    bool m_initialised = false;
    std::int32_t m_writeIndex = 0;
    std::int32_t m_marker = 0;
    float m_inputGain = 1.0f;
    float m_last[3] = {}; ///< the last three values written, newest first
    float m_frequency = 1.0f;
    float m_res = 0.0f;
    float m_delay = 0.0f, m_delayStep = 0.0f;
    float m_gain = 0.0f, m_gainStep = 0.0f;
    float m_dc = 0.0f;
    float m_v = 0.0f, m_w = 0.0f, m_dv = 0.0f, m_dw = 0.0f;
    float m_h1 = 0.0f, m_h2 = 0.0f, m_j1 = 0.0f, m_j2 = 0.0f, m_k1 = 0.0f, m_k2 = 0.0f;
    float m_damp = 0.0f, m_highPass = 0.0f, m_lowPass = 0.0f, m_sign = 1.0f;
    float m_extraCoeff = 0.0f;
};

class VCombArray : public VDSPNodeTmpl<VCombArray>
{
    V_DECLARE_CLASS (VCombArray)

    /** "+Ve" .. "-VeH". */
    class ConvertCombMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertCombMode)
        ConvertCombMode();
        VFoundation::VObject* Copy() const override { return new ConvertCombMode (*this); }
        static ConvertCombMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertCombMode;
    };

    enum
    {
        kWetMix = 0,
        kMode,
        kPitch,
        kRes,
        kFineTuneMode,
        kFineTune,
        kControls
    };

    VCombArray();
    VCombArray& operator= (const VCombArray& other);
    static const VDSPPortTable<VCombArray>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-CombArray"; }

    class Voice : public VDSPVoiceTmpl<VCombArray>
    {
    public:
        virtual ~Voice() = default;
        /** Sizes the rings for the longest loop at the rate (a second) when
            their size changes; the combs' sound carries on otherwise. */
        virtual void PrepareStream (const SongInfo* info);
        virtual void ProcessBuffer (const SongInfo* info);

        CombVoiceBuffered m_comb[2];
        VBufferPow2 m_ring[2];
    };

    VConvertCentsFreq m_fineTuneConvert;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};
} // namespace VDSP
