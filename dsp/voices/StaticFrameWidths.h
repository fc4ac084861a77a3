#pragma once

// Voice buckets and vector widths of the static engine frame (root, graph
// frame and modulation matrix), for the processor level of the translation
// unit being compiled. Level code: include only from a level unit.

#include "dsp/voices/Mathops.h"

#include <type_traits>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
    /** Widths for a graph whose per-voice rows hold L lanes.

        A block's voices-to-process count n picks the bucket 1, 4, 8, 16 or
        32; the matrix and the parameter step compute W lanes for it (the
        bucket rounded up to one vector). The AVX levels use 8-float vectors
        where a row holds at least 8 lanes; a graph with narrower rows runs
        4-float vectors at every level and never a bucket wider than its rows,
        so no buffer is ever addressed past its stride. */
    template <int L>
    struct StaticFrameWidths
    {
        static_assert (L == 4 || L == 8 || L == 16 || L == 32, "strides are 4, 8, 16 or 32 lanes");

        static constexpr bool kWide = (KAVI_SIMD_LEVEL >= 3) && L >= 8;
        static constexpr int kVectorLanes = kWide ? 8 : 4;
        static constexpr int kMaxBucket = L;

        static constexpr int Bucket (int n)
        {
            const int b = n <= 1 ? 1 : n <= 4 ? 4 : n <= 8 ? 8 : n <= 16 ? 16 : 32;
            return b < kMaxBucket ? b : kMaxBucket;
        }

        /** Lanes of the matrix and the parameter step for bucket B (a bucket
            wider than the rows runs as the widest that fits). */
        template <int B>
        static constexpr int kLanes = (((B < kMaxBucket ? B : kMaxBucket) + kVectorLanes - 1) / kVectorLanes) * kVectorLanes;

        /** The whole-bucket policy: kLanes<B> lanes in one value. */
        template <int B>
        using Policy = std::conditional_t<kWide, Mathops_AVXxN<KAVI_SIMD_LEVEL, (kWide ? kLanes<B> / 8 : 1)>,
                                          Mathops_SSExN<KAVI_SIMD_LEVEL, (kWide ? 1 : kLanes<B> / 4)>>;

        /** The graph's block policy for bucket B: at most 4 vectors; the
            graph runs it over kLanes<B> lanes in groups. */
        template <int B>
        using GraphPolicy = std::conditional_t<kWide, Mathops_AVXxN<KAVI_SIMD_LEVEL, (kWide ? kLanes<B> / 8 : 1)>,
                                               Mathops_SSExN<KAVI_SIMD_LEVEL, (kWide ? 1 : (kLanes<B> / 4 > 4 ? 4 : kLanes<B> / 4))>>;

        /** The widest W this stride ever runs: the matrix rows' pitch. */
        static constexpr int kMaxLanes = kLanes<kMaxBucket>;
        static constexpr int kRowPitch = L > kMaxLanes ? L : kMaxLanes;
    };
} // namespace KAVI_SIMD_NS
} // namespace VDSP
