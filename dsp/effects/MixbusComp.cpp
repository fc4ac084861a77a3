#include "dsp/effects/MixbusComp.h"

#include "dsp/nodes/VSourceMath.h"

#include <cmath>

namespace VDSP
{
namespace
{
    /** Telling points of the six ratio-network curves: output volts at
        detector level x, in the order ideal 2, 4, 10, clip 2, 4, 10. */
    constexpr int kPoints = 18;
    const float kX[kPoints] = { 0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.4f, 0.5f, 0.6f, 0.8f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f };
    const float kY[6][kPoints] = {
        { 0.2102f, -0.2560f, -0.8005f, -1.3423f, -1.8690f, -2.1318f, -2.3000f, -2.5987f, -2.8819f, -3.1585f, -3.7020f, -4.2383f,
          -5.5636f, -6.8777f, -9.4902f, -12.0920f, -14.6880f, -17.2803f },
        { 0.3350f, 0.2982f, 0.1491f, -0.6728f, -1.5279f, -2.3809f, -3.2325f, -4.9331f, -6.6311f, -8.3274f, -11.7169f, -15.1036f,
          -23.5636f, -32.0181f, -48.9192f, -65.8147f, -82.7072f, -99.5977f },
        { 0.3704f, 0.3550f, 0.3324f, 0.2907f, -0.3541f, -2.8819f, -5.3980f, -10.4173f, -15.4286f, -20.4359f, -30.4441f, -40.4476f,
          -65.4464f, -90.4381f, -109.9976f, -110.0455f, -110.0693f, -110.0853f },
        { 0.2007f, -0.2855f, -0.8297f, -1.3712f, -1.8910f, -2.1394f, -2.3060f, -2.6039f, -2.8868f, -3.1633f, -3.7066f, -4.2427f,
          -5.5678f, -6.8818f, -9.4941f, -12.0957f, -14.6915f, -15.9757f },
        { 0.3365f, 0.2979f, 0.1189f, -0.7203f, -1.5750f, -2.4277f, -3.2790f, -4.9790f, -6.6764f, -8.3723f, -11.7608f, -15.1465f,
          -15.9756f, -15.9961f, -16.0138f, -16.0171f, -16.0171f, -16.0171f },
        { 0.3727f, 0.3569f, 0.3337f, 0.2897f, -0.5001f, -3.0248f, -5.5386f, -10.5536f, -15.5606f, -15.9323f, -15.9638f, -15.9783f,
          -15.9975f, -16.0081f, -16.0171f, -16.0171f, -16.0171f, -16.0171f },
    };

    float g_tables[6][MixbusComp::kTableEntries];

