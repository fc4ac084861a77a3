// The voice mixer's batch of one-voice pads at one processor level: four
// lanes, and the level's widest vector (eight lanes at the AVX levels).

#include "dsp/nodes/VAudioMixLanes.h"

#include <type_traits>

namespace kavi::test
{
namespace
{
    using Row4 = VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>;
    using Wide = std::conditional_t<(KAVI_SIMD_LEVEL >= 3), VDSP::KAVI_SIMD_NS::Mathops_AVXxN<KAVI_SIMD_LEVEL, 1>, Row4>;
} // namespace

/** Runs the batch; `vector` runs every set of sounding pads as a vector,
    however few. Answers the lanes of a vector. */
int KAVI_SIMD_ENTRY (RunMixerVoiceLanes) (const VDSP::VoiceLaneBatch::Entry* entries, int count, bool wide, bool vector)
{
    if (wide && vector)
        VDSP::KAVI_SIMD_NS::MixerVoiceLanes<Wide, 1> (entries, count);
    else if (wide)
        VDSP::KAVI_SIMD_NS::MixerVoiceLanes<Wide> (entries, count);
    else if (vector)
        VDSP::KAVI_SIMD_NS::MixerVoiceLanes<Row4, 1> (entries, count);
    else
        VDSP::KAVI_SIMD_NS::MixerVoiceLanes<Row4> (entries, count);
    return wide ? Wide::kLanes : Row4::kLanes;
}
} // namespace kavi::test
