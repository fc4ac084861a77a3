#pragma once

// What the two partial-array oscillators (VOscFMArray, VOscMultiD) share: the
// interpolated 256-point sine table, the per-voice accumulator length and the
// output-gain law normalised by the level sum.

namespace VDSP
{
namespace Osc
{
    /** Samples an accumulator holds; longer blocks are processed in pieces. */
    constexpr int kArrayChunk = 512;

    /** The start of the middle one of three copies of a 256-point sine
        (entry j = sin(2 pi j / 256)), so entries -256 .. 511 are valid. Made
        once per process, on first use, and never freed. */
    const float* SineTable256();

    /** The table read at position x (256 units a cycle): linear interpolation
        between entries floor(x) and floor(x) + 1, taken modulo 256. */
    float SineLookup (const float* table, float x);

    /** amp x sign(L) x r^2 with L = levelSum + 0.01 and r the fast reciprocal
        square root of |L|: about amp / L. */
    float NormalisedGain (float levelSum, float amp);
} // namespace Osc
} // namespace VDSP
