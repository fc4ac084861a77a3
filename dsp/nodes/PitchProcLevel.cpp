// One processor level's build of the VControlPitchProc worker and its
// dispatch paths (compiled once per level by kavi_add_simd_levels).

#include "dsp/nodes/VControlPitchProcWorker.h"

KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VControlPitchProc)
