#pragma once

// The processor level of the translation unit being compiled.
//
// Vectorised DSP code is written once, in headers, and compiled once per
// processor level (see cmake/KaviSimd.cmake): every level's translation unit
// defines KAVI_SIMD_LEVEL (1 SSE2, 2 SSE4.1, 3 AVX, 4 AVX with FMA) and is
// built with that level's instruction-set flags. Everything such a header
// declares lives in the namespace KAVI_SIMD_NS, one per level, so that inline
// functions and template instances compiled for one level never get merged by
// the linker with another level's copies (an AVX-compiled copy must never
// reach an SSE2 caller).

#if ! defined(KAVI_SIMD_LEVEL)
    #error "Level code must be compiled through kavi_add_simd_levels (KAVI_SIMD_LEVEL is not defined)"
#endif

#if KAVI_SIMD_LEVEL == 1
    #define KAVI_SIMD_NS level_sse2
    #define KAVI_SIMD_SUFFIX SSE2
    #if ! defined(__SSE2__) || defined(__SSE3__)
        #error "The SSE2 level must be compiled with -msse2 -mno-sse3"
    #endif
#elif KAVI_SIMD_LEVEL == 2
    #define KAVI_SIMD_NS level_sse41
    #define KAVI_SIMD_SUFFIX SSE4
    #if ! defined(__SSE4_1__) || defined(__AVX__)
        #error "The SSE4.1 level must be compiled with -msse4.1 and without AVX"
    #endif
#elif KAVI_SIMD_LEVEL == 3
    #define KAVI_SIMD_NS level_avx
    #define KAVI_SIMD_SUFFIX AVX
    #if ! defined(__AVX__) || defined(__AVX2__) || defined(__FMA__)
        #error "The AVX level must be compiled with -mavx and without AVX2 or FMA"
    #endif
#elif KAVI_SIMD_LEVEL == 4
    #define KAVI_SIMD_NS level_avx_fma
    #define KAVI_SIMD_SUFFIX FMA
    #if ! defined(__AVX2__) || ! defined(__FMA__)
        #error "The AVX-with-FMA level must be compiled with -mavx2 -mfma"
    #endif
#else
    #error "KAVI_SIMD_LEVEL must be 1, 2, 3 or 4"
#endif

#define KAVI_SIMD_CAT_(a, b) a##_##b
#define KAVI_SIMD_CAT(a, b) KAVI_SIMD_CAT_ (a, b)
/** The level's name of an entry point: KAVI_SIMD_ENTRY(NewThing) is
    NewThing_SSE2, NewThing_SSE4, NewThing_AVX or NewThing_FMA. */
#define KAVI_SIMD_ENTRY(name) KAVI_SIMD_CAT (name, KAVI_SIMD_SUFFIX)

#define KAVI_SIMD_INLINE inline __attribute__ ((always_inline))

#include "dsp/voices/SimdFeatureBits.h"

namespace VDSP
{
namespace KAVI_SIMD_NS
{
    /** The instruction sets this level's code was compiled with. Kept out of
        line and out of interprocedural analysis on purpose: it is an inline
        function that every level defines, so its answer shows whether each
        level calls its own copy. */
    __attribute__ ((noipa)) inline int CompiledSimdFeatures()
    {
        int bits = 0;
#if defined(__SSE2__)
        bits |= kSimdFeatureSSE2;
#endif
#if defined(__SSE3__)
        bits |= kSimdFeatureSSE3;
#endif
#if defined(__SSE4_1__)
        bits |= kSimdFeatureSSE41;
#endif
#if defined(__AVX__)
        bits |= kSimdFeatureAVX;
#endif
#if defined(__AVX2__)
        bits |= kSimdFeatureAVX2;
#endif
#if defined(__FMA__)
        bits |= kSimdFeatureFMA;
#endif
        return bits;
    }
} // namespace KAVI_SIMD_NS
} // namespace VDSP
