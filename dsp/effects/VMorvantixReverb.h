#pragma once

// The brand reverb: an engine of early reflections (sixteen stereo taps with
// output feedback), pre-diffusion and a two-branch modulated late core, and
// the stereo node "Morvantix/FX/A-FXReverb" that drives it from eleven
// controls and mixes it with the dry signal.

#include "dsp/effects/TimeEffectBlocks.h"
#include "dsp/framework/VDSPNode.h"
#include "foundation/VArray.h"

#include <cstdint>

namespace VDSP
{
/** Sixteen stereo taps over two long rings, fed back by the tap sum. */
class EarlyReflector : public SampleRateUser
{
public:
    static constexpr int kTaps = 16;
    void SetSampleRate (float sampleRate, float secondRate, int factor) override;
    void SetMaxDelayTime (int samples);
    void Process (const float* inL, const float* inR, float* outL, float* outR, unsigned n, float x);

    float m_lastLeft = 0.0f;
    float m_lastRight = 0.0f;
    VBufferPow2 m_left;
    VBufferPow2 m_right;
    std::int32_t m_writeIndex = 0;
    float m_targetDelayLeft[kTaps] = {};
    float m_targetDelayRight[kTaps] = {};
    float m_delayLeft[kTaps] = {};
    float m_delayRight[kTaps] = {};
    float m_gain[kTaps] = {};
    float m_targetGain[kTaps] = {};
    float m_feedback = 0.0f;
    float m_targetFeedback = 0.0f;
};

/** Two fixed-delay all-pass stages plus half the input. */
class DualAPFilter : public SampleRateUser
{
public:
    void SetSampleRate (float sampleRate, float secondRate, int factor) override;
    void SetMaxDelayTime (int n);
    void Process (const float* in, float* out, unsigned n);

    VBufferPow2 m_buffer1;
    std::int32_t m_index1 = 0;
    std::int32_t m_delay1 = 0;
    VBufferPow2 m_buffer2;
    std::int32_t m_index2 = 0;
    std::int32_t m_delay2 = 0;
    float m_g = 0.5f;
};

/** The late core: two recirculating branches of two all-pass delays and two
    damping shelves each. */
class TolverbCore : public SampleRateUser
{
public:
    void SetSampleRate (float sampleRate, float secondRate, int factor) override;
    void Initialize (float size, float decay, float dampGain, float dampFreq, float g);
    void Process (const float* inL, const float* inR, float* tap1, float* tap2, float* tap3, float* tap4, unsigned n, float x);
    /** What SetSampleRate does at the present rate, without resizing. */
    void ClearTails();

    AllPassDelay m_apd[4];
    ShelvingFilter m_lowShelfA, m_lowShelfB, m_highShelfA, m_highShelfB;
    float m_sizeCache = 0.0f;
    float m_decay = 0.5f;
    float m_targetDecay = 0.5f;
    float m_feedbackSample = 0.0f;
    float m_coefficientCache = 0.5f;
};

/** The stereo reverb engine; returns the wet signal only. */
class MorvantixReverb
{
public:
    MorvantixReverb();
    virtual ~MorvantixReverb() = default;
    MorvantixReverb (const MorvantixReverb&) = delete;
    MorvantixReverb& operator= (const MorvantixReverb&) = delete;

    virtual void SetSampleRate (float sampleRate, float secondRate, int factor);
    void SetBlockSize (unsigned n);
    void Initialize (float size, float decay, float density, float dampGain, float dampFreq, float inputGain, float outputGain,
                     float predelay, float earlyGain, float lateGain);
    /** n samples (at most the block size); x = 1/n. */
    void Process (const float* inL, const float* inR, float* outL, float* outR, unsigned n, float x);
    /** Clears every buffer as SetSampleRate does at the present rate, without
        resizing (nothing is allocated). */
    void ClearTails();

    Gain m_inputGain;
    Gain m_outputGain;
    SoftSaturator m_saturator;
    EarlyReflector m_early;
    TolverbCore m_core;
    DualAPFilter m_diffuser[4];
    float m_g = 0.5f;
    VFoundation::VArray1<float> m_work[12];
    InterpolatedParameter m_lateLevel;
    InterpolatedParameter m_earlyLevel;
    unsigned m_blockSize = 0;
};

//==============================================================================
class VDSPMorvantixReverb : public VDSPNodeTmpl<VDSPMorvantixReverb>
{
    V_DECLARE_CLASS (VDSPMorvantixReverb)

    enum
    {
        kWetMix = 0,
        kRoomSize,
        kDecay,
        kDensity,
        kDampingGain,
        kDampingFreq,
        kInputGain,
        kOutputGain,
        kPredelay,
        kEarlyGain,
        kLateGain,
        kControls
    };

    VDSPMorvantixReverb();
    VDSPMorvantixReverb& operator= (const VDSPMorvantixReverb& other);
    static const VDSPPortTable<VDSPMorvantixReverb>& GetPortTable();
    const char* GetDescriptorString() const override { return "Morvantix/FX/A-FXReverb"; }

    class Voice : public VDSPVoiceTmpl<VDSPMorvantixReverb>
    {
    public:
        virtual ~Voice() = default;
        virtual void PrepareStream (const SongInfo* info);
        virtual void Reset();
        virtual void ProcessBuffer (const SongInfo* info);

        MorvantixReverb m_engine;
        float m_lastWetMix = 0.0f;
        VFoundation::VArray1<float> m_wetLeft;
        VFoundation::VArray1<float> m_wetRight;
    };

    SPortAudioIn m_in[2] = { SPortAudioIn ("In1"), SPortAudioIn ("In2") };
    SPortAudioOut m_out[2] = { SPortAudioOut ("Out1"), SPortAudioOut ("Out2") };
    SPortControlIn m_ctl[kControls];
};
} // namespace VDSP
