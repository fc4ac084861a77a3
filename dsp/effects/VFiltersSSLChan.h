#pragma once

// Console channel high-pass (one-pole plus state-variable, 18 dB/octave) and
// low-pass (Butterworth biquad) with a wet/dry mix.
//   VFiltersSSLChan    mono:   In1 -> Out1
//   VFiltersSSLChanS   stereo: In1, In2 -> Out1, Out2

#include "dsp/effects/VSSLEqCommon.h"
#include "dsp/framework/VDSPNode.h"

namespace VDSP
{
/** One voice's filters, one or two channels. */
struct SSLChanFilters
{
    enum
    {
        kHPIn = 0,
        kHPFreq,
        kLPIn,
        kLPFreq,
        kWetMix,
        kControls
    };
    static void InitPorts (SPortControlIn* ctl);

    /** Clears flags, cached frequencies, high-pass coefficients and states;
        `lowPassToo` also resets the low-pass section. */
    void Reset (bool lowPassToo);
    void UpdateCoeffs (const SPortControlIn* ctl, int v, const SongInfo* info, bool nearest);
    /** The block of one voice (C channels, samples at s * stride + v). */
    template <int C>
    void Process (const SPortControlIn* ctl, int v, const float* const* in, float* const* out, int n, size_t stride);

    float blockOffset = 1e-8f;
    VFilterEQCommon lowPass;
    float a = 0.0f, f = 0.0f;
    float s[2] = {}, low[2] = {}, band[2] = {}, lastD[2] = {}, lastHigh[2] = {};
    bool pending = false, hpOn = false, lpOn = false;
    float hpFreq = 0.0f, lpFreq = 0.0f;
    /** The rate the cached designs were made for. */
    float designRate = 0.0f;
};

class VFiltersSSLChan : public VDSPNodeTmpl<VFiltersSSLChan>
{
    V_DECLARE_CLASS (VFiltersSSLChan)

    VFiltersSSLChan();
    VFiltersSSLChan& operator= (const VFiltersSSLChan& other);
    static const VDSPPortTable<VFiltersSSLChan>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FXAnalog/A-FiltersSSLChan"; }

    class Voice : public VDSPVoiceTmpl<VFiltersSSLChan>
    {
    public:
        virtual ~Voice() = default;
        /** The low-pass section keeps its history. */
        virtual void Reset() { filters.Reset (false); }
        virtual void ProcessBuffer (const SongInfo* info);
        SSLChanFilters filters;
    };

    static constexpr int kChannels = 1;
    SPortAudioIn m_in[1] = { SPortAudioIn ("In1") };
    SPortAudioOut m_out[1] = { SPortAudioOut ("Out1") };
    SPortControlIn m_ctl[SSLChanFilters::kControls];
};

class VFiltersSSLChanS : public VDSPNodeTmpl<VFiltersSSLChanS>
{
    V_DECLARE_CLASS (VFiltersSSLChanS)

    VFiltersSSLChanS();
    VFiltersSSLChanS& operator= (const VFiltersSSLChanS& other);
    static const VDSPPortTable<VFiltersSSLChanS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FXAnalog/A-FiltersSSLChanS"; }

    virtual float ConvertToUnitsFromVal01X (float v);
    virtual float ConvertToUnitsFromVal01Y (float v);
    virtual float ConvertToVal01FromUnitsX (float hz);
    virtual float ConvertToVal01FromUnitsY (float db);

    class Voice : public VDSPVoiceTmpl<VFiltersSSLChanS>
    {
    public:
        virtual ~Voice() = default;
        /** The low-pass section starts afresh. */
        virtual void Reset() { filters.Reset (true); }
        virtual void ProcessBuffer (const SongInfo* info);
        SSLChanFilters filters;
    };

    static constexpr int kChannels = 2;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[SSLChanFilters::kControls];
};
} // namespace VDSP
