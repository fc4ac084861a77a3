#pragma once

// Vector-math policies of the vectorised DSP code.
//
// The roots, graphs and workers are templates over one of these policies; a
// policy fixes the vector type `vec_float` (and its integer and double
// companions) and the operations the templates use on it. Two families:
//
//   Mathops_SSExN<Level, W>: W vectors of 4 floats (4W lanes), 128-bit registers
//   Mathops_AVXxN<Level, W>: W vectors of 8 floats (8W lanes), 256-bit registers
//
// Lane k holds voice (first voice of the group + k). An operation on a
// vec_float is the same operation on each of its W vectors, in order.
//
// Levels: 1 SSE2, 2 SSE4.1, 3 AVX, 4 AVX with FMA (the AVX levels also use the
// SSE family at width 1 for 4-voice work, with the 128-bit forms of their
// instructions). A policy may only be instantiated in the translation unit of
// its own level. Every operation gives the same bits at every level except:
//   1. madd() is one fused multiply-add at level 4 (single rounding), a multiply
//      and an add elsewhere. Only madd() fuses; the build forbids contraction.
//   2. hsum(): sequential ((l0 + l1) + l2) + l3 at level 1, pairwise
//      (l0 + l1) + (l2 + l3) at levels 2 to 4, and for 8 lanes
//      ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)).
//   3. floor(): level 1 converts to 32-bit integers with the current rounding
//      mode and back (a floor only while rounding toward minus infinity and for
//      |x| < 2^31; NaN and large lanes give -2147483648, -0 gives +0); levels
//      2 to 4 round toward minus infinity for every value.
//   4. cmp_eq()/cmp_neq() of NaN lanes: levels 1, 2 give eq false, neq true;
//      levels 3, 4 give eq true, neq false.
//   5. Lane counts of the two families.
// The rounding mode and the flush-to-zero settings are the caller's.

#include "dsp/voices/VSimdLevel.h"

#include <immintrin.h>

