// What one block of 64 samples costs in the oscillator nodes, at 48 kHz, with
// 4 voices (the one-vector path) and 32 voices (the processor's level).

#include <benchmark/benchmark.h>

#include "bench/NodeBenchSupport.h"
#include "dsp/nodes/VOscCS80.h"
#include "dsp/nodes/VOscDrum.h"
#include "dsp/nodes/VOscFMArray.h"
#include "dsp/nodes/VOscMultiD.h"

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
    // Sounding settings: gate up, some unison, modulation and noise.
    for (const char* name : { "Gate", "Unison", "FMDepth", "Saw", "Sqr", "SSin", "Noise", "FM-Feedback" })
        if (auto* port = node->ControlInNamed (name))
            port->SetValue (port->GetMax() * 0.6f);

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

BENCHMARK_TEMPLATE (processBlock, VDSP::VOscDrum)->Arg (4)->Arg (32);
BENCHMARK_TEMPLATE (processBlock, VDSP::VOscCS80)->Arg (4)->Arg (32);
BENCHMARK_TEMPLATE (processBlock, VDSP::VOscFMArray)->Arg (4)->Arg (32);
BENCHMARK_TEMPLATE (processBlock, VDSP::VOscMultiD)->Arg (4)->Arg (32);
} // namespace

BENCHMARK_MAIN();
