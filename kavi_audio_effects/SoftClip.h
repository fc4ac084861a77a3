#pragma once

#include "kavi_audio_effects/plugins/FloatLanes.h"

#include <cmath>
#include <cstring>

namespace kavi::plugins
{
/** Quartic soft clipper: odd, slope 1 at 0, reaching ±1 with slope 0 at ±2;
    every input of magnitude 2 or more gives ±1. */
inline float softClip (float x) noexcept
{
    const float c = (std::abs (x + 2.0f) - std::abs (x - 2.0f)) * 0.5f;
    return c * (1.0f + c * c * (std::abs (c) * 0.0625f - 0.25f));
}

/** softClip in each lane (the same arithmetic). */
inline __attribute__ ((always_inline)) Vec4 softClip (Vec4 x) noexcept
{
    auto magnitude = [] (Vec4 v) noexcept
    {
        // (a cast between vectors of one size keeps the bits)
        const Int4 bits = (Int4) v & Int4 { 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff };
        return (Vec4) bits;
    };
    const Vec4 c = (magnitude (x + splat (2.0f)) - magnitude (x - splat (2.0f))) * splat (0.5f);
    return c * (splat (1.0f) + c * c * (magnitude (c) * splat (0.0625f) - splat (0.25f)));
}

/** softClip over a block in place, four samples at a time. */
inline void softClipInPlace (float* data, int numSamples) noexcept
{
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        Vec4 x;
        std::memcpy (&x, data + i, sizeof (x));
        x = softClip (x);
        std::memcpy (data + i, &x, sizeof (x));
    }
    for (; i < numSamples; ++i)
        data[i] = softClip (data[i]);
}
} // namespace kavi::plugins
