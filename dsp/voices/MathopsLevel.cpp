// One processor level's instances of the vector-math entry points. This file
// is compiled once per level (kavi_add_simd_levels) with KAVI_SIMD_LEVEL and
// the level's instruction-set flags; it only instantiates the templates and
// defines the level's entry function.

#include "dsp/voices/MathopsKernelsTmpl.h"

#define KAVI_SIMD_STR_(x) #x
#define KAVI_SIMD_STR(x) KAVI_SIMD_STR_ (x)
#define KAVI_POLICY_NAME(family, width) family "<" KAVI_SIMD_STR (KAVI_SIMD_LEVEL) "," #width ">"

namespace VDSP
{
const MathopsKernels& KAVI_SIMD_ENTRY (GetMathopsKernels)()
{
    using namespace KAVI_SIMD_NS;

    static const MathopsKernelSet sets[] = {
#if KAVI_SIMD_LEVEL <= 2
        MathopsKernelsTmpl<MathopsSSE<1>>::MakeSet (KAVI_POLICY_NAME ("Mathops_SSExN", 1), false),
        MathopsKernelsTmpl<MathopsSSE<2>>::MakeSet (KAVI_POLICY_NAME ("Mathops_SSExN", 2), false),
        MathopsKernelsTmpl<MathopsSSE<4>>::MakeSet (KAVI_POLICY_NAME ("Mathops_SSExN", 4), false),
        MathopsKernelsTmpl<MathopsSSE<8>>::MakeSet (KAVI_POLICY_NAME ("Mathops_SSExN", 8), false),
#else
        MathopsKernelsTmpl<MathopsSSE<1>>::MakeSet (KAVI_POLICY_NAME ("Mathops_SSExN", 1), false),
        MathopsKernelsTmpl<MathopsAVX<1>>::MakeSet (KAVI_POLICY_NAME ("Mathops_AVXxN", 1), true),
        MathopsKernelsTmpl<MathopsAVX<2>>::MakeSet (KAVI_POLICY_NAME ("Mathops_AVXxN", 2), true),
        MathopsKernelsTmpl<MathopsAVX<4>>::MakeSet (KAVI_POLICY_NAME ("Mathops_AVXxN", 4), true),
#endif
    };

    static const char* const levelNames[] = { "", "SSE2", "SSE4.1", "AVX", "AVX with FMA" };

    static const MathopsKernels kernels { KAVI_SIMD_LEVEL, levelNames[KAVI_SIMD_LEVEL], CompiledSimdFeatures(), sets,
                                          static_cast<int> (sizeof (sets) / sizeof (sets[0])) };
    return kernels;
}
} // namespace VDSP
