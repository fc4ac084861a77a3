// The voice summing at one processor level, for the tests.

#include "dsp/engines/VAudioPolyToMonoWorker.h"
#include "dsp/engines/tests/PolyToMonoTestSupport.h"

namespace kavi::test
{
void KAVI_SIMD_ENTRY (RunPolyToMono) (VDSP::VAudioPolyToMono* node, const VDSP::SongInfo* info, bool oneVoice)
{
    using M = VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>;
    if (oneVoice)
        VDSP::KAVI_SIMD_NS::PolyToMonoSum<M, 4, 4, true>::Run (node, info);
    else
        VDSP::VAudioPolyToMono::Worker<M, 4, 4>::ProcessBufferN (node, info);
}
} // namespace kavi::test
