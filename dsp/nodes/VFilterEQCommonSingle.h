#pragma once

// One biquad section with nine response types, designed from a type, a
// normalised frequency, a Q and a gain. Owned by value inside the voices and
// nodes that run it; their sample loops use the difference equation
//     y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2].
// A zero-filled record is a valid start.

#include <cstdint>

namespace VDSP
{
struct VFilterEQCommonSingle
{
    enum Type
    {
        kBell = 0,
        kLowShelf,
        kHighShelf,
        kLowPass,
        kBandPass,
        kBandPass0dB,
        kHighPass,
        kNotch,
        kAllpass,
        kTypeCount
    };

    /** Designs the section; does nothing when called again with the same
        four values. freq is cycles per sample, gain in dB (types 0-2). A
        change of type clears the history; a type outside 0-8 leaves the
        coefficients as they are. */
    void SetCoeffs (int type, float freq, float q, float gain);

    float b0, b1, b2, a1, a2;
    float x1L, x2L, x1R, x2R;
    float y1L, y2L, y1R, y2R;
    float freq;
    float q;
    float gain;
    /** About 2^(-gain / 9) above 0 dB and 2^(-gain / 18) below. */
    float comp;
    /** Free for the owner to cache further inputs of its design. */
    float spare[2];
    std::int32_t type;
    /** Anti-denormal offset of the owners' sample loops. */
    float denorm;
};
} // namespace VDSP
