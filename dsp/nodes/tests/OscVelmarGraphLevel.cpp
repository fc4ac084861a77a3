// The Velmar oscillator's worker loop as the Velmar voice graph runs it for
// its widest voice bucket (the static frame's graph policy over rows of 32
// lanes), one build per processor level, for the tests.

#include "dsp/nodes/VOscVelmar2Worker.h"
#include "dsp/voices/StaticFrameWidths.h"

namespace kavi::test::velmarquorin
{
void KAVI_SIMD_ENTRY (RunVelmarOscGraph) (VDSP::VOscVelmar2* node, const VDSP::SongInfo* info)
{
    using namespace VDSP::KAVI_SIMD_NS;
    using P = StaticFrameWidths<32>::GraphPolicy<32>;
    VDSP::VOscVelmar2::Worker<IOGather_VDSP<P, VDSP::VOscVelmar2, 32>>::ProcessBufferLoop (node, info);
}
} // namespace kavi::test::velmarquorin
