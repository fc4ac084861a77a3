#pragma once

// The synth graphs' pitch-processor and voice-summing workers of each
// processor level, for the tests. Voice sums: lanes 1 (the one-voice
// form both graphs share), -1 (the Quorin graph's one-voice bucket), 4, 8,
// 16 or 32. Pitch processor: groups of 4, 8, 16 or 32
// lanes; false for a width the level does not build. Oscillator and filter:
// their block loops in groups of four lanes, also in groups of 32 lanes (the
// level's widest vectors) and voice by voice (the oscillator wholly, the
// filter's output stage).

#include "dsp/framework/SongInfo.h"
#include "dsp/nodes/VControlPitchProc.h"
#include "dsp/nodes/VConverters.h"
#include "dsp/nodes/VEnvelopes.h"
#include "dsp/nodes/VFilterQuorin2.h"
#include "dsp/nodes/VOscQuorin2.h"

namespace kavi::test
{
#define KAVI_QUORIN_WORKER_ENTRIES(L)                                                                          \
    void RunQuorinVoiceSum_##L (VDSP::VAudioPolyToMono* node, const VDSP::SongInfo* info, int lanes);           \
    bool RunQuorinPitchProc_##L (VDSP::VControlPitchProc* node, const VDSP::SongInfo* info, int lanes);        \
    bool RunQuorinEnvelope_##L (VDSP::VEnvMultiShape* node, const VDSP::SongInfo* info, int lanes);            \
    void RunQuorinOsc_##L (VDSP::VOscQuorin2* node, const VDSP::SongInfo* info);                                \
    void RunQuorinOscPerLane_##L (VDSP::VOscQuorin2* node, const VDSP::SongInfo* info);                         \
    void RunQuorinOscWide_##L (VDSP::VOscQuorin2* node, const VDSP::SongInfo* info);                            \
    void RunQuorinFilter_##L (VDSP::VFilterQuorin2* node, const VDSP::SongInfo* info);                          \
    void RunQuorinFilterWide_##L (VDSP::VFilterQuorin2* node, const VDSP::SongInfo* info);                      \
    void RunQuorinFilterPerLane_##L (VDSP::VFilterQuorin2* node, const VDSP::SongInfo* info);
KAVI_QUORIN_WORKER_ENTRIES (SSE2)
KAVI_QUORIN_WORKER_ENTRIES (SSE4)
KAVI_QUORIN_WORKER_ENTRIES (AVX)
KAVI_QUORIN_WORKER_ENTRIES (FMA)
#undef KAVI_QUORIN_WORKER_ENTRIES
} // namespace kavi::test
