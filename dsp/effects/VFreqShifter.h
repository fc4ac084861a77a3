#pragma once

// Single-sideband frequency shifters: the spectrally inverted input is
// raised to twice the rate with a half-band filter, multiplied by a carrier
// at half the rate plus the shift, and brought back with the same filter.
//   VFreqShifter    In1 (and an unnamed, unused second input) -> Out1
//   VFreqShifterS   In1, In2 -> Out1, Out2

#include "dsp/effects/VHalfBand.h"
#include "dsp/framework/VDSPNode.h"

namespace VDSP
{
struct FreqShifterCommon
{
    enum
    {
        kPitch = 0,
        kAmp,
        kWetMix,
        kControls
    };
    static void Init (SPortControlIn* ctl);
    /** 0.5 sin(2 pi u) from the shared table, linearly interpolated. */
    static float Lookup (float u);

    /** The filters of one channel: cosine and sine paths, up and down. */
    struct Channel
    {
        VDownsampler2FltNoDecimate upCos, upSin;
        VDownsampler2Flt downCos, downSin;
        void Clear()
        {
            upCos.Clear();
            upSin.Clear();
            downCos.Clear();
            downSin.Clear();
        }
    };
};

class VFreqShifter : public VDSPNodeTmpl<VFreqShifter>
{
    V_DECLARE_CLASS (VFreqShifter)

    VFreqShifter();
    VFreqShifter& operator= (const VFreqShifter& other);
    static const VDSPPortTable<VFreqShifter>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-FreqShifter"; }

    class Voice : public VDSPVoiceTmpl<VFreqShifter>
    {
    public:
        virtual ~Voice() = default;
        /** Restarts the carrier and clears the half-band filters. */
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);
        FreqShifterCommon::Channel channel[1];
        float sign = 1.0f, phase = 0.0f, amp = 0.0f;
    };

    static constexpr int kChannels = 1;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[FreqShifterCommon::kControls];
};

class VFreqShifterS : public VDSPNodeTmpl<VFreqShifterS>
{
    V_DECLARE_CLASS (VFreqShifterS)

    VFreqShifterS();
    VFreqShifterS& operator= (const VFreqShifterS& other);
    static const VDSPPortTable<VFreqShifterS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-FreqShifterS"; }

    class Voice : public VDSPVoiceTmpl<VFreqShifterS>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);
        FreqShifterCommon::Channel channel[2];
        float sign = 1.0f, phase = 0.0f, amp = 0.0f;
    };

    static constexpr int kChannels = 2;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[FreqShifterCommon::kControls];
};
} // namespace VDSP
