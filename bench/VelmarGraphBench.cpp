// What one 64-sample block of a Velmar2 part costs (root, matrix and the
// voice graph's 38 nodes) at 48 kHz, at each processor level this machine
// runs, per voice bucket: 1, 4, 8, 16 and 32 held notes (buckets 1 to 32;
// the AVX levels run 8, 16 and 32 lanes per vector group from bucket 8 on).
// Every note plays the main saw, the sub oscillator and noise through the
// filter, the amplifier and the voice sums.

#include <benchmark/benchmark.h>

#include "bench/NodeBenchSupport.h"
#include "dsp/engines/DSPRootVelmar.h"
#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/VMidiInRoot.h"

#include <memory>

namespace
{
void velmarPartBlock (benchmark::State& state)
{
    kavi::bench::StartDSPLibraryOnce();
    constexpr int kBlock = 64;
    const int level = static_cast<int> (state.range (0));
    const int notes = static_cast<int> (state.range (1));
    if (! VDSP::ProcessorRunsMathopsLevel (level))
    {
        state.SkipWithError ("this processor does not run the level");
        return;
    }
    std::unique_ptr<VDSP::IDSPRoot> root (VDSP::NewVelmarRootAtLevel (level));
    kavi::bench::PrepareGraphRoot (*root, 32, kBlock);
    VDSP::SongInfo* info = root->GetSongInfo();
    alignas (64) float left[kBlock] = {}, right[kBlock] = {};
    root->SetAudioOutPtr (0, left);
    root->SetAudioOutPtr (1, right);
    const char* const settings[][2] = { { "AmpS", "100 %" }, { "SubSin", "50 %" }, { "Noise", "20 %" } };
    kavi::bench::SetParametersFromText (*root, settings);
    for (int k = 0; k < notes; ++k)
    {
        const unsigned char on[3] = { 0x90, static_cast<unsigned char> (36 + 2 * k), 100 };
        root->GetMidiInRoot()->SetMidi (on, 0, 0);
    }
    kavi::bench::EngineFloatMode engine;
    for (int b = 0; b < 8; ++b)
        root->ProcessNodes();
    int voices = 0;
    for (auto _ : state)
    {
        root->ProcessNodes();
        voices = info->m_voicesToProcess;
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }
    state.counters["voices"] = voices;
}
} // namespace

BENCHMARK (velmarPartBlock)->ArgsProduct ({ { 1, 2, 3, 4 }, { 1, 4, 8, 16, 32 } })->ArgNames ({ "level", "notes" });
