// One processor level's build of the drum voice mixer's pad batches (compiled
// once per level by kavi_add_simd_levels): four lanes, and the level's
// widest vector (eight lanes at the AVX levels).

#include "bench/OmbrelithMixerPads.h"
#include "dsp/nodes/VAudioMixLanes.h"

#include <type_traits>

namespace kavi::bench
{
void KAVI_SIMD_ENTRY (OmbrelithMixerPads) (const VDSP::VoiceLaneBatch::Entry* entries, int count, bool wide)
{
    using Row4 = VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>;
    using Wide = std::conditional_t<(KAVI_SIMD_LEVEL >= 3), VDSP::KAVI_SIMD_NS::Mathops_AVXxN<KAVI_SIMD_LEVEL, 1>, Row4>;
    if (wide)
        VDSP::KAVI_SIMD_NS::MixerVoiceLanes<Wide> (entries, count);
    else
        VDSP::KAVI_SIMD_NS::MixerVoiceLanes<Row4> (entries, count);
}
} // namespace kavi::bench
