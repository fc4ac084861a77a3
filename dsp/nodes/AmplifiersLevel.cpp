// One processor level's build of the OTA amplifiers' workers and their
// dispatch paths (compiled once per level by kavi_add_simd_levels).

#include "dsp/nodes/VAmpOTAWorker.h"

KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VAmpOTADS)
KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VAmpOTAD)
