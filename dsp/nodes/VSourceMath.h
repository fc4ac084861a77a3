#pragma once

// Small maths shared by the sound sources, envelopes, amplifiers and mixers:
// the fast powers of two, the noise generator, the fast reciprocal square
// root, the amplitude and pan laws, the OTA saturator and the band-limited
// polynomial waveforms.
//
// Two forms of each helper:
//   - scalar functions (namespace VDSP::SourceMath), always inlined, for the
//     node classes' own code and for test models;
//   - vector forms, SourceMath::Vec<M>, templates over a vector-math policy M
//     (dsp/voices/Mathops.h). Level code uses these: each level's policy is a
//     type of its own level namespace, so every level gets its own copies.
// Both forms compute the same values lane by lane (level 1's floor included:
// every floor here is exact whatever the rounding mode).
//
// Nothing here allocates, locks or touches memory beyond its arguments.

#include <cmath>
#include <cstdint>
#include <cstring>

#define KAVI_SOURCEMATH_INLINE inline __attribute__ ((always_inline))

namespace VDSP
{
namespace SourceMath
{
    //==============================================================================
    // Bits and small helpers

    /** The float whose bit pattern is `bits`. */
    KAVI_SOURCEMATH_INLINE float FloatFromBits (std::uint32_t bits)
    {
        float f;
        std::memcpy (&f, &bits, sizeof (f));
        return f;
    }

