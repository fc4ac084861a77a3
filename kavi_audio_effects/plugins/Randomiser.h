#pragma once

// A fast linear-congruential noise source with a pink-noise generator
// (Voss-McCartney rows with a bounded running sum).

#include <cstdint>

namespace kavi::plugins
{
class Randomiser
{
public:
    /** Seeds with a fixed value, never from the clock, so that every render
        of the same notes sounds the same. */
    Randomiser();
    /** Seeds from `milliseconds` (any number: the same one gives the same sequence). */
    explicit Randomiser (uint32_t milliseconds);

    /** Uniform in [-1, 1). */
    float getUniform() noexcept;
    /** Pink noise in [-1, 1). */
    float getPink() noexcept;

    uint32_t initialSeed = 0;
    uint32_t seed = 0;
    unsigned pinkCounter = 1;
    float pinkSum = 0.0f;
    float pinkRows[5] {};
};
} // namespace kavi::plugins
