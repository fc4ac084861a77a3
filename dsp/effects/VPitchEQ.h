#pragma once

// Three-band stereo console EQ whose bands sit at pitch offsets from the
// tuning reference plus a common "Pitch": LO (shelf or bell), MID (bell),
// HI (shelf or bell). In1, In2 -> Out1, Out2.

#include "dsp/effects/VSSLEqCommon.h"
#include "dsp/framework/VDSPNode.h"

namespace VDSP
{
class VPitchEQ : public VDSPNodeTmpl<VPitchEQ>
{
    V_DECLARE_CLASS (VPitchEQ)

    enum
    {
        kWetMix = 0,
        kPitch,
        kLOBell,
        kHIBell,
        kFirstBand, ///< then Q, Pitch, Gain, In per band: LO, MID, HI
        kBands = 3,
        kControls = kFirstBand + 4 * kBands
    };

    VPitchEQ();
    VPitchEQ& operator= (const VPitchEQ& other);
    static const VDSPPortTable<VPitchEQ>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FXAnalog/A-EQ8S"; }

    class Voice : public VDSPVoiceTmpl<VPitchEQ>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset();
        void UpdateCoeffs (const SongInfo* info);
        virtual void ProcessBuffer (const SongInfo* info);

        struct Settings
        {
            float frequency;
            float gain;
            float q;
            bool in;
        };
        VFilterEQCommon sections[kBands];
        Settings settings[kBands] = {};
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};
} // namespace VDSP
