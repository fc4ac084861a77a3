// The filter worker at a row width of 4 voices (the drum voice graph's
// layout), one build per processor level, for the tests: the whole block,
// the one-voice block, its deferring form and the ladder batch.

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

namespace
{
    using Row4Worker = VDSP::VFilterOmbrelith::Worker<VDSP::KAVI_SIMD_NS::IOGather_VDSP<
        VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>, VDSP::VFilterOmbrelith, 4>>;
}

void KAVI_SIMD_ENTRY (RunOmbrelithOneVoice) (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info)
{
    Row4Worker::ProcessBufferLoop (node, info, true);
}

bool KAVI_SIMD_ENTRY (DeferOmbrelithOneVoice) (VDSP::VFilterOmbrelith* node, const VDSP::SongInfo* info)
{
    return Row4Worker::ProcessOneVoiceOrDefer (node, info);
}

void KAVI_SIMD_ENTRY (RunOmbrelithLadderLanes) (const VDSP::VFilterOmbrelithLadderLane* lanes, int count)
{
    Row4Worker::ProcessLadderLanes (lanes, count);
}
} // namespace kavi::test