#include <cmath>
#include <math.h>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
    namespace mathops_detail
    {
        KAVI_SIMD_INLINE const float* fieldAt (const void* first, std::ptrdiff_t strideBytes, int k)
        {
            return reinterpret_cast<const float*> (static_cast<const char*> (first) + strideBytes * k);
        }

        KAVI_SIMD_INLINE float* fieldAt (void* first, std::ptrdiff_t strideBytes, int k)
        {
            return reinterpret_cast<float*> (static_cast<char*> (first) + strideBytes * k);
        }

        KAVI_SIMD_INLINE std::int32_t loadInt (const void* first, std::ptrdiff_t strideBytes, int k)
        {
            std::int32_t v;
            std::memcpy (&v, static_cast<const char*> (first) + strideBytes * k, sizeof (v));
            return v;
        }

        KAVI_SIMD_INLINE void storeInt (void* first, std::ptrdiff_t strideBytes, int k, std::int32_t v)
        {
            std::memcpy (static_cast<char*> (first) + strideBytes * k, &v, sizeof (v));
        }

        /** Scalar operations whose code depends on the level. */
        template <int Level>
        struct ScalarOps
        {
            /** Exact floor of one float. */
            static KAVI_SIMD_INLINE float floor_s (float x)
            {
                if constexpr (Level == 1)
                {
                    // The math library's own floorf: the compiler's inline
                    // expansion for SSE2 assumes round-to-nearest and gives -0
                    // for +0 while rounding toward minus infinity.
                    float (*volatile libraryFloor) (float) = &::floorf;
                    return libraryFloor (x);
                }
                else
                {
                    const __m128 v = _mm_set_ss (x);
                    return _mm_cvtss_f32 (_mm_round_ss (v, v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
                }
            }

            /** Exact ceiling of one float. */
            static KAVI_SIMD_INLINE float ceil_s (float x)
            {
                if constexpr (Level == 1)
                {
                    float (*volatile libraryCeil) (float) = &::ceilf;
                    return libraryCeil (x);
                }
                else
                {
                    const __m128 v = _mm_set_ss (x);
                    return _mm_cvtss_f32 (_mm_round_ss (v, v, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC));
                }
            }

            /** To integer with the processor's current rounding mode. */
            static KAVI_SIMD_INLINE std::int32_t to_int_s (float x) { return _mm_cvtss_si32 (_mm_set_ss (x)); }

            /** To integer, truncating toward zero. */
            static KAVI_SIMD_INLINE std::int32_t trunc_s (float x) { return _mm_cvttss_si32 (_mm_set_ss (x)); }

            static KAVI_SIMD_INLINE double div_sd (double a, double b) { return a / b; }

            /** Minimum and maximum of two doubles; a NaN gives the second operand. */
            static KAVI_SIMD_INLINE double min_sd (double a, double b)
            {
                return _mm_cvtsd_f64 (_mm_min_sd (_mm_set_sd (a), _mm_set_sd (b)));
            }

            static KAVI_SIMD_INLINE double max_sd (double a, double b)
            {
                return _mm_cvtsd_f64 (_mm_max_sd (_mm_set_sd (a), _mm_set_sd (b)));
            }
        };

        /** Four-lane operations shared by the SSE family and the halves of the
            AVX family. */
        template <int Level>
        struct Quad
        {
            static KAVI_SIMD_INLINE __m128 gather (const void* first, std::ptrdiff_t stride, int k0)
            {
                if constexpr (Level == 1)
                {
                    const __m128 lo = _mm_unpacklo_ps (_mm_load_ss (fieldAt (first, stride, k0)),
                                                       _mm_load_ss (fieldAt (first, stride, k0 + 1)));
                    const __m128 hi = _mm_unpacklo_ps (_mm_load_ss (fieldAt (first, stride, k0 + 2)),
                                                       _mm_load_ss (fieldAt (first, stride, k0 + 3)));
                    return _mm_movelh_ps (lo, hi);
                }
                else
                {
                    __m128 r = _mm_load_ss (fieldAt (first, stride, k0));
                    r = _mm_insert_ps (r, _mm_load_ss (fieldAt (first, stride, k0 + 1)), 0x10);
                    r = _mm_insert_ps (r, _mm_load_ss (fieldAt (first, stride, k0 + 2)), 0x20);
                    return _mm_insert_ps (r, _mm_load_ss (fieldAt (first, stride, k0 + 3)), 0x30);
                }
            }

            static KAVI_SIMD_INLINE void scatter (__m128 v, void* first, std::ptrdiff_t stride, int k0)
            {
                if constexpr (Level == 1)
                {
                    _mm_store_ss (fieldAt (first, stride, k0), v);
                    _mm_store_ss (fieldAt (first, stride, k0 + 1), _mm_shuffle_ps (v, v, 1));
                    _mm_store_ss (fieldAt (first, stride, k0 + 2), _mm_shuffle_ps (v, v, 2));
                    _mm_store_ss (fieldAt (first, stride, k0 + 3), _mm_shuffle_ps (v, v, 3));
                }
                else
                {
                    storeInt (first, stride, k0, _mm_extract_ps (v, 0));
                    storeInt (first, stride, k0 + 1, _mm_extract_ps (v, 1));
                    storeInt (first, stride, k0 + 2, _mm_extract_ps (v, 2));
                    storeInt (first, stride, k0 + 3, _mm_extract_ps (v, 3));
                }
            }

            static KAVI_SIMD_INLINE __m128i gatherInt (const void* first, std::ptrdiff_t stride, int k0)
            {
                if constexpr (Level == 1)
                {
                    const __m128i lo = _mm_unpacklo_epi32 (_mm_cvtsi32_si128 (loadInt (first, stride, k0)),
                                                           _mm_cvtsi32_si128 (loadInt (first, stride, k0 + 1)));
                    const __m128i hi = _mm_unpacklo_epi32 (_mm_cvtsi32_si128 (loadInt (first, stride, k0 + 2)),
                                                           _mm_cvtsi32_si128 (loadInt (first, stride, k0 + 3)));
                    return _mm_unpacklo_epi64 (lo, hi);
                }
                else
                {
                    __m128i r = _mm_cvtsi32_si128 (loadInt (first, stride, k0));
                    r = _mm_insert_epi32 (r, loadInt (first, stride, k0 + 1), 1);
                    r = _mm_insert_epi32 (r, loadInt (first, stride, k0 + 2), 2);
                    return _mm_insert_epi32 (r, loadInt (first, stride, k0 + 3), 3);
                }
            }

            static KAVI_SIMD_INLINE void scatterInt (__m128i v, void* first, std::ptrdiff_t stride, int k0)
            {
                if constexpr (Level == 1)
                {
                    storeInt (first, stride, k0, _mm_cvtsi128_si32 (v));
                    storeInt (first, stride, k0 + 1, _mm_cvtsi128_si32 (_mm_shuffle_epi32 (v, 1)));
                    storeInt (first, stride, k0 + 2, _mm_cvtsi128_si32 (_mm_shuffle_epi32 (v, 2)));
                    storeInt (first, stride, k0 + 3, _mm_cvtsi128_si32 (_mm_shuffle_epi32 (v, 3)));
                }
                else
                {
                    storeInt (first, stride, k0, _mm_extract_epi32 (v, 0));
                    storeInt (first, stride, k0 + 1, _mm_extract_epi32 (v, 1));
                    storeInt (first, stride, k0 + 2, _mm_extract_epi32 (v, 2));
                    storeInt (first, stride, k0 + 3, _mm_extract_epi32 (v, 3));
                }
            }

            /** Sum of the four lanes, in the level's order. */
            static KAVI_SIMD_INLINE float hsum (__m128 v)
            {
                if constexpr (Level == 1)
                {
                    __m128 s = _mm_add_ss (v, _mm_shuffle_ps (v, v, 1));
                    s = _mm_add_ss (s, _mm_movehl_ps (v, v));
                    return _mm_cvtss_f32 (_mm_add_ss (s, _mm_shuffle_ps (v, v, 3)));
                }
                else
                {
                    const __m128 h = _mm_hadd_ps (v, v);
                    return _mm_cvtss_f32 (_mm_hadd_ps (h, h));
                }
            }

            static KAVI_SIMD_INLINE __m128i mullo (__m128i a, __m128i b)
            {
                if constexpr (Level == 1)
                {
                    const __m128i even = _mm_mul_epu32 (a, b);
                    const __m128i odd = _mm_mul_epu32 (_mm_srli_epi64 (a, 32), _mm_srli_epi64 (b, 32));
                    return _mm_unpacklo_epi32 (_mm_shuffle_epi32 (even, _MM_SHUFFLE (0, 0, 2, 0)),
                                               _mm_shuffle_epi32 (odd, _MM_SHUFFLE (0, 0, 2, 0)));
                }
                else
                    return _mm_mullo_epi32 (a, b);
            }
        };
    } // namespace mathops_detail

    //==============================================================================
    template <int Level, int W>
    struct Mathops_SSExN : mathops_detail::ScalarOps<Level>
    {
        static_assert (Level == KAVI_SIMD_LEVEL, "a policy belongs to the translation unit of its own level");
        static_assert (W == 1 || W == 2 || W == 4 || W == 8, "widths are 1, 2, 4 or 8");

        static constexpr int kLevel = Level;
        static constexpr int kWidth = W;
        static constexpr int kVectorLanes = 4;
        static constexpr int kLanes = 4 * W;
        static constexpr std::size_t kAlignment = 16;
        static constexpr bool kFusesMultiplyAdd = (Level >= 4);

        struct vec_float { __m128 v[W]; };
        struct vec_int { __m128i v[W]; };
        /** 4W doubles: v[2i] holds lanes 4i, 4i+1 and v[2i+1] lanes 4i+2, 4i+3. */
        struct vec_double { __m128d v[2 * W]; };

        using Q = mathops_detail::Quad<Level>;

        //------------------------------------------------------------------------------
        // Loads, stores and broadcasts. Memory is 16-byte aligned.
        static KAVI_SIMD_INLINE vec_float load (const float* p)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_load_ps (p + 4 * i);
            return r;
        }

        static KAVI_SIMD_INLINE void store (float* p, const vec_float& a)
        {
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                _mm_store_ps (p + 4 * i, a.v[i]);
        }

        static KAVI_SIMD_INLINE vec_int load_int (const std::int32_t* p)
        {
            vec_int r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_load_si128 (reinterpret_cast<const __m128i*> (p + 4 * i));
            return r;
        }

        static KAVI_SIMD_INLINE void store_int (std::int32_t* p, const vec_int& a)
        {
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                _mm_store_si128 (reinterpret_cast<__m128i*> (p + 4 * i), a.v[i]);
        }

        static KAVI_SIMD_INLINE vec_float zero()
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_setzero_ps();
            return r;
        }

        /** The float at p in every lane. */
        static KAVI_SIMD_INLINE vec_float broadcast (const float* p)
        {
            __m128 x;
            if constexpr (Level <= 2)
            {
                x = _mm_load_ss (p);
                x = _mm_shuffle_ps (x, x, 0);
            }
            else
                x = _mm_broadcast_ss (p);
            return splat (x);
        }

        /** The float f in every lane. */
        static KAVI_SIMD_INLINE vec_float set1 (float f)
        {
            __m128 x = _mm_set_ss (f);
            if constexpr (Level <= 2)
                x = _mm_shuffle_ps (x, x, 0);
            else if constexpr (Level == 3)
                x = _mm_permute_ps (x, 0);
            else
                x = _mm_broadcastss_ps (x);
            return splat (x);
        }

        static KAVI_SIMD_INLINE vec_int set1_int (std::int32_t i)
        {
            vec_int r;
            _Pragma ("GCC unroll 16") for (int k = 0; k < W; ++k)
                r.v[k] = _mm_set1_epi32 (i);
            return r;
        }

        //------------------------------------------------------------------------------
        // Gather and scatter of one 32-bit field of kLanes records spaced
        // strideBytes apart: lane k is the field of record k.
        static KAVI_SIMD_INLINE vec_float gather (const void* first, std::ptrdiff_t strideBytes)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = Q::gather (first, strideBytes, 4 * i);
            return r;
        }

        static KAVI_SIMD_INLINE void scatter (const vec_float& a, void* first, std::ptrdiff_t strideBytes)
        {
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                Q::scatter (a.v[i], first, strideBytes, 4 * i);
        }

        static KAVI_SIMD_INLINE vec_int gather_int (const void* first, std::ptrdiff_t strideBytes)
        {
            vec_int r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = Q::gatherInt (first, strideBytes, 4 * i);
            return r;
        }

        static KAVI_SIMD_INLINE void scatter_int (const vec_int& a, void* first, std::ptrdiff_t strideBytes)
        {
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                Q::scatterInt (a.v[i], first, strideBytes, 4 * i);
        }

        //------------------------------------------------------------------------------
        // Arithmetic: correctly rounded IEEE single precision.
