// What one 32-sample block of a synth part on the "Quorin2" graph costs
// (root, matrix and the graph's 48 nodes) at 48 kHz, at each processor level
// this machine runs, per voice bucket (1, 4, 8, 16 and 32 held notes) and
// per sound: a saw through slot 1's filter model ("Svf", "Mgf", "MgX",
// "Fat", "Jpt" or "Comb", the model argument 0 to 5), or (model 6) through
// the state-variable filter after the "FoldSK" shaper; the counter
// voice_sample gives the time per voice and sample.

#include <benchmark/benchmark.h>

#include "bench/NodeBenchSupport.h"
#include "dsp/engines/DSPRootQuorin.h"
#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/VMidiInRoot.h"

#include <memory>

namespace
{
void quorinPartBlock (benchmark::State& state)
{
    kavi::bench::StartDSPLibraryOnce();
    constexpr int kBlock = 32;
    const int level = static_cast<int> (state.range (0));
    const int notes = static_cast<int> (state.range (1));
    const int model = static_cast<int> (state.range (2));
    if (! VDSP::ProcessorRunsMathopsLevel (level))
    {
        state.SkipWithError ("this processor does not run the level");
        return;
    }
    std::unique_ptr<VDSP::IDSPRoot> root (VDSP::NewQuorinRootAtLevel (level));
    kavi::bench::PrepareGraphRoot (*root, 32, kBlock);
    VDSP::SongInfo* info = root->GetSongInfo();
    alignas (64) float outs[4][kBlock] = {};
    for (int c = 0; c < 4; ++c)
        root->SetAudioOutPtr (c, outs[c]);
    const char* const settings[][2] = { { "AmpS", "100 %" }, { "Osc1Blend", "50 %" }, { "Filt1Pwr", "on" }, { "Mix1Wet", "100 %" } };
    kavi::bench::SetParametersFromText (*root, settings);
    const char* const types[] = { "Svf", "Mgf", "MgX", "Fat", "Jpt", "Comb" };
    const char* const sound[][2] = { { "Filt1Type", types[model < 6 ? model : 0] },
                                     { "Shpr1Pwr", model == 6 ? "on" : "off" },
                                     { "Shpr1Type", "FoldSK" },
                                     { "Shpr1Drive", "12.0 dB" } };
    kavi::bench::SetParametersFromText (*root, sound);
    for (int k = 0; k < notes; ++k)
    {
        const unsigned char on[3] = { 0x90, static_cast<unsigned char> (36 + 2 * k), 100 };
        root->GetMidiInRoot()->SetMidi (on, 0, 0);
    }
    kavi::bench::EngineFloatMode engine;
    for (int b = 0; b < 16; ++b)
        root->ProcessNodes();
    int voices = 0;
    for (auto _ : state)
    {
        root->ProcessNodes();
        voices = info->m_voicesToProcess;
        benchmark::DoNotOptimize (outs);
    }
    state.counters["voices"] = voices;
    state.counters["voice_sample"] = benchmark::Counter (static_cast<double> (state.iterations()) * kBlock * (voices > 0 ? voices : 1),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (quorinPartBlock)
    ->ArgsProduct ({ { 1, 2, 3, 4 }, { 1, 4, 8, 16, 32 }, { 0, 1, 2, 3, 4, 5, 6 } })
    ->ArgNames ({ "level", "notes", "model" });
