#include "dsp/engines/DSPRootQuorin.h"

#include "dsp/voices/DSPRootFactory.h"

namespace VDSP
{
IDSPRoot* NewQuorinRoot (const StaticFrameKernels<DSPGraphStaticQuorin>* kernels)
{
    return kernels != nullptr ? new DSPRootStaticTmpl<DSPGraphStaticQuorin> (kernels) : nullptr;
}

IDSPRoot* NewQuorinRootAtLevel (int level)
{
    switch (level)
    {
        case 1: return NewQuorinRoot (QuorinKernels_SSE2());
        case 2: return NewQuorinRoot (QuorinKernels_SSE4());
        case 3: return NewQuorinRoot (QuorinKernels_AVX());
        case 4: return NewQuorinRoot (QuorinKernels_FMA());
        default: return nullptr;
    }
}

bool RegisterQuorinEngine()
{
    static const bool registered = DSPRootFactory::AddEngine (kQuorinEngine, &NewQuorinRootAtLevel, Quorin::kStride);
    return registered;
}

namespace
{
    [[maybe_unused]] const bool g_quorinRegistered = RegisterQuorinEngine();
} // namespace
} // namespace VDSP
