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

            /** hsum() of four registers at once, lane k the sum of register
                k, each added in the level's order. */
            static KAVI_SIMD_INLINE __m128 hsum4 (__m128 a, __m128 b, __m128 c, __m128 d)
            {
                if constexpr (Level == 1)
                {
                    _MM_TRANSPOSE4_PS (a, b, c, d);
                    return _mm_add_ps (_mm_add_ps (_mm_add_ps (a, b), c), d);
                }
                else
                    return _mm_hadd_ps (_mm_hadd_ps (a, b), _mm_hadd_ps (c, d));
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

    namespace mathops_detail
    {
        // One register of each family. Each operation is one register's
        // share of the policy operation of the same name; the policies below
        // apply it to each of their W registers in order.

        /** A 128-bit register of 4 floats. */
        template <int Level>
        struct Reg128
        {
            using F = __m128;
            using I = __m128i;
            using D = __m128d;
            static constexpr int kFloats = 4;
            static constexpr std::size_t kAlignment = 16;
            using Q = Quad<Level>;

            static KAVI_SIMD_INLINE F load (const float* p) { return _mm_load_ps (p); }
            static KAVI_SIMD_INLINE void store (float* p, F a) { _mm_store_ps (p, a); }
            static KAVI_SIMD_INLINE I load_int (const std::int32_t* p) { return _mm_load_si128 (reinterpret_cast<const __m128i*> (p)); }
            static KAVI_SIMD_INLINE void store_int (std::int32_t* p, I a) { _mm_store_si128 (reinterpret_cast<__m128i*> (p), a); }
            static KAVI_SIMD_INLINE F zero() { return _mm_setzero_ps(); }

            static KAVI_SIMD_INLINE F broadcast (const float* p)
            {
                if constexpr (Level <= 2)
                {
                    const __m128 x = _mm_load_ss (p);
                    return _mm_shuffle_ps (x, x, 0);
                }
                else
                    return _mm_broadcast_ss (p);
            }

            static KAVI_SIMD_INLINE F set1 (float f)
            {
                const __m128 x = _mm_set_ss (f);
                if constexpr (Level <= 2)
                    return _mm_shuffle_ps (x, x, 0);
                else if constexpr (Level == 3)
                    return _mm_permute_ps (x, 0);
                else
                    return _mm_broadcastss_ps (x);
            }

            static KAVI_SIMD_INLINE I set1_int (std::int32_t i) { return _mm_set1_epi32 (i); }

            static KAVI_SIMD_INLINE F gather (const void* first, std::ptrdiff_t stride, int k0) { return Q::gather (first, stride, k0); }
            static KAVI_SIMD_INLINE void scatter (F a, void* first, std::ptrdiff_t stride, int k0) { Q::scatter (a, first, stride, k0); }
            static KAVI_SIMD_INLINE I gather_int (const void* first, std::ptrdiff_t stride, int k0) { return Q::gatherInt (first, stride, k0); }
            static KAVI_SIMD_INLINE void scatter_int (I a, void* first, std::ptrdiff_t stride, int k0) { Q::scatterInt (a, first, stride, k0); }

#define KAVI_REG_BINARY(T, name, intrinsic) \
    static KAVI_SIMD_INLINE T name (T a, T b) { return intrinsic (a, b); }
            KAVI_REG_BINARY (F, add, _mm_add_ps)
            KAVI_REG_BINARY (F, sub, _mm_sub_ps)
            KAVI_REG_BINARY (F, mul, _mm_mul_ps)
            KAVI_REG_BINARY (F, div, _mm_div_ps)
            KAVI_REG_BINARY (F, min, _mm_min_ps)
            KAVI_REG_BINARY (F, max, _mm_max_ps)
            KAVI_REG_BINARY (F, and_, _mm_and_ps)
            KAVI_REG_BINARY (F, andnot, _mm_andnot_ps)
            KAVI_REG_BINARY (F, or_, _mm_or_ps)
            KAVI_REG_BINARY (F, xor_, _mm_xor_ps)
            KAVI_REG_BINARY (I, add_int, _mm_add_epi32)
            KAVI_REG_BINARY (I, sub_int, _mm_sub_epi32)
            KAVI_REG_BINARY (I, mul_int, Q::mullo)
            KAVI_REG_BINARY (I, and_int, _mm_and_si128)
            KAVI_REG_BINARY (I, andnot_int, _mm_andnot_si128)
            KAVI_REG_BINARY (I, or_int, _mm_or_si128)
            KAVI_REG_BINARY (I, xor_int, _mm_xor_si128)
            KAVI_REG_BINARY (I, cmp_eq_int, _mm_cmpeq_epi32)
            KAVI_REG_BINARY (I, cmp_gt_int, _mm_cmpgt_epi32)
            KAVI_REG_BINARY (I, cmp_lt_int, _mm_cmplt_epi32)
            KAVI_REG_BINARY (D, add_d, _mm_add_pd)
            KAVI_REG_BINARY (D, sub_d, _mm_sub_pd)
            KAVI_REG_BINARY (D, mul_d, _mm_mul_pd)
#undef KAVI_REG_BINARY

            static KAVI_SIMD_INLINE F abs (F a) { return _mm_and_ps (a, _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff))); }
            static KAVI_SIMD_INLINE F neg (F a)
            {
                return _mm_xor_ps (a, _mm_castsi128_ps (_mm_set1_epi32 (static_cast<std::int32_t> (0x80000000u))));
            }
            static KAVI_SIMD_INLINE F rcp (F a) { return _mm_rcp_ps (a); }

            static KAVI_SIMD_INLINE F madd (F a, F b, F c)
            {
                if constexpr (Level >= 4)
                    return _mm_fmadd_ps (a, b, c);
                else
                    return _mm_add_ps (_mm_mul_ps (a, b), c);
            }

#define KAVI_REG_COMPARE(name, legacy, predicate) \
    static KAVI_SIMD_INLINE F name (F a, F b)     \
    {                                             \
        if constexpr (Level <= 2)                 \
            return legacy (a, b);                 \
        else                                      \
            return _mm_cmp_ps (a, b, predicate);  \
    }
            KAVI_REG_COMPARE (cmp_lt, _mm_cmplt_ps, _CMP_LT_OS)
            KAVI_REG_COMPARE (cmp_le, _mm_cmple_ps, _CMP_LE_OS)
            KAVI_REG_COMPARE (cmp_eq, _mm_cmpeq_ps, _CMP_EQ_UQ)
            KAVI_REG_COMPARE (cmp_neq, _mm_cmpneq_ps, _CMP_NEQ_OQ)
            KAVI_REG_COMPARE (cmp_nlt, _mm_cmpnlt_ps, _CMP_NLT_US)
#undef KAVI_REG_COMPARE

            static KAVI_SIMD_INLINE F select (F mask, F a, F b)
            {
                if constexpr (Level == 1)
                    return _mm_or_ps (_mm_and_ps (a, mask), _mm_andnot_ps (mask, b));
                else
                    return _mm_blendv_ps (b, a, mask);
            }

            static KAVI_SIMD_INLINE std::uint32_t movemask (F a) { return static_cast<std::uint32_t> (_mm_movemask_ps (a)); }

            static KAVI_SIMD_INLINE F floor (F a)
            {
                if constexpr (Level == 1)
                    return _mm_cvtepi32_ps (_mm_cvtps_epi32 (a));
                else
                    return _mm_round_ps (a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            }

            static KAVI_SIMD_INLINE I to_int (F a) { return _mm_cvtps_epi32 (a); }
            static KAVI_SIMD_INLINE F to_float (I a) { return _mm_cvtepi32_ps (a); }
            static KAVI_SIMD_INLINE I as_int (F a) { return _mm_castps_si128 (a); }
            static KAVI_SIMD_INLINE F as_float (I a) { return _mm_castsi128_ps (a); }

            template <int N>
            static KAVI_SIMD_INLINE I shl (I a) { return _mm_slli_epi32 (a, N); }
            template <int N>
            static KAVI_SIMD_INLINE I shr (I a) { return _mm_srli_epi32 (a, N); }
            template <int N>
            static KAVI_SIMD_INLINE I sra (I a) { return _mm_srai_epi32 (a, N); }

            static KAVI_SIMD_INLINE float hsum (F a) { return Q::hsum (a); }

            static KAVI_SIMD_INLINE void to_double (F a, D& low, D& high)
            {
                low = _mm_cvtps_pd (a);
                high = _mm_cvtps_pd (_mm_movehl_ps (a, a));
            }

            static KAVI_SIMD_INLINE F from_double (D low, D high) { return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)); }
        };

        /** A 256-bit register of 8 floats (AVX levels). Integer work runs in
            one step at level 4 and as two 128-bit halves at level 3. */
        template <int Level>
        struct Reg256
        {
            static_assert (Level >= 3, "the AVX family needs an AVX level");

            using F = __m256;
            using I = __m256i;
            using D = __m256d;
            static constexpr int kFloats = 8;
            static constexpr std::size_t kAlignment = 32;
            using Q = Quad<Level>;

            static KAVI_SIMD_INLINE F load (const float* p) { return _mm256_load_ps (p); }
            static KAVI_SIMD_INLINE void store (float* p, F a) { _mm256_store_ps (p, a); }
            static KAVI_SIMD_INLINE I load_int (const std::int32_t* p) { return _mm256_load_si256 (reinterpret_cast<const __m256i*> (p)); }
            static KAVI_SIMD_INLINE void store_int (std::int32_t* p, I a) { _mm256_store_si256 (reinterpret_cast<__m256i*> (p), a); }
            static KAVI_SIMD_INLINE F zero() { return _mm256_setzero_ps(); }
            static KAVI_SIMD_INLINE F broadcast (const float* p) { return _mm256_broadcast_ss (p); }

            static KAVI_SIMD_INLINE F set1 (float f)
            {
                const __m128 x = _mm_set_ss (f);
                if constexpr (Level == 3)
                {
                    const __m128 q = _mm_permute_ps (x, 0);
                    return join (q, q);
                }
                else
                    return _mm256_broadcastss_ps (x);
            }

            static KAVI_SIMD_INLINE I set1_int (std::int32_t i) { return _mm256_set1_epi32 (i); }

            static KAVI_SIMD_INLINE F gather (const void* first, std::ptrdiff_t stride, int k0)
            {
                return join (Q::gather (first, stride, k0), Q::gather (first, stride, k0 + 4));
            }

            static KAVI_SIMD_INLINE void scatter (F a, void* first, std::ptrdiff_t stride, int k0)
            {
                Q::scatter (_mm256_castps256_ps128 (a), first, stride, k0);
                Q::scatter (_mm256_extractf128_ps (a, 1), first, stride, k0 + 4);
            }

            static KAVI_SIMD_INLINE I gather_int (const void* first, std::ptrdiff_t stride, int k0)
            {
                return joinInt (Q::gatherInt (first, stride, k0), Q::gatherInt (first, stride, k0 + 4));
            }

            static KAVI_SIMD_INLINE void scatter_int (I a, void* first, std::ptrdiff_t stride, int k0)
            {
                Q::scatterInt (lo (a), first, stride, k0);
                Q::scatterInt (hi (a), first, stride, k0 + 4);
            }

#define KAVI_REG_BINARY(T, name, intrinsic) \
    static KAVI_SIMD_INLINE T name (T a, T b) { return intrinsic (a, b); }
            KAVI_REG_BINARY (F, add, _mm256_add_ps)
            KAVI_REG_BINARY (F, sub, _mm256_sub_ps)
            KAVI_REG_BINARY (F, mul, _mm256_mul_ps)
            KAVI_REG_BINARY (F, div, _mm256_div_ps)
            KAVI_REG_BINARY (F, min, _mm256_min_ps)
            KAVI_REG_BINARY (F, max, _mm256_max_ps)
            KAVI_REG_BINARY (F, and_, _mm256_and_ps)
            KAVI_REG_BINARY (F, andnot, _mm256_andnot_ps)
            KAVI_REG_BINARY (F, or_, _mm256_or_ps)
            KAVI_REG_BINARY (F, xor_, _mm256_xor_ps)
            KAVI_REG_BINARY (D, add_d, _mm256_add_pd)
            KAVI_REG_BINARY (D, sub_d, _mm256_sub_pd)
            KAVI_REG_BINARY (D, mul_d, _mm256_mul_pd)
#undef KAVI_REG_BINARY

#define KAVI_REG_INT_BINARY(name, op128, op256)                                   \
    static KAVI_SIMD_INLINE I name (I a, I b)                                     \
    {                                                                             \
        if constexpr (Level >= 4)                                                 \
            return op256 (a, b);                                                  \
        else                                                                      \
            return joinInt (op128 (lo (a), lo (b)), op128 (hi (a), hi (b)));      \
    }
            KAVI_REG_INT_BINARY (add_int, _mm_add_epi32, _mm256_add_epi32)
            KAVI_REG_INT_BINARY (sub_int, _mm_sub_epi32, _mm256_sub_epi32)
            KAVI_REG_INT_BINARY (mul_int, _mm_mullo_epi32, _mm256_mullo_epi32)
            KAVI_REG_INT_BINARY (and_int, _mm_and_si128, _mm256_and_si256)
            KAVI_REG_INT_BINARY (andnot_int, _mm_andnot_si128, _mm256_andnot_si256)
            KAVI_REG_INT_BINARY (or_int, _mm_or_si128, _mm256_or_si256)
            KAVI_REG_INT_BINARY (xor_int, _mm_xor_si128, _mm256_xor_si256)
            KAVI_REG_INT_BINARY (cmp_eq_int, _mm_cmpeq_epi32, _mm256_cmpeq_epi32)
            KAVI_REG_INT_BINARY (cmp_gt_int, _mm_cmpgt_epi32, _mm256_cmpgt_epi32)
#undef KAVI_REG_INT_BINARY

            static KAVI_SIMD_INLINE I cmp_lt_int (I a, I b) { return cmp_gt_int (b, a); }

            static KAVI_SIMD_INLINE F abs (F a) { return _mm256_and_ps (a, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff))); }
            static KAVI_SIMD_INLINE F neg (F a)
            {
                return _mm256_xor_ps (a, _mm256_castsi256_ps (_mm256_set1_epi32 (static_cast<std::int32_t> (0x80000000u))));
            }
            static KAVI_SIMD_INLINE F rcp (F a) { return _mm256_rcp_ps (a); }

            static KAVI_SIMD_INLINE F madd (F a, F b, F c)
            {
                if constexpr (Level >= 4)
                    return _mm256_fmadd_ps (a, b, c);
                else
                    return _mm256_add_ps (_mm256_mul_ps (a, b), c);
            }

