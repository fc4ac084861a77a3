#pragma once

// The drum transient shaper: four envelope followers on a key signal measure
// the transient (fast against slow attack) and the tail (two release
// behaviours); the two measures set one gain that multiplies the audio.
// EnvelopeFollower2 is the small attack/release follower other effects use.

#include "foundation/VArray.h"

namespace VDSP
{
/** One follower: a peak stage with release and a smoothing stage. */
class EnvelopeFollower
{
public:
    EnvelopeFollower() = default;
    virtual ~EnvelopeFollower() = default;

    /** Stores the rate fields and recomputes both coefficients from the
        stored times. */
    virtual void SetSampleRate (float rate, float secondRate, int mode);

    /** Caching setters: a time changed by at least 1e-6 s recomputes its
        coefficient. `scale` multiplies the attack coefficient (8 for the fast
        followers, 1 otherwise). */
    void SetAttackTime (float seconds, float scale);
    void SetReleaseTime (float seconds);

    /** Peak stage -= offset, smoothing stage += offset (once per block). */
    void BlockStep()
    {
        m_peak -= m_offset;
        m_smooth += m_offset;
    }
    /** Followers 1-3 over n key samples into out. */
    void RunPeak (const float* key, float* out, unsigned n);
    /** Follower 4 (adaptive release) over n key samples into out. */
    void RunAdaptive (const float* key, float* out, unsigned n);

    float m_inputGain = 0.0f;
    float m_peak = 0.0f;
    float m_smooth = 0.0f;
    float m_attackTime = 0.0f;
    float m_attackCoeff = 0.0f;
    float m_releaseTime = 0.0f;
    float m_releaseCoeff = 0.0f;
    float m_runningRelease = 0.0f;
    float m_angularPeriod = 0.0f;
    float m_growth = 0.0f;
    float m_offset = 1e-8f;
    int m_mode = 0;
    float m_rate = 0.0f;
    float m_secondRate = 0.0f;
    float m_samplePeriod = 0.0f;
    float m_halfRate = 0.0f;
    float m_attackScale = 1.0f;

private:
    float coefficientFor (float seconds) const;
    void updateRunningRelease();
};

//==============================================================================
class DrumDynamics
{
public:
    DrumDynamics();
    virtual ~DrumDynamics() = default;

    /** Time law of the settings: 2^(12 x - 9) seconds. */
    static float Time (float x);

    /** Sizes the four follower arrays (allocates; not on the audio thread). */
    void SetBlockSize (unsigned int n);
    /** Stores the rate in the core and every follower and sets the default
        times; every coefficient is recomputed for the new rate. */
    virtual void SetSampleRate (float rate, float secondRate, int mode);
    /** Attack, sustain and fast sustain, each 0..1. */
    void Initialize (float attack, float sustain, float fastSustain);

    /** Stereo block. Blocks longer than the arrays run in pieces. */
    void Process (const float* in1, const float* in2, const float* key, float* out1, float* out2, unsigned int n, float);
    /** Mono block. */
    void Process (const float* in, const float* key, float* out, unsigned int n, float);

    int m_mode = 0;
    float m_rate = 0.0f;
    float m_secondRate = 0.0f;
    float m_samplePeriod = 0.0f;
    float m_halfRate = 0.0f;
    EnvelopeFollower m_followers[4];
    VFoundation::VArray1<float> m_env[4];
    float m_attackAmount = 0.0f;
    float m_sustainAmount = 0.5f;

private:
    /** Runs the followers on key[0..n) (n within the arrays) and leaves the
        per-sample gain in m_env[0]. */
    void computeGain (const float* key, unsigned n);
    template <int C>
    void processPieces (const float* const* in, const float* key, float* const* out, unsigned n);
};

//==============================================================================
/** A one-pole follower with separate attack and release coefficients. */
class EnvelopeFollower2
{
public:
    /** Attack and release settings 0..1 (time law of DrumDynamics) at `rate`:
        each coefficient decays to 1 % in its time. */
    void Initialize (float attack, float release, float rate);

    float m_state = 0.0f;
    float m_attackCoeff = 0.0f;
    float m_releaseCoeff = 0.0f;
    float m_rate = 0.0f;
    float m_samplePeriod = 0.0f;
};
} // namespace VDSP
