#pragma once

// Non-linear stereo ring modulator: two diode branches biased by a rounded
// triangle carrier (optionally shaped into sine-like curves), a high shelf
// at three times the carrier, and a dry/wet mix. In1, In2 -> Out1, Out2.

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VFilterEQCommonSingle.h"

#include <atomic>

namespace VDSP
{
class VRingModAnalogS : public VDSPNodeTmpl<VRingModAnalogS>
{
    V_DECLARE_CLASS (VRingModAnalogS)

    /** Carrier shapes "Sin", "Tri", "Sin3", "Sin9". */
    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    enum
    {
        kDrive = 0,
        kMode,
        kPitch,
        kTone,
        kWetMix,
        kControls
    };

    VRingModAnalogS();
    VRingModAnalogS& operator= (const VRingModAnalogS& other);
    static const VDSPPortTable<VRingModAnalogS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-RingModAnalogS"; }
    void InitVoices (int count) override;

    /** The branches' response to a carrier c and a quarter-scaled input s. */
    static float Response (float c, float s);
    /** The four carrier shapes of a rounded triangle value S. */
    static float Shape (int mode, float S);

    class Voice : public VDSPVoiceTmpl<VRingModAnalogS>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);
        VFilterEQCommonSingle shelf;
        float guard = 1e-8f;
        bool restart = false;
        float phase = 0.0f;
        float increment = 0.0f;
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};
} // namespace VDSP
