// One processor level's build of the VFilterVelmar2 worker and its dispatch
// paths (compiled once per level by kavi_add_simd_levels).

#include "dsp/nodes/VFilterVelmar2Worker.h"

KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VFilterVelmar2)
