// The OTA amplifier and audio-rate envelope workers at a row width of 4
// voices (the drum voice graph's layout), one build per processor level.

#include "dsp/nodes/VAmpOTAWorker.h"
#include "dsp/nodes/VEnvWorker.h"
#include "dsp/nodes/tests/AmplifierRow4Support.h"

namespace kavi::test
{
void KAVI_SIMD_ENTRY (RunOtaRow4) (VDSP::VAmpOTADS* node, const VDSP::SongInfo* info)
{
    using G = VDSP::KAVI_SIMD_NS::IOGather_VDSP<VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>, VDSP::VAmpOTADS, 4>;
    VDSP::VAmpOTADS::Worker<G>::ProcessBufferLoop (node, info);
}

void KAVI_SIMD_ENTRY (RunOtaOneVoiceRow4) (VDSP::VAmpOTADS* node, const VDSP::SongInfo* info)
{
    using G = VDSP::KAVI_SIMD_NS::IOGather_VDSP<VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>, VDSP::VAmpOTADS, 4>;
    VDSP::VAmpOTADS::Worker<G>::ProcessOneVoice (node, info);
}

void KAVI_SIMD_ENTRY (RunEnvRow4) (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info)
{
    using G = VDSP::KAVI_SIMD_NS::IOGather_VDSP<VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>,
                                                VDSP::VEnvSHADSRAudio, 4>;
    VDSP::VEnvSHADSRAudio::Worker<G>::ProcessBufferLoop (node, info);
}
} // namespace kavi::test
