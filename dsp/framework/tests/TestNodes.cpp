#include "TestNodes.h"

namespace kavi::test
{
V_IMPLEMENT_CLASS (TestNode, VDSP::VDSPNode)
} // namespace kavi::test
