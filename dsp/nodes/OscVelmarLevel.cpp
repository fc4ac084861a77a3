// One processor level's build of the VOscVelmar2 worker and its dispatch
// paths (compiled once per level by kavi_add_simd_levels): a Velmar
// oscillator in a graph built at run time renders through the same worker
// loop that the Velmar voice graph calls.

#include "dsp/nodes/VOscVelmar2Worker.h"

KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VOscVelmar2)
