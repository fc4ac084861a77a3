// One processor level's build of the self-check graphs' blocks (matrix,
// parameter step and the graph's nodes).

#include "dsp/voices/StaticFrameKernels.h"
#include "dsp/voices/tests/StaticTestToneBlock.h"

namespace VDSP
{
const StaticFrameKernels<StaticSelfTestGraph>* KAVI_SIMD_ENTRY (StaticSelfTestKernels)()
{
    return KAVI_SIMD_NS::StaticRootBlocks<StaticSelfTestGraph>::Table();
}

const StaticFrameKernels<StaticSelfTestGraph4>* KAVI_SIMD_ENTRY (StaticSelfTest4Kernels)()
{
    return KAVI_SIMD_NS::StaticRootBlocks<StaticSelfTestGraph4>::Table();
}
} // namespace VDSP
