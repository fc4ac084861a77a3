// One processor level's paths of the modulated parameter inputs' dispatch.
// Compiled once per level (kavi_add_simd_levels).

#include "dsp/voices/VDSPNodeDispatchTmpl.h"
#include "dsp/voices/VGraphInOut.h"

KAVI_INSTANTIATE_MOD_DISPATCH (VDSP::VParamInMod, 24)