#define KAVI_SSE_FLOAT_BINARY(name, intrinsic)                                                  \
    static KAVI_SIMD_INLINE vec_float name (const vec_float& a, const vec_float& b)             \
    {                                                                                           \
        vec_float r;                                                                            \
        _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)                                                             \
            r.v[i] = intrinsic (a.v[i], b.v[i]);                                                \
        return r;                                                                               \
    }
        KAVI_SSE_FLOAT_BINARY (add, _mm_add_ps)
        KAVI_SSE_FLOAT_BINARY (sub, _mm_sub_ps)
        KAVI_SSE_FLOAT_BINARY (mul, _mm_mul_ps)
        KAVI_SSE_FLOAT_BINARY (div, _mm_div_ps)
        /** A NaN in either lane gives the second operand. */
        KAVI_SSE_FLOAT_BINARY (min, _mm_min_ps)
        KAVI_SSE_FLOAT_BINARY (max, _mm_max_ps)
        // Mask logic, on masks or on a mask and values.
        KAVI_SSE_FLOAT_BINARY (and_, _mm_and_ps)
        /** (not a) and b. */
        KAVI_SSE_FLOAT_BINARY (andnot, _mm_andnot_ps)
        KAVI_SSE_FLOAT_BINARY (or_, _mm_or_ps)
        KAVI_SSE_FLOAT_BINARY (xor_, _mm_xor_ps)
