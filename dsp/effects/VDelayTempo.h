#pragma once

// The tempo delays: feedback loops whose time follows the song tempo, with a
// saturated loop read, one-pole high-cut and low-cut filters in the loop and
// swing taps placed at a fraction of the loop delay.
//   VDelayStereo       "Morvantix/Delay/A-DelayStereo"  In1, In2 -> Out1, Out2
//   VDelayMono         "Morvantix/Delay/A-DelayMono"    In1 -> Out1
//   VDelayStereoDirty  "Morvantix/Delay/A-DirtyDelay"   In1, In2 -> Out1, Out2
// The dirty delay adds a clocked low-resolution line: a smooth quantiser with
// signal-dependent noise, anti-alias low-passes and a clock-image path.

#include "dsp/effects/TimeEffectBlocks.h"
#include "dsp/framework/VConvertTempo.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/VFilterEQCommonSingle.h"

#include <cstdint>

namespace VDSP
{
namespace TimeFx
{
    /** A one-pole follower with attack and release coefficients; times by
        the law 2^(12 x - 9) seconds, each coefficient leaving 1 % of the gap
        after its time. */
    struct Follower
    {
        void Initialize (float attack, float release, float rate);
        /** One step toward v. */
        float Step (float v)
        {
            const float c = v > m_level ? m_attack : (v < m_level ? m_release : 0.0f);
            m_level = v + (m_level - v) * c;
            return m_level;
        }
        float m_level = 0.0f;
        float m_attack = 0.0f;
        float m_release = 0.0f;
        float m_rate = 0.0f;
        float m_inverseRate = 0.0f;
    };
} // namespace TimeFx

/** Port order shared by the three delays (the mono delay stops before Width). */
struct TempoDelayPorts
{
    enum
    {
        kTime = 0,
        kSync,
        kFeedback,
        kSwing,
        kSumInput,
        kLowCut,
        kHighCut,
        kWetMix,
        kWidth,
        kBaseTime,
        kBits,
        kAntiAlias
    };
    /** Sets up the first `count` ports; Time uses `timeConvert` with Sync as its mode. */
    static void Init (SPortControlIn* ctl, int count, VConvertTimeBeat* timeConvert);
};

//==============================================================================
class VDelayStereo : public VDSPNodeTmpl<VDelayStereo>
{
    V_DECLARE_CLASS (VDelayStereo)

    static constexpr int kControls = 9;
    VDelayStereo();
    VDelayStereo& operator= (const VDelayStereo& other);
    static const VDSPPortTable<VDelayStereo>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Delay/A-DelayStereo"; }

    class Voice : public VDSPVoiceTmpl<VDelayStereo>
    {
    public:
        virtual ~Voice() = default;
        virtual void PrepareStream (const SongInfo* info);
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);
        virtual void SetMaxDelay (float samples);

        float m_swingA = 1.0f, m_swingB = 1.0f;
        float m_swingCoeff = 0.0f;
        float m_currentDelay = 5.0f, m_targetDelay = 5.0f, m_glideStep = 0.0f;
        float m_highCut[2] = {};
        float m_lowCut[2] = {};
        float m_wetGain = 1.0f, m_dryGain = 1.0f, m_feedbackGain = 0.0f;
        std::int32_t m_writeIndex = 0;
        bool m_sumWasOn = true;
        VBufferPow2 m_buffer[2];
        float m_maxDelay = 0.0f;
    };

    VConvertTimeBeat m_timeConvert;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};

//==============================================================================
class VDelayMono : public VDSPNodeTmpl<VDelayMono>
{
    V_DECLARE_CLASS (VDelayMono)

    static constexpr int kControls = 8;
    VDelayMono();
    VDelayMono& operator= (const VDelayMono& other);
    static const VDSPPortTable<VDelayMono>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Delay/A-DelayMono"; }

    class Voice : public VDSPVoiceTmpl<VDelayMono>
    {
    public:
        virtual ~Voice() = default;
        virtual void PrepareStream (const SongInfo* info);
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        float m_swing = 1.0f;
        float m_swingCoeff = 0.0f;
        float m_currentDelay = 5.0f, m_targetDelay = 5.0f, m_glideStep = 0.0f;
        float m_highCut = 0.0f;
        float m_lowCut = 0.0f;
        float m_wetGain = 1.0f, m_dryGain = 1.0f, m_feedbackGain = 0.0f;
        std::int32_t m_writeIndex = 0;
        VBufferPow2 m_buffer;
        float m_maxDelay = 0.0f;
    };

    VConvertTimeBeat m_timeConvert;
    SPortAudioIn m_in[1] = { SPortAudioIn ("In1") };
    SPortAudioOut m_out[1] = { SPortAudioOut ("Out1") };
    SPortControlIn m_ctl[kControls];
};

//==============================================================================
class VDelayStereoDirty : public VDSPNodeTmpl<VDelayStereoDirty>
{
    V_DECLARE_CLASS (VDelayStereoDirty)

    static constexpr int kControls = 12;
    VDelayStereoDirty();
    VDelayStereoDirty& operator= (const VDelayStereoDirty& other);
    static const VDSPPortTable<VDelayStereoDirty>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/Delay/A-DirtyDelay"; }

    class Voice : public VDSPVoiceTmpl<VDelayStereoDirty>
    {
    public:
        Voice();
        virtual ~Voice() = default;
        virtual void PrepareStream (const SongInfo* info);
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);
        virtual void SetMaxDelay (float samples);

        TimeFx::Follower m_loopFollower;
        TimeFx::Follower m_tapFollower;
        std::uint32_t m_noise = 0;
        VFilterEQCommonSingle m_loopChain[5] = {};
        VFilterEQCommonSingle m_tapChain[5] = {};
        float m_clockPhase = 0.0f, m_clockIncrement = 0.0001f;
        float m_swingA = 1.0f, m_swingB = 1.0f;
        float m_swingCoeff = 0.0f;
        float m_currentDelay = 5.0f, m_targetDelay = 5.0f, m_glideStep = 0.0f;
        float m_highCut[2] = {};
        float m_lowCut[2] = {};
        float m_wetGain = 1.0f, m_dryGain = 1.0f, m_feedbackGain = 0.0f;
        std::int32_t m_writeIndex = 0;
        bool m_sumWasOn = true;
        VBufferPow2 m_buffer[2];
        float m_maxDelay = 0.0f;
    };

    VConvertTimeBeat m_timeConvert;
    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};
} // namespace VDSP
