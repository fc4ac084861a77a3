// One processor level's static roots: the frame's blocks (matrix, parameter
// step, graph) built with this level's policies, and this level's factory.

#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/StaticFrameKernels.h"
#include "dsp/voices/StaticTestToneBlock.h"

#include <cstring>

namespace VDSP
{
IDSPRoot* DSPRootFactory::KAVI_SIMD_ENTRY (NewDSPRoot) (const char* engineName)
{
    using namespace KAVI_SIMD_NS;
    if (engineName == nullptr)
        return nullptr;
    if (std::strcmp (engineName, kSelfTestEngine) == 0)
        return NewStaticSelfTestRoot (StaticRootBlocks<StaticSelfTestGraph>::Table());
    if (std::strcmp (engineName, kSelfTestEngine4) == 0)
        return NewStaticSelfTestRoot (StaticRootBlocks<StaticSelfTestGraph4>::Table());
    return NewRegisteredRoot (engineName, KAVI_SIMD_LEVEL);
}
} // namespace VDSP
