// One processor level's build of the VFilterQuorin2 worker and its dispatch
// path, for the node in a dynamic graph (compiled once per level by
// kavi_add_simd_levels).

#include "dsp/nodes/VFilterQuorin2Worker.h"

KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VFilterQuorin2)
