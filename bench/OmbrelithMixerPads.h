#pragma once

// The drum voice mixer's batch of one-voice pads per processor level, four
// lanes wide or at the level's widest vector.

#include "dsp/voices/VoiceLaneBatch.h"

namespace kavi::bench
{
using MixerPadsFn = void (*) (const VDSP::VoiceLaneBatch::Entry* entries, int count, bool wide);

void OmbrelithMixerPads_SSE2 (const VDSP::VoiceLaneBatch::Entry*, int, bool);
void OmbrelithMixerPads_SSE4 (const VDSP::VoiceLaneBatch::Entry*, int, bool);
void OmbrelithMixerPads_AVX (const VDSP::VoiceLaneBatch::Entry*, int, bool);
void OmbrelithMixerPads_FMA (const VDSP::VoiceLaneBatch::Entry*, int, bool);
} // namespace kavi::bench
