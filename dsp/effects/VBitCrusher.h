#pragma once

// The bit crusher: the band split, tone filter, dirty/clean mix, DC blocker
// and wet/dry mix of the band shaper, with the driven band softly limited,
// quantised and held by a sample-and-hold clock.
//   VBitCrusher    mono:   In1 -> Out1
//   VBitCrusherS   stereo: In1, In2 -> Out1, Out2 (one shared hold clock)

#include "dsp/framework/VDSPNode.h"

namespace VDSP
{
struct BitCrusherCommon
{
    enum
    {
        kDrive = 0,
        kFreq,
        kBits,
        kLPFreq,
        kHPFreq,
        kDirty,
        kClean,
        kTone,
        kWetMix,
        kControls
    };
    static void Init (SPortControlIn* ctl);
    /** The held value of a band sample s at L levels per unit: the knee of s
        rounded to the nearest step, halves upward. */
    static float Quantise (float s, float levels);

    struct State
    {
        /** Phase 1 (a new value on the next sample), states 0, drive 0, others 1. */
        void Reset();
        float phase;
        float held[2];
        float dcCoeff;
        float lp[2], hs[2], dc[2], tone[2];
        float drive, dirty, clean, wet;
    };
};

class VBitCrusher : public VDSPNodeTmpl<VBitCrusher>
{
    V_DECLARE_CLASS (VBitCrusher)

    VBitCrusher();
    VBitCrusher& operator= (const VBitCrusher& other);
    static const VDSPPortTable<VBitCrusher>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-BitCrusher"; }

    class Voice : public VDSPVoiceTmpl<VBitCrusher>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() { state.Reset(); }
        virtual void ProcessBuffer (const SongInfo* info);
        BitCrusherCommon::State state;
    };

    static constexpr int kChannels = 1;
    SPortAudioIn m_in[1] = { SPortAudioIn ("In1") };
    SPortAudioOut m_out[1] = { SPortAudioOut ("Out1") };
    SPortControlIn m_ctl[BitCrusherCommon::kControls];
};

class VBitCrusherS : public VDSPNodeTmpl<VBitCrusherS>
{
    V_DECLARE_CLASS (VBitCrusherS)

    VBitCrusherS();
    VBitCrusherS& operator= (const VBitCrusherS& other);
    static const VDSPPortTable<VBitCrusherS>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-BitCrusherS"; }

    class Voice : public VDSPVoiceTmpl<VBitCrusherS>
    {
    public:
        virtual ~Voice() = default;
        virtual void Reset() { state.Reset(); }
        virtual void ProcessBuffer (const SongInfo* info);
        BitCrusherCommon::State state;
    };

    static constexpr int kChannels = 2;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[BitCrusherCommon::kControls];
};
} // namespace VDSP
