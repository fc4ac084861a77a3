// One processor level's build of the drum oscillator pad cases (compiled
// once per level by kavi_add_simd_levels).

#include "bench/OmbrelithOscPads.h"
#include "dsp/nodes/VOscDrumWorker.h"

namespace kavi::bench
{
namespace
{
    using Row4 = VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>;
    using Wide = std::conditional_t<(KAVI_SIMD_LEVEL >= 3), VDSP::KAVI_SIMD_NS::Mathops_AVXxN<KAVI_SIMD_LEVEL, 1>, Row4>;
    using Worker = VDSP::VOscDrum::Worker<VDSP::KAVI_SIMD_NS::IOGather_VDSP<Row4, VDSP::VOscDrum, 4>>;

    template <class M>
    void batched (VDSP::VOscDrum* const* nodes, const VDSP::SongInfo* const* infos, int count)
    {
        VDSP::VoiceLaneBatch::Entry entries[VDSP::VoiceLaneBatch::kMaxEntries];
        int deferred = 0;
        for (int p = 0; p < count && p < VDSP::VoiceLaneBatch::kMaxEntries; ++p)
            if (Worker::ProcessOneVoiceOrDefer (nodes[p], infos[p]))
                entries[deferred++] = { nodes[p], infos[p] };
        VDSP::KAVI_SIMD_NS::OscDrumLanes<M> (entries, deferred);
    }
} // namespace

void KAVI_SIMD_ENTRY (OmbrelithOscPadsDefault) (VDSP::VOscDrum* const* nodes, const VDSP::SongInfo* const* infos, int count)
{
    for (int p = 0; p < count; ++p)
        Worker::ProcessBufferLoop (nodes[p], infos[p]);
}

void KAVI_SIMD_ENTRY (OmbrelithOscPadsAlone) (VDSP::VOscDrum* const* nodes, const VDSP::SongInfo* const* infos, int count)
{
    for (int p = 0; p < count; ++p)
        Worker::ProcessOneVoice (nodes[p], infos[p]);
}

void KAVI_SIMD_ENTRY (OmbrelithOscPadsBatched) (VDSP::VOscDrum* const* nodes, const VDSP::SongInfo* const* infos, int count)
{
    batched<Row4> (nodes, infos, count);
}

void KAVI_SIMD_ENTRY (OmbrelithOscPadsBatchedWide) (VDSP::VOscDrum* const* nodes, const VDSP::SongInfo* const* infos,
                                                     int count)
{
    batched<Wide> (nodes, infos, count);
}
} // namespace kavi::bench
