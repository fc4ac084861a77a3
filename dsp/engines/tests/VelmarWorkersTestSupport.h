#pragma once

// The Velmar2 graph's sample workers at each processor level, for the tests:
// the oscillator, the filter and the SHADSR envelope, each run as the graph
// runs it, in groups of four lanes.

#include "dsp/framework/SongInfo.h"
#include "dsp/nodes/VEnvelopes.h"
#include "dsp/nodes/VFilterVelmar2.h"
#include "dsp/nodes/VOscVelmar2.h"

namespace kavi::test
{
#define KAVI_VELMAR_WORKER_ENTRIES(L)                                                                          \
    void RunVelmarOsc_##L (VDSP::VOscVelmar2* node, const VDSP::SongInfo* info);                                \
    void RunVelmarFilter_##L (VDSP::VFilterVelmar2* node, const VDSP::SongInfo* info);                          \
    void RunVelmarEnvelope_##L (VDSP::VEnvSHADSR* node, const VDSP::SongInfo* info);
KAVI_VELMAR_WORKER_ENTRIES (SSE2)
KAVI_VELMAR_WORKER_ENTRIES (SSE4)
KAVI_VELMAR_WORKER_ENTRIES (AVX)
KAVI_VELMAR_WORKER_ENTRIES (FMA)
#undef KAVI_VELMAR_WORKER_ENTRIES

struct VelmarWorkers
{
    void (*osc) (VDSP::VOscVelmar2*, const VDSP::SongInfo*);
    void (*filter) (VDSP::VFilterVelmar2*, const VDSP::SongInfo*);
    void (*envelope) (VDSP::VEnvSHADSR*, const VDSP::SongInfo*);
};

/** The workers of level 1 (SSE2) to 4 (AVX with FMA). */
inline VelmarWorkers VelmarWorkersAt (int level)
{
    switch (level)
    {
        case 1: return { &RunVelmarOsc_SSE2, &RunVelmarFilter_SSE2, &RunVelmarEnvelope_SSE2 };
        case 3: return { &RunVelmarOsc_AVX, &RunVelmarFilter_AVX, &RunVelmarEnvelope_AVX };
        case 4: return { &RunVelmarOsc_FMA, &RunVelmarFilter_FMA, &RunVelmarEnvelope_FMA };
        default: return { &RunVelmarOsc_SSE4, &RunVelmarFilter_SSE4, &RunVelmarEnvelope_SSE4 };
    }
}
} // namespace kavi::test
