// One processor level's build of the drum filter pad cases (compiled once
// per level by kavi_add_simd_levels).

#include "bench/OmbrelithFilterPads.h"
#include "dsp/nodes/VFilterOmbrelithWorker.h"

namespace kavi::bench
{
namespace
{
    using Worker = VDSP::VFilterOmbrelith::Worker<VDSP::KAVI_SIMD_NS::IOGather_VDSP<
        VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>, VDSP::VFilterOmbrelith, 4>>;
}

void KAVI_SIMD_ENTRY (OmbrelithFilterPadsDefault) (VDSP::VFilterOmbrelith* const* nodes,
                                                    const VDSP::SongInfo* const* infos, int count)
{
    for (int p = 0; p < count; ++p)
        Worker::ProcessBufferLoop (nodes[p], infos[p]);
}

void KAVI_SIMD_ENTRY (OmbrelithFilterPadsAlone) (VDSP::VFilterOmbrelith* const* nodes,
                                                  const VDSP::SongInfo* const* infos, int count)
{
    for (int p = 0; p < count; ++p)
        Worker::ProcessBufferLoop (nodes[p], infos[p], true);
}

void KAVI_SIMD_ENTRY (OmbrelithFilterPadsBatched) (VDSP::VFilterOmbrelith* const* nodes,
                                                    const VDSP::SongInfo* const* infos, int count)
{
    VDSP::VFilterOmbrelithLadderLane lanes[4];
    int deferred = 0;
    for (int p = 0; p < count; ++p)
    {
        if (Worker::ProcessOneVoiceOrDefer (nodes[p], infos[p]))
            lanes[deferred++] = { nodes[p], infos[p] };
        if (deferred == 4 || (p == count - 1 && deferred > 0))
        {
            Worker::ProcessLadderLanes (lanes, deferred);
            deferred = 0;
        }
    }
}
} // namespace kavi::bench
