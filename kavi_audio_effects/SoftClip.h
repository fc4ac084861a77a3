#pragma once

#include <cmath>

namespace kavi::plugins
{
/** Quartic soft clipper: odd, slope 1 at 0, reaching ±1 with slope 0 at ±2;
    every input of magnitude 2 or more gives ±1. */
inline float softClip (float x) noexcept
{
    const float c = (std::abs (x + 2.0f) - std::abs (x - 2.0f)) * 0.5f;
    return c * (1.0f + c * c * (std::abs (c) * 0.0625f - 0.25f));
}
} // namespace kavi::plugins
