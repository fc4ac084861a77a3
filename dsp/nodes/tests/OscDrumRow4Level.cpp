// The drum oscillator's worker at a row width of 4 voices (the drum voice
// graph's layout), one build per processor level, for the tests.

#include "dsp/nodes/VOscDrumWorker.h"

namespace kavi::test::osc
{
void KAVI_SIMD_ENTRY (RunOscDrumRow4) (VDSP::VOscDrum* node, const VDSP::SongInfo* info)
{
    using G = VDSP::KAVI_SIMD_NS::IOGather_VDSP<VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>, VDSP::VOscDrum, 4>;
    VDSP::VOscDrum::Worker<G>::ProcessBufferLoop (node, info);
}
} // namespace kavi::test::osc
