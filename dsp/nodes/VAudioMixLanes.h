#pragma once

// The voice mixer's batch of one-voice pads (VAudioMixDSyn), written once over
// the vector-math policy M and compiled per processor level: include only
// from a level translation unit (kavi_add_simd_levels).
//
// MixerVoiceLanes<M> runs voice 0 of the pads a lane batch gathered, M::kLanes
// pads to a vector (eight at the AVX levels with Mathops_AVXxN<L, 1>, four with
// Mathops_SSExN<L, 1>), lane k for pad k; a set of fewer than four sounding
// pads runs their samples one by one, which costs less. A graph hands the
// mixer of a one-voice pad to its batch as
//     batch->Add (&mixer, info, &MixerVoiceLanes<M>, &VAudioMixDSyn::ProcessVoiceAlone,
//                 &VAudioMixDSyn::VoiceLanesMatch, M::kLanes)
// with M its own level's Mathops_SSExN<L, 1>, or the widest policy of the
// level the processor runs where the graph's root chose one (every level
// gives the same bits); a full batch or none means ProcessVoiceAlone.
//
// Every lane does exactly the arithmetic of voice 0's ProcessBuffer, in the
// same order, each product and sum rounded on its own (no M::madd, which
// fuses at the FMA level), so each pad gets bit for bit what its own block
// gives. The set-up of each pad and the taking and write-back of its state
// are the node's own, out of line (BeginVoiceLanes, LoadVoiceLanes,
// EndVoiceLanes); this code calls no inline function of the level-neutral
// classes that could be shared between levels.
//
// The samples run in chunks: the pads' inputs are gathered from lane 0 of
// their rows into a scratch of one row per input (a vector per sample), then
// passes that each keep a few bands' states in registers (the noise with
// In3's band, In1's and In2's bands, the noise pair's bands) replace the
// inputs by the bands' outputs, two passes form the sections' gains and the
// four outputs, and the outputs are scattered back to the pads' rows. At
// eight lanes over rows of four (the drum graph's), two samples of eight pads
// move as one transpose of 256-bit loads, and the outputs are blended into
// the rows' two samples, their other lanes written back as they were.

#include "dsp/nodes/VAudioMix.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/voices/Mathops.h"
#include "dsp/voices/VoiceLaneBatch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
template <class M>
struct MixerLanes
{
    using Set = VAudioMixDSyn::VoiceLaneSet;
    using vec = typename M::vec_float;
    using veci = typename M::vec_int;
    static constexpr int kLanes = M::kLanes;
    static_assert (kLanes <= Set::kMax, "a set holds the lanes of one vector");
    /** Samples a chunk runs. */
    static constexpr int kChunk = 32;

    /** The scratch rows of a chunk, kLanes floats per sample. */
    enum Row
    {
        kIn1,     ///< In1, then its band's output, then Out1L
        kIn2,     ///< In2, then its band's output, then Out1R
        kNoiseL,  ///< the left noise, then its band's output, then Out2L
        kNoiseR,  ///< the right noise, then its band's output, then Out2R
        kIn3,     ///< In3, then its band's output
        kMod1,    ///< ModIn1
        kMod2,    ///< ModIn2
        kDirect,  ///< the first two sections' share of the first pair
        kRouted,  ///< their share of the second pair
        kRows
    };

    static KAVI_SIMD_INLINE vec c (float f) { return M::set1 (f); }

    /** One band of every lane: direct form I, the stored input carrying the
        anti-denormal offset, which flips sign every sample. */
    struct Band
    {
        vec b0, b1, b2, a1, a2;
        vec x1, x2, y1, y2, d;

        static KAVI_SIMD_INLINE Band load (const Set& set, int b)
        {
            return Band { M::load (set.b0[b]), M::load (set.b1[b]), M::load (set.b2[b]), M::load (set.a1[b]),
                          M::load (set.a2[b]), M::load (set.x1[b]), M::load (set.x2[b]), M::load (set.y1[b]),
                          M::load (set.y2[b]), M::load (set.denorm[b]) };
        }

        KAVI_SIMD_INLINE void store (Set& set, int b) const
        {
            M::store (set.x1[b], x1);
            M::store (set.x2[b], x2);
            M::store (set.y1[b], y1);
            M::store (set.y2[b], y2);
            M::store (set.denorm[b], d);
        }

