// What one block of 64 samples costs in the dual state-variable filter and in
// the string resonator, at 48 kHz, with 4 voices (the one-vector path of the
// filter) and 32 voices (the processor's level), resonances high.

#include <benchmark/benchmark.h>

#include "bench/NodeBenchSupport.h"
#include "dsp/nodes/VFilterCS80.h"
#include "dsp/nodes/VFilterString.h"
#include "foundation/VArray.h"

#include <cmath>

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
    for (int v = 0; v < 32; ++v)
        info.SetAnalogNoise (v, 0.3f);

    Node* node = Node::New();
    node->InitializeSongInfo (&info, VDSP::VDSPNode::kNodePoly);
    VFoundation::VArray1<float> input;
    input.init (kBlock * 32, 0.0f);
    for (int n = 0; n < kBlock * 32; ++n)
        input[n] = 0.5f * std::sin (0.01f * static_cast<float> (n));
    node->SetAudioInP (0, input.Data());
    for (const char* name : { "1Freq", "2Freq" })
        if (auto* port = node->ControlInNamed (name))
            port->SetValue (2500.0f);
    for (const char* name : { "1Res", "2Res", "Res" })
        if (auto* port = node->ControlInNamed (name))
            port->SetValue (port->GetMax() * 0.9f);

    {
        kavi::bench::EngineFloatMode engine;
        for (auto _ : state)
        {
            node->ProcessBuffer (&info);
            benchmark::DoNotOptimize (node->GetAudioOutPtr (0));
        }
    }
    state.SetItemsProcessed (state.iterations() * kBlock * voices);
    node->Release();
}

BENCHMARK_TEMPLATE (processBlock, VDSP::VFilterCS80)->Arg (4)->Arg (32);
BENCHMARK_TEMPLATE (processBlock, VDSP::VFilterString)->Arg (4)->Arg (32);
} // namespace

BENCHMARK_MAIN();