#undef KAVI_SSE_FLOAT_BINARY

        static KAVI_SIMD_INLINE vec_float abs (const vec_float& a)
        {
            const __m128 m = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_and_ps (a.v[i], m);
            return r;
        }

        static KAVI_SIMD_INLINE vec_float neg (const vec_float& a)
        {
            const __m128 m = _mm_castsi128_ps (_mm_set1_epi32 (static_cast<std::int32_t> (0x80000000u)));
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_xor_ps (a.v[i], m);
            return r;
        }

        /** The processor's reciprocal estimate (about 12 bits), unrefined. */
        static KAVI_SIMD_INLINE vec_float rcp (const vec_float& a)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_rcp_ps (a.v[i]);
            return r;
        }

        /** a * b + c: fused (one rounding) at level 4, multiply then add below. */
        static KAVI_SIMD_INLINE vec_float madd (const vec_float& a, const vec_float& b, const vec_float& c)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
            {
                if constexpr (Level >= 4)
                    r.v[i] = _mm_fmadd_ps (a.v[i], b.v[i], c.v[i]);
                else
                    r.v[i] = _mm_add_ps (_mm_mul_ps (a.v[i], b.v[i]), c.v[i]);
            }
            return r;
        }

        //------------------------------------------------------------------------------
        // Compares: all ones where true, all zeros where false.
#define KAVI_SSE_COMPARE(name, legacy, predicate)                                               \
    static KAVI_SIMD_INLINE vec_float name (const vec_float& a, const vec_float& b)             \
    {                                                                                           \
        vec_float r;                                                                            \
        _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)                                                             \
        {                                                                                       \
            if constexpr (Level <= 2)                                                           \
                r.v[i] = legacy (a.v[i], b.v[i]);                                               \
            else                                                                                \
                r.v[i] = _mm_cmp_ps (a.v[i], b.v[i], predicate);                                \
        }                                                                                       \
        return r;                                                                               \
    }
        KAVI_SSE_COMPARE (cmp_lt, _mm_cmplt_ps, _CMP_LT_OS)
        KAVI_SSE_COMPARE (cmp_le, _mm_cmple_ps, _CMP_LE_OS)
        KAVI_SSE_COMPARE (cmp_eq, _mm_cmpeq_ps, _CMP_EQ_UQ)
        KAVI_SSE_COMPARE (cmp_neq, _mm_cmpneq_ps, _CMP_NEQ_OQ)
        KAVI_SSE_COMPARE (cmp_nlt, _mm_cmpnlt_ps, _CMP_NLT_US)
#undef KAVI_SSE_COMPARE

        /** a where the mask is set, b elsewhere. Masks must be all ones or all
            zeros per lane (level 1 mixes bits, the others read the sign bit). */
        static KAVI_SIMD_INLINE vec_float select (const vec_float& mask, const vec_float& a, const vec_float& b)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
            {
                if constexpr (Level == 1)
                    r.v[i] = _mm_or_ps (_mm_and_ps (a.v[i], mask.v[i]), _mm_andnot_ps (mask.v[i], b.v[i]));
                else
                    r.v[i] = _mm_blendv_ps (b.v[i], a.v[i], mask.v[i]);
            }
            return r;
        }

        /** Sign bits of the mask, lane k in bit k. */
        static KAVI_SIMD_INLINE std::uint32_t mask_bits (const vec_float& mask)
        {
            std::uint32_t bits = 0;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                bits |= static_cast<std::uint32_t> (_mm_movemask_ps (mask.v[i])) << (4 * i);
            return bits;
        }

        static KAVI_SIMD_INLINE bool any (const vec_float& mask) { return mask_bits (mask) != 0; }

        static KAVI_SIMD_INLINE bool all (const vec_float& mask)
        {
            return mask_bits (mask) == static_cast<std::uint32_t> ((std::uint64_t (1) << kLanes) - 1);
        }

        //------------------------------------------------------------------------------
        // Rounding and conversions.
        static KAVI_SIMD_INLINE vec_float floor (const vec_float& a)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
            {
                if constexpr (Level == 1)
                    r.v[i] = _mm_cvtepi32_ps (_mm_cvtps_epi32 (a.v[i]));
                else
                    r.v[i] = _mm_round_ps (a.v[i], _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            }
            return r;
        }

        /** To 32-bit integers with the processor's current rounding mode. */
        static KAVI_SIMD_INLINE vec_int to_int (const vec_float& a)
        {
            vec_int r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_cvtps_epi32 (a.v[i]);
            return r;
        }

        static KAVI_SIMD_INLINE vec_float to_float (const vec_int& a)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_cvtepi32_ps (a.v[i]);
            return r;
        }

        static KAVI_SIMD_INLINE vec_int as_int (const vec_float& a)
        {
            vec_int r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_castps_si128 (a.v[i]);
            return r;
        }

        static KAVI_SIMD_INLINE vec_float as_float (const vec_int& a)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_castsi128_ps (a.v[i]);
            return r;
        }

        //------------------------------------------------------------------------------
        // 32-bit integer lanes.
