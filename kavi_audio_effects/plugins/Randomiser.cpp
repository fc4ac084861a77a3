#include "kavi_audio_effects/plugins/Randomiser.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace kavi::plugins
{
Randomiser::Randomiser() : Randomiser (0u) {}

Randomiser::Randomiser (uint32_t milliseconds)
{
    initialSeed = seed = (milliseconds + 0u) * 176314165u + 903633515u;
}

float Randomiser::getUniform() noexcept
{
    seed = seed * 196314163u + 907633515u;
    const uint32_t bits = (seed >> 9) | 0x40000000u;
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value - 3.0f;
}

float Randomiser::getPink() noexcept
{
    int row = 4;
    for (int bit = 0; bit < 4; ++bit)
    {
        if ((pinkCounter >> bit) & 1u)
        {
            row = bit;
            break;
        }
    }

    float v = 0.0f;
    bool placed = false;
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        v = getUniform() * 0.5f;
        const float sum = pinkSum - pinkRows[row] + v;
        if (sum >= -2.0f && sum <= 2.0f)
        {
            pinkRows[row] = v;
            pinkSum = sum;
            placed = true;
            break;
        }
    }
    if (! placed)
        pinkRows[row] = v;

    pinkCounter += 1;
    const float w = getUniform() * 0.5f;
    return 0.4f * (pinkSum + w);
}
} // namespace kavi::plugins
