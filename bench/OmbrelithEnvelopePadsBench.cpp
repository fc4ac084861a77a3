// drumEnvelopePads: the drum voice graph's SHADSR audio envelope alone, N
// pads of one running voice each (rows of four voices, a 32-sample block at
// 48 kHz, the gate held), per level: "way" 0 runs each pad's one-voice block
// as the graph's bucket 1 does, 1 the same blocks with the pads' sample
// loops run as the lanes of batches of up to eight. "modes" 0: exponential
// stages, as the drum kits' envelopes run; 1: the pads cycle through the
// four modes (exponential, linear, repeating, both), so every batch computes
// every branch; 2, 3, 4: every pad linear, repeating, repeating and linear.

#include <benchmark/benchmark.h>

#include "bench/OmbrelithEnvelopePads.h" // the ports before the bench support's templates
#include "bench/NodeBenchSupport.h"
#include "dsp/voices/MathopsKernels.h"
#include "foundation/VArray.h"

#include <cfenv>
#include <cmath>
#include <memory>
#include <xmmintrin.h>

namespace
{
void drumEnvelopePads (benchmark::State& state)
{
    kavi::bench::StartDSPLibraryOnce();
    constexpr int kBlock = 32;
    constexpr int kMaxPads = 16;
    const int level = static_cast<int> (state.range (0));
    const int way = static_cast<int> (state.range (1));
    const int padCount = static_cast<int> (state.range (2));
    const int modes = static_cast<int> (state.range (3));
    if (! VDSP::ProcessorRunsMathopsLevel (level) || padCount > kMaxPads)
    {
        state.SkipWithError ("this processor does not run the level");
        return;
    }
    using kavi::bench::EnvelopePadsFn;
    static const EnvelopePadsFn kWays[2][4] = {
        { &kavi::bench::OmbrelithEnvelopePadsAlone_SSE2, &kavi::bench::OmbrelithEnvelopePadsAlone_SSE4,
          &kavi::bench::OmbrelithEnvelopePadsAlone_AVX, &kavi::bench::OmbrelithEnvelopePadsAlone_FMA },
        { &kavi::bench::OmbrelithEnvelopePadsBatched_SSE2, &kavi::bench::OmbrelithEnvelopePadsBatched_SSE4,
          &kavi::bench::OmbrelithEnvelopePadsBatched_AVX, &kavi::bench::OmbrelithEnvelopePadsBatched_FMA },
    };
    const EnvelopePadsFn run = kWays[way][level - 1];

    struct Pad
    {
        VDSP::SongInfo info;
        VDSP::VEnvSHADSRAudio* node = nullptr;
        VFoundation::VArray1<float> controls[11];
    };
    std::unique_ptr<Pad> pads[kMaxPads];
    VDSP::VEnvSHADSRAudio* nodes[kMaxPads];
    const VDSP::SongInfo* infos[kMaxPads];
    for (int p = 0; p < padCount; ++p)
    {
        pads[p] = std::make_unique<Pad>();
        Pad& pad = *pads[p];
        kavi::bench::PrepareOneVoicePad (pad.info, kBlock);
        pad.node = VDSP::VEnvSHADSRAudio::New();
        pad.node->InitializeSongInfo (&pad.info, VDSP::VDSPNode::kNodePoly);
        // Gate held; a short attack, a decay of a pitch per pad to a low
        // sustain, curves on both stages.
        const int mode = modes == 1 ? p % 4 : (modes == 0 ? 0 : modes - 1);
        const float values[11] = { 1.0f, -6.0f, -1.0f - 0.2f * static_cast<float> (p), 0.05f, -1.0f,
                                   mode >= 2 ? 1.0f : 0.0f, (mode & 1) != 0 ? 1.0f : 0.0f, 0.0f, 0.8f, 0.4f, -0.3f };
        for (int c = 0; c < 11; ++c)
        {
            pad.controls[c].init (4, values[c]);
            pad.node->ControlIn (c)->SetValue (0.0f);
            pad.node->SetControlInConnection (c, pad.controls[c].Data());
        }
        nodes[p] = pad.node;
        infos[p] = &pad.info;
    }

    {
        kavi::bench::EngineFloatMode engine;
        for (auto _ : state)
        {
            run (nodes, infos, padCount);
            benchmark::DoNotOptimize (nodes[0]->GetAudioOutPtr (0));
        }
    }
    state.SetItemsProcessed (state.iterations() * kBlock * padCount);
    for (int p = 0; p < padCount; ++p)
        pads[p]->node->Release();
}
} // namespace

BENCHMARK (drumEnvelopePads)
    ->ArgsProduct ({ { 1, 2, 3, 4 }, { 0, 1 }, { 1, 2, 3, 4, 5, 6, 7, 8, 16 }, { 0, 1, 2, 3, 4 } })
    ->ArgNames ({ "level", "way", "pads", "modes" });
