#pragma once

// The drum filter of several one-voice pads (rows of four voices, voice 0
// sounding), per processor level: the block as the graph runs it today, the
// one-voice block of each pad, and the pads' ladders as the lanes of one batch.

#include "dsp/nodes/VFilterOmbrelith.h"

namespace kavi::bench
{
using FilterPadsFn = void (*) (VDSP::VFilterOmbrelith* const* nodes, const VDSP::SongInfo* const* infos, int count);

void OmbrelithFilterPadsDefault_SSE2 (VDSP::VFilterOmbrelith* const*, const VDSP::SongInfo* const*, int);
void OmbrelithFilterPadsDefault_SSE4 (VDSP::VFilterOmbrelith* const*, const VDSP::SongInfo* const*, int);
void OmbrelithFilterPadsDefault_AVX (VDSP::VFilterOmbrelith* const*, const VDSP::SongInfo* const*, int);
void OmbrelithFilterPadsDefault_FMA (VDSP::VFilterOmbrelith* const*, const VDSP::SongInfo* const*, int);
void OmbrelithFilterPadsAlone_SSE2 (VDSP::VFilterOmbrelith* const*, const VDSP::SongInfo* const*, int);
void OmbrelithFilterPadsAlone_SSE4 (VDSP::VFilterOmbrelith* const*, const VDSP::SongInfo* const*, int);
void OmbrelithFilterPadsAlone_AVX (VDSP::VFilterOmbrelith* const*, const VDSP::SongInfo* const*, int);
void OmbrelithFilterPadsAlone_FMA (VDSP::VFilterOmbrelith* const*, const VDSP::SongInfo* const*, int);
void OmbrelithFilterPadsBatched_SSE2 (VDSP::VFilterOmbrelith* const*, const VDSP::SongInfo* const*, int);
void OmbrelithFilterPadsBatched_SSE4 (VDSP::VFilterOmbrelith* const*, const VDSP::SongInfo* const*, int);
void OmbrelithFilterPadsBatched_AVX (VDSP::VFilterOmbrelith* const*, const VDSP::SongInfo* const*, int);
void OmbrelithFilterPadsBatched_FMA (VDSP::VFilterOmbrelith* const*, const VDSP::SongInfo* const*, int);
} // namespace kavi::bench