    /** Monotone cubic through the telling points (no overshoot between them). */
    void buildTable (const float* y, float* table)
    {
        double m[kPoints];
        double d[kPoints - 1];
        for (int k = 0; k < kPoints - 1; ++k)
            d[k] = (static_cast<double> (y[k + 1]) - y[k]) / (static_cast<double> (kX[k + 1]) - kX[k]);
        m[0] = d[0];
        m[kPoints - 1] = d[kPoints - 2];
        for (int k = 1; k < kPoints - 1; ++k)
            m[k] = d[k - 1] * d[k] <= 0.0 ? 0.0 : (d[k - 1] + d[k]) / 2.0;
        for (int k = 0; k < kPoints - 1; ++k)
        {
            if (d[k] == 0.0)
            {
                m[k] = m[k + 1] = 0.0;
                continue;
            }
            const double a = m[k] / d[k], b = m[k + 1] / d[k], s = a * a + b * b;
            if (s > 9.0)
            {
                const double t = 3.0 / std::sqrt (s);
                m[k] = t * a * d[k];
                m[k + 1] = t * b * d[k];
            }
        }
        for (int i = 0; i <= 600; ++i)
        {
            const double x = (600 - i) / 100.0;
            int k = 0;
            while (k < kPoints - 2 && x > kX[k + 1])
                ++k;
            const double h = static_cast<double> (kX[k + 1]) - kX[k];
            const double t = (x - kX[k]) / h;
            const double t2 = t * t, t3 = t2 * t;
            const double v = (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h * m[k] + (-2 * t3 + 3 * t2) * y[k + 1]
                             + (t3 - t2) * h * m[k + 1];
            table[i] = static_cast<float> (v);
        }
        for (int k = 1; k <= 600; ++k)
            table[600 + k] = table[600 - k];
        for (int i = 1201; i < MixbusComp::kTableEntries; ++i)
            table[i] = 0.0f;
    }

    struct TableBuilder
    {
        TableBuilder()
        {
            for (int t = 0; t < 6; ++t)
                buildTable (kY[t], g_tables[t]);
        }
    };

    float finiteSample (float x) { return std::isfinite (x) ? x : 0.0f; }
} // namespace

const float* MixbusComp::s_ratio_ideal_2_table = g_tables[0];
const float* MixbusComp::s_ratio_ideal_4_table = g_tables[1];
const float* MixbusComp::s_ratio_ideal_10_table = g_tables[2];
const float* MixbusComp::s_ratio_clip_2_table = g_tables[3];
const float* MixbusComp::s_ratio_clip_4_table = g_tables[4];
const float* MixbusComp::s_ratio_clip_10_table = g_tables[5];
const float MixbusComp::s_ratioK[8] = { 2.59089994f, 16.8896999f, 0.0136361001f, 0.0537631996f, 2.29860575e-10f, 1.90070182e-10f, 0.0f, 0.0f };
const float MixbusComp::s_ratioC[8] = { -1.73493004f, 1.74075997f, -110.002998f, -15.6531000f, -16.0170918f, -16.0170918f, 0.0f, 0.0f };

void MixbusComp::InitTables() { static const TableBuilder built; }

MixbusComp::MixbusComp()
{
    InitTables();
    m_sampleRate = 44100.0f;
    m_T = 1.0f / 44100.0f;
    m_denormal = 1e-8f;
    m_ra = 8200.0f;
    m_rr = 560000.0f;
    m_v1 = m_v2 = m_s = 0.0f;
    m_gainCoeff = 0.0f;
    m_vc = 0.0f;
    m_threshold = 0.5f;
    m_ratio = 4;
    m_table = s_ratio_clip_4_table;
    m_slope = s_ratioK[4];
    m_offset = s_ratioC[4];
    m_m1 = m_m2 = m_meter = 1.0f;
    m_scFreq = 0.0f;
    m_scStateL = m_scStateR = 0.0f;
    m_scCoeff = 0.0f;
    m_auto = false;
    m_mix = 1.0f;
    m_makeup = 1.0f;
}

void MixbusComp::setSampleRate (float rate)
{
    m_sampleRate = rate;
    m_T = 1.0f / rate;
    m_gainCoeff = 1.0f - std::exp (-20734.512f * m_T);
}

void MixbusComp::setRelease (float ohms)
{
    if (std::fabs (static_cast<double> (ohms)) < 1e-8)
        m_auto = true;
    else if (m_auto)
    {
        m_v1 = m_v1 + m_v2;
        m_v2 = 0.0f;
        m_auto = false;
    }
    m_rr = ohms;
}

void MixbusComp::setRatio (int ratio, bool clip)
{
    m_ratio = (ratio == 10 || ratio == 2) ? ratio : 4;
    const int k = (m_ratio == 2 ? 0 : (m_ratio == 4 ? 1 : 2)) + (clip ? 3 : 0);
    m_table = g_tables[k];
    m_slope = s_ratioK[k];
    m_offset = s_ratioC[k];
}

void MixbusComp::setSidechainHP (float hertz)
{
    if (hertz != m_scFreq)
    {
        m_scFreq = hertz;
        m_scCoeff = 1.0f - std::exp (-2.0f * 3.14159265f * hertz * m_T);
    }
}

float MixbusComp::ratioNetwork (float x) const
{
    if (x > 6.0f)
        return m_offset - m_slope * x;
    if (! (x >= 0.0f))
        x = 0.0f; // never an index outside the table
    const float j = x * -100.0f + 600.0f;
    int i0 = SourceMath::FloorToInt (j);
    i0 = i0 < 0 ? 0 : (i0 > 600 ? 600 : i0);
    const float f = j - static_cast<float> (i0);
    return (1.0f - f) * m_table[i0] + f * m_table[i0 + 1];
}

template <int C>
void MixbusComp::run (const float* const* side, const float* const* in, float* const* out, int n)
{
    const float d = m_denormal;
    m_denormal = -d;
    m_m1 -= d;
    m_m2 -= d;
    m_v1 -= d;
    m_v2 -= d;
    m_s -= d;
    m_vc -= d;
    m_scStateL -= d;
    if (C == 2)
        m_scStateR -= d;
    if (n <= 0)
        return;

    const float th = (30.0f - 50.0f * m_threshold) / 7.8f;
    const float mk = (40.0f * m_makeup - 10.0f) / 164.0f;
    const float invRr = m_rr != 0.0f ? 1.0f / m_rr : INFINITY;
    float* states[2] = { &m_scStateL, &m_scStateR };
    float vmin = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        const float g = std::pow (10.0f, -7.8f * m_vc / 20.0f);
        const float k = g * 2.4f * 0.36f;
        float ev[C];
        for (int c = 0; c < C; ++c)
        {
            const float e = finiteSample (side[c][i]) - *states[c];
            *states[c] = *states[c] + m_scCoeff * e;
            const float x = std::fabs (k * e);
            ev[c] = ratioNetwork (x) - (m_auto ? m_v1 + m_v2 : m_v1);
        }

        // Diode currents: Newton steps on both channels at once.
        float current = 0.0f;
        bool conducting = false;
        for (int c = 0; c < C; ++c)
            conducting = conducting || ev[c] < 0.0f;
        if (conducting)
        {
            float I[C];
            for (int c = 0; c < C; ++c)
                I[c] = 1e-12f;
            for (int round = 0; round < 12; ++round)
            {
                float sum = 0.0f;
                for (int c = 0; c < C; ++c)
                    sum += I[c];
                bool done = true;
                float next[C];
                for (int c = 0; c < C; ++c)
                {
                    const float F = m_ra * sum + 0.0475f * std::log (I[c] + 5.9e-9f) + 0.900044858f + ev[c];
                    const float D = 0.0475f / (I[c] + 5.9e-9f) + m_ra;
                    const float v = I[c] - F / D;
                    next[c] = v > 0.0f ? v : 0.0f;
                    done = done && std::fabs (next[c] - I[c]) < 0.001f * next[c];
                }
                for (int c = 0; c < C; ++c)
                    I[c] = next[c];
                if (done)
                    break;
            }
            for (int c = 0; c < C; ++c)
                current += I[c];
        }

        float V;
        if (m_auto)
        {
            const float vs = m_v1 + m_v2;
            const float v1 = m_v1 + ((-current - m_v1 / 91000.0f - vs / 3300000.0f) / 4.7e-7f) * m_T;
            const float v2 = m_v2 + ((-current - m_v2 / 750000.0f - vs / 3300000.0f) / 6.8e-6f) * m_T;
            m_v1 = v1;
            m_v2 = v2;
            V = v1 + v2;
        }
        else
        {
            m_v1 = m_v1 + ((-current - m_v1 * invRr - m_v1 / 3300000.0f) / 4.7e-7f) * m_T;
            V = m_v1;
        }
        m_vc = -V - th;
        m_s = m_s + m_gainCoeff * ((-0.045516599f * V - mk) - m_s);
        const float G = std::pow (10.0f, -164.0f * m_s / 20.0f);
        const float gain = m_mix * G + (1.0f - m_mix);
        for (int c = 0; c < C; ++c)
            out[c][i] = in[c][i] * gain;
        vmin = V < vmin ? V : vmin;
    }

    const float cm = 1.0f - std::exp (-31.4159279f * m_T * static_cast<float> (n));
    const float target = 1.0f + 7.63f * vmin / 20.0f;
    m_m1 = m_m1 + cm * (target - m_m1);
    m_m2 = m_m2 + cm * (m_m1 - m_m2);
    m_meter = m_m2 > 0.0f ? (m_m2 < 1.0f ? m_m2 : 1.0f) : 0.0f;
}

void MixbusComp::process (const float* sideL, const float* sideR, const float* inL, const float* inR, float* outL, float* outR, int n)
{
    const float* s[2] = { sideL, sideR };
    const float* i[2] = { inL, inR };
    float* o[2] = { outL, outR };
    run<2> (s, i, o, n);
}

void MixbusComp::processMono (const float* side, const float* in, float* out, int n)
{
    const float* s[1] = { side };
    const float* i[1] = { in };
    float* o[1] = { out };
    run<1> (s, i, o, n);
}
} // namespace VDSP
