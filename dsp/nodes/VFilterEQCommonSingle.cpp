#include "dsp/nodes/VFilterEQCommonSingle.h"

#include <cmath>
#include <cstring>

namespace VDSP
{
namespace
{
    float clampTo (float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

    std::uint32_t bitsOf (float f)
    {
        std::uint32_t b;
        std::memcpy (&b, &f, sizeof (b));
        return b;
    }

    float fromBits (std::uint32_t b)
    {
        float f;
        std::memcpy (&f, &b, sizeof (f));
        return f;
    }

    /** 2^x by a cubic on the fraction, the integer part added to the exponent. */
    float fastPow2 (float x)
    {
        const float i = std::floor (x);
        const float f = x - i;
        const float m = 1.0f + f * (0.69606566f + f * (0.22449434f + 0.079440236f * f));
        return fromBits (static_cast<std::uint32_t> (static_cast<std::int32_t> (bitsOf (m)) + (static_cast<std::int32_t> (i) << 23)));
    }

    /** First estimate of 1 / sqrt(v). */
    float rsqrtEstimate (float v) { return fromBits ((0xBE6A3000u - bitsOf (v)) >> 1); }

    /** 1 / sqrt(v) after one Newton step. */
    float rsqrt (float v)
    {
        const float y0 = rsqrtEstimate (v);
        return y0 * (1.5f - 0.5f * v * y0 * y0);
    }
} // namespace

void VFilterEQCommonSingle::SetCoeffs (int newType, float newFreq, float newQ, float newGain)
{
    if (newType == type)
    {
        if (newFreq == freq && newQ == q && newGain == gain)
            return;
    }
    else
    {
        b0 = b1 = b2 = a1 = a2 = 0.0f;
        x1L = x2L = x1R = x2R = 0.0f;
        y1L = y2L = y1R = y2R = 0.0f;
        freq = q = gain = 0.0f;
        comp = 1.0f;
        spare[0] = spare[1] = 0.0f;
        type = -1;
    }
    type = newType;
    freq = newFreq;
    q = newQ;
    gain = newGain;

    const float x = clampTo (newGain / 1.5f / 6.0f, -126.0f, 126.0f);
    const float p = fastPow2 (x);
    const float sign = p < 0.0f ? -1.0f : 1.0f;
    if (p > 1.0f)
    {
        const float r = rsqrt (p);
        comp = sign * r * r;
    }
    else
    {
        const float r = rsqrt (p);
        const float s = sign * r * r;
        const float r0 = rsqrtEstimate (s);
        const float t = s * r0;
        comp = 1.5f * t - 0.5f * r0 * t * t;
    }

    if (static_cast<std::uint32_t> (newType) >= static_cast<std::uint32_t> (kTypeCount))
        return;

    const float f = clampTo (newFreq, 0.001f, 0.45f);
    const float z = 0.5f - f;
    const float a = std::fabs (z);
    const float z2 = z * z;
    const float sn = z * (6.2831855f + z2 * ((0.21989952f * a - 41.350807f) + z2 * ((11.302022f * a + 79.43631f) + z2 * (55.079624f * a - 110.15925f))));
    const float cs = -1.0f - z2 * ((0.21205398f * a - 19.747784f) + z2 * ((12.23143f * a + 62.747192f) + z2 * (71.34317f * a - 124.85512f)));
    const float Q = clampTo (newQ, 0.5f, 1000.0f);
    const float alpha = sn / (2.0f * Q);

    float nb0 = 0.0f, nb1 = 0.0f, nb2 = 0.0f, na0 = 1.0f, na1 = 0.0f, na2 = 0.0f;
    switch (newType)
    {
        case kBell:
        case kLowShelf:
        case kHighShelf:
        {
            const float A = std::pow (10.0f, newGain / 40.0f);
            if (newType == kBell)
            {
                nb0 = 1.0f + alpha * A;
                nb1 = -2.0f * cs;
                nb2 = 1.0f - alpha * A;
                na0 = 1.0f + alpha / A;
                na1 = -2.0f * cs;
                na2 = 1.0f - alpha / A;
                break;
            }
            const float B = sn * std::sqrt (A) / Q;
            if (newType == kLowShelf)
            {
                nb0 = A * ((A + 1.0f) - (A - 1.0f) * cs + B);
                nb1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cs);
                nb2 = A * ((A + 1.0f) - (A - 1.0f) * cs - B);
                na0 = (A + 1.0f) + (A - 1.0f) * cs + B;
                na1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * cs);
                na2 = (A + 1.0f) + (A - 1.0f) * cs - B;
            }
            else
            {
                nb0 = A * ((A + 1.0f) + (A - 1.0f) * cs + B);
                nb1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cs);
                nb2 = A * ((A + 1.0f) + (A - 1.0f) * cs - B);
                na0 = (A + 1.0f) - (A - 1.0f) * cs + B;
                na1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cs);
                na2 = (A + 1.0f) - (A - 1.0f) * cs - B;
            }
            break;
        }
        case kLowPass:
            nb0 = (1.0f - cs) / 2.0f;
            nb1 = 1.0f - cs;
            nb2 = (1.0f - cs) / 2.0f;
            break;
        case kBandPass:
            nb0 = sn / 2.0f;
            nb1 = 0.0f;
            nb2 = -sn / 2.0f;
            break;
        case kBandPass0dB:
            nb0 = alpha;
            nb1 = 0.0f;
            nb2 = -alpha;
            break;
        case kHighPass:
            nb0 = (1.0f + cs) / 2.0f;
            nb1 = -(1.0f + cs);
            nb2 = (1.0f + cs) / 2.0f;
            break;
        case kNotch:
            nb0 = 1.0f;
            nb1 = -2.0f * cs;
            nb2 = 1.0f;
            break;
        default: // kAllpass
            nb0 = 1.0f - alpha;
            nb1 = -2.0f * cs;
            nb2 = 1.0f + alpha;
            break;
    }
    if (newType >= kLowPass)
    {
        na0 = 1.0f + alpha;
        na1 = -2.0f * cs;
        na2 = 1.0f - alpha;
    }
    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
}
} // namespace VDSP
