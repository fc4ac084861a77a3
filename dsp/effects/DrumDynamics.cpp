#include "dsp/effects/DrumDynamics.h"

#include "dsp/effects/VEffectMath.h"

#include <cmath>

namespace VDSP
{
namespace
{
    float clamp01 (float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
    float store (float smooth) { return smooth < 1e-15f ? 0.0f : (smooth < 1.0f ? smooth : 1.0f); }
    /** |x|, with a non-finite key sample read as silence so that no state is poisoned. */
    float keyLevel (float x)
    {
        const float a = std::fabs (x);
        return a <= 3.0e38f ? a : 0.0f;
    }
} // namespace

//==============================================================================
float EnvelopeFollower::coefficientFor (float seconds) const
{
    return clamp01 (m_angularPeriod / ((seconds > 0.0f ? seconds : 0.0f) + 1e-8f));
}

void EnvelopeFollower::updateRunningRelease() { m_runningRelease = clamp01 (0.05f * m_angularPeriod / ((m_releaseTime > 0.0f ? m_releaseTime : 0.0f) + 1e-8f)); }

void EnvelopeFollower::SetSampleRate (float rate, float secondRate, int mode)
{
    m_mode = mode;
    m_rate = rate;
    m_secondRate = secondRate;
    m_samplePeriod = rate > 0.0f ? 1.0f / rate : 0.0f;
    m_halfRate = rate / 2.0f;
    m_angularPeriod = rate > 0.0f ? 6.2831855f / rate : 0.0f;
    m_growth = 1.0f + 1e-5f * rate / 88200.0f;
    // Every coefficient follows the new rate, whether or not its time changes.
    const float a = m_attackScale * coefficientFor (m_attackTime);
    m_attackCoeff = a < 1.0f ? a : 1.0f;
    m_releaseCoeff = coefficientFor (m_releaseTime);
    updateRunningRelease();
}

void EnvelopeFollower::SetAttackTime (float seconds, float scale)
{
    m_attackScale = scale;
    if (std::fabs (m_attackTime - seconds) >= 1e-6f)
    {
        m_attackTime = seconds;
        // Kept at most 1: the smoothing stage then converges at every rate.
        const float a = scale * coefficientFor (seconds);
        m_attackCoeff = a < 1.0f ? a : 1.0f;
    }
}

void EnvelopeFollower::SetReleaseTime (float seconds)
{
    if (std::fabs (m_releaseTime - seconds) >= 1e-6f)
    {
        m_releaseTime = seconds;
        m_releaseCoeff = coefficientFor (seconds);
    }
    updateRunningRelease();
}

void EnvelopeFollower::RunPeak (const float* key, float* out, unsigned n)
{
    float peak = m_peak, smooth = m_smooth;
    const float g = m_inputGain * 1.5f, rel = m_releaseCoeff, att = m_attackCoeff;
    for (unsigned i = 0; i < n; ++i)
    {
        const float x = keyLevel (g * key[i]);
        if (peak < x)
            peak = x;
        peak += (x - peak) * rel;
        smooth += (peak - smooth) * att;
        out[i] = store (smooth);
    }
    m_peak = peak;
    m_smooth = smooth;
}

void EnvelopeFollower::RunAdaptive (const float* key, float* out, unsigned n)
{
    float peak = m_peak, smooth = m_smooth, run = m_runningRelease;
    const float att = m_attackCoeff, growth = m_growth;
    const float fresh = clamp01 (0.05f * m_angularPeriod / ((m_releaseTime > 0.0f ? m_releaseTime : 0.0f) + 1e-8f));
    for (unsigned i = 0; i < n; ++i)
    {
        float x = keyLevel (key[i]);
        x = x < 1.0f ? x : 1.0f;
        if (peak < x)
        {
            peak = x;
            run = fresh;
        }
        peak += (x - peak) * run;
        smooth += (peak - smooth) * att;
        run *= growth;
        out[i] = store (smooth);
    }
    m_peak = peak;
    m_smooth = smooth;
    m_runningRelease = run;
}

//==============================================================================
DrumDynamics::DrumDynamics()
{
    m_followers[0].m_attackScale = 8.0f;
    m_followers[1].m_attackScale = 8.0f;
}

float DrumDynamics::Time (float x) { return EffectMath::Pow2 (12.0f * x - 8.0f - 1.0f); }

void DrumDynamics::SetBlockSize (unsigned int n)
{
    for (auto& e : m_env)
        e.init (static_cast<int> (n), 0.0f);
}

void DrumDynamics::SetSampleRate (float rate, float secondRate, int mode)
{
    m_mode = mode;
    m_rate = rate;
    m_secondRate = secondRate;
    m_samplePeriod = rate > 0.0f ? 1.0f / rate : 0.0f;
    m_halfRate = rate / 2.0f;
    static const float kDefaults[4][2] = { { 0.0f, 0.755f }, { 0.58f, 0.755f }, { 0.2f, 0.55f }, { 0.25f, 0.45f } };
    for (int k = 0; k < 4; ++k)
    {
        EnvelopeFollower& f = m_followers[k];
        f.SetSampleRate (rate, secondRate, mode);
        f.m_inputGain = 1.0f;
        f.SetAttackTime (Time (kDefaults[k][0]), k < 2 ? 8.0f : 1.0f);
        f.SetReleaseTime (Time (kDefaults[k][1]));
    }
}

void DrumDynamics::Initialize (float attack, float sustain, float fastSustain)
{
    m_attackAmount = 2.0f * attack - 1.0f;
    m_sustainAmount = 2.0f * sustain - 1.0f;
    const float boost = attack >= 0.5f ? 0.15f * (2.0f * attack - 1.0f) : 0.0f;
    EnvelopeFollower& f1 = m_followers[0];
    EnvelopeFollower& f2 = m_followers[1];
    EnvelopeFollower& f3 = m_followers[2];
    EnvelopeFollower& f4 = m_followers[3];
    f2.m_inputGain = 1.0f;
    f2.SetAttackTime (Time (0.58f + boost), 8.0f);
    f2.SetReleaseTime (Time (0.755f + 0.015f * boost));
    f1.m_inputGain = 1.0f;
    f1.SetAttackTime (Time (0.0f), 8.0f);
    f1.SetReleaseTime (Time (0.755f + 0.015f * boost));
    f3.m_inputGain = 1.0f;
    f3.SetAttackTime (Time (0.2f), 1.0f);
    f3.SetReleaseTime (Time (0.55f + 0.3f * fastSustain));
    f4.m_inputGain = 1.0f;
    f4.SetAttackTime (Time (0.25f), 1.0f);
    f4.SetReleaseTime (Time (0.45f + 0.3f * fastSustain));
}

void DrumDynamics::computeGain (const float* key, unsigned n)
{
    float* e1 = m_env[0].Data();
    float* e2 = m_env[1].Data();
    float* e3 = m_env[2].Data();
    float* e4 = m_env[3].Data();
    m_followers[0].RunPeak (key, e1, n);
    m_followers[1].RunPeak (key, e2, n);
    m_followers[2].RunPeak (key, e3, n);
    m_followers[3].RunAdaptive (key, e4, n);
    const float att = m_attackAmount, sus = m_sustainAmount;
    for (unsigned i = 0; i < n; ++i)
    {
        const float f1 = e1[i] < 1e-5f ? 0.0f : e1[i];
        const float f2 = e2[i] < 1e-5f ? 0.0f : e2[i];
        const float f3 = e3[i] < 1e-5f ? 0.0f : e3[i];
        const float f4 = e4[i] < 1e-5f ? 0.0f : e4[i];
        float A = f1 - f2 > 0.0f ? f1 - f2 : 0.0f;
        if (f1 > 0.0f)
            A /= f1;
        float S = f4 - f3 > 0.0f ? f4 - f3 : 0.0f;
        if (f4 > 0.0f)
            S /= f4;
        S = S / (1.5f * A + 1.0f) * sus;
        const float aa = A * att;
        const float ga = (aa > -1.0f ? aa : -1.0f) + 1.0f;
        const float gs = (S > -1.0f ? S : -1.0f) + 1.0f;
        e1[i] = gs * gs * gs * (ga * ga * ga);
    }
}

template <int C>
void DrumDynamics::processPieces (const float* const* in, const float* key, float* const* out, unsigned n)
{
    for (auto& f : m_followers)
        f.BlockStep();
    const unsigned size = static_cast<unsigned> (m_env[0].Count());
    if (size == 0)
    {
        // Not sized yet: nothing can be measured, the audio passes unchanged.
        for (int c = 0; c < C; ++c)
            if (out[c] != in[c])
                for (unsigned i = 0; i < n; ++i)
                    out[c][i] = in[c][i];
        return;
    }
    for (unsigned start = 0; start < n; start += size)
    {
        const unsigned len = n - start < size ? n - start : size;
        computeGain (key + start, len);
        const float* gain = m_env[0].Data();
        for (int c = 0; c < C; ++c)
            for (unsigned i = 0; i < len; ++i)
                out[c][start + i] = in[c][start + i] * gain[i];
    }
}

void DrumDynamics::Process (const float* in1, const float* in2, const float* key, float* out1, float* out2, unsigned int n, float)
{
    const float* in[2] = { in1, in2 };
    float* out[2] = { out1, out2 };
    processPieces<2> (in, key, out, n);
}

void DrumDynamics::Process (const float* in, const float* key, float* out, unsigned int n, float)
{
    const float* ins[1] = { in };
    float* outs[1] = { out };
    processPieces<1> (ins, key, outs, n);
}

//==============================================================================
void EnvelopeFollower2::Initialize (float attack, float release, float rate)
{
    m_rate = rate;
    m_samplePeriod = rate > 0.0f ? 1.0f / rate : 0.0f;
    const float ta = DrumDynamics::Time (attack) * rate;
    const float tr = DrumDynamics::Time (release) * rate;
    m_attackCoeff = ta > 0.0f ? std::pow (0.01f, 1.0f / ta) : 0.0f;
    m_releaseCoeff = tr > 0.0f ? std::pow (0.01f, 1.0f / tr) : 0.0f;
}
} // namespace VDSP
