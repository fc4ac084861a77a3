// The SHADSR audio envelope's block loop at a row width of 4 voices (the
// drum voice graph's layout), one build per processor level, for the tests:
// the one-voice block and its deferring form.

#include "dsp/nodes/VEnvWorker.h"

namespace kavi::test
{
namespace
{
    using Row4Worker = VDSP::VEnvSHADSRAudio::Worker<VDSP::KAVI_SIMD_NS::IOGather_VDSP<
        VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>, VDSP::VEnvSHADSRAudio, 4>>;
}

void KAVI_SIMD_ENTRY (RunEnvelopeRow4) (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info)
{
    Row4Worker::ProcessBufferLoop (node, info);
}

bool KAVI_SIMD_ENTRY (DeferEnvelopeRow4) (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info)
{
    return Row4Worker::ProcessOneVoiceOrDefer (node, info);
}
} // namespace kavi::test
