#include "dsp/voices/tests/GraphBuildingSupport.h"

namespace kavi::test::graph
{
V_IMPLEMENT_CLASS (TestVoiceNode, VDSP::VDSPNode)
} // namespace kavi::test::graph