#define KAVI_REG_COMPARE(name, predicate) \
    static KAVI_SIMD_INLINE F name (F a, F b) { return _mm256_cmp_ps (a, b, predicate); }
            KAVI_REG_COMPARE (cmp_lt, _CMP_LT_OS)
            KAVI_REG_COMPARE (cmp_le, _CMP_LE_OS)
            KAVI_REG_COMPARE (cmp_eq, _CMP_EQ_UQ)
            KAVI_REG_COMPARE (cmp_neq, _CMP_NEQ_OQ)
            KAVI_REG_COMPARE (cmp_nlt, _CMP_NLT_US)
#undef KAVI_REG_COMPARE

            /** a where mask's sign bit is set, else b (one vblendvps). At AVX
                without AVX2 the compiler turns the intrinsic into a branch per
                lane (it has no 256-bit integer compare for the sign test), so
                that level emits the instruction itself. */
            static KAVI_SIMD_INLINE F select (F mask, F a, F b)
            {
                if constexpr (Level == 3)
                {
                    F r;
                    asm ("vblendvps %3, %2, %1, %0" : "=x"(r) : "x"(b), "x"(a), "x"(mask));
                    return r;
                }
                else
                    return _mm256_blendv_ps (b, a, mask);
            }
            static KAVI_SIMD_INLINE std::uint32_t movemask (F a) { return static_cast<std::uint32_t> (_mm256_movemask_ps (a)); }
            static KAVI_SIMD_INLINE F floor (F a) { return _mm256_round_ps (a, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
            static KAVI_SIMD_INLINE I to_int (F a) { return _mm256_cvtps_epi32 (a); }
            static KAVI_SIMD_INLINE F to_float (I a) { return _mm256_cvtepi32_ps (a); }
            static KAVI_SIMD_INLINE I as_int (F a) { return _mm256_castps_si256 (a); }
            static KAVI_SIMD_INLINE F as_float (I a) { return _mm256_castsi256_ps (a); }

#define KAVI_REG_INT_SHIFT(name, op128, op256)                   \
    template <int N>                                             \
    static KAVI_SIMD_INLINE I name (I a)                         \
    {                                                            \
        if constexpr (Level >= 4)                                \
            return op256 (a, N);                                 \
        else                                                     \
            return joinInt (op128 (lo (a), N), op128 (hi (a), N)); \
    }
            KAVI_REG_INT_SHIFT (shl, _mm_slli_epi32, _mm256_slli_epi32)
            KAVI_REG_INT_SHIFT (shr, _mm_srli_epi32, _mm256_srli_epi32)
            KAVI_REG_INT_SHIFT (sra, _mm_srai_epi32, _mm256_srai_epi32)
#undef KAVI_REG_INT_SHIFT

            /** The high half added to the low half, then lanes 2-3 to lanes
                0-1, then lane 1 to lane 0. */
            static KAVI_SIMD_INLINE float hsum (F a)
            {
                __m128 s = _mm_add_ps (_mm256_castps256_ps128 (a), _mm256_extractf128_ps (a, 1));
                s = _mm_add_ps (s, _mm_movehl_ps (s, s));
                return _mm_cvtss_f32 (_mm_add_ss (s, _mm_shuffle_ps (s, s, 1)));
            }

            static KAVI_SIMD_INLINE void to_double (F a, D& low, D& high)
            {
                low = _mm256_cvtps_pd (_mm256_castps256_ps128 (a));
                high = _mm256_cvtps_pd (_mm256_extractf128_ps (a, 1));
            }

            static KAVI_SIMD_INLINE F from_double (D low, D high) { return join (_mm256_cvtpd_ps (low), _mm256_cvtpd_ps (high)); }

        private:
            static KAVI_SIMD_INLINE F join (__m128 low, __m128 high) { return _mm256_insertf128_ps (_mm256_castps128_ps256 (low), high, 1); }
            static KAVI_SIMD_INLINE I joinInt (__m128i low, __m128i high)
            {
                return _mm256_insertf128_si256 (_mm256_castsi128_si256 (low), high, 1);
            }
            static KAVI_SIMD_INLINE __m128i lo (I a) { return _mm256_castsi256_si128 (a); }
            static KAVI_SIMD_INLINE __m128i hi (I a) { return _mm256_extractf128_si256 (a, 1); }
        };

        /** A policy over W registers of kind R: every operation is R's
            operation on each register, in order. */
        template <class R, int Level, int W>
        struct MathopsN : ScalarOps<Level>
        {
            static constexpr int kLevel = Level;
            static constexpr int kWidth = W;
            static constexpr int kVectorLanes = R::kFloats;
            static constexpr int kLanes = R::kFloats * W;
            static constexpr std::size_t kAlignment = R::kAlignment;
            static constexpr bool kFusesMultiplyAdd = (Level >= 4);

            struct vec_float { typename R::F v[W]; };
            struct vec_int { typename R::I v[W]; };
            /** 2W registers of doubles: v[2i] holds the low half of float
                register i, v[2i+1] its high half. */
            struct vec_double { typename R::D v[2 * W]; };

            using Q = Quad<Level>;

            //------------------------------------------------------------------------------
            // Loads, stores and broadcasts. Memory is aligned to kAlignment.
            static KAVI_SIMD_INLINE vec_float load (const float* p)
            {
                vec_float r;
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    r.v[i] = R::load (p + kVectorLanes * i);
                return r;
            }

            static KAVI_SIMD_INLINE void store (float* p, const vec_float& a)
            {
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    R::store (p + kVectorLanes * i, a.v[i]);
            }

            static KAVI_SIMD_INLINE vec_int load_int (const std::int32_t* p)
            {
                vec_int r;
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    r.v[i] = R::load_int (p + kVectorLanes * i);
                return r;
            }

            static KAVI_SIMD_INLINE void store_int (std::int32_t* p, const vec_int& a)
            {
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    R::store_int (p + kVectorLanes * i, a.v[i]);
            }

            static KAVI_SIMD_INLINE vec_float zero() { return splat (R::zero()); }
            /** The float at p in every lane. */
            static KAVI_SIMD_INLINE vec_float broadcast (const float* p) { return splat (R::broadcast (p)); }
            /** The float f in every lane. */
            static KAVI_SIMD_INLINE vec_float set1 (float f) { return splat (R::set1 (f)); }

            static KAVI_SIMD_INLINE vec_int set1_int (std::int32_t i)
            {
                vec_int r;
                _Pragma ("GCC unroll 16") for (int k = 0; k < W; ++k)
                    r.v[k] = R::set1_int (i);
                return r;
            }

            //------------------------------------------------------------------------------
            // Gather and scatter of one 32-bit field of kLanes records spaced
            // strideBytes apart: lane k is the field of record k.
            static KAVI_SIMD_INLINE vec_float gather (const void* first, std::ptrdiff_t strideBytes)
            {
                vec_float r;
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    r.v[i] = R::gather (first, strideBytes, kVectorLanes * i);
                return r;
            }

            static KAVI_SIMD_INLINE void scatter (const vec_float& a, void* first, std::ptrdiff_t strideBytes)
            {
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    R::scatter (a.v[i], first, strideBytes, kVectorLanes * i);
            }

            static KAVI_SIMD_INLINE vec_int gather_int (const void* first, std::ptrdiff_t strideBytes)
            {
                vec_int r;
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    r.v[i] = R::gather_int (first, strideBytes, kVectorLanes * i);
                return r;
            }

            static KAVI_SIMD_INLINE void scatter_int (const vec_int& a, void* first, std::ptrdiff_t strideBytes)
            {
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    R::scatter_int (a.v[i], first, strideBytes, kVectorLanes * i);
            }

            //------------------------------------------------------------------------------
            // Register-wise operations.
#define KAVI_MATHOPS_UNARY(T, U, name)                                                  \
    static KAVI_SIMD_INLINE T name (const U& a)                                         \
    {                                                                                   \
        T r;                                                                            \
        _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i) r.v[i] = R::name (a.v[i]); \
        return r;                                                                       \
    }
#define KAVI_MATHOPS_BINARY(T, name)                                                    \
    static KAVI_SIMD_INLINE T name (const T& a, const T& b)                             \
    {                                                                                   \
        constexpr int n = static_cast<int> (sizeof (T::v) / sizeof (T::v[0]));          \
        T r;                                                                            \
        _Pragma ("GCC unroll 16") for (int i = 0; i < n; ++i)                           \
            r.v[i] = R::name (a.v[i], b.v[i]);                                          \
        return r;                                                                       \
    }
            // Arithmetic: correctly rounded IEEE single precision.
            KAVI_MATHOPS_BINARY (vec_float, add)
            KAVI_MATHOPS_BINARY (vec_float, sub)
            KAVI_MATHOPS_BINARY (vec_float, mul)
            KAVI_MATHOPS_BINARY (vec_float, div)
            /** A NaN in either lane gives the second operand. */
            KAVI_MATHOPS_BINARY (vec_float, min)
            KAVI_MATHOPS_BINARY (vec_float, max)
            // Mask logic, on masks or on a mask and values.
            KAVI_MATHOPS_BINARY (vec_float, and_)
            /** (not a) and b. */
            KAVI_MATHOPS_BINARY (vec_float, andnot)
            KAVI_MATHOPS_BINARY (vec_float, or_)
            KAVI_MATHOPS_BINARY (vec_float, xor_)
            KAVI_MATHOPS_UNARY (vec_float, vec_float, abs)
            KAVI_MATHOPS_UNARY (vec_float, vec_float, neg)
            /** The processor's reciprocal estimate (about 12 bits), unrefined. */
            KAVI_MATHOPS_UNARY (vec_float, vec_float, rcp)

            /** a * b + c: fused (one rounding) at level 4, multiply then add below. */
            static KAVI_SIMD_INLINE vec_float madd (const vec_float& a, const vec_float& b, const vec_float& c)
            {
                vec_float r;
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    r.v[i] = R::madd (a.v[i], b.v[i], c.v[i]);
                return r;
            }

            // Compares: all ones where true, all zeros where false.
            KAVI_MATHOPS_BINARY (vec_float, cmp_lt)
            KAVI_MATHOPS_BINARY (vec_float, cmp_le)
            KAVI_MATHOPS_BINARY (vec_float, cmp_eq)
            KAVI_MATHOPS_BINARY (vec_float, cmp_neq)
            KAVI_MATHOPS_BINARY (vec_float, cmp_nlt)

            /** a where the mask is set, b elsewhere. Masks must be all ones or all
                zeros per lane (level 1 mixes bits, the others read the sign bit). */
            static KAVI_SIMD_INLINE vec_float select (const vec_float& mask, const vec_float& a, const vec_float& b)
            {
                vec_float r;
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    r.v[i] = R::select (mask.v[i], a.v[i], b.v[i]);
                return r;
            }

            /** Sign bits of the mask, lane k in bit k. */
            static KAVI_SIMD_INLINE std::uint32_t mask_bits (const vec_float& mask)
            {
                std::uint32_t bits = 0;
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    bits |= R::movemask (mask.v[i]) << (kVectorLanes * i);
                return bits;
            }

            static KAVI_SIMD_INLINE bool any (const vec_float& mask) { return mask_bits (mask) != 0; }

            static KAVI_SIMD_INLINE bool all (const vec_float& mask)
            {
                return mask_bits (mask) == static_cast<std::uint32_t> ((std::uint64_t (1) << kLanes) - 1);
            }

            // Rounding and conversions.
            KAVI_MATHOPS_UNARY (vec_float, vec_float, floor)
            /** To 32-bit integers with the processor's current rounding mode. */
            KAVI_MATHOPS_UNARY (vec_int, vec_float, to_int)
            KAVI_MATHOPS_UNARY (vec_float, vec_int, to_float)
            KAVI_MATHOPS_UNARY (vec_int, vec_float, as_int)
            KAVI_MATHOPS_UNARY (vec_float, vec_int, as_float)

            // 32-bit integer lanes.
            KAVI_MATHOPS_BINARY (vec_int, add_int)
            KAVI_MATHOPS_BINARY (vec_int, sub_int)
            /** Low 32 bits of the product. */
            KAVI_MATHOPS_BINARY (vec_int, mul_int)
            KAVI_MATHOPS_BINARY (vec_int, and_int)
            /** (not a) and b. */
            KAVI_MATHOPS_BINARY (vec_int, andnot_int)
            KAVI_MATHOPS_BINARY (vec_int, or_int)
            KAVI_MATHOPS_BINARY (vec_int, xor_int)
            KAVI_MATHOPS_BINARY (vec_int, cmp_eq_int)
            KAVI_MATHOPS_BINARY (vec_int, cmp_gt_int)
            KAVI_MATHOPS_BINARY (vec_int, cmp_lt_int)

            // Double precision.
            KAVI_MATHOPS_BINARY (vec_double, add_d)
            KAVI_MATHOPS_BINARY (vec_double, sub_d)
            KAVI_MATHOPS_BINARY (vec_double, mul_d)
#undef KAVI_MATHOPS_BINARY
#undef KAVI_MATHOPS_UNARY

#define KAVI_MATHOPS_SHIFT(name)                                                        \
    template <int N>                                                                    \
    static KAVI_SIMD_INLINE vec_int name (const vec_int& a)                             \
    {                                                                                   \
        vec_int r;                                                                      \
        _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)                           \
            r.v[i] = R::template name<N> (a.v[i]);                                      \
        return r;                                                                       \
    }
            KAVI_MATHOPS_SHIFT (shl)
            /** Logical shift right. */
            KAVI_MATHOPS_SHIFT (shr)
            /** Arithmetic shift right. */
            KAVI_MATHOPS_SHIFT (sra)
