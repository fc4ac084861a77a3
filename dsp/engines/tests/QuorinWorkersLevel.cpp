// The synth graphs' pitch-processor and voice-summing workers at one
// processor level, at every width their buckets use, for the tests.

#include "dsp/engines/QuorinWorkers.h"
#include "dsp/nodes/VEnvWorker.h"
#include "dsp/nodes/VFilterQuorin2Worker.h"
#include "dsp/nodes/VOscQuorin2Worker.h"
#include "dsp/engines/tests/QuorinWorkersTestSupport.h"

namespace kavi::test
{
using namespace VDSP::KAVI_SIMD_NS;

void KAVI_SIMD_ENTRY (RunQuorinVoiceSum) (VDSP::VAudioPolyToMono* node, const VDSP::SongInfo* info, int lanes)
{
    switch (lanes)
    {
        case 1: QuorinVoiceSumOne::Run (*node, info); break;
        case -1: QuorinGraphVoiceSumOne::Run (*node, info); break;
        case 4: QuorinVoiceSum<4>::Run (*node, info); break;
        case 8: QuorinVoiceSum<8>::Run (*node, info); break;
        case 16: QuorinVoiceSum<16>::Run (*node, info); break;
        case 32: QuorinVoiceSum<32>::Run (*node, info); break;
        default: break;
    }
}

bool KAVI_SIMD_ENTRY (RunQuorinPitchProc) (VDSP::VControlPitchProc* node, const VDSP::SongInfo* info, int lanes)
{
#if KAVI_SIMD_LEVEL >= 3
    switch (lanes)
    {
        case 4: QuorinPitchProc<Mathops_SSExN<KAVI_SIMD_LEVEL, 1>>::Run (*node, info); return true;
        case 8: QuorinPitchProc<Mathops_AVXxN<KAVI_SIMD_LEVEL, 1>>::Run (*node, info); return true;
        case 16: QuorinPitchProc<Mathops_AVXxN<KAVI_SIMD_LEVEL, 2>>::Run (*node, info); return true;
        case 32: QuorinPitchProc<Mathops_AVXxN<KAVI_SIMD_LEVEL, 4>>::Run (*node, info); return true;
        default: return false;
    }
#else
    switch (lanes)
    {
        case 4: QuorinPitchProc<Mathops_SSExN<KAVI_SIMD_LEVEL, 1>>::Run (*node, info); return true;
        case 8: QuorinPitchProc<Mathops_SSExN<KAVI_SIMD_LEVEL, 2>>::Run (*node, info); return true;
        case 16: QuorinPitchProc<Mathops_SSExN<KAVI_SIMD_LEVEL, 4>>::Run (*node, info); return true;
        case 32: QuorinPitchProc<Mathops_SSExN<KAVI_SIMD_LEVEL, 8>>::Run (*node, info); return true;
        default: return false;
    }
#endif
}
bool KAVI_SIMD_ENTRY (RunQuorinEnvelope) (VDSP::VEnvMultiShape* node, const VDSP::SongInfo* info, int lanes)
{
    using VDSP::VEnvMultiShape;
    switch (lanes)
    {
        case 4: VEnvMultiShape::Worker<IOGather_VDSP<Mathops_SSExN<KAVI_SIMD_LEVEL, 1>, VEnvMultiShape, kQuorinRowLanes>>::ProcessBufferLoop (node, info); return true;
        case 8: VEnvMultiShape::Worker<IOGather_VDSP<Mathops_SSExN<KAVI_SIMD_LEVEL, 2>, VEnvMultiShape, kQuorinRowLanes>>::ProcessBufferLoop (node, info); return true;
        case 16: VEnvMultiShape::Worker<IOGather_VDSP<Mathops_SSExN<KAVI_SIMD_LEVEL, 4>, VEnvMultiShape, kQuorinRowLanes>>::ProcessBufferLoop (node, info); return true;
#if KAVI_SIMD_LEVEL >= 3
        case 32: VEnvMultiShape::Worker<IOGather_VDSP<Mathops_AVXxN<KAVI_SIMD_LEVEL, 4>, VEnvMultiShape, kQuorinRowLanes>>::ProcessBufferLoop (node, info); return true;
#else
        case 32: VEnvMultiShape::Worker<IOGather_VDSP<Mathops_SSExN<KAVI_SIMD_LEVEL, 8>, VEnvMultiShape, kQuorinRowLanes>>::ProcessBufferLoop (node, info); return true;
#endif
        default: return false;
    }
}

void KAVI_SIMD_ENTRY (RunQuorinOsc) (VDSP::VOscQuorin2* node, const VDSP::SongInfo* info)
{
    using G = IOGather_VDSP<Mathops_SSExN<KAVI_SIMD_LEVEL, 1>, VDSP::VOscQuorin2, kQuorinRowLanes>;
    VDSP::VOscQuorin2::Worker<G>::ProcessBufferLoop (node, info);
}

void KAVI_SIMD_ENTRY (RunQuorinOscPerLane) (VDSP::VOscQuorin2* node, const VDSP::SongInfo* info)
{
    using G = IOGather_VDSP<Mathops_SSExN<KAVI_SIMD_LEVEL, 1>, VDSP::VOscQuorin2, kQuorinRowLanes>;
    VDSP::VOscQuorin2::Worker<G>::Run (node, info, false);
}

void KAVI_SIMD_ENTRY (RunQuorinOscWide) (VDSP::VOscQuorin2* node, const VDSP::SongInfo* info)
{
#if KAVI_SIMD_LEVEL >= 3
    using G = IOGather_VDSP<Mathops_AVXxN<KAVI_SIMD_LEVEL, 4>, VDSP::VOscQuorin2, kQuorinRowLanes>;
#else
    using G = IOGather_VDSP<Mathops_SSExN<KAVI_SIMD_LEVEL, 8>, VDSP::VOscQuorin2, kQuorinRowLanes>;
#endif
    VDSP::VOscQuorin2::Worker<G>::ProcessBufferLoop (node, info);
}

void KAVI_SIMD_ENTRY (RunQuorinFilter) (VDSP::VFilterQuorin2* node, const VDSP::SongInfo* info)
{
    using G = IOGather_VDSP<Mathops_SSExN<KAVI_SIMD_LEVEL, 1>, VDSP::VFilterQuorin2, kQuorinRowLanes>;
    VDSP::VFilterQuorin2::Worker<G>::ProcessBufferLoop (node, info);
}

void KAVI_SIMD_ENTRY (RunQuorinFilterWide) (VDSP::VFilterQuorin2* node, const VDSP::SongInfo* info)
{
#if KAVI_SIMD_LEVEL >= 3
    using G = IOGather_VDSP<Mathops_AVXxN<KAVI_SIMD_LEVEL, 4>, VDSP::VFilterQuorin2, kQuorinRowLanes>;
#else
    using G = IOGather_VDSP<Mathops_SSExN<KAVI_SIMD_LEVEL, 8>, VDSP::VFilterQuorin2, kQuorinRowLanes>;
#endif
    VDSP::VFilterQuorin2::Worker<G>::ProcessBufferLoop (node, info);
}

void KAVI_SIMD_ENTRY (RunQuorinFilterPerLane) (VDSP::VFilterQuorin2* node, const VDSP::SongInfo* info)
{
    using G = IOGather_VDSP<Mathops_SSExN<KAVI_SIMD_LEVEL, 1>, VDSP::VFilterQuorin2, kQuorinRowLanes>;
    VDSP::VFilterQuorin2::Worker<G>::Run (node, info, false);
}
} // namespace kavi::test
