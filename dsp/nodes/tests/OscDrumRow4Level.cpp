// The drum oscillator's worker at a row width of 4 voices (the drum voice
// graph's layout), one build per processor level, for the tests: the whole
// block, the one-voice block, its deferring form, the deferred rendering
// alone and the pad batch, at four lanes and at the level's widest vector.

#include "dsp/nodes/VOscDrumWorker.h"

namespace kavi::test::osc
{
namespace
{
    using Row4 = VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>;
    using Wide = std::conditional_t<(KAVI_SIMD_LEVEL >= 3), VDSP::KAVI_SIMD_NS::Mathops_AVXxN<KAVI_SIMD_LEVEL, 1>, Row4>;
    using Row4Worker = VDSP::VOscDrum::Worker<VDSP::KAVI_SIMD_NS::IOGather_VDSP<Row4, VDSP::VOscDrum, 4>>;
} // namespace

void KAVI_SIMD_ENTRY (RunOscDrumRow4) (VDSP::VOscDrum* node, const VDSP::SongInfo* info)
{
    Row4Worker::ProcessBufferLoop (node, info);
}

void KAVI_SIMD_ENTRY (RunOscDrumOneVoice) (VDSP::VOscDrum* node, const VDSP::SongInfo* info)
{
    Row4Worker::ProcessOneVoice (node, info);
}

bool KAVI_SIMD_ENTRY (DeferOscDrumOneVoice) (VDSP::VOscDrum* node, const VDSP::SongInfo* info)
{
    return Row4Worker::ProcessOneVoiceOrDefer (node, info);
}

void KAVI_SIMD_ENTRY (RunOscDrumAlone) (const VDSP::VoiceLaneBatch::Entry& entry, bool wide)
{
    if (wide)
        VDSP::KAVI_SIMD_NS::OscDrumAlone<Wide> (entry);
    else
        VDSP::KAVI_SIMD_NS::OscDrumAlone<Row4> (entry);
}

int KAVI_SIMD_ENTRY (RunOscDrumLanes) (const VDSP::VoiceLaneBatch::Entry* entries, int count, bool wide)
{
    if (wide)
        VDSP::KAVI_SIMD_NS::OscDrumLanes<Wide> (entries, count);
    else
        VDSP::KAVI_SIMD_NS::OscDrumLanes<Row4> (entries, count);
    return wide ? Wide::kLanes : Row4::kLanes;
}
} // namespace kavi::test::osc
