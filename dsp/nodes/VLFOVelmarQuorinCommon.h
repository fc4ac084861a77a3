#pragma once

// The block law shared by the Velmar and Quorin LFOs: the sub-rate factors,
// the asymmetry curve, the rate in hertz or beats with its block
// quantisation, the swing and asymmetry warp of a cycle position, the
// twenty-one shapes and the three random generators (white, pink, brown)
// that the random shapes draw from. One evaluation per voice and block; all
// scalar, nothing allocates.

#include "dsp/nodes/VSourceMath.h"
#include "dsp/support/VTrig.h"

#include <cmath>
#include <cstdint>

namespace VDSP
{
namespace VelmarQuorinLFO
{
    constexpr int kShapeCount = 21;
    constexpr int kSubRatioCount = 26;

    /** Sub-rate factor of each "SubRation" choice. */
    constexpr double kSubRatios[kSubRatioCount] = { 1.0 / 32.0, 1.0 / 16.0, 1.0 / 12.0, 1.0 / 8.0, 1.0 / 6.0, 1.0 / 5.0,
                                                    1.0 / 4.0,  1.0 / 3.0,  1.0 / 2.0,  2.0 / 3.0, 3.0 / 4.0, 1.0,
                                                    4.0 / 3.0,  3.0 / 2.0,  5.0 / 3.0,  2.0,       7.0 / 3.0, 5.0 / 2.0,
                                                    3.0,        4.0,        5.0,        6.0,       8.0,       12.0,
                                                    16.0,       32.0 };

    /** Texts of the shapes: short name, long name (null when the same). */
    struct ShapeName
    {
        const char* shortName;
        const char* longName;
    };
    constexpr ShapeName kShapeNames[kShapeCount] = {
        { "Sin", nullptr },         { "Cos", nullptr },          { "Tri-S", nullptr },       { "Tri-C", nullptr },
        { "Arc-S", nullptr },       { "Arc-C", nullptr },        { "Saw-Up", nullptr },      { "Saw-Dn", nullptr },
        { "Sqr", nullptr },         { "Stab-Wht", "Stab-White" }, { "Stab-Pnk", "Stab-Pink" }, { "Stab-Brn", "Stab-Brown" },
        { "SnH-Wht", "SnH-White" }, { "SnH-Pnk", "SnH-Pink" },   { "SnH-Brn", "SnH-Brown" }, { "Rmp-Wht", "Ramp-White" },
        { "Rmp-Pnk", "Ramp-Pink" }, { "Rmp-Brn", "Ramp-Brown" }, { "White", nullptr },       { "Pink", nullptr },
        { "Brown", nullptr },
    };
    constexpr const char* kSubRatioNames[kSubRatioCount] = { "1/32", "1/16", "1/12", "1/8",   "1/6",   "1/5",   "1/4",
                                                             "1/3",  "1/2",  "2/3",  "3/4",   "1",     "1 1/3", "1 1/2",
                                                             "1 2/3", "2",   "2 1/3", "2 1/2", "3",    "4",     "5",
                                                             "6",    "8",    "12",   "16",    "32" };

    /** Rates above this many hertz are made a whole number of blocks per cycle. */
    constexpr float kQuantiseAboveHz = 10.0f;
    /** Largest phase step per block, in pairs of cycles. */
    constexpr double kMaxIncrement = 0.249;

    //==============================================================================
    /** Round(clamp(x, 0, hi)) = floor(x + 0.5), the same under every rounding mode. */
    inline int RoundIndex (float x, int hi) { return SourceMath::RoundToInt (SourceMath::Clamp (x, 0.0f, static_cast<float> (hi))); }

    /** x - floor(x) in double precision: 0 <= result < 1 for finite x (0 otherwise). */
    inline double Wrap (double x)
    {
        if (! std::isfinite (x))
            return 0.0;
        const double w = x - std::floor (x);
        return w < 1.0 ? w : 0.0;
    }

