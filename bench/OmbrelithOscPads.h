#pragma once

// The drum oscillator of several one-voice pads (rows of four voices, voice
// 0 sounding), per processor level: the block as the graph runs it at one
// voice today (the whole group of four), the one-voice block of each pad,
// and the pads' voice 0 rendered as the lanes of one batch, four lanes wide
// or at the level's widest vector.

#include "dsp/nodes/VOscDrum.h"

namespace kavi::bench
{
using OscPadsFn = void (*) (VDSP::VOscDrum* const* nodes, const VDSP::SongInfo* const* infos, int count);

#define KAVI_OSC_PADS_LEVEL(L)                                                                              \
    void OmbrelithOscPadsDefault_##L (VDSP::VOscDrum* const*, const VDSP::SongInfo* const*, int);         \
    void OmbrelithOscPadsAlone_##L (VDSP::VOscDrum* const*, const VDSP::SongInfo* const*, int);           \
    void OmbrelithOscPadsBatched_##L (VDSP::VOscDrum* const*, const VDSP::SongInfo* const*, int);         \
    void OmbrelithOscPadsBatchedWide_##L (VDSP::VOscDrum* const*, const VDSP::SongInfo* const*, int);
KAVI_OSC_PADS_LEVEL (SSE2)
KAVI_OSC_PADS_LEVEL (SSE4)
KAVI_OSC_PADS_LEVEL (AVX)
KAVI_OSC_PADS_LEVEL (FMA)
#undef KAVI_OSC_PADS_LEVEL
} // namespace kavi::bench