        /** The band's output for input x: b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2. */
        KAVI_SIMD_INLINE vec step (const vec& x)
        {
            const vec e = M::sub (M::sub (M::add (M::add (M::mul (b0, x), M::mul (b1, x1)), M::mul (b2, x2)), M::mul (a1, y1)),
                                  M::mul (a2, y2));
            x2 = x1;
            x1 = M::sub (x, d);
            y2 = y1;
            y1 = e;
            d = M::neg (d);
            return e;
        }

        /** The band over `len` samples of a scratch row, in place. */
        KAVI_SIMD_INLINE void run (float* row, int len)
        {
            for (int s = 0; s < len; ++s)
                M::store (row + s * kLanes, step (M::load (row + s * kLanes)));
        }
    };

    /** The noise values of the generator states, halved: (the float with
        bits 0x40000000 | (s >> 9)) - 3, times 0.5. */
    static KAVI_SIMD_INLINE vec halfNoise (const veci& s)
    {
        const vec u = M::as_float (M::or_int (M::template shr<9> (s), M::set1_int (0x40000000)));
        return M::mul (M::sub (u, c (3.0f)), c (0.5f));
    }

    static KAVI_SIMD_INLINE veci noiseNext (const veci& s)
    {
        return M::add_int (M::mul_int (s, M::set1_int (static_cast<std::int32_t> (SourceMath::kNoiseMultiplier))),
                           M::set1_int (static_cast<std::int32_t> (SourceMath::kNoiseIncrement)));
    }

    /** Two sections' ramps: level, direct share, routed share. */
    struct Ramps
    {
        vec lev, sh1, sh2;
    };

    static KAVI_SIMD_INLINE Ramps loadRamps (const Set& set, int j)
    {
        return Ramps { M::load (set.level[j]), M::load (set.share1[j]), M::load (set.share2[j]) };
    }

    static KAVI_SIMD_INLINE void storeRamps (Set& set, int j, const Ramps& r)
    {
        M::store (set.level[j], r.lev);
        M::store (set.share1[j], r.sh1);
        M::store (set.share2[j], r.sh2);
    }

    /** Section j's ramps one sample on; its gain with the modulations m1, m2. */
    static KAVI_SIMD_INLINE vec gain (const Set& set, int j, Ramps& r, const vec& m1, const vec& m2)
    {
        r.lev = M::add (r.lev, M::load (set.levelStep[j]));
        r.sh1 = M::add (r.sh1, M::load (set.directStep[j]));
        r.sh2 = M::add (r.sh2, M::load (set.routeStep[j]));
        return M::add (M::add (r.lev, M::mul (M::load (set.depth1[j]), m1)), M::mul (M::load (set.depth2[j]), m2));
    }

    /** The widest rows whose pads' samples move a vector at a time. */
    static constexpr std::size_t kRowStrideMax = 8;

    /** The vector of the floats at p[k] + at, lane k from p[k]. */
    static KAVI_SIMD_INLINE vec fromLanes (const float* const* p, std::size_t at)
    {
        vec r;
        if constexpr (M::kVectorLanes == 8)
            r.v[0] = _mm256_setr_ps (p[0][at], p[1][at], p[2][at], p[3][at], p[4][at], p[5][at], p[6][at], p[7][at]);
        else
            r.v[0] = _mm_setr_ps (p[0][at], p[1][at], p[2][at], p[3][at]);
        return r;
    }

    /** Four lanes of a 128-bit register to p[k] + at. */
    static KAVI_SIMD_INLINE void toLanes4 (__m128 x, float* const* p, std::size_t at)
    {
        _mm_store_ss (p[0] + at, x);
        _mm_store_ss (p[1] + at, _mm_shuffle_ps (x, x, 1));
        _mm_store_ss (p[2] + at, _mm_movehl_ps (x, x));
        _mm_store_ss (p[3] + at, _mm_shuffle_ps (x, x, 3));
    }

    /** Lane k of x to p[k] + at. */
    static KAVI_SIMD_INLINE void toLanes (const vec& x, float* const* p, std::size_t at)
    {
        if constexpr (M::kVectorLanes == 8)
        {
            toLanes4 (_mm256_castps256_ps128 (x.v[0]), p, at);
            toLanes4 (_mm256_extractf128_ps (x.v[0], 1), p + 4, at);
        }
        else
            toLanes4 (x.v[0], p, at);
    }

    // Rows of four lanes at eight lanes to a vector: one 256-bit load holds
    // two samples of a pad, so two samples of eight pads are a transpose.

