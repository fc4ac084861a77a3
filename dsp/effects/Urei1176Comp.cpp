#include "dsp/effects/Urei1176Comp.h"

#include <cmath>

namespace VDSP
{
namespace
{
    constexpr float kVTO = -1.7372f;
    constexpr float kBeta = 0.00116621f;
    constexpr float kLambda = 0.0177211f;
    constexpr float kBetaLambda = 2.0666525e-5f;
    constexpr float kIs = 1e-15f;
    constexpr float kInvVt = 38.791595f;
    constexpr float kVcrit = 0.7871292f;
    constexpr float kTol = 0.001f;
    constexpr int kIterations = 10;
    constexpr float kRest = -1.6452018f;

    bool settled (float now, float before) { return std::fabs (now - before) <= std::fabs (kTol * now); }

    /** Diode companion model at junction voltage vj: conductance and current. */
    void diode (float vj, float& gd, float& ieq)
    {
        const float e = kIs * std::exp (kInvVt * vj);
        gd = kInvVt * e;
        ieq = e - kIs - vj * gd;
    }

    /** A sample the circuit can take: non-finite input is read as silence. */
    float finite (float x) { return std::isfinite (x) ? x : 0.0f; }
} // namespace

void Urei1176Comp::InitFresh()
{
    m_sampleRate = 44100.0f;
    m_samplePeriod = 1.0f / 44100.0f;
    m_denormal = 1e-10f;
    m_ratioIndex = 0;
    m_attackR = 8200.0f;
    m_releaseR = 560000.0f;
    m_bias = 0.5f;
    m_meter1 = m_meter2 = m_meter = 1.0f;
    m_inputDb = 0.0f;
    m_outputDb = 1.0f;
    m_mix = 1.0f;
    m_dcL = m_dcR = 0.0f;
    m_vdL = m_vgL = m_vdR = m_vgR = 0.0f;
    m_detA = m_detB = m_vc = kRest;
}

void Urei1176Comp::Solve1176A (float& vdOut, float& vgOut, float vin, float vc)
{
    const float vx = 1.75f * vc;
    float vd = vdOut, vg = vgOut;
    for (int it = 0; it < kIterations; ++it)
    {
        const float vds = vg - (vg - vd);
        const float vgs = vg;
        const float vgd = vg - vd;
        float id = 0.0f, gm = 0.0f, gds = 0.0f;
        if (vds > 0.0f)
        {
            const float vgst = vgs - kVTO;
            if (vgst >= 0.0f)
            {
                const float b = kBeta * (1.0f + kLambda * vds);
                if (vds > vgst)
                {
                    id = b * vgst * vgst;
                    gm = 2.0f * b * vgst;
                    gds = kBetaLambda * vgst * vgst;
                }
                else
                {
                    id = b * vds * (2.0f * vgst - vds);
                    gm = 2.0f * b * vds;
                    gds = kBetaLambda * vds * (2.0f * vgst - vds) + 2.0f * b * (vgst - vds);
                }
            }
        }
        else
        {
            const float vgdt = vgd - kVTO;
            if (vgdt >= 0.0f)
            {
                const float b = kBeta * (1.0f - kLambda * vds);
                if (vgdt < -vds)
                {
                    id = -b * vgdt * vgdt;
                    gm = -2.0f * b * vgdt;
                    gds = 2.0f * b * vgdt + kBetaLambda * vgdt * vgdt;
                }
                else
                {
                    id = b * vds * (2.0f * vgdt + vds);
                    gm = 2.0f * b * vds;
                    gds = 2.0f * b * vgdt - kBetaLambda * vds * (2.0f * vgdt + vds);
                }
            }
        }
        const float i0 = id - gm * vgs - gds * vds;
        const float P = -10000.0f * i0;
        const float Q = 10000.0f * gds;
        const float D = (12500.0f * gm + Q + 1.0f) * 2200000.0f + 2201250.0f * (Q + 1.0f);
        const float vdn = ((vin - 10000.0f * gm * vx) * 2201250.0f + P * 4401250.0f + 2200000.0f * vin) / D;
        const float vgn = ((Q + 1.0f) * 2201250.0f * vx + (P + vin) * 2750000.0f) / D;
        const bool done = settled (vdn, vd) && settled (vgn, vg);
        vd = vdn;
        vg = vgn;
        if (done)
            break;
    }
    vdOut = vd;
    vgOut = vg;
}

void Urei1176Comp::SolveDRCR (float& aOut, float& cOut, float drive, float ra, float rr, float cd, float vr, float rate)
{
    const float gc = cd * rate;
    const float cPrev = cOut;
    float a = aOut, c = cOut;
    for (int it = 0; it < kIterations; ++it)
    {
        const float vj = std::fmin (kVcrit, drive - a);
        float gd, ieq;
        diode (vj, gd, ieq);
        const float P = 1.0f + ra * gd;
        const float src = ieq + gd * drive;
        const double det = static_cast<double> (rr * gd + (gc * rr + 1.0f) * P);
        const float inv = static_cast<float> (1.0 / det);
        const float cn = (rr * src + (gc * rr * cPrev + vr) * P) * inv;
        const float an = (ra * src + cn) / P;
        const bool done = settled (an, a) && settled (cn, c);
        a = an;
        c = cn;
        if (done)
            break;
    }
    aOut = a;
    cOut = c;
}

void Urei1176Comp::SolveDRCR2 (float& aOut, float& bOut, float& cOut, float driveL, float driveR, float ra, float rh, float cd,
                               float vr, float rate)
{
    const float gc = cd * rate;
    const float cPrev = cOut;
    float a = aOut, b = bOut, c = cOut;
    for (int it = 0; it < kIterations; ++it)
    {
        float gd1, ieq1, gd2, ieq2;
        diode (std::fmin (kVcrit, driveL - a), gd1, ieq1);
        diode (std::fmin (kVcrit, driveR - b), gd2, ieq2);
        const float P1 = 1.0f + ra * gd1;
        const float P2 = 1.0f + ra * gd2;
        const float s1 = ieq1 + gd1 * driveL;
        const float s2 = ieq2 + gd2 * driveR;
        const double det = static_cast<double> (rh * (gc * P1 * P2 + gd1 * P2 + gd2 * P1) + P1 * P2);
        const float inv = static_cast<float> (1.0 / det);
        const float cn = (rh * (s1 * P2 + s2 * P1) + (gc * rh * cPrev + vr) * P1 * P2) * inv;
        const float an = (ra * s1 + cn) / P1;
        const float bn = (ra * s2 + cn) / P2;
        const bool done = settled (an, a) && settled (bn, b) && settled (cn, c);
        a = an;
        b = bn;
        c = cn;
        if (done)
            break;
    }
    aOut = a;
    bOut = b;
    cOut = c;
}

void Urei1176Comp::RatioNetwork (std::uint32_t index, float bias, float& uOut, float& gOut, float& vrOut)
{
    const double p = bias;
    const double U = 2000.0 * p, L = 2000.0 * (1.0 - p);
    const double X = 13900.0 * U;
    const double W = (39000000.0 + X) * 150.0;
    const double Y = (585000.0 + X + 40500000.0) * L;
    const double DD = (W + Y) * 47000.0;
    const double S = U + L;
    const double E = S + 10000.0;
    const double CC = E * 47000.0 * 3900.0 + S * 47000.0 * 10000.0 + W + Y;
    const double F = (58032000.0 + X) * 47000.0;
    const double G = E * 3900.0 + S * 10000.0;
    const double H = (X + 47580000.0 + 2085000.0) * L;
    double N = 1.0, u = 0.0, g = 0.0, vr = 0.0;
    switch (index)
    {
        case 0:
            N = CC * 4730.0 + DD;
            u = -10.0 * 47000.0 * ((X + 57447000.0 + 2085000.0) * L + W) / N;
            g = 0.16607773;
            vr = -10.0 * (F + 2.76705e9) * L / N;
            break;
        case 1:
            N = CC * 4260.0 + DD + G * 2.40922e7;
            u = -10.0 * 47000.0 * ((X + 55614000.0 + 2085000.0) * L + E * 470.0 * 3900.0 + S * 470.0 * 10000.0 + W) / N;
            g = 0.36395758;
            vr = -10.0 * (F + 1.030068e10) * L / N;
            break;
        case 2:
            N = CC * 3700.0 + DD + G * 5.2221e7;
            u = -10.0 * 47000.0 * ((X + 53430000.0 + 2085000.0) * L + E * 1030.0 * 3900.0 + S * 1030.0 * 10000.0 + W) / N;
            g = 0.56183743;
            vr = -10.0 * (F + 1.70274e10) * L / N;
            break;
        case 3:
            N = CC * 2200.0 + DD + G * 1.24476e8;
            u = -10.0 * 47000.0 * (H + E * 2530.0 * 3900.0 + S * 2530.0 * 10000.0 + W) / N;
            g = 0.80212015;
            vr = -10.0 * (F + 2.29944e10) * L / N;
            break;
        case 4:
            N = CC * 2200.0 + DD;
            u = -10.0 * 47000.0 * (H + W) / N;
            g = 0.4563107;
            vr = -10.0 * ((48165000.0 + X) * 47000.0 + 1.287e9) * L / N;
            break;
        default:
            break;
    }
    uOut = static_cast<float> (u);
    gOut = static_cast<float> (g);
    vrOut = static_cast<float> (vr);
}

template <int C>
void Urei1176Comp::run (const float* const* in, float* const* out, int n)
{
    float u, g, vr;
    RatioNetwork (m_ratioIndex, m_bias, u, g, vr);
    const float gi = std::pow (10.0f, (m_inputDb - 10.0f) / 20.0f);
    const float go = std::pow (10.0f, (m_outputDb - 5.0f) / 20.0f);
    const float k = 8.912509f;
    const float w10 = std::exp (-2.0f * 3.14159265f * 10.0f * m_samplePeriod);

    const float d = m_denormal;
    m_denormal = -d;
    m_vc -= d;
    m_dcL -= d;
    if (C == 2)
        m_dcR -= d;
    m_meter1 -= d;
    m_meter2 -= d;

    float blockMax = -1e10f;
    const float mix = m_mix;
    float* dc[2] = { &m_dcL, &m_dcR };
    float* vd[2] = { &m_vdL, &m_vdR };
    float* vg[2] = { &m_vgL, &m_vgR };
    for (int s = 0; s < n; ++s)
    {
        const float c = m_vc;
        float wet[C], x[C], drive[C];
        for (int ch = 0; ch < C; ++ch)
        {
            x[ch] = in[ch][s];
            Solve1176A (*vd[ch], *vg[ch], gi * finite (x[ch]), c);
            const float e = *vd[ch] - *dc[ch];
            *dc[ch] += (1.0f - w10) * e;
            wet[ch] = 21.0f * e;
            drive[ch] = std::fmin (10.0f, std::fabs (g * wet[ch] * k)) + u;
        }
        if (C == 2)
            SolveDRCR2 (m_detA, m_detB, m_vc, drive[0], drive[C - 1], m_attackR, 0.5f * m_releaseR, 4.4e-7f, vr, m_sampleRate);
        else
            SolveDRCR (m_detA, m_vc, drive[0], m_attackR, m_releaseR, 2.2e-7f, vr, m_sampleRate);
        for (int ch = 0; ch < C; ++ch)
            out[ch][s] = x[ch] * (1.0f - mix) + wet[ch] * go * mix;
        blockMax = std::fmax (blockMax, m_vc);
    }

    const float M = std::exp (-10.0f * 3.14159265f * static_cast<float> (n) * m_samplePeriod);
    float R = 1.0f - (vr - blockMax) / vr;
    R = R > 0.0f ? (R < 1.0f ? R : 1.0f) : 0.0f;
    const float T = (20.0f * R * R - 20.0f) / 20.0f + 1.0f;
    m_meter1 += (T - m_meter1) * (1.0f - M);
    m_meter2 += (m_meter1 - m_meter2) * (1.0f - M);
    m_meter = m_meter2 > 0.0f ? (m_meter2 < 1.0f ? m_meter2 : 1.0f) : 0.0f;
}

void Urei1176Comp::process (const float* in, float* out, int n)
{
    const float* ins[1] = { in };
    float* outs[1] = { out };
    run<1> (ins, outs, n);
}

void Urei1176Comp::process (const float* inL, const float* inR, float* outL, float* outR, int n)
{
    const float* ins[2] = { inL, inR };
    float* outs[2] = { outL, outR };
    run<2> (ins, outs, n);
}
} // namespace VDSP
