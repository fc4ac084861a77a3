#include "dsp/effects/TimeEffectBlocks.h"

#include "dsp/effects/TimeFxMath.h"
#include "dsp/support/VVectorOps.h"
#include "foundation/VCrypto.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VDSP
{
namespace TF = TimeFx;

void SampleRateUser::SetSampleRate (float sampleRate, float secondRate, int factor)
{
    m_factor = factor;
    m_sampleRate = sampleRate;
    m_secondRate = secondRate;
    m_inverseSampleRate = 1.0f / sampleRate;
    m_halfSampleRate = 0.5f * sampleRate;
}

//==============================================================================
VBufferPow2::~VBufferPow2() { delete[] m_data; }

void VBufferPow2::SetSize (std::int32_t size)
{
    if (size < 1)
        size = 1;
    if (size != m_size || m_data == nullptr)
    {
        delete[] m_data;
        m_data = nullptr;
        m_data = new float[static_cast<size_t> (size)];
        m_size = size;
        m_mask = size - 1;
        m_sizeFloat = static_cast<float> (size);
    }
    Clear();
}

void VBufferPow2::SetSizeAtLeast (std::int64_t n) { SetSize (TF::Pow2AtLeast (n)); }

void VBufferPow2::Clear()
{
    if (m_data != nullptr)
        std::memset (m_data, 0, sizeof (float) * static_cast<size_t> (m_size));
}

//==============================================================================
void DelayLine::SetSampleRate (float sampleRate, float secondRate, int factor)
{
    SampleRateUser::SetSampleRate (sampleRate, secondRate, factor);
}

void DelayLine::SetMaxDelayTime (int samples)
{
    m_buffer1.SetSizeAtLeast (samples);
    m_buffer2.SetSizeAtLeast (samples);
    m_writeIndex = 0;
}

void DelayLine::ClearDelay()
{
    m_buffer1.Clear();
    m_buffer2.Clear();
    m_writeIndex = 0;
}

//==============================================================================
void AllPassFilter::SetSampleRate (float sampleRate, float secondRate, int factor)
{
    SampleRateUser::SetSampleRate (sampleRate, secondRate, factor);
}

float AllPassFilter::Process (float x)
{
    m_currentDelay += m_increment;
    m_writeIndex = (m_writeIndex + 1) & m_buffer.m_mask;
    const float d = TF::LinearRead (m_buffer.m_data, m_buffer.m_mask, static_cast<float> (m_writeIndex) - m_currentDelay);
    const float y = d - m_g * x;
    m_buffer.m_data[m_writeIndex] = x + m_g * y;
    return y;
}

//==============================================================================
void AllPassDelay::SetBlockSize (unsigned n)
{
    m_work1.init_aligned (static_cast<int> (n), 0.0f);
    m_work2.init_aligned (static_cast<int> (n), 0.0f);
}

void AllPassDelay::SetSampleRate (float sampleRate, float secondRate, int factor)
{
    SampleRateUser::SetSampleRate (sampleRate, secondRate, factor);
    m_stage1.SetSampleRate (sampleRate, secondRate, factor);
    m_stage2.SetSampleRate (sampleRate, secondRate, factor);
    m_line.SetSampleRate (sampleRate, secondRate, factor);
    m_lfo.SetSampleRate (sampleRate, secondRate, factor);
    // A freshly seeded generator: every all-pass delay gets the same rate.
    VFoundation::VRand rand;
    rand.seed();
    m_lfo.Initialize (0.9f + 0.6f * rand.NextUnipolar());
}

void AllPassDelay::SetMaxDelayTime (int max1, int max2, int maxLine)
{
    // Strictly above max + 3.
    m_stage1.m_buffer.SetSizeAtLeast (static_cast<std::int64_t> (max1) + 4);
    m_stage2.m_buffer.SetSizeAtLeast (static_cast<std::int64_t> (max2) + 4);
    m_stage1.m_writeIndex = 0;
    m_stage2.m_writeIndex = 0;
    m_line.SetMaxDelayTime (maxLine);
}

void AllPassDelay::Initialize (int delay1, int delay2, int lineDelay, float g)
{
    m_base1 = delay1;
    m_base2 = delay2;
    m_line.Initialize (static_cast<float> (lineDelay));
    m_g = g;
}

void AllPassDelay::UpdateDelayTime (unsigned n, float x)
{
    for (unsigned i = 0; i < n; ++i)
    {
        m_lfo.m_phase += m_lfo.m_increment;
        if (m_lfo.m_phase > 1.0f)
            m_lfo.m_phase -= 1.0f;
    }
    const float p = TF::Clamp01 (m_lfo.m_phase);
    const float s = 2.0f * TF::Clamp01 (TF::HalfSin (p) + 0.5f) - 1.0f;
    const float c = 2.0f * TF::Clamp01 (TF::HalfCos (p) + 0.5f) - 1.0f;

    m_stage1.m_targetDelay = m_base1 + TF::Trunc (static_cast<float> (m_base1) * 0.02f * s);
    m_stage2.m_targetDelay = m_base2 + TF::Trunc (static_cast<float> (m_base2) * 0.02f * c);
    for (AllPassFilter* st : { &m_stage1, &m_stage2 })
    {
        if (x > 0.5f)
        {
            st->m_currentDelay = static_cast<float> (st->m_targetDelay);
            st->m_increment = 0.0f;
        }
        else
            st->m_increment = (static_cast<float> (st->m_targetDelay) - st->m_currentDelay) * x;
        st->m_g = m_g;
    }
}

float AllPassDelay::Process (float x)
{
    const float a = m_stage1.Process (x);
    const float b = m_stage2.Process (a);
    DelayLine& l = m_line;
    l.m_currentDelay = l.m_targetDelay;
    l.m_writeIndex = (l.m_writeIndex + 1) & l.m_buffer1.m_mask;
    l.m_buffer1.m_data[l.m_writeIndex] = b;
    return TF::LinearRead (l.m_buffer1.m_data, l.m_buffer1.m_mask, static_cast<float> (l.m_writeIndex) - l.m_currentDelay);
}

//==============================================================================
void ShelvingFilter::Initialize (float hertz, float gainDb, bool highShelf, bool force)
{
    m_targetFrequency = hertz;
    m_targetGain = gainDb;
    m_highShelf = highShelf;
    if (force || std::fabs (m_frequency) < 1e-6f || std::fabs (m_gain) < 1e-6f)
    {
        m_frequency = m_targetFrequency;
        m_gain = m_targetGain;
        UpdateCoefficients();
    }
}

void ShelvingFilter::UpdateCoefficients()
{
    const double A = std::pow (10.0, static_cast<double> (m_gain) / 40.0);
    // The cookbook shelf is unstable with its corner above the Nyquist
    // frequency (a 20 kHz damping corner at rates below 40 kHz): the corner
    // stays just under it. From 44.1 kHz up nothing changes.
    const double corner = std::min (static_cast<double> (m_frequency), kMaxCornerOverRate * static_cast<double> (m_sampleRate));
    const double w = 2.0 * M_PI * corner / static_cast<double> (m_sampleRate);
    const double sn = std::sin (w), cs = std::cos (w);
    const double beta = std::sqrt (A) * sn / 0.707213579;
    double b0, b1, b2, a0, a1, a2;
    if (m_highShelf)
    {
        b0 = A * ((A + 1) + (A - 1) * cs + beta);
        b1 = -2.0 * A * ((A - 1) + (A + 1) * cs);
        b2 = A * ((A + 1) + (A - 1) * cs - beta);
        a0 = (A + 1) - (A - 1) * cs + beta;
        a1 = 2.0 * ((A - 1) - (A + 1) * cs);
        a2 = (A + 1) - (A - 1) * cs - beta;
    }
    else
    {
        b0 = A * ((A + 1) - (A - 1) * cs + beta);
        b1 = 2.0 * A * ((A - 1) - (A + 1) * cs);
        b2 = A * ((A + 1) - (A - 1) * cs - beta);
        a0 = (A + 1) + (A - 1) * cs + beta;
        a1 = -2.0 * ((A - 1) + (A + 1) * cs);
        a2 = (A + 1) + (A - 1) * cs - beta;
    }
    m_b0 = static_cast<float> (b0 / a0);
    m_b1 = static_cast<float> (b1 / a0);
    m_b2 = static_cast<float> (b2 / a0);
    m_a1 = static_cast<float> (a1 / a0);
    m_a2 = static_cast<float> (a2 / a0);
}

float ShelvingFilter::Process (float x)
{
    const float dF = (m_targetFrequency - m_frequency) / 32.0f;
    const float dG = (m_targetGain - m_gain) / 32.0f;
    const bool moveF = std::fabs (dF) >= 1e-5f, moveG = std::fabs (dG) >= 1e-5f;
    if (moveF || moveG)
    {
        if (moveF)
            m_frequency += dF;
        if (moveG)
            m_gain += dG;
        UpdateCoefficients();
    }
    const float y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    return y;
}

//==============================================================================
void InterpolatedParameter::SetBlockSize (unsigned n) { m_ramp.init_aligned (static_cast<int> (n), m_current); }

void InterpolatedParameter::Reset (float v)
{
    m_current = m_target = v;
    m_increment = 0.0f;
    for (int i = 0; i < m_ramp.Count(); ++i)
        m_ramp[i] = v;
}

const float* InterpolatedParameter::Process (unsigned n, float x)
{
    m_increment = (m_target - m_current) * x;
    const unsigned count = n < static_cast<unsigned> (m_ramp.Count()) ? n : static_cast<unsigned> (m_ramp.Count());
    float* r = m_ramp.Data();
    for (unsigned i = 0; i < count; ++i)
    {
        m_current += m_increment;
        r[i] = m_current;
    }
    return r;
}

//==============================================================================
float SoftSaturator::Curve (float x) { return TF::Saturate (x); }

void SoftSaturator::Process (const float* inL, const float* inR, float* outL, float* outR, unsigned n) const
{
    for (unsigned i = 0; i < n; ++i)
    {
        outL[i] = TF::Saturate (inL[i]);
        outR[i] = TF::Saturate (inR[i]);
    }
}

//==============================================================================
void Gain::Apply (float* dstL, const float* srcL, float* dstR, const float* srcR, unsigned n)
{
    vfcSIMD_VectorMulRamp_io (dstL, srcL, n, m_current, m_target);
    vfcSIMD_VectorMulRamp_io (dstR, srcR, n, m_current, m_target);
    m_current = m_target;
}
} // namespace VDSP
