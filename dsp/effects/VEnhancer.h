#pragma once

// The enhancer: per channel the top band above a corner frequency is
// followed in level, folded about a level-dependent threshold whose factor
// the mode sets, high-passed again and added to the input. In1, In2 -> Out1, Out2.

#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VFilterEQCommonSingle.h"

#include <atomic>

namespace VDSP
{
class VEnhancer : public VDSPNodeTmpl<VEnhancer>
{
    V_DECLARE_CLASS (VEnhancer)

    /** Modes "I" to "IV". */
    class ConvertMode : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertMode)
        ConvertMode();
        static ConvertMode* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertMode;
    };

    enum
    {
        kFrequency = 0,
        kMode,
        kAmount,
        kWetMix,
        kControls
    };
    enum
    {
        kLevelLowPass = 0,
        kBandHighPass,
        kOutputHighPass,
        kStages
    };

    VEnhancer();
    VEnhancer& operator= (const VEnhancer& other);
    static const VDSPPortTable<VEnhancer>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-Enhancer"; }
    void InitVoices (int count) override;

    class Voice : public VDSPVoiceTmpl<VEnhancer>
    {
    public:
        virtual ~Voice() = default;
        /** Clears the stages' memories; designs and offsets stay. */
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);
        VFilterEQCommonSingle stages[kStages];
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};
} // namespace VDSP
