#pragma once

// Small helpers shared by the delay, filter, distortion and reverb DSP.

#include "kavi_audio_effects/SoftClip.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include "kavi_audio_effects/plugins/FloatLanes.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kavi::timetone
{
using kavi::plugins::softClip;

/** Smallest power of two not below n (n >= 1), on 32-bit integers. */
inline int nextPowerOfTwo (int n) noexcept
{
    auto m = static_cast<uint32_t> (n) - 1u;
    m |= m >> 1;
    m |= m >> 2;
    m |= m >> 4;
    m |= m >> 8;
    m |= m >> 16;
    return static_cast<int> (m + 1u);
}

/** Gives `buffer` one channel of exactly `length` samples, reallocating and
    clearing only when the length differs. */
inline void sizeMonoBuffer (juce::AudioBuffer<float>& buffer, int length)
{
    if (buffer.getNumChannels() != 1 || buffer.getNumSamples() != length)
    {
        buffer.setSize (1, length, false, false, false);
        buffer.clear();
    }
}

/** Clears a buffer unless it is already marked clear. */
inline void clearBuffer (juce::AudioBuffer<float>& buffer) noexcept
{
    if (! buffer.hasBeenCleared())
        buffer.clear();
}

/** out[i] = a[i] * keep + b[i] * take (in that order of operations), four
    samples at a time; `out` may be `a` or `b`. */
inline void blend (float* out, const float* a, const float* b, float keep, float take, int numSamples) noexcept
{
    using plugins::Vec4;
    const Vec4 k = plugins::splat (keep), t = plugins::splat (take);
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
    {
        Vec4 x, y;
        std::memcpy (&x, a + i, sizeof (x));
        std::memcpy (&y, b + i, sizeof (y));
        x = x * k + y * t;
        std::memcpy (out + i, &x, sizeof (x));
    }
    for (; i < numSamples; ++i)
        out[i] = a[i] * keep + b[i] * take;
}

/** data[i] = data[i] * keep + other[i] * take. */
inline void blendInto (float* data, const float* other, float keep, float take, int numSamples) noexcept
{
    blend (data, data, other, keep, take, numSamples);
}

/** Rounds to the nearest integer, halves to even. */
inline int roundHalfEven (float v) noexcept
{
    const double x = static_cast<double> (v);
    double r = std::floor (x + 0.5);
    if (r - x == 0.5 && std::fmod (r, 2.0) != 0.0)
        r -= 1.0;
    return static_cast<int> (r);
}
} // namespace kavi::timetone
