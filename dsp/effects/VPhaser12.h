#pragma once

// The stereo phaser "Morvantix/FX/A-Phaser12": per channel 4, 6, 8 or 12
// first-order all-pass stages swept by a triangle LFO in octaves around a
// centre pitch, with saturated feedback of the DC-blocked chain output.

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPNode.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
class VPhaser12 : public VDSPNodeTmpl<VPhaser12>
{
    V_DECLARE_CLASS (VPhaser12)

    /** "P4+" .. "P12-": stage count and polarity. */
    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        VFoundation::VObject* Copy() const override { return new ConvertMode (*this); }
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    enum
    {
        kMode = 0,
        kPitch,
        kRes,
        kDepth,
        kRate,
        kSync,
        kPhase,
        kWetMix,
        kControls
    };
    static constexpr int kMaxStages = 12;

    VPhaser12();
    VPhaser12& operator= (const VPhaser12& other);
    static const VDSPPortTable<VPhaser12>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-Phaser12"; }

    /** LFO rate in hertz of a "Rate" value in the "Sync" mode at `beatsPerSecond`. */
    static float RateHz (float rate, float sync, float beatsPerSecond);

    class Voice : public VDSPVoiceTmpl<VPhaser12>
    {
    public:
        Voice();
        virtual ~Voice() = default;
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);
        void ProcessBlock (float* outL, float* outR, const float* inL, const float* inR, int stages, int n, int stride);

        float m_phase = 0.0f;
        float m_aL = 0.0f, m_aR = 0.0f, m_daL = 0.0f, m_daR = 0.0f;
        float m_res = 0.0f;
        float m_polarity = 1.0f;
        float m_xL[kMaxStages] = {}, m_xR[kMaxStages] = {};
        float m_sL[kMaxStages] = {}, m_sR[kMaxStages] = {};
        float m_fL = 0.0f, m_cL = 0.0f, m_fR = 0.0f, m_cR = 0.0f;
        float m_wet = 0.0f, m_dry = 0.0f;
        std::int32_t m_mode = -1;
        std::int32_t m_stages = 0;
        std::uint32_t m_rand = 0;
    };

    VConvertFrequencyBeat m_rateConvert;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};
} // namespace VDSP