#undef KAVI_MATHOPS_SHIFT

            /** Sum of the lanes of register k (0 <= k < W), in the level's order. */
            static KAVI_SIMD_INLINE float hsum (const vec_float& a, int k = 0) { return R::hsum (a.v[k]); }

            /** hsum() of four one-register vectors of four floats, as the
                lanes of one (the SSE family at width 1 only). */
            static KAVI_SIMD_INLINE vec_float hsum4 (const vec_float& a, const vec_float& b, const vec_float& c, const vec_float& d)
            {
                static_assert (W == 1 && R::kFloats == 4, "four registers of four floats");
                return { { Q::hsum4 (a.v[0], b.v[0], c.v[0], d.v[0]) } };
            }

            static KAVI_SIMD_INLINE vec_double to_double (const vec_float& a)
            {
                vec_double r;
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    R::to_double (a.v[i], r.v[2 * i], r.v[2 * i + 1]);
                return r;
            }

            /** Rounded with the current rounding mode. */
            static KAVI_SIMD_INLINE vec_float from_double (const vec_double& a)
            {
                vec_float r;
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    r.v[i] = R::from_double (a.v[2 * i], a.v[2 * i + 1]);
                return r;
            }

        private:
            static KAVI_SIMD_INLINE vec_float splat (typename R::F x)
            {
                vec_float r;
                _Pragma ("GCC unroll 16") for (int i = 0; i < W; ++i)
                    r.v[i] = x;
                return r;
            }
        };
    } // namespace mathops_detail

    //==============================================================================
    /** W registers of 4 floats (4W lanes). */
    template <int Level, int W>
    struct Mathops_SSExN : mathops_detail::MathopsN<mathops_detail::Reg128<Level>, Level, W>
    {
        static_assert (Level == KAVI_SIMD_LEVEL, "a policy belongs to the translation unit of its own level");
        static_assert (W == 1 || W == 2 || W == 4 || W == 8, "widths are 1, 2, 4 or 8");
    };

    /** W registers of 8 floats (8W lanes), at the AVX levels. */
    template <int Level, int W>
    struct Mathops_AVXxN : mathops_detail::MathopsN<mathops_detail::Reg256<Level>, Level, W>
    {
        static_assert (Level == KAVI_SIMD_LEVEL, "a policy belongs to the translation unit of its own level");
        static_assert (Level >= 3, "the AVX family needs an AVX level");
        static_assert (W == 1 || W == 2 || W == 4, "widths are 1, 2 or 4");
    };

    /** The policies of this translation unit's level. */
    template <int W>
    using MathopsSSE = Mathops_SSExN<KAVI_SIMD_LEVEL, W>;
    template <int W>
    using MathopsAVX = Mathops_AVXxN<KAVI_SIMD_LEVEL, W>;
} // namespace KAVI_SIMD_NS
} // namespace VDSP
