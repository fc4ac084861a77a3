#pragma once

// The workers at rows of 4 voices, per processor level, for the tests.

#include "dsp/nodes/VAmp.h"
#include "dsp/nodes/VEnvelopes.h"

namespace kavi::test
{
void RunOtaRow4_SSE2 (VDSP::VAmpOTADS* node, const VDSP::SongInfo* info);
void RunOtaRow4_SSE4 (VDSP::VAmpOTADS* node, const VDSP::SongInfo* info);
void RunOtaRow4_AVX (VDSP::VAmpOTADS* node, const VDSP::SongInfo* info);
void RunOtaRow4_FMA (VDSP::VAmpOTADS* node, const VDSP::SongInfo* info);
/** The one-voice block (voice 0, samples as lanes). */
void RunOtaOneVoiceRow4_SSE2 (VDSP::VAmpOTADS* node, const VDSP::SongInfo* info);
void RunOtaOneVoiceRow4_SSE4 (VDSP::VAmpOTADS* node, const VDSP::SongInfo* info);
void RunOtaOneVoiceRow4_AVX (VDSP::VAmpOTADS* node, const VDSP::SongInfo* info);
void RunOtaOneVoiceRow4_FMA (VDSP::VAmpOTADS* node, const VDSP::SongInfo* info);
void RunEnvRow4_SSE2 (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info);
void RunEnvRow4_SSE4 (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info);
void RunEnvRow4_AVX (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info);
void RunEnvRow4_FMA (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info);
} // namespace kavi::test
