#pragma once

// Six-band stereo equaliser with switchable 12/24 dB high-pass and low-pass
// filters: LO (shelf or bell), four bells, HI (shelf or bell), a switch per
// band and a wet/dry mix. In1, In2 -> Out1, Out2.

#include "dsp/effects/VSSLEqCommon.h"
#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"

#include <atomic>

namespace VDSP
{
class VEQ6FS : public VDSPNodeTmpl<VEQ6FS>
{
    V_DECLARE_CLASS (VEQ6FS)

    /** Filter slope: "12dB" (0) or "24dB" (1). */
    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    enum
    {
        kWetMix = 0,
        kHPFIn,
        kHPFFreq,
        kHPFSlope,
        kLPFIn,
        kLPFFreq,
        kLPFSlope,
        kLOBell,
        kHIBell,
        kFirstBand, ///< then Q, Freq, Gain, In per band: LO, 1, 2, 3, 4, HI
        kBands = 6,
        kControls = kFirstBand + 4 * kBands
    };
    enum
    {
        kHP1 = 0,
        kHP2,
        kLP1,
        kLP2,
        kFirstBandSection,
        kSections = kFirstBandSection + kBands
    };

    VEQ6FS();
    VEQ6FS& operator= (const VEQ6FS& other);
    static const VDSPPortTable<VEQ6FS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FXAnalog/A-EQ6FS"; }

    class Voice : public VDSPVoiceTmpl<VEQ6FS>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset();
        void UpdateCoeffs (const SongInfo* info);
        virtual void ProcessBuffer (const SongInfo* info);

        VFilterEQCommon sections[kSections];
        bool in[kBands] = {};
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};
} // namespace VDSP
