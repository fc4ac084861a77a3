#include "dsp/voices/tests/StaticSelfTestEngines.h"

#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/tests/StaticTestGraph.h"

namespace VDSP
{
namespace
{
    template <class G>
    IDSPRoot* newRoot (const StaticFrameKernels<G>* kernels)
    {
        return kernels != nullptr ? new DSPRootStaticTmpl<G> (kernels) : nullptr;
    }

    IDSPRoot* selfTestAtLevel (int level)
    {
        switch (level)
        {
            case 1: return newRoot (StaticSelfTestKernels_SSE2());
            case 2: return newRoot (StaticSelfTestKernels_SSE4());
            case 3: return newRoot (StaticSelfTestKernels_AVX());
            case 4: return newRoot (StaticSelfTestKernels_FMA());
            default: return nullptr;
        }
    }

    IDSPRoot* selfTest4AtLevel (int level)
    {
        switch (level)
        {
            case 1: return newRoot (StaticSelfTest4Kernels_SSE2());
            case 2: return newRoot (StaticSelfTest4Kernels_SSE4());
            case 3: return newRoot (StaticSelfTest4Kernels_AVX());
            case 4: return newRoot (StaticSelfTest4Kernels_FMA());
            default: return nullptr;
        }
    }
} // namespace

bool RegisterStaticSelfTestEngines()
{
    static const bool registered = [] {
        const bool wide = DSPRootFactory::AddEngine (kStaticSelfTestEngine, &selfTestAtLevel, StaticSelfTestGraph::kStride);
        const bool narrow = DSPRootFactory::AddEngine (kStaticSelfTestEngine4, &selfTest4AtLevel, StaticSelfTestGraph4::kStride);
        return wide && narrow;
    }();
    return registered;
}
} // namespace VDSP
