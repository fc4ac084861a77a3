#pragma once

// The drum voice graph's SHADSR audio envelope of several one-voice pads
// (rows of four voices, voice 0 running), per processor level: each pad's
// one-voice block as the graph runs it at bucket 1, and the same blocks with
// the pads' sample loops run as the lanes of batches.

#include "dsp/nodes/VEnvelopes.h"

namespace kavi::bench
{
using EnvelopePadsFn = void (*) (VDSP::VEnvSHADSRAudio* const* nodes, const VDSP::SongInfo* const* infos, int count);

void OmbrelithEnvelopePadsAlone_SSE2 (VDSP::VEnvSHADSRAudio* const*, const VDSP::SongInfo* const*, int);
void OmbrelithEnvelopePadsAlone_SSE4 (VDSP::VEnvSHADSRAudio* const*, const VDSP::SongInfo* const*, int);
void OmbrelithEnvelopePadsAlone_AVX (VDSP::VEnvSHADSRAudio* const*, const VDSP::SongInfo* const*, int);
void OmbrelithEnvelopePadsAlone_FMA (VDSP::VEnvSHADSRAudio* const*, const VDSP::SongInfo* const*, int);
void OmbrelithEnvelopePadsBatched_SSE2 (VDSP::VEnvSHADSRAudio* const*, const VDSP::SongInfo* const*, int);
void OmbrelithEnvelopePadsBatched_SSE4 (VDSP::VEnvSHADSRAudio* const*, const VDSP::SongInfo* const*, int);
void OmbrelithEnvelopePadsBatched_AVX (VDSP::VEnvSHADSRAudio* const*, const VDSP::SongInfo* const*, int);
void OmbrelithEnvelopePadsBatched_FMA (VDSP::VEnvSHADSRAudio* const*, const VDSP::SongInfo* const*, int);
} // namespace kavi::bench
