// What one block of 64 samples costs in the amplifier, mixer and envelope
// nodes, at 48 kHz, with 4 voices (the one-vector path) and 32 voices (the
// processor's level).

#include <benchmark/benchmark.h>

#include "bench/NodeBenchSupport.h"
#include "dsp/nodes/VAmp.h"
#include "dsp/nodes/VAudioMix.h"
#include "dsp/nodes/VEnvelopes.h"

#include <cmath>
#include <vector>

namespace
{
template <class Node>
void processBlock (benchmark::State& state)
{
    kavi::bench::StartDSPLibraryOnce();
    constexpr int kBlock = 64;
    const int voices = static_cast<int> (state.range (0));

    VDSP::SongInfo info;
    kavi::bench::PrepareBlock32 (info, voices, kBlock);

    Node* node = Node::New();
    node->InitializeSongInfo (&info, VDSP::VDSPNode::kNodePoly);
    VFoundation::VArray1<float> input;
    input.init (kBlock * 32, 0.0f);
    for (int k = 0; k < kBlock * 32; ++k)
        input[k] = std::sin (0.01f * static_cast<float> (k));
    for (int i = 0; i < node->AudioInCount(); ++i)
        node->SetAudioInP (i, input.Data());
    if (auto* gate = node->ControlInNamed ("Gate"))
        gate->SetValue (1.0f);

    {
        kavi::bench::EngineFloatMode engine;
        bool panUp = false;
        for (auto _ : state)
        {
            // Alternate the pan so the amplifiers run their ramping form.
            if (auto* pan = node->ControlInNamed ("Pan"))
                pan->SetValue ((panUp = ! panUp) ? 0.3f : 0.7f);
            node->ProcessBuffer (&info);
            benchmark::DoNotOptimize (node->ControlOutCount() > 0 ? node->ControlOutValues (0) : node->GetAudioOutPtr (0));
        }
    }
    state.SetItemsProcessed (state.iterations() * kBlock * voices);
    node->Release();
}

BENCHMARK_TEMPLATE (processBlock, VDSP::VAmpOTADS)->Arg (4)->Arg (32);
BENCHMARK_TEMPLATE (processBlock, VDSP::VAmpOTAD)->Arg (4)->Arg (32);
BENCHMARK_TEMPLATE (processBlock, VDSP::VAudioMixDSyn)->Arg (4)->Arg (32);
BENCHMARK_TEMPLATE (processBlock, VDSP::VEnvSHADSRAudio)->Arg (4)->Arg (32);
BENCHMARK_TEMPLATE (processBlock, VDSP::VEnvMultiShape)->Arg (4)->Arg (32);
} // namespace

BENCHMARK_MAIN();
