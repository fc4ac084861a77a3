#pragma once

namespace VDSP
{
/** Saturation curves modelled on analog components (diodes, a JFET, a
    transistor junction, OTAs), 2049 entries each for x = (i - 1024) / 32.
    Built once during static initialisation, read-only afterwards. */
struct VAnalog
{
    static constexpr int kTableSize = 2049;

    alignas (64) static float ms_diodelim_tab[kTableSize];
    alignas (64) static float ms_diodelim_s_tab[kTableSize];
    alignas (64) static float ms_diodesvflim_tab[kTableSize];
    alignas (64) static float ms_jfetlim_tab[kTableSize];
    alignas (64) static float ms_transisterlim_tab[kTableSize];
    alignas (64) static float ms_diodeonelim_tab[kTableSize];
    alignas (64) static float ms_otalim_tab[kTableSize];
    alignas (64) static float ms_otalim_s_tab[kTableSize];
    alignas (64) static float ms_otalim1_tab[kTableSize];
    alignas (64) static float ms_otasvflim_tab[kTableSize];
    alignas (64) static float ms_mooglim_tab[kTableSize];
    alignas (64) static float ms_mooglim_s_tab[kTableSize];
    alignas (64) static float ms_tanhlim_tab[kTableSize];
    alignas (64) static float ms_tanhlim_s_tab[kTableSize];
    alignas (64) static float ms_tanhlim1_tab[kTableSize];

    /** Builds every table from the component constants (saturation currents
        and thermal-voltage slopes of the two diodes, and the OTA pairs). */
    static void init (float Is1, float Is2, float nVt1, float nVt2, float IsA, float IsB, float IsC, float IsD);

    /** Current I >= 0 through a junction (saturation current Is, slope n) in
        series with R under the voltage V: n ln(I + Is) - n ln(Is) + R I = V,
        by at most five Newton steps from 1e-12. V <= 0 gives 0. */
    static float SolveJunction (float Is, float n, float R, float V);

    /** Asymmetric tanh of an OTA pair with currents a and b. */
    static float OtaCurve (float y, float a, float b);
};
} // namespace VDSP
