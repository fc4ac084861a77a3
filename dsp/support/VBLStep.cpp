#include "dsp/support/VBLStep.h"

#include "foundation/VLog.h"

#include <cmath>
#include <cstring>

namespace VDSP
{
float VSinc::sinc (float x)
{
    const float a = 3.1415927f * x;
    if (std::fabs (a) < 1e-20f)
        return 1.0f;
    return std::sin (a) / a;
}

float VSinc::besselI0 (float z)
{
    // I0(2a) = 1 + a^2 + sum over k >= 2 of (a^k / k!)^2
    const float a = 0.5f * z;
    const float a2 = a * a;
    float sum = 1.0f + a2;
    if (a2 > 1e-6f)
    {
        float root = a; // a^k / k!
        for (int k = 2; k < 1000; ++k)
        {
            root *= a / static_cast<float> (k);
            const float term = root * root;
            sum += term;
            if (! (term > 1e-6f))
                break;
        }
    }
    return sum;
}

float VSinc::kaiser (float x, float halfWidth, float beta)
{
    if (std::fabs (x) >= halfWidth)
        return 0.0f;
    const float t = x / halfWidth;
    return besselI0 (beta * std::sqrt (1.0f - t * t)) / besselI0 (beta);
}

//==============================================================================
alignas (64) float VBLStep::ms_sinc[VBLStep::kTableSize];
alignas (64) float VBLStep::ms_step[VBLStep::kTableSize];
alignas (64) float VBLStep::ms_ramp[VBLStep::kTableSize];
alignas (64) float VBLStep::ms_parb[VBLStep::kTableSize];
alignas (64) float VBLStep::ms_step_split[VBLStep::kTableSize];
alignas (64) float VBLStep::ms_ramp_split[VBLStep::kTableSize];
alignas (64) float VBLStep::ms_parb_split[VBLStep::kTableSize];

void VBLStep::init (float)
{
    constexpr int n = kTableSize;
    float S[n], T[n], R[n], P[n];

    for (int i = 0; i < n; ++i)
    {
        const float x = static_cast<float> (i - 64) / 17.0f;
        S[i] = VSinc::sinc (x / 2.0f) * VSinc::kaiser (x, 4.0f, 16.0f);
    }
    float acc = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        acc += S[i];
        T[i] = acc;
    }
    const float norm = 1.0f / T[n - 1];
    for (int i = 0; i < n; ++i)
    {
        S[i] *= norm;
        T[i] *= norm;
    }
    acc = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        acc += T[i];
        R[i] = acc / 16.0f;
    }
    acc = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        acc += R[i];
        P[i] = acc / 16.0f;
    }

    std::memset (ms_step_split, 0, sizeof (ms_step_split));
    std::memset (ms_ramp_split, 0, sizeof (ms_ramp_split));
    std::memset (ms_parb_split, 0, sizeof (ms_parb_split));

    // Offsets that make the ramp and parabola residuals vanish at the table's end.
    const float rampEnd = R[120] - 3.5625f;
    const float parbEnd = P[120] - 6.345703125f - 0.111328125f;

    for (int row = 0; row < kRows; ++row)
    {
        for (int j = 0; j < kTaps; ++j)
        {
            int k = 16 * j + 15 - row;
            if (k < 0)
                k = 0;
            float* step = ms_step_split + row * kTaps + j;
            float* ramp = ms_ramp_split + row * kTaps + j;
            float* parb = ms_parb_split + row * kTaps + j;
            if (j < 4)
            {
                *step = T[k];
                *ramp = R[k];
                *parb = P[k];
            }
            else
            {
                const float d = static_cast<float> (j - 3) - static_cast<float> (row) / 16.0f;
                *step = T[k] - 1.0f;
                *ramp = R[k] - d - rampEnd;
                *parb = P[k] - (0.5f * d * d + 0.03125f * d) - parbEnd;
            }
        }
    }

    std::memcpy (ms_sinc, S, sizeof (S));
    std::memcpy (ms_step, T, sizeof (T));
    std::memcpy (ms_parb, P, sizeof (P));

    if (std::isnan (S[0]))
        VFoundation::VLog::Trace ("!!@ NaN @ VBLStep\n");
    if (std::isnan (T[0]))
        VFoundation::VLog::Trace ("!!@ NaN @ VBLStep\n");
    if (std::isnan (R[0]))
        VFoundation::VLog::Trace ("!!@ NaN @ VBLStep\n");

    acc = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        acc += ms_step[i];
        ms_ramp[i] = acc;
    }
    const float rampScale = 4.492182f / ms_ramp[n - 1];
    for (int i = 0; i < n; ++i)
        ms_ramp[i] *= rampScale;
}
} // namespace VDSP
