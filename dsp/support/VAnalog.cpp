#include "dsp/support/VAnalog.h"

#include <algorithm>
#include <cmath>

namespace VDSP
{
alignas (64) float VAnalog::ms_diodelim_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_diodelim_s_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_diodesvflim_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_jfetlim_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_transisterlim_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_diodeonelim_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_otalim_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_otalim_s_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_otalim1_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_otasvflim_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_mooglim_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_mooglim_s_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_tanhlim_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_tanhlim_s_tab[VAnalog::kTableSize];
alignas (64) float VAnalog::ms_tanhlim1_tab[VAnalog::kTableSize];

float VAnalog::SolveJunction (float Is, float n, float R, float V)
{
    if (V <= 0.0f)
        return 0.0f;
    const float lnIs = std::log (Is);
    float I = 1e-12f;
    for (int step = 0; step < 5; ++step)
    {
        const float F = n * std::log (I + Is) + R * I - n * lnIs - V;
        const float dF = n / (I + Is) + R;
        const float next = std::max (0.0f, I - F / dF);
        const float change = std::fabs (next - I);
        I = next;
        if (change < 0.001f * I)
            break;
    }
    return I;
}

float VAnalog::OtaCurve (float y, float a, float b)
{
    const float O = 2.0f * a / (a + b);
    const float P = 2.0f * b / (a + b);
    return 1.0f / (P * std::exp (-2.0f * y) + O) - 1.0f / (O * std::exp (2.0f * y) + P);
}

void VAnalog::init (float Is1, float Is2, float nVt1, float nVt2, float IsA, float IsB, float IsC, float IsD)
{
    const float slopeA = 2.0f * nVt1; // diode A
    const float slopeB = 2.0f * nVt2; // diode B
    const float slopeT = 6.0f * nVt1; // transistor junction (saturation current Is1)
    const float Rs = 4077.67f;
    const float g = 0.7281553f;

    for (int i = 0; i < kTableSize; ++i)
    {
        const float x = static_cast<float> (i - 1024) / 32.0f;

        const float A = g * x;
        const float B = A >= 0.0f ? A - Rs * SolveJunction (Is1, slopeA, Rs, A)
                                  : A + Rs * SolveJunction (Is2, slopeB, Rs, -A);
        ms_diodelim_tab[i] = B / g;
        ms_diodelim_s_tab[i] = 32.0f * ms_diodelim_tab[i];

        const float y = x / 2.0f;
        ms_diodesvflim_tab[i] = y > 0.0f ? 2000.0f * SolveJunction (Is1, slopeA, 1500.0f, y)
                                         : -2000.0f * SolveJunction (Is2, slopeB, 1500.0f, -y);

        const float m = std::min (x, 2.0f);
        const float E = (m - m * m / 4.0f) * g;
        ms_jfetlim_tab[i] = (E + Rs * SolveJunction (Is2, slopeB, Rs, -4.0f - E)) / g;

        ms_transisterlim_tab[i] = (A - Rs * SolveJunction (Is1, slopeT, Rs, A)) / g;

        const float K = -g * x;
        ms_diodeonelim_tab[i] = x + Rs * SolveJunction (Is1, slopeA, Rs, K) / g;

        ms_otalim_tab[i] = 3.3f * OtaCurve (x / 3.3f, IsA, IsB);
        ms_otalim_s_tab[i] = 32.0f * ms_otalim_tab[i];
        ms_otalim1_tab[i] = OtaCurve (x, IsA, IsB);
        ms_otasvflim_tab[i] = x - OtaCurve (x, IsA, IsB);
        ms_mooglim_tab[i] = 3.3f * OtaCurve (x / 3.3f, IsC, IsD);
        ms_mooglim_s_tab[i] = 32.0f * ms_mooglim_tab[i];
        ms_tanhlim_tab[i] = 3.3f * std::tanh (x / 3.3f);
        ms_tanhlim_s_tab[i] = 32.0f * ms_tanhlim_tab[i];
        ms_tanhlim1_tab[i] = std::tanh (x);
    }
}

namespace
{
/** The analog curves exist from static initialisation on. */
struct AnalogTablesBuilder
{
    AnalogTablesBuilder() { VAnalog::init (5.09e-9f, 3.07e-9f, 0.025f, 0.0245f, 5.0726e-9f, 4.234e-9f, 5.1e-9f, 3e-9f); }
};
const AnalogTablesBuilder analogTablesBuilder;
} // namespace
} // namespace VDSP
