// One processor level's build of the VFilterCS80 worker and its dispatch
// paths (compiled once per level by kavi_add_simd_levels).

#include "dsp/nodes/VFilterCS80Worker.h"

KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VFilterCS80)
