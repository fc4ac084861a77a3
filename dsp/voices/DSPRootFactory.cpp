#include "dsp/voices/DSPRootFactory.h"

#include "dsp/voices/StaticTestGraph.h"
#include "dsp/voices/VDSPAdaptor.h"

namespace VDSP
{
IDSPRoot* DSPRootFactory::NewDSPRoot (const char* engineName, int level)
{
    switch (level)
    {
        case 1: return NewDSPRoot_SSE2 (engineName);
        case 2: return NewDSPRoot_SSE4 (engineName);
        case 3: return NewDSPRoot_AVX (engineName);
        case 4: return NewDSPRoot_FMA (engineName);
        default: return nullptr;
    }
}

IDSPRoot* NewStaticSelfTestRoot (const StaticFrameKernels<StaticSelfTestGraph>* kernels)
{
    return new DSPRootStaticTmpl<StaticSelfTestGraph> (kernels);
}

IDSPRoot* NewStaticSelfTestRoot (const StaticFrameKernels<StaticSelfTestGraph4>* kernels)
{
    return new DSPRootStaticTmpl<StaticSelfTestGraph4> (kernels);
}

void DSPRootFactory::Install() { VDSPAdaptor::SetRootFactory (&DSPRootFactory::NewDSPRoot); }
} // namespace VDSP
