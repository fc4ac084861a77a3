// What one 32-sample block of a drum part costs (root, matrix and the voice
// graph's 31 nodes) at 48 kHz, with one voice and with four, at each
// processor level this machine runs.

#include <benchmark/benchmark.h>

#include "dsp/engines/DSPRootOmbrelith.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VFoundationLibrary.h"

#include <cfenv>
#include <memory>
#include <xmmintrin.h>

namespace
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

void drumPartBlock (benchmark::State& state)
{
    static Library library;
    constexpr int kBlock = 32;
    const int level = static_cast<int> (state.range (0));
    const int notes = static_cast<int> (state.range (1));
    if (! VDSP::ProcessorRunsMathopsLevel (level))
    {
        state.SkipWithError ("this processor does not run the level");
        return;
    }

    std::unique_ptr<VDSP::IDSPRoot> root (VDSP::NewOmbrelithRootAtLevel (level));
    VDSP::SongInfo* info = root->GetSongInfo();
    info->Initialize (0, 4, kBlock, 96000.0f);
    info->SetSampleRate (48000.0f);
    info->SetBlockLength (kBlock, true);
    root->SetModFramework (true);
    root->InitializeSongInfo();
    root->PrepareForStreaming();
    root->SetUnisonCount (1);
    root->SetVoiceCount (4);
    alignas (64) float left[kBlock] = {}, right[kBlock] = {};
    root->SetAudioOutPtr (0, right);
    root->SetAudioOutPtr (1, left);
    // Held notes with a full sustain, so every voice keeps sounding.
    const int sustain = root->GetParameterIndexForName ("AmpS");
    root->SetParameter (sustain, 1.0f);
    for (int k = 0; k < notes; ++k)
    {
        const unsigned char on[3] = { 0x90, static_cast<unsigned char> (48 + 5 * k), 100 };
        root->GetMidiInRoot()->SetMidi (on, 0, 0);
    }

    const int round = std::fegetround();
    const unsigned csr = _mm_getcsr();
    std::fesetround (FE_DOWNWARD);
    _mm_setcsr (csr | 0x8040u);
    for (auto _ : state)
    {
        root->ProcessNodes();
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }
    _mm_setcsr (csr);
    std::fesetround (round);
}
} // namespace

BENCHMARK (drumPartBlock)->ArgsProduct ({ { 1, 2, 3, 4 }, { 1, 4 } })->ArgNames ({ "level", "notes" });

BENCHMARK_MAIN();
