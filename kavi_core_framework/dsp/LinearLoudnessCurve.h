#pragma once

// Fader-to-gain curve: an exponential from -12 dB to 0 dB, shifted and scaled
// so that a fader position of 0 gives exactly 0 and 1 gives exactly 1.

#include <algorithm>
#include <array>
#include <cmath>

namespace kavi::dsp
{
template <typename SampleType>
struct LinearLoudnessCurve
{
    /** Fader position 0 ... 1 to linear gain 0 ... 1 (inputs outside are clamped by the result). */
    static SampleType processSample (SampleType x)
    {
        static const SampleType y0 = std::pow (SampleType (10), SampleType (-0.6));
        static const SampleType a = SampleType (1) / (SampleType (1) - y0);
        static const SampleType b = a * y0;
        constexpr SampleType minus12dB = SampleType (0.25118864);

        const SampleType gain = a * std::pow (minus12dB, SampleType (1) - x) - b;
        return std::min (std::max (gain, SampleType (0)), SampleType (1));
    }
};

/** The same curve read from a table of `numPoints` points (point i is the
    curve at i / (numPoints - 1)) with linear interpolation; one extra point
    repeats the last so that x = 1 stays in bounds. Built on first use. */
template <typename SampleType, int numPoints>
SampleType linearLoudnessCurve (SampleType x)
{
    static_assert (numPoints > 1, "the table needs two points at least");

    static const auto lookupTable = []
    {
        std::array<SampleType, numPoints + 1> table {};
        for (int i = 0; i < numPoints; ++i)
            table[(size_t) i] = LinearLoudnessCurve<SampleType>::processSample (SampleType (i) / SampleType (numPoints - 1));
        table[(size_t) numPoints] = table[(size_t) numPoints - 1];
        return table;
    }();

    const SampleType clamped = std::min (std::max (x, SampleType (0)), SampleType (1));
    const SampleType w = SampleType (numPoints - 1) * clamped;
    const int i = static_cast<int> (w);
    const SampleType a = lookupTable[(size_t) i];
    const SampleType b = lookupTable[(size_t) i + 1];
    return a + (b - a) * (w - SampleType (i));
}

} // namespace kavi::dsp