#define KAVI_SSE_INT_BINARY(name, intrinsic)                                                    \
    static KAVI_SIMD_INLINE vec_int name (const vec_int& a, const vec_int& b)                   \
    {                                                                                           \
        vec_int r;                                                                              \
        _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)                                                             \
            r.v[i] = intrinsic (a.v[i], b.v[i]);                                                \
        return r;                                                                               \
    }
        KAVI_SSE_INT_BINARY (add_int, _mm_add_epi32)
        KAVI_SSE_INT_BINARY (sub_int, _mm_sub_epi32)
        /** Low 32 bits of the product. */
        KAVI_SSE_INT_BINARY (mul_int, Q::mullo)
        KAVI_SSE_INT_BINARY (and_int, _mm_and_si128)
        /** (not a) and b. */
        KAVI_SSE_INT_BINARY (andnot_int, _mm_andnot_si128)
        KAVI_SSE_INT_BINARY (or_int, _mm_or_si128)
        KAVI_SSE_INT_BINARY (xor_int, _mm_xor_si128)
        KAVI_SSE_INT_BINARY (cmp_eq_int, _mm_cmpeq_epi32)
        KAVI_SSE_INT_BINARY (cmp_gt_int, _mm_cmpgt_epi32)
        KAVI_SSE_INT_BINARY (cmp_lt_int, _mm_cmplt_epi32)
#undef KAVI_SSE_INT_BINARY

        template <int N>
        static KAVI_SIMD_INLINE vec_int shl (const vec_int& a)
        {
            vec_int r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_slli_epi32 (a.v[i], N);
            return r;
        }

        /** Logical shift right. */
        template <int N>
        static KAVI_SIMD_INLINE vec_int shr (const vec_int& a)
        {
            vec_int r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_srli_epi32 (a.v[i], N);
            return r;
        }

        /** Arithmetic shift right. */
        template <int N>
        static KAVI_SIMD_INLINE vec_int sra (const vec_int& a)
        {
            vec_int r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_srai_epi32 (a.v[i], N);
            return r;
        }

        //------------------------------------------------------------------------------
        /** Sum of the 4 lanes of vector k (0 <= k < W), in the level's order. */
        static KAVI_SIMD_INLINE float hsum (const vec_float& a, int k = 0) { return Q::hsum (a.v[k]); }

        //------------------------------------------------------------------------------
        // Double precision.
        static KAVI_SIMD_INLINE vec_double to_double (const vec_float& a)
        {
            vec_double r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
            {
                r.v[2 * i] = _mm_cvtps_pd (a.v[i]);
                r.v[2 * i + 1] = _mm_cvtps_pd (_mm_movehl_ps (a.v[i], a.v[i]));
            }
            return r;
        }

        /** Rounded with the current rounding mode. */
        static KAVI_SIMD_INLINE vec_float from_double (const vec_double& a)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm_movelh_ps (_mm_cvtpd_ps (a.v[2 * i]), _mm_cvtpd_ps (a.v[2 * i + 1]));
            return r;
        }

#define KAVI_SSE_DOUBLE_BINARY(name, intrinsic)                                                 \
    static KAVI_SIMD_INLINE vec_double name (const vec_double& a, const vec_double& b)          \
    {                                                                                           \
        vec_double r;                                                                           \
        _Pragma ("GCC unroll 16") for (int i = 0; i < 2 * W; ++i)                                                         \
            r.v[i] = intrinsic (a.v[i], b.v[i]);                                                \
        return r;                                                                               \
    }
        KAVI_SSE_DOUBLE_BINARY (add_d, _mm_add_pd)
        KAVI_SSE_DOUBLE_BINARY (sub_d, _mm_sub_pd)
        KAVI_SSE_DOUBLE_BINARY (mul_d, _mm_mul_pd)