    /** Lane k of the vectors at to and to + 8 from p[k][at] and p[k][at + 4]. */
    static KAVI_SIMD_INLINE void fromRows4 (const float* const* p, std::size_t at, float* to)
    {
        // Per 128-bit half (one sample): pads 0 to 3, then pads 4 to 7.
        const __m256 low = _mm256_shuffle_ps (_mm256_unpacklo_ps (_mm256_loadu_ps (p[0] + at), _mm256_loadu_ps (p[1] + at)),
                                              _mm256_unpacklo_ps (_mm256_loadu_ps (p[2] + at), _mm256_loadu_ps (p[3] + at)),
                                              _MM_SHUFFLE (1, 0, 1, 0));
        const __m256 high = _mm256_shuffle_ps (_mm256_unpacklo_ps (_mm256_loadu_ps (p[4] + at), _mm256_loadu_ps (p[5] + at)),
                                               _mm256_unpacklo_ps (_mm256_loadu_ps (p[6] + at), _mm256_loadu_ps (p[7] + at)),
                                               _MM_SHUFFLE (1, 0, 1, 0));
        _mm256_store_ps (to, _mm256_permute2f128_ps (low, high, 0x20));
        _mm256_store_ps (to + 8, _mm256_permute2f128_ps (low, high, 0x31));
    }

    /** Lane k of the vectors at from and from + 8 to p[k][at] and
        p[k][at + 4], for the first `count` lanes; the other floats of those
        rows are written back as they are. */
    static KAVI_SIMD_INLINE void toRows4 (const float* from, float* const* p, int count, std::size_t at)
    {
        const __m256 first = _mm256_load_ps (from), second = _mm256_load_ps (from + 8);
        const __m256 pads[2] = { _mm256_permute2f128_ps (first, second, 0x20),
                                 _mm256_permute2f128_ps (first, second, 0x31) };
#define KAVI_MIX_TO_ROW(k)                                                                                  \
    if (k < count)                                                                                          \
    {                                                                                                       \
        const __m256 x = _mm256_permute_ps (pads[k / 4], _MM_SHUFFLE (k % 4, k % 4, k % 4, k % 4));         \
        _mm256_storeu_ps (p[k] + at, _mm256_blend_ps (_mm256_loadu_ps (p[k] + at), x, 0x11));              \
    }
        KAVI_MIX_TO_ROW (0)
        KAVI_MIX_TO_ROW (1)
        KAVI_MIX_TO_ROW (2)
        KAVI_MIX_TO_ROW (3)
        KAVI_MIX_TO_ROW (4)
        KAVI_MIX_TO_ROW (5)
        KAVI_MIX_TO_ROW (6)
        KAVI_MIX_TO_ROW (7)
#undef KAVI_MIX_TO_ROW
    }

    /** Whether every lane's rows have one stride, at most kRowStrideMax. */
    static KAVI_SIMD_INLINE bool oneStride (const Set& set)
    {
        bool same = set.strides[0] <= kRowStrideMax;
        for (int k = 1; k < set.count; ++k)
            same = same && set.strides[k] == set.strides[0];
        return same;
    }

    /** The chunk's inputs from lane 0 of each pad's rows, starting at
        sample `start`. Where the rows share a stride, lanes without a pad
        read the first pad's rows. */
    static KAVI_SIMD_INLINE void gather (const Set& set, bool sameStride, float* scratch, int start, int len)
    {
        static constexpr Row kRowOf[5] = { kIn1, kIn2, kIn3, kMod1, kMod2 };
        if (sameStride)
        {
            const std::size_t stride = set.strides[0];
            for (int i = 0; i < 5; ++i)
            {
                const float* p[kLanes];
                for (int k = 0; k < kLanes; ++k)
                    p[k] = set.ins[i][k < set.count ? k : 0] + static_cast<std::size_t> (start) * stride;
                float* to = scratch + kRowOf[i] * kChunk * kLanes;
                int s = 0;
                if constexpr (M::kVectorLanes == 8)
                    if (stride == 4)
                        for (; s + 1 < len; s += 2)
                            fromRows4 (p, static_cast<std::size_t> (s) * 4, to + s * kLanes);
                for (; s < len; ++s)
                    M::store (to + s * kLanes, fromLanes (p, static_cast<std::size_t> (s) * stride));
            }
            return;
        }
        for (int k = 0; k < set.count; ++k)
        {
            const std::size_t stride = set.strides[k];
            const std::size_t first = static_cast<std::size_t> (start) * stride;
            for (int i = 0; i < 5; ++i)
            {
                const float* from = set.ins[i][k] + first;
                float* to = scratch + kRowOf[i] * kChunk * kLanes + k;
                for (int s = 0; s < len; ++s)
                    to[s * kLanes] = from[static_cast<std::size_t> (s) * stride];
            }
        }
    }

