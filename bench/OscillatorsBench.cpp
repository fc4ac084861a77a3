// What one block of 64 samples costs in the oscillator nodes, at 48 kHz, with
// 4 voices (the one-vector path) and 32 voices (the processor's level).

#include <benchmark/benchmark.h>

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "dsp/nodes/VOscCS80.h"
#include "dsp/nodes/VOscDrum.h"
#include "dsp/nodes/VOscFMArray.h"
#include "dsp/nodes/VOscMultiD.h"
#include "foundation/VFoundationLibrary.h"

#include <cfenv>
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

template <class Node>
void processBlock (benchmark::State& state)
{
    static Library library;
    constexpr int kBlock = 64;
    const int voices = static_cast<int> (state.range (0));

    VDSP::SongInfo info;
    info.Initialize (0, 32, kBlock, 192000.0f);
    info.SetSampleRate (48000.0f);
    info.SetBlockLength (kBlock, true);
    info.m_voicesToProcess = voices;
    for (int v = 0; v < 32; ++v)
        info.m_voiceLevels[v] = 1.0f;

    Node* node = Node::New();
    node->InitializeSongInfo (&info, VDSP::VDSPNode::kNodePoly);
    // Sounding settings: gate up, some unison, modulation and noise.
    for (const char* name : { "Gate", "Unison", "FMDepth", "Saw", "Sqr", "SSin", "Noise", "FM-Feedback" })
        if (auto* port = node->ControlInNamed (name))
            port->SetValue (port->GetMax() * 0.6f);

    const int round = std::fegetround();
    const unsigned csr = _mm_getcsr();
    std::fesetround (FE_DOWNWARD);
    _mm_setcsr (csr | 0x8040u);
    for (auto _ : state)
    {
        node->ProcessBuffer (&info);
        benchmark::DoNotOptimize (node->GetAudioOutPtr (0));
    }
    _mm_setcsr (csr);
    std::fesetround (round);
    state.SetItemsProcessed (state.iterations() * kBlock * voices);
    node->Release();
}

BENCHMARK_TEMPLATE (processBlock, VDSP::VOscDrum)->Arg (4)->Arg (32);
BENCHMARK_TEMPLATE (processBlock, VDSP::VOscCS80)->Arg (4)->Arg (32);
BENCHMARK_TEMPLATE (processBlock, VDSP::VOscFMArray)->Arg (4)->Arg (32);
BENCHMARK_TEMPLATE (processBlock, VDSP::VOscMultiD)->Arg (4)->Arg (32);
} // namespace

BENCHMARK_MAIN();