#undef KAVI_SSE_DOUBLE_BINARY

    private:
        static KAVI_SIMD_INLINE vec_float splat (__m128 x)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = x;
            return r;
        }
    };

    //==============================================================================
    template <int Level, int W>
    struct Mathops_AVXxN : mathops_detail::ScalarOps<Level>
    {
        static_assert (Level == KAVI_SIMD_LEVEL, "a policy belongs to the translation unit of its own level");
        static_assert (Level >= 3, "the AVX family needs an AVX level");
        static_assert (W == 1 || W == 2 || W == 4, "widths are 1, 2 or 4");

        static constexpr int kLevel = Level;
        static constexpr int kWidth = W;
        static constexpr int kVectorLanes = 8;
        static constexpr int kLanes = 8 * W;
        static constexpr std::size_t kAlignment = 32;
        static constexpr bool kFusesMultiplyAdd = (Level >= 4);

        struct vec_float { __m256 v[W]; };
        struct vec_int { __m256i v[W]; };
        /** 8W doubles: v[2i] holds lanes 8i..8i+3 and v[2i+1] lanes 8i+4..8i+7. */
        struct vec_double { __m256d v[2 * W]; };

        using Q = mathops_detail::Quad<Level>;

        //------------------------------------------------------------------------------
        // Loads, stores and broadcasts. Memory is 32-byte aligned.
        static KAVI_SIMD_INLINE vec_float load (const float* p)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm256_load_ps (p + 8 * i);
            return r;
        }

        static KAVI_SIMD_INLINE void store (float* p, const vec_float& a)
        {
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                _mm256_store_ps (p + 8 * i, a.v[i]);
        }

        static KAVI_SIMD_INLINE vec_int load_int (const std::int32_t* p)
        {
            vec_int r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm256_load_si256 (reinterpret_cast<const __m256i*> (p + 8 * i));
            return r;
        }

        static KAVI_SIMD_INLINE void store_int (std::int32_t* p, const vec_int& a)
        {
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                _mm256_store_si256 (reinterpret_cast<__m256i*> (p + 8 * i), a.v[i]);
        }

        static KAVI_SIMD_INLINE vec_float zero()
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm256_setzero_ps();
            return r;
        }

        static KAVI_SIMD_INLINE vec_float broadcast (const float* p) { return splat (_mm256_broadcast_ss (p)); }

        static KAVI_SIMD_INLINE vec_float set1 (float f)
        {
            const __m128 x = _mm_set_ss (f);
            if constexpr (Level == 3)
            {
                const __m128 q = _mm_permute_ps (x, 0);
                return splat (_mm256_insertf128_ps (_mm256_castps128_ps256 (q), q, 1));
            }
            else
                return splat (_mm256_broadcastss_ps (x));
        }

        static KAVI_SIMD_INLINE vec_int set1_int (std::int32_t i)
        {
            vec_int r;
            _Pragma ("GCC unroll 16") for (int k = 0; k < W; ++k)
                r.v[k] = _mm256_set1_epi32 (i);
            return r;
        }

        //------------------------------------------------------------------------------
        // Gather and scatter of one 32-bit field of kLanes records.
        static KAVI_SIMD_INLINE vec_float gather (const void* first, std::ptrdiff_t strideBytes)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = join (Q::gather (first, strideBytes, 8 * i), Q::gather (first, strideBytes, 8 * i + 4));
            return r;
        }

        static KAVI_SIMD_INLINE void scatter (const vec_float& a, void* first, std::ptrdiff_t strideBytes)
        {
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
            {
                Q::scatter (_mm256_castps256_ps128 (a.v[i]), first, strideBytes, 8 * i);
                Q::scatter (_mm256_extractf128_ps (a.v[i], 1), first, strideBytes, 8 * i + 4);
            }
        }

        static KAVI_SIMD_INLINE vec_int gather_int (const void* first, std::ptrdiff_t strideBytes)
        {
            vec_int r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = joinInt (Q::gatherInt (first, strideBytes, 8 * i), Q::gatherInt (first, strideBytes, 8 * i + 4));
            return r;
        }

        static KAVI_SIMD_INLINE void scatter_int (const vec_int& a, void* first, std::ptrdiff_t strideBytes)
        {
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
            {
                Q::scatterInt (_mm256_castsi256_si128 (a.v[i]), first, strideBytes, 8 * i);
                Q::scatterInt (_mm256_extractf128_si256 (a.v[i], 1), first, strideBytes, 8 * i + 4);
            }
        }

        //------------------------------------------------------------------------------
        // Arithmetic.
#define KAVI_AVX_FLOAT_BINARY(name, intrinsic)                                                  \
    static KAVI_SIMD_INLINE vec_float name (const vec_float& a, const vec_float& b)             \
    {                                                                                           \
        vec_float r;                                                                            \
        _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)                                                             \
            r.v[i] = intrinsic (a.v[i], b.v[i]);                                                \
        return r;                                                                               \
    }
        KAVI_AVX_FLOAT_BINARY (add, _mm256_add_ps)
        KAVI_AVX_FLOAT_BINARY (sub, _mm256_sub_ps)
        KAVI_AVX_FLOAT_BINARY (mul, _mm256_mul_ps)
        KAVI_AVX_FLOAT_BINARY (div, _mm256_div_ps)
        /** A NaN in either lane gives the second operand. */
        KAVI_AVX_FLOAT_BINARY (min, _mm256_min_ps)
        KAVI_AVX_FLOAT_BINARY (max, _mm256_max_ps)
        KAVI_AVX_FLOAT_BINARY (and_, _mm256_and_ps)
        /** (not a) and b. */
        KAVI_AVX_FLOAT_BINARY (andnot, _mm256_andnot_ps)
        KAVI_AVX_FLOAT_BINARY (or_, _mm256_or_ps)
        KAVI_AVX_FLOAT_BINARY (xor_, _mm256_xor_ps)