    //==============================================================================
    /** The asymmetry curve y = (2^(k u) - 1) c for the "Asym" value A: two
        Newton steps on k so that u = a (the position that maps to the middle
        of the cycle) gives y = 0.5, k at least 0.01 away from 0. */
    inline void SolveCurve (float A, float& exponent, float& scale)
    {
        constexpr float ln2 = 0.6931472f;
        const float a = SourceMath::Clamp (0.5f * A + 0.5f, 0.00999999f, 0.99f);
        float k = std::signbit (A) ? -1.0f : 1.0f;
        for (int step = 0; step < 2; ++step)
        {
            k = SourceMath::Clamp (k, -127.0f, 127.0f);
            const float pk = std::exp2 (k);
            const float pka = std::exp2 (k * a);
            const float den = pk - 1.0f;
            const float F = (pka - 1.0f) / den - 0.5f;
            const float dF = a * ln2 * pka / den - (pka - 1.0f) * ln2 * pk / (den * den);
            const float next = k - F / dF;
            if (! std::isfinite (next))
                break; // keep the last usable estimate
            k = next;
        }
        if (std::fabs (k) < 0.01f)
            k = 0.01f;
        k = SourceMath::Clamp (k, -127.0f, 127.0f);
        exponent = k;
        scale = 1.0f / (std::exp2 (k) - 1.0f);
    }

    //==============================================================================
    /** The LFO rate in hertz from the "Sync" index and the "Freq" value. */
    inline float RateHz (int syncIndex, float F, float beatsPerSecond)
    {
        if (syncIndex == 0)
            return SourceMath::Exp2Cubic (F + 1.0f);
        if (std::fabs (F) < 12.0f)
        {
            const float m = static_cast<float> (SourceMath::FloorToInt (0.5f - F));
            const float t = static_cast<float> (SourceMath::FloorToInt (3.0f * (-F - m) + 0.5f));
            return beatsPerSecond * SourceMath::Exp2Cubic (t * -0.4150375f - m);
        }
        if (F >= 12.0f)
            return beatsPerSecond * 1e10f;
        return beatsPerSecond * 1e-10f; // also a value that is not a number
    }

    /** Above 10 Hz the period becomes a whole number of blocks, K being the
        blocks per second. A period shorter than one block counts as one
        block, so the result never divides by zero; no K leaves f as it is. */
    inline float QuantiseRate (float f, float K)
    {
        if (! (f > kQuantiseAboveHz) || ! (K > 0.0f) || ! std::isfinite (K))
            return f;
        float blocks = static_cast<float> (SourceMath::FloorToInt (SourceMath::Clamp (K / f + 0.5f, 0.0f, 1073741824.0f)));
        if (blocks < 1.0f)
            blocks = 1.0f;
        return K / blocks;
    }

    /** Phase step of one block in pairs of cycles: min(0.249, n T f / 2), never NaN. */
    inline double Increment (int blockLength, float samplePeriod, float f)
    {
        const double inc = static_cast<double> (blockLength) * static_cast<double> (samplePeriod) * static_cast<double> (f) * 0.5;
        return inc < kMaxIncrement ? (inc > 0.0 ? inc : 0.0) : kMaxIncrement;
    }

    //==============================================================================
    /** Swing and asymmetry of one LFO position. */
    struct Warp
    {
        float firstHalf; ///< 1 in the first (stretched) cycle of the pair
        float y;         ///< warped position in the cycle, 0..1
    };

    inline Warp WarpPosition (float phi, float swing, float firstScale, float secondScale, float k, float c)
    {
        const float d = 2.0f * phi - (1.0f + swing);
        const bool first = d < 0.0f;
        const float u = first ? 2.0f * phi * firstScale : d * secondScale;
        float y = (SourceMath::Exp2Cubic (k * u) - 1.0f) * c;
        y = SourceMath::Clamp (y, 0.0f, 1.0f); // also 0 for a value that is not a number
        return { first ? 1.0f : 0.0f, y };
    }

    //==============================================================================
    /** The generators every random shape of a voice draws from. */
    struct Generators
    {
        std::uint32_t randState;
        std::int32_t pinkCounter;
        float pinkSum;
        float brownSum;
        float pinkRows[16];