    /** The chunk's outputs to lane 0 of each pad's rows. Where the rows
        share a stride, lanes without a pad write to `spare`. */
    static KAVI_SIMD_INLINE void scatter (const Set& set, bool sameStride, const float* scratch, float* spare, int start,
                                          int len)
    {
        if (sameStride)
        {
            const std::size_t stride = set.strides[0];
            for (int o = 0; o < 4; ++o)
            {
                float* p[kLanes];
                for (int k = 0; k < kLanes; ++k)
                    p[k] = k < set.count ? set.outs[o][k] + static_cast<std::size_t> (start) * stride : spare;
                const float* from = scratch + o * kChunk * kLanes;
                int s = 0;
                if constexpr (M::kVectorLanes == 8)
                    if (stride == 4)
                        for (; s + 1 < len; s += 2)
                            toRows4 (from + s * kLanes, p, set.count, static_cast<std::size_t> (s) * 4);
                for (; s < len; ++s)
                    toLanes (M::load (from + s * kLanes), p, static_cast<std::size_t> (s) * stride);
            }
            return;
        }
        for (int k = 0; k < set.count; ++k)
        {
            const std::size_t stride = set.strides[k];
            const std::size_t first = static_cast<std::size_t> (start) * stride;
            for (int o = 0; o < 4; ++o)
            {
                const float* from = scratch + o * kChunk * kLanes + k;
                float* to = set.outs[o][k] + first;
                for (int s = 0; s < len; ++s)
                    to[static_cast<std::size_t> (s) * stride] = from[s * kLanes];
            }
        }
    }

