#pragma once

// The four-tap pattern delay "Morvantix/Delay/A-PatternDelay": each tap a
// line of 1 to 16 steps with its level, pan and a saturating state-variable
// filter blended from unfiltered through low-, band- and high-pass to a
// notch, behind them a filtered repeat loop whose output the taps hear again.

#include "dsp/effects/TimeEffectBlocks.h"
#include "dsp/framework/VConvertEnum.h"
#include "dsp/framework/VDSPNode.h"

#include <atomic>
#include <cstdint>

namespace VDSP
{
namespace TimeFx
{
    /** A double-precision high- or low-pass biquad on a channel pair whose
        input history carries a guard value that flips sign every sample. */
    struct PairBiquad
    {
        enum
        {
            kNone = -1,
            kLowPass = 3,
            kHighPass = 6
        };
        /** Clears coefficients, history and the cached design (the guard stays). */
        void Clear();
        /** Redesigns when the type or any value differs from the cached one. */
        void Update (int type, float freq, float q, float gain);
        void Process (double& l, double& r);

        double b0 = 0.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double x1L = 0.0, x2L = 0.0, x1R = 0.0, x2R = 0.0, y1L = 0.0, y2L = 0.0, y1R = 0.0, y2R = 0.0;
        float m_freq = 0.0f, m_q = 0.0f, m_gain = 0.0f;
        float m_level = 1.0f;
        std::int32_t m_type = kNone;
        float m_guard = 1e-8f;
    };
} // namespace TimeFx

class VPatternDelay : public VDSPNodeTmpl<VPatternDelay>
{
    V_DECLARE_CLASS (VPatternDelay)

    /** Step lengths "1/64T" .. "1/4". */
    class ConvertStepLength : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertStepLength)
        ConvertStepLength();
        VFoundation::VObject* Copy() const override { return new ConvertStepLength (*this); }
        static ConvertStepLength* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertStepLength;
    };
    /** Step counts "1" .. "16". */
    class ConvertStepCount : public VConvertEnum
    {
        V_DECLARE_CLASS (ConvertStepCount)
        ConvertStepCount();
        VFoundation::VObject* Copy() const override { return new ConvertStepCount (*this); }
        static ConvertStepCount* GetConvertor();
        static std::atomic<VFoundation::VObject*> s_ConvertStepCount;
    };

    enum
    {
        kWetMix = 0,
        kStepLength,
        kRepeatIn,
        kRepeatSteps,
        kRepeatRegen,
        kRepeatMix,
        kRepeatDrive,
        kHPFFreq,
        kLPFFreq,
        kTapBase, ///< tap t (1..4) starts at kTapBase + 7 (t - 1)
        kControls = kTapBase + 28
    };
    enum
    {
        kTapIn = 0,
        kTapSteps,
        kTapLevel,
        kTapPan,
        kTapCutoff,
        kTapRes,
        kTapBlend
    };
    static const float step_lengths[10];

    VPatternDelay();
    VPatternDelay& operator= (const VPatternDelay& other);
    static const VDSPPortTable<VPatternDelay>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Delay/A-PatternDelay"; }

    class Voice : public VDSPVoiceTmpl<VPatternDelay>
    {
    public:
        Voice();
        virtual ~Voice() = default;
        virtual void PrepareStream (const SongInfo* info);
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        /** Per tap (lane t - 1): the filter's coefficients, states and gains. */
        struct TapState
        {
            float F[4], r[4], g[4], lp[4], bp[4], hp[4], k[4], u[4];
            float w[5][4];
            float left[4], right[4];
        };
        TapState m_taps {};
        TimeFx::PairBiquad m_highPass;
        TimeFx::PairBiquad m_lowPass;
        DelayLine m_repeat;
        DelayLine m_tapLines[4];
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};
} // namespace VDSP
