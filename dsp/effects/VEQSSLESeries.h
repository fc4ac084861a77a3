#pragma once

// The four-band console channel equaliser: LF and HF shelves (or bells), two
// mid bells with Q, a switch per band, a side-chain mode and a wet/dry mix.
//   VEQSSLESeries    mono:   In1, SideChain In1 -> Out1
//   VEQSSLESeriesS   stereo: In1, In2, SideChain In1, SideChain In2 -> Out1, Out2

#include "dsp/effects/VSSLEqCommon.h"
#include "dsp/framework/VDSPNode.h"
#include "foundation/VArray.h"

namespace VDSP
{
/** One voice's four bands (LF, LMF, HMF, HF) and their design cache. */
struct SSLESeriesBands
{
    enum
    {
        kLF = 0,
        kLMF,
        kHMF,
        kHF,
        kBands
    };
    enum
    {
        kLFBell = 0,
        kLFFreq,
        kLFGain,
        kLFIn,
        kLMFQ,
        kLMFFreq,
        kLMFGain,
        kLMFIn,
        kHMFQ,
        kHMFFreq,
        kHMFGain,
        kHMFIn,
        kHFBell,
        kHFFreq,
        kHFGain,
        kHFIn,
        kSidechain,
        kWetMix,
        kControls
    };

    /** Clears the sections and asks for a full redesign. */
    void Reset();
    /** Designs the bands whose inputs changed (all after a reset), under
        round-to-nearest; refreshes the In flags. */
    void UpdateCoeffs (const SPortControlIn* ctl, int voice, float rate);
    bool AnyIn() const { return in[0] || in[1] || in[2] || in[3]; }
    /** The cascade of the switched-in bands on one sample of channel ch. */
    float Run (int ch, float u)
    {
        for (int k = 0; k < kBands; ++k)
            if (in[k])
                u = static_cast<float> (sections[k].Tick (ch, u));
        return u;
    }
    void FlipOffsets()
    {
        for (auto& s : sections)
            s.FlipOffset();
    }
    /** |H| of the switched-in bands of `requested` at w radians per sample. */
    double Magnitude (const bool* requested, double w) const;

    VFilterEQCommon sections[kBands];
    bool pending = true;
    bool bell[kBands] = {};
    float freq[kBands] = {};
    float gain[kBands] = {};
    float q[kBands] = {};
    bool in[kBands] = {};
};

/** Sets up the 18 control ports both classes share. */
void InitSSLESeriesPorts (SPortControlIn* ctl);

//==============================================================================
class VEQSSLESeries : public VDSPNodeTmpl<VEQSSLESeries>
{
    V_DECLARE_CLASS (VEQSSLESeries)

    VEQSSLESeries();
    VEQSSLESeries& operator= (const VEQSSLESeries& other);
    static const VDSPPortTable<VEQSSLESeries>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FXAnalog/A-EQSSLESeries"; }
    void PrepareStream (const SongInfo* info) override;

    virtual bool HasDisplayVisualisation() { return true; }
    virtual float ConvertToUnitsFromVal01X (float v);
    virtual float ConvertToUnitsFromVal01Y (float v);
    virtual float ConvertToVal01FromUnitsX (float hz);
    virtual float ConvertToVal01FromUnitsY (float db);
    virtual bool GetDisplayVisualisation (VFoundation::VArray2<float>& curve, int);

    class Voice : public VDSPVoiceTmpl<VEQSSLESeries>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() { bands.Reset(); }
        virtual void ProcessBuffer (const SongInfo* info);
        SSLESeriesBands bands;
    };

    static constexpr int kChannels = 1;
    SPortAudioIn m_in[1] = { SPortAudioIn ("In1") };
    SPortAudioIn m_side[1] = { SPortAudioIn ("SideChain In1") };
    SPortAudioOut m_out[1] = { SPortAudioOut ("Out1") };
    SPortControlIn m_ctl[SSLESeriesBands::kControls];
    /** Where a connected side-chain is equalised (its input is never written). */
    VFoundation::VArray1<float> m_scratch;
};

//==============================================================================
class VEQSSLESeriesS : public VDSPNodeTmpl<VEQSSLESeriesS>
{
    V_DECLARE_CLASS (VEQSSLESeriesS)

    VEQSSLESeriesS();
    VEQSSLESeriesS& operator= (const VEQSSLESeriesS& other);
    static const VDSPPortTable<VEQSSLESeriesS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FXAnalog/A-EQSSLESeriesS"; }
    void PrepareStream (const SongInfo* info) override;

    virtual bool HasDisplayVisualisation() { return true; }
    virtual float ConvertToUnitsFromVal01X (float v);
    virtual float ConvertToUnitsFromVal01Y (float v);
    virtual float ConvertToVal01FromUnitsX (float hz);
    virtual float ConvertToVal01FromUnitsY (float db);
    virtual bool GetDisplayVisualisation (VFoundation::VArray2<float>& curve, int);

    class Voice : public VDSPVoiceTmpl<VEQSSLESeriesS>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() { bands.Reset(); }
        virtual void ProcessBuffer (const SongInfo* info);
        SSLESeriesBands bands;
    };

    static constexpr int kChannels = 2;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioIn m_side[2] = { SPortAudioIn ("SideChain In1"), SPortAudioIn ("SideChain In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[SSLESeriesBands::kControls];
    VFoundation::VArray1<float> m_scratch;
};

} // namespace VDSP
