// The Velmar filter's worker loop as the Velmar voice graph runs it for its
// widest voice bucket (the static frame's graph policy over rows of 32
// lanes), one build per processor level, for the tests.

#include "dsp/nodes/VFilterVelmar2Worker.h"
#include "dsp/voices/StaticFrameWidths.h"

namespace kavi::test::filtervelmar
{
void KAVI_SIMD_ENTRY (RunVelmarFilterGraph) (VDSP::VFilterVelmar2* node, const VDSP::SongInfo* info)
{
    using namespace VDSP::KAVI_SIMD_NS;
    using P = StaticFrameWidths<32>::GraphPolicy<32>;
    VDSP::VFilterVelmar2::Worker<IOGather_VDSP<P, VDSP::VFilterVelmar2, 32>>::ProcessBufferLoop (node, info);
}
} // namespace kavi::test::filtervelmar