    /** The samples of the set's lanes. */
    __attribute__ ((noinline)) static void Run (Set& set)
    {
        static_assert (M::kWidth == 1, "one register per vector");
        alignas (64) float scratch[kRows * kChunk * kLanes];
        float spare[kChunk * kRowStrideMax];
        // Lanes without a pad run with zero coefficients and gains, and
        // their results are dropped.
        const bool sameStride = oneStride (set);
        if (set.count < kLanes && ! sameStride)
            std::memset (scratch, 0, sizeof (scratch));
        auto row = [&scratch] (int r) { return scratch + r * kChunk * kLanes; };

        const vec w = M::load (set.noiseWidth);
        const vec common = M::sub (c (1.0f), w);
        veci nL = M::load_int (reinterpret_cast<const std::int32_t*> (set.noiseL));
        veci nR = M::load_int (reinterpret_cast<const std::int32_t*> (set.noiseR));

        for (int start = 0; start < set.samples; start += kChunk)
        {
            const int len = set.samples - start < kChunk ? set.samples - start : kChunk;
            gather (set, sameStride, scratch, start, len);

            // The noise pair's inputs and In3's band.
            {
                Band b4 = Band::load (set, 4);
                float* noiseL = row (kNoiseL);
                float* noiseR = row (kNoiseR);
                float* in3 = row (kIn3);
                for (int s = 0; s < len; ++s)
                {
                    const vec uL = halfNoise (nL);
                    const vec uR = halfNoise (nR);
                    const vec both = M::mul (M::add (uL, uR), common);
                    M::store (noiseL + s * kLanes, M::add (M::mul (w, uL), both));
                    M::store (noiseR + s * kLanes, M::add (M::mul (w, uR), both));
                    nL = noiseNext (nL);
                    nR = noiseNext (nR);
                    M::store (in3 + s * kLanes, b4.step (M::load (in3 + s * kLanes)));
                }
                b4.store (set, 4);
            }
            // In1's and In2's bands, then the noise pair's.
            for (int first = 0; first < 4; first += 2)
            {
                Band a = Band::load (set, first), b = Band::load (set, first + 1);
                float* ra = row (first);
                float* rb = row (first + 1);
                for (int s = 0; s < len; ++s)
                {
                    M::store (ra + s * kLanes, a.step (M::load (ra + s * kLanes)));
                    M::store (rb + s * kLanes, b.step (M::load (rb + s * kLanes)));
                }
                a.store (set, first);
                b.store (set, first + 1);
            }
            // The first two sections' shares of both pairs.
            {
                Ramps r0 = loadRamps (set, 0), r1 = loadRamps (set, 1);
                const float* m1Row = row (kMod1);
                const float* m2Row = row (kMod2);
                const float* e1Row = row (kIn1);
                const float* e2Row = row (kIn2);
                float* directRow = row (kDirect);
                float* routedRow = row (kRouted);
                for (int s = 0; s < len; ++s)
                {
                    const vec m1 = M::load (m1Row + s * kLanes), m2 = M::load (m2Row + s * kLanes);
                    const vec g0 = gain (set, 0, r0, m1, m2);
                    const vec g1 = gain (set, 1, r1, m1, m2);
                    const vec e1 = M::load (e1Row + s * kLanes), e2 = M::load (e2Row + s * kLanes);
                    M::store (directRow + s * kLanes, M::add (M::mul (M::mul (r0.sh1, g0), e1), M::mul (M::mul (r1.sh1, g1), e2)));
                    M::store (routedRow + s * kLanes, M::add (M::mul (M::mul (r0.sh2, g0), e1), M::mul (M::mul (r1.sh2, g1), e2)));
                }
                storeRamps (set, 0, r0);
                storeRamps (set, 1, r1);
            }
            // The last two sections and the four outputs, over rows 0 to 3.
            {
                Ramps r2 = loadRamps (set, 2), r3 = loadRamps (set, 3);
                for (int s = 0; s < len; ++s)
                {
                    const int at = s * kLanes;
                    const vec m1 = M::load (row (kMod1) + at), m2 = M::load (row (kMod2) + at);
                    const vec g2 = gain (set, 2, r2, m1, m2);
                    const vec g3 = gain (set, 3, r3, m1, m2);
                    const vec p12 = M::mul (r2.sh1, g2), p13 = M::mul (r3.sh1, g3);
                    const vec p22 = M::mul (r2.sh2, g2), p23 = M::mul (r3.sh2, g3);
                    const vec e3L = M::load (row (kNoiseL) + at), e3R = M::load (row (kNoiseR) + at);
                    const vec e4 = M::load (row (kIn3) + at);
                    const vec direct = M::load (row (kDirect) + at), routed = M::load (row (kRouted) + at);
                    M::store (row (0) + at, M::add (M::add (direct, M::mul (p12, e3L)), M::mul (p13, e4)));
                    M::store (row (1) + at, M::add (M::add (direct, M::mul (p12, e3R)), M::mul (p13, e4)));
                    M::store (row (2) + at, M::add (M::add (routed, M::mul (p22, e3L)), M::mul (p23, e4)));
                    M::store (row (3) + at, M::add (M::add (routed, M::mul (p22, e3R)), M::mul (p23, e4)));
                }
                storeRamps (set, 2, r2);
                storeRamps (set, 3, r3);
            }
            scatter (set, sameStride, scratch, spare, start, len);
        }
        M::store_int (reinterpret_cast<std::int32_t*> (set.noiseL), nL);
        M::store_int (reinterpret_cast<std::int32_t*> (set.noiseR), nR);
    }
};

/** Voice 0 of the `count` pads of a lane batch (entries' nodes are
    VAudioMixDSyn*), M::kLanes pads to a vector. Each pad's set-up runs as
    its own block does; a silent pad and one without voices or outputs is
    done with it, one whose block length differs from its vector's first
    pad's runs alone, and a vector of fewer than MinLanes sounding pads runs
    their samples one by one (the same values, for less). A node that comes
    again runs again after the pads before it, as in turn. */
template <class M, int MinLanes = 4>
void MixerVoiceLanes (const VoiceLaneBatch::Entry* entries, int count)
{
    constexpr int kMinLanes = MinLanes;
    while (entries != nullptr && count > 0)
    {
        VAudioMixDSyn::VoiceLaneSet set;
        const int taken = VAudioMixDSyn::BeginVoiceLanes (entries, count, M::kLanes, set);
        if (taken < 1)
            break;
        if (set.count >= kMinLanes)
        {
            VAudioMixDSyn::LoadVoiceLanes (set);
            MixerLanes<M>::Run (set);
            VAudioMixDSyn::EndVoiceLanes (set);
        }
        else
            for (int k = 0; k < set.count; ++k)
                VAudioMixDSyn::RunVoiceLaneAlone (set, k);
        entries += taken;
        count -= taken;
    }
}
} // namespace KAVI_SIMD_NS
} // namespace VDSP
