#pragma once

// The voice summing of each processor level, for the tests: the four-voice
// member, or with oneVoice the variant of the one-voice bucket.

#include "dsp/framework/SongInfo.h"
#include "dsp/nodes/VConverters.h"

namespace kavi::test
{
void RunPolyToMono_SSE2 (VDSP::VAudioPolyToMono* node, const VDSP::SongInfo* info, bool oneVoice);
void RunPolyToMono_SSE4 (VDSP::VAudioPolyToMono* node, const VDSP::SongInfo* info, bool oneVoice);
void RunPolyToMono_AVX (VDSP::VAudioPolyToMono* node, const VDSP::SongInfo* info, bool oneVoice);
void RunPolyToMono_FMA (VDSP::VAudioPolyToMono* node, const VDSP::SongInfo* info, bool oneVoice);
} // namespace kavi::test