#undef KAVI_AVX_FLOAT_BINARY

        static KAVI_SIMD_INLINE vec_float abs (const vec_float& a)
        {
            const __m256 m = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm256_and_ps (a.v[i], m);
            return r;
        }

        static KAVI_SIMD_INLINE vec_float neg (const vec_float& a)
        {
            const __m256 m = _mm256_castsi256_ps (_mm256_set1_epi32 (static_cast<std::int32_t> (0x80000000u)));
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm256_xor_ps (a.v[i], m);
            return r;
        }

        static KAVI_SIMD_INLINE vec_float rcp (const vec_float& a)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm256_rcp_ps (a.v[i]);
            return r;
        }

        /** a * b + c: fused (one rounding) at level 4, multiply then add at level 3. */
        static KAVI_SIMD_INLINE vec_float madd (const vec_float& a, const vec_float& b, const vec_float& c)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
            {
                if constexpr (Level >= 4)
                    r.v[i] = _mm256_fmadd_ps (a.v[i], b.v[i], c.v[i]);
                else
                    r.v[i] = _mm256_add_ps (_mm256_mul_ps (a.v[i], b.v[i]), c.v[i]);
            }
            return r;
        }

        //------------------------------------------------------------------------------
        // Compares with explicit predicates: eq is true and neq false for a NaN lane.
#define KAVI_AVX_COMPARE(name, predicate)                                                       \
    static KAVI_SIMD_INLINE vec_float name (const vec_float& a, const vec_float& b)             \
    {                                                                                           \
        vec_float r;                                                                            \
        _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)                                                             \
            r.v[i] = _mm256_cmp_ps (a.v[i], b.v[i], predicate);                                 \
        return r;                                                                               \
    }
        KAVI_AVX_COMPARE (cmp_lt, _CMP_LT_OS)
        KAVI_AVX_COMPARE (cmp_le, _CMP_LE_OS)
        KAVI_AVX_COMPARE (cmp_eq, _CMP_EQ_UQ)
        KAVI_AVX_COMPARE (cmp_neq, _CMP_NEQ_OQ)
        KAVI_AVX_COMPARE (cmp_nlt, _CMP_NLT_US)
#undef KAVI_AVX_COMPARE

        static KAVI_SIMD_INLINE vec_float select (const vec_float& mask, const vec_float& a, const vec_float& b)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm256_blendv_ps (b.v[i], a.v[i], mask.v[i]);
            return r;
        }

        static KAVI_SIMD_INLINE std::uint32_t mask_bits (const vec_float& mask)
        {
            std::uint32_t bits = 0;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                bits |= static_cast<std::uint32_t> (_mm256_movemask_ps (mask.v[i])) << (8 * i);
            return bits;
        }

        static KAVI_SIMD_INLINE bool any (const vec_float& mask) { return mask_bits (mask) != 0; }

        static KAVI_SIMD_INLINE bool all (const vec_float& mask)
        {
            return mask_bits (mask) == static_cast<std::uint32_t> ((std::uint64_t (1) << kLanes) - 1);
        }

        //------------------------------------------------------------------------------
        static KAVI_SIMD_INLINE vec_float floor (const vec_float& a)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm256_round_ps (a.v[i], _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            return r;
        }

        static KAVI_SIMD_INLINE vec_int to_int (const vec_float& a)
        {
            vec_int r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm256_cvtps_epi32 (a.v[i]);
            return r;
        }

        static KAVI_SIMD_INLINE vec_float to_float (const vec_int& a)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm256_cvtepi32_ps (a.v[i]);
            return r;
        }

        static KAVI_SIMD_INLINE vec_int as_int (const vec_float& a)
        {
            vec_int r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm256_castps_si256 (a.v[i]);
            return r;
        }

        static KAVI_SIMD_INLINE vec_float as_float (const vec_int& a)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = _mm256_castsi256_ps (a.v[i]);
            return r;
        }

        //------------------------------------------------------------------------------
        // 32-bit integer lanes: in one step at level 4, as two 128-bit halves at level 3.
#define KAVI_AVX_INT_BINARY(name, op128, op256)                                                 \
    static KAVI_SIMD_INLINE vec_int name (const vec_int& a, const vec_int& b)                   \
    {                                                                                           \
        vec_int r;                                                                              \
        _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)                                                             \
        {                                                                                       \
            if constexpr (Level >= 4)                                                           \
                r.v[i] = op256 (a.v[i], b.v[i]);                                                \
            else                                                                                \
                r.v[i] = joinInt (op128 (lo (a.v[i]), lo (b.v[i])), op128 (hi (a.v[i]), hi (b.v[i]))); \
        }                                                                                       \
        return r;                                                                               \
    }
        KAVI_AVX_INT_BINARY (add_int, _mm_add_epi32, _mm256_add_epi32)
        KAVI_AVX_INT_BINARY (sub_int, _mm_sub_epi32, _mm256_sub_epi32)
        KAVI_AVX_INT_BINARY (mul_int, _mm_mullo_epi32, _mm256_mullo_epi32)
        KAVI_AVX_INT_BINARY (and_int, _mm_and_si128, _mm256_and_si256)
        KAVI_AVX_INT_BINARY (andnot_int, _mm_andnot_si128, _mm256_andnot_si256)
        KAVI_AVX_INT_BINARY (or_int, _mm_or_si128, _mm256_or_si256)
        KAVI_AVX_INT_BINARY (xor_int, _mm_xor_si128, _mm256_xor_si256)
        KAVI_AVX_INT_BINARY (cmp_eq_int, _mm_cmpeq_epi32, _mm256_cmpeq_epi32)
        KAVI_AVX_INT_BINARY (cmp_gt_int, _mm_cmpgt_epi32, _mm256_cmpgt_epi32)