    /** The bit pattern of `f`. */
    KAVI_SOURCEMATH_INLINE std::uint32_t BitsOfFloat (float f)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &f, sizeof (bits));
        return bits;
    }

    /** x unchanged, but unknown to the optimiser: a clamped value that became a
        constant must still be computed at run time, in the block's rounding mode
        (the compiler would fold it in round-to-nearest). */
    KAVI_SOURCEMATH_INLINE float RuntimeValue (float x)
    {
        asm ("" : "+x"(x));
        return x;
    }

    /** x limited to [lo, hi]; a NaN gives lo. */
    KAVI_SOURCEMATH_INLINE float Clamp (float x, float lo, float hi) { return x < hi ? (x > lo ? x : lo) : (x == x ? hi : lo); }

    /** floor(x) as an integer for |x| < 2^31, the same under every rounding mode. */
    KAVI_SOURCEMATH_INLINE std::int32_t FloorToInt (float x)
    {
        const std::int32_t t = static_cast<std::int32_t> (x); // truncates toward zero
        return (static_cast<float> (t) > x) ? t - 1 : t;
    }

    /** "round": floor(x + 0.5), coded explicitly so it does not depend on the rounding mode. */
    KAVI_SOURCEMATH_INLINE std::int32_t RoundToInt (float x) { return FloorToInt (x + 0.5f); }

    /** 2^i for whole i in [-126, 127], built in the exponent field. */
    KAVI_SOURCEMATH_INLINE float Pow2Int (std::int32_t i) { return FloatFromBits (static_cast<std::uint32_t> (i + 127) << 23); }

    //==============================================================================
    // Fast powers of two: x clamped to [-126, 126], i = floor(x), f = x - i,
    // result p(f) * 2^i (i added to p's exponent field).

    /** Cubic p(f) = 1 + f (0.69606566 + f (0.22449434 + 0.079440236 f)), in that order. */
    KAVI_SOURCEMATH_INLINE float Exp2CubicPoly (float f) { return ((0.079440236f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f; }

    /** Quartic p(f) = 1.0000026 + f (0.69300383 + f (0.24144275 + f (0.052011464 + 0.013534167 f))). */
    KAVI_SOURCEMATH_INLINE float Exp2QuarticPoly (float f)
    {
        return (((0.013534167f * f + 0.052011464f) * f + 0.24144275f) * f + 0.69300383f) * f + 1.0000026f;
    }

    /** Fast 2^x with the cubic polynomial (block set-ups and gain laws). */
    KAVI_SOURCEMATH_INLINE float Exp2Cubic (float x)
    {
        x = RuntimeValue (Clamp (x, -126.0f, 126.0f));
        const std::int32_t i = FloorToInt (x);
        return Exp2CubicPoly (x - static_cast<float> (i)) * Pow2Int (i);
    }

    /** Fast 2^x with the quartic polynomial (where a caller asks for it). */
    KAVI_SOURCEMATH_INLINE float Exp2Quartic (float x)
    {
        x = RuntimeValue (Clamp (x, -126.0f, 126.0f));
        const std::int32_t i = FloorToInt (x);
        return Exp2QuarticPoly (x - static_cast<float> (i)) * Pow2Int (i);
    }

    //==============================================================================
    // Noise generator: s <- s * 196314163 + 907633515 (mod 2^32); a value is
    // the float with bits 0x40000000 | (s >> 9), minus 3: uniform in [-1, 1).

    constexpr std::uint32_t kNoiseMultiplier = 196314163u;
    constexpr std::uint32_t kNoiseIncrement = 907633515u;
    /** The fixed seed every VRand::seed gives. */
    constexpr std::uint32_t kNoiseSeed = 0xfeedfaceu;

    /** One step of the generator. */
    KAVI_SOURCEMATH_INLINE std::uint32_t NoiseNext (std::uint32_t s) { return s * kNoiseMultiplier + kNoiseIncrement; }

    /** The state n steps after s, in a number of operations logarithmic in n. */
    inline std::uint32_t NoiseSkip (std::uint32_t s, std::uint64_t n)
    {
        std::uint32_t mul = kNoiseMultiplier, add = kNoiseIncrement;
        while (n != 0)
        {
            if ((n & 1u) != 0)
                s = s * mul + add;
            add = (mul + 1u) * add;
            mul *= mul;
            n >>= 1;
        }
        return s;
    }

    /** The value of state s, uniform in [-1, 1) (callers choose before or after the step). */
    KAVI_SOURCEMATH_INLINE float NoiseValue (std::uint32_t s) { return FloatFromBits (0x40000000u | (s >> 9)) - 3.0f; }

    /** Steps the state and answers the value of the new state. */
    KAVI_SOURCEMATH_INLINE float NoiseStepValue (std::uint32_t& s)
    {
        s = NoiseNext (s);
        return NoiseValue (s);
    }

    /** The Quorin oscillator's own generator: s <- s * 196315849 + 907635575 (mod 2^32). */
    constexpr std::uint32_t kQuorinNoiseMultiplier = 196315849u;
    constexpr std::uint32_t kQuorinNoiseIncrement = 907635575u;
    KAVI_SOURCEMATH_INLINE std::uint32_t QuorinNoiseNext (std::uint32_t s)
    {
        return s * kQuorinNoiseMultiplier + kQuorinNoiseIncrement;
    }

    //==============================================================================
    /** Fast reciprocal square root of |x|: r0 = bits ((3194630144 - bits |x|) >> 1),
        then r = r0 (1.5 - (0.5 |x|) (r0 r0)). */
    KAVI_SOURCEMATH_INLINE float FastRsqrt (float x)
    {
        const float a = std::fabs (x);
        const float r0 = FloatFromBits ((3194630144u - BitsOfFloat (a)) >> 1);
        return r0 * (1.5f - (0.5f * a) * (r0 * r0));
    }

    //==============================================================================
    // Amplitude and pan laws

    /** Offset of the logarithmic amplitude law (its gain at "-oo dB"). */
    constexpr float kAmpLogOffset = 0.016367754f;

    /** Gain of an "Amp"-type port value v: max(0, 2^min(v, 10) - 0.016367754), cubic 2^x. */
    KAVI_SOURCEMATH_INLINE float AmpLogGain (float v)
    {
        const float g = Exp2Cubic (RuntimeValue (v < 10.0f ? v : 10.0f)) - kAmpLogOffset;
        return g > 0.0f ? g : 0.0f;
    }

    /** Left pan factor clamp(2 - 2 pan, 0, 1) (2 pan formed as pan + pan). */
    KAVI_SOURCEMATH_INLINE float PanLeft (float pan)
    {
        const float l = 2.0f - (pan + pan);
        return l < 1.0f ? (l > 0.0f ? l : 0.0f) : 1.0f;
    }

    /** Right pan factor clamp(2 pan, 0, 1). */
    KAVI_SOURCEMATH_INLINE float PanRight (float pan)
    {
        const float r = pan + pan;
        return r < 1.0f ? (r > 0.0f ? r : 0.0f) : 1.0f;
    }

    //==============================================================================
    /** Limit of the OTA saturator's input (where u - (0.4 u)^3 stops rising). */
    constexpr float kOtaLimit = 2.281f;

    /** OTA saturator: u = clamp(y, -2.281, 2.281), then twice u -= w (w w) with w = 0.4 u. */
    KAVI_SOURCEMATH_INLINE float OtaSaturate (float y)
    {
        float u = RuntimeValue (y < kOtaLimit ? (y > -kOtaLimit ? y : -kOtaLimit) : kOtaLimit);
        float w = 0.4f * u;
        u = u - w * (w * w);
        w = 0.4f * u;
        return u - w * (w * w);
    }

    //==============================================================================
    // Band-limited polynomial waveforms of a phase p in [0, 1) and a width d
    // (the phase increment): corrections two increments wide at each jump.

    /** Saw: 2p - 1 - tau B, tau = -1 below 0.5 else +1, B = (max(0, |p - 0.5| - 0.5 + 2d) / 2d)^2. */
    KAVI_SOURCEMATH_INLINE float WaveSaw (float p, float d)
    {
        const float tau = p < 0.5f ? -1.0f : 1.0f;
        const float q = std::fabs (p - 0.5f);
        const float d2 = 2.0f * d;
        const float bt = (q - 0.5f + d2 > 0.0f ? q - 0.5f + d2 : 0.0f) / d2;
        return 2.0f * p - 1.0f - tau * (bt * bt);
    }

    /** Square: sigma - tau (A + B), sigma = +1 above 0.5 else -1, A = (min(0, |p - 0.5| - 2d) / 2d)^2. */
    KAVI_SOURCEMATH_INLINE float WaveSquare (float p, float d)
    {
        const float sigma = p > 0.5f ? 1.0f : -1.0f;
        const float tau = p < 0.5f ? -1.0f : 1.0f;
        const float q = std::fabs (p - 0.5f);
        const float d2 = 2.0f * d;
        const float at = (q - d2 < 0.0f ? q - d2 : 0.0f) / d2;
        const float bt = (q - 0.5f + d2 > 0.0f ? q - 0.5f + d2 : 0.0f) / d2;
        return sigma - tau * (at * at + bt * bt);
    }

    /** Pulse of width w (switching at w): sigma' - tau' A' - tau B, A' from |p - w| (the CS80 pulse). */
    KAVI_SOURCEMATH_INLINE float WavePulse (float p, float w, float d)
    {
        const float sigmaW = p > w ? 1.0f : -1.0f;
        const float tauW = p < w ? -1.0f : 1.0f;
        const float tau = p < 0.5f ? -1.0f : 1.0f;
        const float d2 = 2.0f * d;
        const float qw = std::fabs (p - w);
        const float aw = (qw - d2 < 0.0f ? qw - d2 : 0.0f) / d2;
        const float q = std::fabs (p - 0.5f);
        const float bt = (q - 0.5f + d2 > 0.0f ? q - 0.5f + d2 : 0.0f) / d2;
        return sigmaW - tauW * (aw * aw) - tau * (bt * bt);
    }

    /** Triangle: t = 4L - 1 (L = p folded at 0.5), g = min(0, t + 1 - 4d) / 4d, h = max(0, t - 1 + 4d) / 4d,
        t + 2d (g^2 - h^2). */
    KAVI_SOURCEMATH_INLINE float WaveTriangle (float p, float d)
    {
        const float L = p <= 0.5f ? p : 1.0f - p;
        const float t = 4.0f * L - 1.0f;
        const float d4 = 4.0f * d;
        const float g = (t + 1.0f - d4 < 0.0f ? t + 1.0f - d4 : 0.0f) / d4;
        const float h = (t - 1.0f + d4 > 0.0f ? t - 1.0f + d4 : 0.0f) / d4;
        return t + 2.0f * d * (g * g - h * h);
    }

    /** Sine (cosine phase): s = 2.32 L - 0.58, -2.6 (s - s^3); about +1 at p = 0 and -1 at 0.5. */
    KAVI_SOURCEMATH_INLINE float WaveSine (float p)
    {
        const float L = p <= 0.5f ? p : 1.0f - p;
        const float s = 2.32f * L - 0.58f;
        return -2.6f * (s - s * s * s);
    }

    //==============================================================================
    /** The vector forms over a policy M; lane by lane equal to the scalar forms. */
    template <class M>
    struct Vec
    {
        using vec = typename M::vec_float;
        using veci = typename M::vec_int;

        static KAVI_SOURCEMATH_INLINE vec c (float f) { return M::set1 (f); }
        static KAVI_SOURCEMATH_INLINE vec clamp (const vec& x, float lo, float hi) { return M::min (M::max (x, c (lo)), c (hi)); }

        /** Exact floor at every level and rounding mode, for |x| < 2^31. */
        static KAVI_SOURCEMATH_INLINE vec floor (const vec& x)
        {
            const vec r = M::floor (x);
            return M::sub (r, M::and_ (M::cmp_lt (x, r), c (1.0f)));
        }

        /** 2^i for whole lanes i in [-126, 127]. */
        static KAVI_SOURCEMATH_INLINE vec pow2Int (const vec& i)
        {
            return M::as_float (M::template shl<23> (M::add_int (M::to_int (i), M::set1_int (127))));
        }

        static KAVI_SOURCEMATH_INLINE vec exp2Cubic (vec x)
        {
            x = clamp (x, -126.0f, 126.0f);
            const vec i = floor (x);
            const vec f = M::sub (x, i);
            vec p = M::add (M::mul (c (0.079440236f), f), c (0.22449434f));
            p = M::add (M::mul (p, f), c (0.69606566f));
            p = M::add (M::mul (p, f), c (1.0f));
            return M::mul (p, pow2Int (i));
        }

        static KAVI_SOURCEMATH_INLINE vec exp2Quartic (vec x)
        {
            x = clamp (x, -126.0f, 126.0f);
            const vec i = floor (x);
            const vec f = M::sub (x, i);
            vec p = M::add (M::mul (c (0.013534167f), f), c (0.052011464f));
            p = M::add (M::mul (p, f), c (0.24144275f));
            p = M::add (M::mul (p, f), c (0.69300383f));
            p = M::add (M::mul (p, f), c (1.0000026f));
            return M::mul (p, pow2Int (i));
        }

        static KAVI_SOURCEMATH_INLINE vec ampLogGain (const vec& v)
        {
            return M::max (M::sub (exp2Cubic (M::min (v, c (10.0f))), c (kAmpLogOffset)), M::zero());
        }

        static KAVI_SOURCEMATH_INLINE vec panLeft (const vec& pan)
        {
            return M::max (M::min (M::sub (c (2.0f), M::add (pan, pan)), c (1.0f)), M::zero());
        }

        static KAVI_SOURCEMATH_INLINE vec panRight (const vec& pan) { return M::max (M::min (M::add (pan, pan), c (1.0f)), M::zero()); }

        static KAVI_SOURCEMATH_INLINE vec otaSaturate (const vec& y)
        {
            vec u = M::max (c (-kOtaLimit), M::min (y, c (kOtaLimit)));
            vec w = M::mul (c (0.4f), u);
            u = M::sub (u, M::mul (w, M::mul (w, w)));
            w = M::mul (c (0.4f), u);
            return M::sub (u, M::mul (w, M::mul (w, w)));
        }

        static KAVI_SOURCEMATH_INLINE veci noiseNext (const veci& s)
        {
            return M::add_int (M::mul_int (s, M::set1_int (static_cast<std::int32_t> (kNoiseMultiplier))),
                               M::set1_int (static_cast<std::int32_t> (kNoiseIncrement)));
        }

        static KAVI_SOURCEMATH_INLINE vec noiseValue (const veci& s)
        {
            return M::sub (M::as_float (M::or_int (M::template shr<9> (s), M::set1_int (0x40000000))), c (3.0f));
        }

        static KAVI_SOURCEMATH_INLINE vec fastRsqrt (const vec& x)
        {
            const vec a = M::abs (x);
            const vec r0 = M::as_float (M::template shr<1> (
                M::sub_int (M::set1_int (static_cast<std::int32_t> (3194630144u)), M::as_int (a))));
            return M::mul (r0, M::sub (c (1.5f), M::mul (M::mul (c (0.5f), a), M::mul (r0, r0))));
        }

        /** +1 where the mask is set, -1 elsewhere. */
        static KAVI_SOURCEMATH_INLINE vec sign (const vec& mask) { return M::select (mask, c (1.0f), c (-1.0f)); }

        static KAVI_SOURCEMATH_INLINE vec square (const vec& x) { return M::mul (x, x); }

        static KAVI_SOURCEMATH_INLINE vec residualB (const vec& p, const vec& d2)
        {
            const vec q = M::abs (M::sub (p, c (0.5f)));
            return square (M::div (M::max (M::add (M::sub (q, c (0.5f)), d2), M::zero()), d2));
        }

        static KAVI_SOURCEMATH_INLINE vec waveSaw (const vec& p, const vec& d)
        {
            const vec tau = M::select (M::cmp_lt (p, c (0.5f)), c (-1.0f), c (1.0f));
            const vec d2 = M::mul (c (2.0f), d);
            return M::sub (M::sub (M::mul (c (2.0f), p), c (1.0f)), M::mul (tau, residualB (p, d2)));
        }

        static KAVI_SOURCEMATH_INLINE vec waveSquare (const vec& p, const vec& d)
        {
            const vec sigma = sign (M::cmp_lt (c (0.5f), p));
            const vec tau = M::select (M::cmp_lt (p, c (0.5f)), c (-1.0f), c (1.0f));
            const vec d2 = M::mul (c (2.0f), d);
            const vec q = M::abs (M::sub (p, c (0.5f)));
            const vec at = square (M::div (M::min (M::sub (q, d2), M::zero()), d2));
            return M::sub (sigma, M::mul (tau, M::add (at, residualB (p, d2))));
        }

        static KAVI_SOURCEMATH_INLINE vec wavePulse (const vec& p, const vec& w, const vec& d)
        {
            const vec sigmaW = sign (M::cmp_lt (w, p));
            const vec tauW = M::select (M::cmp_lt (p, w), c (-1.0f), c (1.0f));
            const vec tau = M::select (M::cmp_lt (p, c (0.5f)), c (-1.0f), c (1.0f));
            const vec d2 = M::mul (c (2.0f), d);
            const vec qw = M::abs (M::sub (p, w));
            const vec aw = square (M::div (M::min (M::sub (qw, d2), M::zero()), d2));
            return M::sub (M::sub (sigmaW, M::mul (tauW, aw)), M::mul (tau, residualB (p, d2)));
        }

        static KAVI_SOURCEMATH_INLINE vec fold (const vec& p)
        {
            return M::select (M::cmp_le (p, c (0.5f)), p, M::sub (c (1.0f), p));
        }

        static KAVI_SOURCEMATH_INLINE vec waveTriangle (const vec& p, const vec& d)
        {
            const vec t = M::sub (M::mul (c (4.0f), fold (p)), c (1.0f));
            const vec d4 = M::mul (c (4.0f), d);
            const vec g = M::div (M::min (M::sub (M::add (t, c (1.0f)), d4), M::zero()), d4);
            const vec h = M::div (M::max (M::add (M::sub (t, c (1.0f)), d4), M::zero()), d4);
            return M::add (t, M::mul (M::mul (c (2.0f), d), M::sub (square (g), square (h))));
        }

        static KAVI_SOURCEMATH_INLINE vec waveSine (const vec& p)
        {
            const vec s = M::sub (M::mul (c (2.32f), fold (p)), c (0.58f));
            return M::mul (c (-2.6f), M::sub (s, M::mul (M::mul (s, s), s)));
        }
    };
} // namespace SourceMath
} // namespace VDSP
