// drumOscPads: the drum oscillator alone, `pads` pads of one sounding voice
// each (rows of four voices, a 32-sample block at 48 kHz, the gate held, the
// pitches differing; "mixed" 0: every pad a saw with a sine FM and one
// unison copy, 1: the pads' shapes, FM modes (noise among them) and unisons
// of one to two and a half differ), per level: "way" 0 runs each pad's block as the graph's
// bucket 1 does today (the whole group of four), 1 each pad's one-voice
// block, 2 the one-voice set-ups with the pads rendered as the lanes of
// four-lane batches, 3 the same at the level's widest vector (eight lanes
// at the AVX levels).

#include <benchmark/benchmark.h>

#include "bench/NodeBenchSupport.h"
#include "bench/OmbrelithOscPads.h"
#include "dsp/voices/MathopsKernels.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
void drumOscPads (benchmark::State& state)
{
    kavi::bench::StartDSPLibraryOnce();
    constexpr int kBlock = 32;
    const int level = static_cast<int> (state.range (0));
    const int way = static_cast<int> (state.range (1));
    const int padCount = static_cast<int> (state.range (2));
    const bool mixed = state.range (3) != 0;
    if (! VDSP::ProcessorRunsMathopsLevel (level))
    {
        state.SkipWithError ("this processor does not run the level");
        return;
    }
    using kavi::bench::OscPadsFn;
    static const OscPadsFn kWays[4][4] = {
        { &kavi::bench::OmbrelithOscPadsDefault_SSE2, &kavi::bench::OmbrelithOscPadsDefault_SSE4,
          &kavi::bench::OmbrelithOscPadsDefault_AVX, &kavi::bench::OmbrelithOscPadsDefault_FMA },
        { &kavi::bench::OmbrelithOscPadsAlone_SSE2, &kavi::bench::OmbrelithOscPadsAlone_SSE4,
          &kavi::bench::OmbrelithOscPadsAlone_AVX, &kavi::bench::OmbrelithOscPadsAlone_FMA },
        { &kavi::bench::OmbrelithOscPadsBatched_SSE2, &kavi::bench::OmbrelithOscPadsBatched_SSE4,
          &kavi::bench::OmbrelithOscPadsBatched_AVX, &kavi::bench::OmbrelithOscPadsBatched_FMA },
        { &kavi::bench::OmbrelithOscPadsBatchedWide_SSE2, &kavi::bench::OmbrelithOscPadsBatchedWide_SSE4,
          &kavi::bench::OmbrelithOscPadsBatchedWide_AVX, &kavi::bench::OmbrelithOscPadsBatchedWide_FMA },
    };
    const OscPadsFn run = kWays[way][level - 1];

    struct Pad
    {
        VDSP::SongInfo info;
        VDSP::VOscDrum* node = nullptr;
        VFoundation::VArray1<float> inputs[2];
        VFoundation::VArray1<float> controls[VDSP::VOscDrum::kControlInputs];
    };
    std::vector<std::unique_ptr<Pad>> pads;
    std::vector<VDSP::VOscDrum*> nodes;
    std::vector<const VDSP::SongInfo*> infos;
    for (int p = 0; p < padCount; ++p)
    {
        pads.push_back (std::make_unique<Pad>());
        Pad& pad = *pads.back();
        kavi::bench::PrepareOneVoicePad (pad.info, kBlock);
        pad.node = VDSP::VOscDrum::New();
        pad.node->InitializeSongInfo (&pad.info, VDSP::VDSPNode::kNodePoly);
        pad.node->PrepareStream (&pad.info);
        for (int i = 0; i < 2; ++i)
        {
            pad.inputs[i].init (kBlock * 4, 0.0f);
            for (int n = 0; n < kBlock * 4; ++n)
                pad.inputs[i][n] = 0.3f * std::sin (0.03f * static_cast<float> (n * (p + 1) + 7 * i));
            pad.node->SetAudioInP (i, pad.inputs[i].Data());
        }
        using O = VDSP::VOscDrum;
        float values[O::kControlInputs] = {};
        values[O::kPitchInput] = -1.0f + 0.25f * static_cast<float> (p);
        values[O::kSpreadInput] = 0.3f;
        values[O::kUnisonInput] = mixed ? 1.0f + 0.75f * static_cast<float> (p % 3) : 1.0f;
        values[O::kGateInput] = 1.0f;
        values[O::kWaveShapeInput] = mixed ? static_cast<float> (p % 4) : 0.0f;
        values[O::kFMPitchInput] = 0.5f;
        values[O::kFMDepthInput] = 0.3f;
        values[O::kFMModeInput] = mixed ? static_cast<float> ((p + 1) % 4) : 2.0f;
        values[O::kRMDepthInput] = 0.2f;
        values[O::kFMOscRamp1Input] = 0.5f;
        values[O::kWaveOscRamp1Input] = 0.25f;
        for (int c = 0; c < O::kControlInputs; ++c)
        {
            pad.controls[c].init (4, values[c]);
            pad.node->ControlIn (c)->SetValue (0.0f);
            pad.node->SetControlInConnection (c, pad.controls[c].Data());
        }
        nodes.push_back (pad.node);
        infos.push_back (&pad.info);
    }

    {
        kavi::bench::EngineFloatMode engine;
        for (auto _ : state)
        {
            run (nodes.data(), infos.data(), padCount);
            benchmark::DoNotOptimize (nodes[0]->GetAudioOutPtr (0));
        }
    }
    state.SetItemsProcessed (state.iterations() * kBlock * padCount);
    for (auto& pad : pads)
        pad->node->Release();
}
} // namespace

BENCHMARK (drumOscPads)
    ->ArgsProduct ({ { 1, 2, 3, 4 }, { 0, 1, 2, 3 }, { 8 }, { 0, 1 } })
    ->ArgNames ({ "level", "way", "pads", "mixed" });
