// One processor level's build of the envelopes' block loops and their
// dispatch paths (compiled once per level by kavi_add_simd_levels).

#include "dsp/nodes/VEnvWorker.h"

KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VEnvSHADSRAudio)
KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VEnvSHADSR)
KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VEnvMultiShape)
