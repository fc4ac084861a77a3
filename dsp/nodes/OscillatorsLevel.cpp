// One processor level's build of the oscillator workers and their dispatch
// paths (compiled once per level by kavi_add_simd_levels).

#include "dsp/nodes/VOscCS80Worker.h"
#include "dsp/nodes/VOscDrumWorker.h"

KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VOscDrum)
KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VOscCS80)
