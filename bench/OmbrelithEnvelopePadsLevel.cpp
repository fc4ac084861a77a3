// One processor level's build of the drum envelope pad cases (compiled once
// per level by kavi_add_simd_levels).

#include "bench/OmbrelithEnvelopePads.h"
#include "dsp/nodes/VEnvWorker.h"

namespace kavi::bench
{
namespace
{
    using Worker = VDSP::VEnvSHADSRAudio::Worker<VDSP::KAVI_SIMD_NS::IOGather_VDSP<
        VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>, VDSP::VEnvSHADSRAudio, 4>>;
}

void KAVI_SIMD_ENTRY (OmbrelithEnvelopePadsAlone) (VDSP::VEnvSHADSRAudio* const* nodes,
                                                    const VDSP::SongInfo* const* infos, int count)
{
    for (int p = 0; p < count; ++p)
        Worker::ProcessBufferLoop (nodes[p], infos[p]);
}

void KAVI_SIMD_ENTRY (OmbrelithEnvelopePadsBatched) (VDSP::VEnvSHADSRAudio* const* nodes,
                                                      const VDSP::SongInfo* const* infos, int count)
{
    VDSP::VoiceLaneBatch::Entry entries[VDSP::VEnvSHADSRAudio::kVoiceLanes];
    int deferred = 0;
    for (int p = 0; p < count; ++p)
    {
        if (Worker::ProcessOneVoiceOrDefer (nodes[p], infos[p]))
            entries[deferred++] = { nodes[p], infos[p] };
        if (deferred == VDSP::VEnvSHADSRAudio::kVoiceLanes || (p == count - 1 && deferred > 0))
        {
            if (deferred == 1)
                VDSP::VEnvSHADSRAudio::ProcessDeferredAlone (entries[0]);
            else
                VDSP::VEnvSHADSRAudio::ProcessVoiceLanes (entries, deferred);
            deferred = 0;
        }
    }
}
} // namespace kavi::bench
