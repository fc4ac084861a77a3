#include "dsp/engines/DSPRootOmbrelith.h"

#include "dsp/voices/DSPRootFactory.h"
#include "foundation/VCPUInfo.h"

namespace VDSP
{
IDSPRoot* NewOmbrelithRoot (const StaticFrameKernels<DSPGraphStaticOmbrelith>* kernels)
{
    return kernels != nullptr ? new DSPRootStaticTmpl<DSPGraphStaticOmbrelith> (kernels) : nullptr;
}

IDSPRoot* NewOmbrelithRootAtLevel (int level)
{
    IDSPRoot* root = nullptr;
    OmbrelithWideBatches (*wide)() = nullptr;
    switch (level)
    {
        case 1:
            root = NewOmbrelithRoot (OmbrelithKernels_SSE2());
            wide = &OmbrelithWideBatches_SSE2;
            break;
        case 2:
        {
            using VFoundation::VCPUInfo;
            const int cpu = VCPUInfo::GetSIMDSupport();
            root = NewOmbrelithRoot (OmbrelithKernels_SSE4());
            wide = cpu >= VCPUInfo::kAVX && cpu != VCPUInfo::kNone ? &OmbrelithWideBatches_AVX : &OmbrelithWideBatches_SSE4;
            break;
        }
        case 3:
            root = NewOmbrelithRoot (OmbrelithKernels_AVX());
            wide = &OmbrelithWideBatches_AVX;
            break;
        case 4:
            root = NewOmbrelithRoot (OmbrelithKernels_FMA());
            wide = &OmbrelithWideBatches_FMA;
            break;
        default: return nullptr;
    }
    if (root != nullptr && wide != nullptr)
        if (auto* graph = static_cast<DSPGraphStaticOmbrelith*> (root->GetGraph()))
            graph->m_wide = wide();
    return root;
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
