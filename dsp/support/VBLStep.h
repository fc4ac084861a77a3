#pragma once

namespace VDSP
{
/** Windowed-sinc helpers. */
struct VSinc
{
    /** sin(pi x) / (pi x); 1 when |pi x| < 1e-20. */
    static float sinc (float x);
    /** Kaiser window of the given half width and beta; 0 outside. */
    static float kaiser (float x, float halfWidth, float beta);
    /** Modified Bessel function of the first kind, order 0, by its series. */
    static float besselI0 (float z);
};

/** Band-limited step, ramp and parabola tables (16 entries per sample, the
    discontinuity at entry 64) and their residuals pre-split into 17 rows of
    8 taps (row r for a discontinuity r / 16 into a sample; row 17 zero). */
struct VBLStep
{
    static constexpr int kTableSize = 144;
    static constexpr int kRows = 17;
    static constexpr int kTaps = 8;

    alignas (64) static float ms_sinc[kTableSize];
    alignas (64) static float ms_step[kTableSize];
    alignas (64) static float ms_ramp[kTableSize];
    alignas (64) static float ms_parb[kTableSize];
    alignas (64) static float ms_step_split[kTableSize];
    alignas (64) static float ms_ramp_split[kTableSize];
    alignas (64) static float ms_parb_split[kTableSize];

    /** Builds every table; the argument is not used. Calling it again gives
        the same values. */
    static void init (float unused = 1.0f);
};
} // namespace VDSP
