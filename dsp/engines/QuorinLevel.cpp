// One processor level's build of the synth engine's blocks: the frame's
// matrix and parameter step and the graph's nodes, with this level's policies.

#include "dsp/engines/DSPRootQuorin.h"
#include "dsp/engines/QuorinBlock.h"
#include "dsp/voices/StaticFrameKernels.h"

namespace VDSP
{
const StaticFrameKernels<DSPGraphStaticQuorin>* KAVI_SIMD_ENTRY (QuorinKernels)()
{
    return KAVI_SIMD_NS::StaticRootBlocks<DSPGraphStaticQuorin>::Table();
}
} // namespace VDSP
