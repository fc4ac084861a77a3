#include "dsp/nodes/VOscArrayCommon.h"

#include "dsp/nodes/VSourceMath.h"

#include <cmath>

namespace VDSP
{
namespace Osc
{
    const float* SineTable256()
    {
        struct Table
        {
            float values[768];
            Table()
            {
                for (int j = 0; j < 768; ++j)
                    values[j] = static_cast<float> (std::sin (2.0 * 3.14159265358979323846 * static_cast<double> (j % 256) / 256.0));
            }
        };
        static const Table table;
        return table.values + 256;
    }

    float SineLookup (const float* table, float x)
    {
        // Positions far outside any cycle (or not numbers) read as 0.
        x = SourceMath::Clamp (x, -1.0e9f, 1.0e9f);
        const std::int32_t whole = SourceMath::FloorToInt (x);
        const int j = whole & 255;
        const float t = x - static_cast<float> (whole);
        return table[j] + (table[j + 1] - table[j]) * t;
    }

    float NormalisedGain (float levelSum, float amp)
    {
        const float L = levelSum + 0.01f;
        const float r = SourceMath::FastRsqrt (L);
        const float sign = L < 0.0f ? -1.0f : 1.0f;
        return sign * (r * r) * amp;
    }
} // namespace Osc
} // namespace VDSP
