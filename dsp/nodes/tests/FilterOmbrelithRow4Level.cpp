// The filter worker at a row width of 4 voices (the drum voice graph's
// layout), one build per processor level, for the tests.

#include "dsp/nodes/VFilterOmbrelithWorker.h"
#include "dsp/nodes/tests/FilterOmbrelithTestSupport.h"

namespace kavi::test
{
void KAVI_SIMD_ENTRY (RunOmbrelithRow4) (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info)
{
    using G = VDSP::KAVI_SIMD_NS::IOGather_VDSP<VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>,
                                                VDSP::VFilterOmbrelith, 4>;
    VDSP::VFilterOmbrelith::Worker<G>::ProcessBufferLoop (node, info);
}
} // namespace kavi::test
