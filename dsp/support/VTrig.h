#pragma once

namespace VDSP
{
/** Process-wide periodic waveform tables and a tanh curve, built once at
    library start-up and read-only afterwards. */
struct VTrig
{
    static constexpr int kTableSize = 5122;  // 2.5 cycles of 2048 entries and 2 more
    static constexpr int kTanhSize = 2049;   // x = (i - 1024) / 64

    /** Entry i holds the waveform at phase i / 2048 - 0.5 cycles. */
    alignas (64) static float ms_sin_tab[kTableSize];  // 0.5 x sin
    alignas (64) static float ms_asin_tab[kTableSize]; // asin of a triangle, / pi
    alignas (64) static float ms_tri_tab[kTableSize];  // triangle, -0.5 .. 0.5
    alignas (64) static float ms_tanh_tab[kTanhSize];

    /** Builds the tables; calling it again gives the same values. */
    static void init();
};
} // namespace VDSP