        /** A value of the current state, then one step. */
        float Next()
        {
            const float u = SourceMath::NoiseValue (randState);
            randState = SourceMath::NoiseNext (randState);
            return u;
        }

        float White() { return 0.5f * Next(); }

        float Pink()
        {
            const float u1 = Next();
            const float u2 = Next();
            const std::uint32_t counter = static_cast<std::uint32_t> (pinkCounter);
            const int j = counter == 0 ? 1 : __builtin_ctz (counter) % 16;
            pinkSum = SourceMath::Clamp (pinkSum + u1 - pinkRows[j], -4.0f, 4.0f);
            pinkRows[j] = u1;
            pinkCounter = static_cast<std::int32_t> (counter + 1u);
            return 0.1f * (pinkSum + u2);
        }

        float Brown()
        {
            brownSum = SourceMath::Clamp (brownSum + Next(), -20.0f, 20.0f);
            return 0.05f * brownSum;
        }

        /** kind 0 white, 1 pink, 2 brown. */
        float Draw (int kind) { return kind == 0 ? White() : (kind == 1 ? Pink() : Brown()); }

        /** State of new voices: counter 1, sums and rows 0, state at the fixed seed. */
        void Clear()
        {
            randState = SourceMath::kNoiseSeed;
            pinkCounter = 1;
            pinkSum = brownSum = 0.0f;
            for (float& r : pinkRows)
                r = 0.0f;
        }
    };

    /** The random memory of one LFO (or tap): held value and last five values. */
    struct RandomMemory
    {
        float* heldValue;
        float* history; ///< five entries, oldest first
        float lastPosition;
    };

    /** Linear read of a waveform table at base + 2048 y. */
    inline float TableRead (const float* table, int base, float y)
    {
        const float x = 2048.0f * y;
        int i = static_cast<int> (x); // y >= 0, so this truncation is a floor
        i = i < 0 ? 0 : (i > 2048 ? 2048 : i);
        const float frac = x - static_cast<float> (i);
        const float a = table[base + i];
        const float b = table[base + i + 1];
        return a + (b - a) * frac;
    }

    /** The shape value w (about -0.5 .. 0.5) at warped position y, drawing
        random values at a cycle boundary (a restart, or y falling below 0.5
        after the last block was at or above it) or, for the noises, every
        block. */
    inline float ShapeValue (int shape, float y, bool restart, RandomMemory mem, Generators& gen)
    {
        switch (shape)
        {
            case 0: return TableRead (VTrig::ms_sin_tab, 1024, y);
            case 1: return TableRead (VTrig::ms_sin_tab, 1536, y);
            case 2: return y < 0.25f ? 2.0f * y : (y < 0.75f ? 1.0f - 2.0f * y : 2.0f * y - 2.0f);
            case 3: return y < 0.5f ? 0.5f - 2.0f * y : 2.0f * y - 1.5f;
            case 4: return TableRead (VTrig::ms_asin_tab, 1024, y);
            case 5: return TableRead (VTrig::ms_asin_tab, 1536, y);
            case 6: return y - 0.5f;
            case 7: return 0.5f - y;
            case 8: return y < 0.5f ? 0.5f : -0.5f;
            default: break;
        }
        const int kind = (shape - 9) % 3;
        if (shape >= 18)
        {
            *mem.heldValue = gen.Draw (kind);
            return *mem.heldValue;
        }
        if (restart || (mem.lastPosition >= 0.5f && y < 0.5f))
        {
            const float drawn = gen.Draw (kind);
            for (int i = 0; i < 4; ++i)
                mem.history[i] = mem.history[i + 1];
            mem.history[4] = drawn;
            *mem.heldValue = shape == 14 ? drawn : mem.history[0];
        }
        const float h0 = mem.history[0];
        const float h1 = mem.history[1];
        if (shape <= 11)
            return y * h0 + (1.0f - y) * h1;
        if (shape <= 14)
            return *mem.heldValue;
        return (1.0f - y) * h0 + y * h1;
    }
} // namespace VelmarQuorinLFO
} // namespace VDSP