#undef KAVI_AVX_INT_BINARY

        static KAVI_SIMD_INLINE vec_int cmp_lt_int (const vec_int& a, const vec_int& b) { return cmp_gt_int (b, a); }

#define KAVI_AVX_INT_SHIFT(name, op128, op256)                                                  \
    template <int N>                                                                            \
    static KAVI_SIMD_INLINE vec_int name (const vec_int& a)                                     \
    {                                                                                           \
        vec_int r;                                                                              \
        _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)                                                             \
        {                                                                                       \
            if constexpr (Level >= 4)                                                           \
                r.v[i] = op256 (a.v[i], N);                                                     \
            else                                                                                \
                r.v[i] = joinInt (op128 (lo (a.v[i]), N), op128 (hi (a.v[i]), N));              \
        }                                                                                       \
        return r;                                                                               \
    }
        KAVI_AVX_INT_SHIFT (shl, _mm_slli_epi32, _mm256_slli_epi32)
        /** Logical shift right. */
        KAVI_AVX_INT_SHIFT (shr, _mm_srli_epi32, _mm256_srli_epi32)
        /** Arithmetic shift right. */
        KAVI_AVX_INT_SHIFT (sra, _mm_srai_epi32, _mm256_srai_epi32)
#undef KAVI_AVX_INT_SHIFT

        //------------------------------------------------------------------------------
        /** Sum of the 8 lanes of vector k: the high half added to the low half,
            then lanes 2-3 to lanes 0-1, then lane 1 to lane 0. */
        static KAVI_SIMD_INLINE float hsum (const vec_float& a, int k = 0)
        {
            __m128 s = _mm_add_ps (_mm256_castps256_ps128 (a.v[k]), _mm256_extractf128_ps (a.v[k], 1));
            s = _mm_add_ps (s, _mm_movehl_ps (s, s));
            return _mm_cvtss_f32 (_mm_add_ss (s, _mm_shuffle_ps (s, s, 1)));
        }

        //------------------------------------------------------------------------------
        static KAVI_SIMD_INLINE vec_double to_double (const vec_float& a)
        {
            vec_double r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
            {
                r.v[2 * i] = _mm256_cvtps_pd (_mm256_castps256_ps128 (a.v[i]));
                r.v[2 * i + 1] = _mm256_cvtps_pd (_mm256_extractf128_ps (a.v[i], 1));
            }
            return r;
        }

        static KAVI_SIMD_INLINE vec_float from_double (const vec_double& a)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = join (_mm256_cvtpd_ps (a.v[2 * i]), _mm256_cvtpd_ps (a.v[2 * i + 1]));
            return r;
        }

#define KAVI_AVX_DOUBLE_BINARY(name, intrinsic)                                                 \
    static KAVI_SIMD_INLINE vec_double name (const vec_double& a, const vec_double& b)          \
    {                                                                                           \
        vec_double r;                                                                           \
        _Pragma ("GCC unroll 16") for (int i = 0; i < 2 * W; ++i)                                                         \
            r.v[i] = intrinsic (a.v[i], b.v[i]);                                                \
        return r;                                                                               \
    }
        KAVI_AVX_DOUBLE_BINARY (add_d, _mm256_add_pd)
        KAVI_AVX_DOUBLE_BINARY (sub_d, _mm256_sub_pd)
        KAVI_AVX_DOUBLE_BINARY (mul_d, _mm256_mul_pd)
#undef KAVI_AVX_DOUBLE_BINARY

    private:
        static KAVI_SIMD_INLINE vec_float splat (__m256 x)
        {
            vec_float r;
            _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                r.v[i] = x;
            return r;
        }

        static KAVI_SIMD_INLINE __m256 join (__m128 low, __m128 high)
        {
            return _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1);
        }

        static KAVI_SIMD_INLINE __m256i joinInt (__m128i low, __m128i high)
        {
            return _mm256_insertf128_si256 (_mm256_castsi128_si256 (low), high, 1);
        }

        static KAVI_SIMD_INLINE __m128i lo (__m256i a) { return _mm256_castsi256_si128 (a); }
        static KAVI_SIMD_INLINE __m128i hi (__m256i a) { return _mm256_extractf128_si256 (a, 1); }
    };

    /** The policies of this translation unit's level. */
    template <int W>
    using MathopsSSE = Mathops_SSExN<KAVI_SIMD_LEVEL, W>;
    template <int W>
    using MathopsAVX = Mathops_AVXxN<KAVI_SIMD_LEVEL, W>;
} // namespace KAVI_SIMD_NS
} // namespace VDSP
