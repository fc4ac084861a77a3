#pragma once

// Shared set-up of the DSP node benchmarks: the libraries started once per
// program, a block context, and the engine's floating-point environment for
// the timed loop.

#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPort.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "foundation/VFoundationLibrary.h"

#include <cfenv>
#include <xmmintrin.h>

namespace kavi::bench
{
/** Starts the foundation library, the port converters and the DSP library
    the first time it is called. */
inline void StartDSPLibraryOnce()
{
    struct Library
    {
        Library()
        {
            VFoundation::InitializeLibrary();
            VDSP::ConvertHelpers::InitializeClass();
            VDSP::InitializeLibrary();
        }
    };
    static Library library;
}

/** 32 voices at 48 kHz with blocks of `block` samples, every voice sounding
    and the first `voicesToProcess` of them processed. */
inline void PrepareBlock32 (VDSP::SongInfo& info, int voicesToProcess, int block)
{
    info.Initialize (0, 32, block, 192000.0f);
    info.SetSampleRate (48000.0f);
    info.SetBlockLength (block, true);
    info.m_voicesToProcess = voicesToProcess;
    for (int v = 0; v < 32; ++v)
        info.m_voiceLevels[v] = 1.0f;
}

/** A drum pad's block context at one voice: rows of 4 voices at 48 kHz,
    blocks of `block` samples, voice 0 sounding and processed alone. */
inline void PrepareOneVoicePad (VDSP::SongInfo& info, int block)
{
    info.Initialize (0, 4, block, 192000.0f);
    info.SetSampleRate (48000.0f);
    info.SetBlockLength (block, true);
    info.m_voicesToProcess = 1;
    for (int v = 0; v < 4; ++v)
        info.m_voiceLevels[v] = v == 0 ? 1.0f : 0.0f;
}

/** A compiled graph's root ready to stream at 48 kHz in blocks of `block`
    samples, laid out for `voices` voices (no unison), every voice allowed. */
inline void PrepareGraphRoot (VDSP::IDSPRoot& root, int voices, int block)
{
    VDSP::SongInfo* info = root.GetSongInfo();
    info->Initialize (0, voices, block, 96000.0f);
    info->SetSampleRate (48000.0f);
    info->SetBlockLength (block, true);
    root.SetModFramework (true);
    root.InitializeSongInfo();
    root.PrepareForStreaming();
    root.SetUnisonCount (1);
    root.SetVoiceCount (voices);
}

/** Sets each named parameter from its display text. */
template <size_t N>
void SetParametersFromText (VDSP::IDSPRoot& root, const char* const (&settings)[N][2])
{
    for (const auto& s : settings)
    {
        const int i = root.GetParameterIndexForName (s[0]);
        root.SetParameter (i, root.GetControlInPort (i)->ConvertFromText01 (s[1]));
    }
}

/** Rounding toward minus infinity with flush-to-zero and denormals-are-zero,
    as the engine runs its blocks, while it lives; restored after. */
class EngineFloatMode
{
public:
    EngineFloatMode() : m_round (std::fegetround()), m_csr (_mm_getcsr())
    {
        std::fesetround (FE_DOWNWARD);
        _mm_setcsr (m_csr | 0x8040u);
    }
    ~EngineFloatMode()
    {
        _mm_setcsr (m_csr);
        std::fesetround (m_round);
    }
    EngineFloatMode (const EngineFloatMode&) = delete;
    EngineFloatMode& operator= (const EngineFloatMode&) = delete;

private:
    int m_round;
    unsigned m_csr;
};
} // namespace kavi::bench
