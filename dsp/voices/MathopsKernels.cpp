#include "dsp/voices/MathopsKernels.h"

#include "foundation/VCPUInfo.h"
#include "platform/cpu/CpuFeatures.h"

namespace VDSP
{
bool ProcessorRunsMathopsLevel (int level)
{
    const auto f = kavi::platform::cpu::queryFeatures();
    switch (level)
    {
        case 1: return f.sse2;
        case 2: return f.sse2 && f.sse3 && f.sse41;
        case 3: return f.sse41 && f.avx;
        case 4: return f.sse41 && f.avx && f.avx2 && f.fma;
        default: return false;
    }
}

const MathopsKernels* GetMathopsKernelsForLevel (int level)
{
    // Never enter a level's code on a processor that cannot run it, whatever
    // level was asked for (a level override included).
    if (! ProcessorRunsMathopsLevel (level))
        return nullptr;

    switch (level)
    {
        case 1: return &GetMathopsKernels_SSE2();
        case 2: return &GetMathopsKernels_SSE4();
        case 3: return &GetMathopsKernels_AVX();
        case 4: return &GetMathopsKernels_FMA();
        default: return nullptr;
    }
}

const MathopsKernels* GetMathopsKernels()
{
    return GetMathopsKernelsForLevel (VFoundation::VCPUInfo::GetSIMDSupport());
}
} // namespace VDSP
