#include "dsp/engines/DSPRootOmbrelith.h"

#include "dsp/voices/DSPRootFactory.h"

namespace VDSP
{
IDSPRoot* NewOmbrelithRoot (const StaticFrameKernels<DSPGraphStaticOmbrelith>* kernels)
{
    return kernels != nullptr ? new DSPRootStaticTmpl<DSPGraphStaticOmbrelith> (kernels) : nullptr;
}

IDSPRoot* NewOmbrelithRootAtLevel (int level)
{
    switch (level)
    {
        case 1: return NewOmbrelithRoot (OmbrelithKernels_SSE2());
        case 2: return NewOmbrelithRoot (OmbrelithKernels_SSE4());
        case 3: return NewOmbrelithRoot (OmbrelithKernels_AVX());
        case 4: return NewOmbrelithRoot (OmbrelithKernels_FMA());
        default: return nullptr;
    }
}

bool RegisterOmbrelithEngine()
{
    static const bool registered = DSPRootFactory::AddEngine (kOmbrelithEngine, &NewOmbrelithRootAtLevel, Ombrelith::kStride);
    return registered;
}

namespace
{
    [[maybe_unused]] const bool g_ombrelithRegistered = RegisterOmbrelithEngine();
} // namespace
} // namespace VDSP
