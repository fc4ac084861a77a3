#pragma once

// Small helpers of the time-based effect nodes (reverbs, delays, choruses,
// flangers, phaser, phase and comb arrays): clamps and integer conversions
// that give the same result under every rounding mode, the fast power of two,
// the soft saturation curve, the four-point Lagrange read, the shared sine
// table reads and buffer access for a voice's samples.

#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPPort.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/support/VTrig.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace VDSP
{
namespace TimeFx
{
    /** x limited to [lo, hi]; a NaN gives lo. */
    inline float Clamp (float x, float lo, float hi) { return SourceMath::Clamp (x, lo, hi); }
    inline float Clamp01 (float x) { return Clamp (x, 0.0f, 1.0f); }
    inline float Min (float a, float b) { return a < b ? a : b; }
    inline float Max (float a, float b) { return a > b ? a : b; }

    /** floor(x) as an integer; |x| below 2^31. */
    inline std::int32_t Floor (float x) { return SourceMath::FloorToInt (x); }
    /** Toward zero; |x| below 2^31. */
    inline std::int32_t Trunc (float x) { return static_cast<std::int32_t> (x); }
    /** floor(clamp(v, 0, count - 1) + 0.5): the choice a value selects. */
    inline int Choice (float v, int count) { return Floor (Clamp (v, 0.0f, static_cast<float> (count - 1)) + 0.5f); }
    /** Nearest integer, halves to the even neighbour. */
    inline std::int32_t RoundHalfEven (float x)
    {
        const std::int32_t r = Floor (x);
        const float d = x - static_cast<float> (r);
        if (d > 0.5f)
            return r + 1;
        if (d == 0.5f)
            return (r & 1) != 0 ? r + 1 : r;
        return r;
    }
    /** Nearest integer, halves away from zero. */
    inline std::int32_t RoundHalfAway (float x) { return Trunc (x + (x < 0.0f ? -0.5f : 0.5f)); }

    /** The smallest power of two not below n (1 for n <= 1); n below 2^30. */
    inline std::int32_t Pow2AtLeast (std::int64_t n)
    {
        std::int32_t s = 1;
        while (s < n && s < (1 << 30))
            s <<= 1;
        return s;
    }

    /** The library's fast 2^x (cubic polynomial, x clamped to [-126, 126]). */
    inline float Pow2 (float x) { return SourceMath::Exp2Cubic (x); }
    /** The quartic variant. */
    inline float Pow2Quartic (float x) { return SourceMath::Exp2Quartic (x); }

    /** The soft saturation curve: clip to [-2, 2], then c (1 + c^2 (|c| / 16 - 1 / 4)). */
    inline float Saturate (float x)
    {
        const float c = (std::fabs (x + 2.0f) - std::fabs (x - 2.0f)) * 0.5f;
        return c * (1.0f + c * c * (0.0625f * std::fabs (c) - 0.25f));
    }

    /** The fast square root of the modulation effects: one Newton step from
        the bit-trick reciprocal estimate; 0 for 0. */
    inline float FastRoot (float a)
    {
        const float y0 = SourceMath::FloatFromBits ((0xBE6A3000u - SourceMath::BitsOfFloat (a)) >> 1);
        const float t = a * y0;
        return 1.5f * t - 0.5f * y0 * t * t;
    }

    /** Four-point third-order Lagrange value at fraction f from y0 toward y1. */
    inline float Lagrange (float ym1, float y0, float y1, float y2, float f)
    {
        const float c1 = y1 - ym1 * (1.0f / 3.0f) - y0 * 0.5f - y2 * (1.0f / 6.0f);
        const float c2 = (ym1 + y1) * 0.5f - y0;
        const float c3 = (y0 - y1) * 0.5f + (y2 - ym1) * (1.0f / 6.0f);
        return y0 + f * (c1 + f * (c2 + f * c3));
    }

    /** Lagrange read of a ring at position q: k = trunc(q), f = q - k (negative
        when q is); the mask wraps the four indexes. */
    inline float LagrangeRead (const float* buf, std::int32_t mask, float q)
    {
        const std::int32_t k = Trunc (q);
        const float f = q - static_cast<float> (k);
        return Lagrange (buf[(k - 1) & mask], buf[k & mask], buf[(k + 1) & mask], buf[(k + 2) & mask], f);
    }

    /** Linear read of a ring at position p: i = floor(p), f = p - i. */
    inline float LinearRead (const float* buf, std::int32_t mask, float p)
    {
        const std::int32_t i = Floor (p);
        const float f = p - static_cast<float> (i);
        return (1.0f - f) * buf[i & mask] + f * buf[(i + 1) & mask];
    }

    /** The shared half-amplitude sine table read at entry base + 2048 p, linearly. */
    inline float SinTab (int base, float p)
    {
        const float x = 2048.0f * p;
        const std::int32_t i = Trunc (x);
        const float f = x - static_cast<float> (i);
        const float* t = VTrig::ms_sin_tab + base + i;
        return t[0] + (t[1] - t[0]) * f;
    }
    /** About 0.5 sin(2 pi p) for p in 0..1. */
    inline float HalfSin (float p) { return SinTab (1024, p); }
    /** About 0.5 cos(2 pi p) for p in 0..1. */
    inline float HalfCos (float p) { return SinTab (1536, p); }

    /** The triangle-folded polynomial sine: about sin(2 pi z), peak 1. */
    inline float PolySine (float z)
    {
        float y = z - std::floor (z);
        if (y > 0.5f)
            y -= 1.0f;
        if (y > 0.25f)
            y = 0.5f - y;
        if (y < -0.25f)
            y = -0.5f - y;
        const float a = 2.32f * y;
        return 2.6f * (a - a * a * a);
    }

    /** One draw of the effects' generator: the value of state s in [-1, 1),
        then the step. */
    inline float Draw (std::uint32_t& s)
    {
        const float v = SourceMath::NoiseValue (s);
        s = SourceMath::NoiseNext (s);
        return v;
    }

    /** Samples of the current block, never beyond the largest block. */
    inline int BlockSamples (const SongInfo* info)
    {
        const int n = info->m_blockLength;
        return n < 0 ? 0 : (n > info->m_blockLengthMax ? info->m_blockLengthMax : n);
    }

    /** An input's buffer, or the silent buffer when it has none. */
    inline const float* InputOrSilence (const SPortAudioIn& port, const SongInfo* info)
    {
        return port.m_input != nullptr ? port.m_input : info->m_silentBuffer.Data();
    }

    /** Whether an input has a buffer of its own (not none, not the silent buffer). */
    inline bool IsConnected (const SPortAudioIn& port, const SongInfo* info)
    {
        return port.m_input != nullptr && port.m_input != info->m_silentBuffer.Data();
    }

    /** The distance between one voice's consecutive samples in a node's
        buffers: the allocated voice count (1 for a mono node). Voice v's
        sample i lies at i * stride + v. */
    template <class Node>
    inline int Stride (const Node& node)
    {
        return node.IsPoly() && node.AllocatedVoiceCount() > 1 ? node.AllocatedVoiceCount() : 1;
    }

    /** A control input's value for voice v, as nodes read it once per block. */
    inline float Value (const SPortControlIn& port, int v) { return port.GetVoiceValue (v); }
} // namespace TimeFx
} // namespace VDSP
