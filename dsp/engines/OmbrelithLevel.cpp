// One processor level's build of the drum engine's blocks: the frame's
// matrix and parameter step and the graph's nodes, with this level's policies.

#include "dsp/engines/DSPRootOmbrelith.h"
#include "dsp/engines/OmbrelithBlock.h"
#include "dsp/voices/StaticFrameKernels.h"

namespace VDSP
{
const StaticFrameKernels<DSPGraphStaticOmbrelith>* KAVI_SIMD_ENTRY (OmbrelithKernels)()
{
    return KAVI_SIMD_NS::StaticRootBlocks<DSPGraphStaticOmbrelith>::Table();
}

OmbrelithWideBatches KAVI_SIMD_ENTRY (OmbrelithWideBatches)()
{
    using M = KAVI_SIMD_NS::OmbrelithWidePolicy;
    OmbrelithWideBatches wide;
    wide.ladder = &KAVI_SIMD_NS::OmbrelithLadderLanes<M>;
    wide.osc = &KAVI_SIMD_NS::OscDrumLanes<M>;
    wide.mix = &KAVI_SIMD_NS::MixerVoiceLanes<M>;
    wide.lanes = M::kLanes;
    return wide;
}
} // namespace VDSP
