// One processor level's build of the Velmar2 engine's blocks: the frame's
// matrix and parameter step and the graph's nodes, with this level's policies.

#include "dsp/engines/DSPRootVelmar.h"
#include "dsp/engines/VelmarBlock.h"
#include "dsp/voices/StaticFrameKernels.h"

namespace VDSP
{
const StaticFrameKernels<DSPGraphStaticVelmar>* KAVI_SIMD_ENTRY (VelmarKernels)()
{
    return KAVI_SIMD_NS::StaticRootBlocks<DSPGraphStaticVelmar>::Table();
}
} // namespace VDSP
