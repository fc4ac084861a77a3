// The Velmar2 graph's sample workers at one processor level, in groups of four
// lanes over rows of 32, for the tests.

#include "dsp/engines/tests/VelmarWorkersTestSupport.h"
#include "dsp/nodes/VEnvWorker.h"
#include "dsp/nodes/VFilterVelmar2Worker.h"
#include "dsp/nodes/VOscVelmar2Worker.h"

namespace kavi::test
{
using namespace VDSP::KAVI_SIMD_NS;
template <class X>
using Four = IOGather_VDSP<Mathops_SSExN<KAVI_SIMD_LEVEL, 1>, X, 32>;

void KAVI_SIMD_ENTRY (RunVelmarOsc) (VDSP::VOscVelmar2* node, const VDSP::SongInfo* info)
{
    VDSP::VOscVelmar2::Worker<Four<VDSP::VOscVelmar2>>::ProcessBufferLoop (node, info);
}

void KAVI_SIMD_ENTRY (RunVelmarFilter) (VDSP::VFilterVelmar2* node, const VDSP::SongInfo* info)
{
    VDSP::VFilterVelmar2::Worker<Four<VDSP::VFilterVelmar2>>::ProcessBufferLoop (node, info);
}

void KAVI_SIMD_ENTRY (RunVelmarEnvelope) (VDSP::VEnvSHADSR* node, const VDSP::SongInfo* info)
{
    VDSP::VEnvSHADSR::Worker<Four<VDSP::VEnvSHADSR>>::ProcessBufferLoop (node, info);
}
} // namespace kavi::test
