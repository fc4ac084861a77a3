// One processor level's build of the OTA amplifiers' workers and their
// dispatch paths (compiled once per level by kavi_add_simd_levels), and at
// the SSE2 level the voice mixer's batch of four lanes that
// VAudioMixDSyn::ProcessVoiceLanes runs.

#include "dsp/nodes/VAmpOTAWorker.h"
#include "dsp/nodes/VAudioMixLanes.h"

KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VAmpOTADS)
KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VAmpOTAD)

#if KAVI_SIMD_LEVEL == 1
namespace VDSP
{
void MixerVoiceLanes4_SSE2 (const VoiceLaneBatch::Entry* entries, int count)
{
    KAVI_SIMD_NS::MixerVoiceLanes<KAVI_SIMD_NS::Mathops_SSExN<1, 1>> (entries, count);
}
} // namespace VDSP
#endif
