#include "dsp/engines/DSPRootVelmar.h"

#include "dsp/voices/DSPRootFactory.h"

namespace VDSP
{
IDSPRoot* NewVelmarRoot (const StaticFrameKernels<DSPGraphStaticVelmar>* kernels)
{
    return kernels != nullptr ? new DSPRootStaticTmpl<DSPGraphStaticVelmar> (kernels) : nullptr;
}

IDSPRoot* NewVelmarRootAtLevel (int level)
{
    switch (level)
    {
        case 1: return NewVelmarRoot (VelmarKernels_SSE2());
        case 2: return NewVelmarRoot (VelmarKernels_SSE4());
        case 3: return NewVelmarRoot (VelmarKernels_AVX());
        case 4: return NewVelmarRoot (VelmarKernels_FMA());
        default: return nullptr;
    }
}

bool RegisterVelmarEngine()
{
    static const bool registered = DSPRootFactory::AddEngine (kVelmarEngine, &NewVelmarRootAtLevel, Velmar::kStride);
    return registered;
}

namespace
{
    [[maybe_unused]] const bool g_velmarRegistered = RegisterVelmarEngine();
} // namespace
} // namespace VDSP
