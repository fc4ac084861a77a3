#pragma once

// Building blocks of the time-based effects: the sample-rate holder, a
// power-of-two ring buffer, the two-channel delay line, the ramped Schroeder
// all-pass, a sine-LFO phase, the modulated all-pass delay, the gliding
// shelving biquad, the per-block parameter ramp, the soft saturator and the
// ramped gain. Plain objects owned by value; memory is allocated only when
// they are sized (preparation), never while a block runs.

#include "foundation/VArray.h"

#include <cstdint>

namespace VDSP
{
/** Holds the sample rate and the values derived from it. */
class SampleRateUser
{
public:
    SampleRateUser() = default;
    virtual ~SampleRateUser() = default;
    virtual void SetSampleRate (float sampleRate, float secondRate, int factor);

    std::int32_t m_factor = 1;
    float m_sampleRate = 44100.0f;
    float m_secondRate = 44100.0f;
    float m_inverseSampleRate = 1.0f / 44100.0f;
    float m_halfSampleRate = 22050.0f;
};

/** A power-of-two ring of floats; every index is reduced with the mask. */
class VBufferPow2
{
public:
    VBufferPow2() = default;
    virtual ~VBufferPow2();
    VBufferPow2 (const VBufferPow2&) = delete;
    VBufferPow2& operator= (const VBufferPow2&) = delete;

    /** Reallocates when `size` (a power of two) differs from the current
        size, then zeroes the whole array. */
    void SetSize (std::int32_t size);
    /** Sized to the smallest power of two not below n (1 for n <= 1). */
    void SetSizeAtLeast (std::int64_t n);
    void Clear();
    bool IsAllocated() const { return m_data != nullptr; }
    float& At (std::int32_t i) { return m_data[i & m_mask]; }
    float At (std::int32_t i) const { return m_data[i & m_mask]; }

    float* m_data = nullptr;
    std::int32_t m_size = 0;
    std::int32_t m_mask = 0;
    float m_sizeFloat = 0.0f;
};

/** Two rings of equal size with one write index, a target and a current delay. */
class DelayLine : public SampleRateUser
{
public:
    void SetSampleRate (float sampleRate, float secondRate, int factor) override;
    /** Both rings to the smallest power of two >= samples, zeroed; write index 0. */
    void SetMaxDelayTime (int samples);
    /** Zeroes both rings at their present size; write index 0. */
    void ClearDelay();
    /** Sets the target delay in samples; the current delay is the user's. */
    void Initialize (float delay) { m_targetDelay = delay; }

    VBufferPow2 m_buffer1;
    VBufferPow2 m_buffer2;
    std::int32_t m_writeIndex = 0;
    float m_targetDelay = 0.0f;
    float m_currentDelay = 0.0f;
};

/** Schroeder all-pass (z^-D - g) / (1 - g z^-D) with a ramped fractional D. */
class AllPassFilter : public SampleRateUser
{
public:
    void SetSampleRate (float sampleRate, float secondRate, int factor) override;
    float Process (float x);

    VBufferPow2 m_buffer;
    std::int32_t m_writeIndex = 0;
    std::int32_t m_targetDelay = 0;
    float m_currentDelay = 0.0f;
    float m_increment = 0.0f;
    float m_g = 0.5f;
};

/** Phase accumulator of a sine/cosine modulator. */
class SinLFO : public SampleRateUser
{
public:
    void Initialize (float hertz) { m_increment = hertz * m_inverseSampleRate; }

    float m_increment = 0.0f;
    float m_phase = 0.0f;
};

/** Two modulated all-pass stages followed by a delay line (channel 1). */
class AllPassDelay : public SampleRateUser
{
public:
    void SetBlockSize (unsigned n);
    void SetSampleRate (float sampleRate, float secondRate, int factor) override;
    void SetMaxDelayTime (int max1, int max2, int maxLine);
    void Initialize (int delay1, int delay2, int lineDelay, float g);
    /** Once per block: advances the modulator n steps and aims both stages. */
    void UpdateDelayTime (unsigned n, float x);
    /** One sample through stage 1, stage 2 and the line. */
    float Process (float x);

    VFoundation::VArray1<float> m_work1;
    VFoundation::VArray1<float> m_work2;
    AllPassFilter m_stage1;
    AllPassFilter m_stage2;
    DelayLine m_line;
    std::int32_t m_base1 = 0;
    std::int32_t m_base2 = 0;
    SinLFO m_lfo;
    float m_g = 0.5f;
};

/** Low- or high-shelf biquad whose frequency and gain glide sample by sample. */
class ShelvingFilter : public SampleRateUser
{
public:
    void Initialize (float hertz, float gainDb, bool highShelf, bool force);
    void UpdateCoefficients();
    float Process (float x);

    /** The highest corner the design uses, over the sample rate. */
    static constexpr double kMaxCornerOverRate = 0.49;

    float m_b0 = 0.0f, m_b1 = 0.0f, m_b2 = 0.0f, m_a1 = 0.0f, m_a2 = 0.0f;
    float m_y1 = 0.0f, m_y2 = 0.0f, m_x1 = 0.0f, m_x2 = 0.0f;
    float m_frequency = 0.0f;
    float m_targetFrequency = 0.0f;
    float m_gain = 0.0f;
    float m_targetGain = 0.0f;
    bool m_highShelf = false;
};

/** A control value ramped linearly across a block into a buffer. */
class InterpolatedParameter
{
public:
    InterpolatedParameter() = default;
    virtual ~InterpolatedParameter() = default;

    /** The ramp buffer becomes n floats, each the current value. */
    void SetBlockSize (unsigned n);
    void Reset (float v);
    void SetNextTargetValue (float v) { m_target = v; }
    /** Ramps n samples (n within the block size) toward the target; x = 1/n. */
    const float* Process (unsigned n, float x);

    float m_current = 0.0f;
    float m_target = 0.0f;
    float m_increment = 0.0f;
    VFoundation::VArray1<float> m_ramp;
};

/** Stateless stereo soft clipper. */
class SoftSaturator
{
public:
    virtual ~SoftSaturator() = default;
    static float Curve (float x);
    void Process (const float* inL, const float* inR, float* outL, float* outR, unsigned n) const;
};

/** A current/target gain pair applied as a linear ramp over one block. */
class Gain
{
public:
    virtual ~Gain() = default;
    /** Each channel times the ramp from current toward target; then current = target. */
    void Apply (float* dstL, const float* srcL, float* dstR, const float* srcR, unsigned n);

    float m_current = 1.0f;
    float m_target = 1.0f;
};
} // namespace VDSP
