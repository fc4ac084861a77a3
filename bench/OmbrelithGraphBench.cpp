// What one 32-sample block of a drum part costs (root, matrix and the voice
// graph's 31 nodes) at 48 kHz, at each processor level this machine runs, per
// voice bucket: a quiet part (no note: one silent voice, which the amplifier
// and the outputs skip), one voice (bucket 1) and four (bucket 4). The graph's
// rows hold four voices, so every level runs its workers one four-lane vector
// wide (width 1); the counters name the bucket and width each run took.
//
// drumPartHostBlock: the same 32-sample block through the engine adaptor as
// the drum synth runs a part (root from the factories by name, SSE4.1): a
// quiet part, which the adaptor skips when asked to skip silent parts, and a
// part playing one held note.
//
// drumFilterPads: the drum filter alone, four pads of one sounding voice each
// (rows of four voices, ladder mode, a 32-sample block at 48 kHz), per level:
// "way" 0 runs each pad's block as the graph's bucket 1 does today, 1 each
// pad's one-voice block, 2 the one-voice blocks with the four ladders run as
// the lanes of one batch.
//
// drumMixerPads: the drum voice mixer alone, 1 to 8 pads of one sounding
// voice each (rows of four voices, all four sections playing, a 32-sample
// block at 48 kHz): "way" 0 runs each pad's voice 0 as the graph's bucket 1
// does (the alone function, code without a level), 1 the pads as one batch
// of ProcessVoiceLanes (the SSE2 level's four lanes), 2 as the batch of
// "level" at four lanes, 3 at the level's widest vector (eight lanes, AVX
// levels only).

#include <benchmark/benchmark.h>

#include "bench/NodeBenchSupport.h"
#include "bench/OmbrelithFilterPads.h"
#include "bench/OmbrelithMixerPads.h"
#include "dsp/engines/DSPRootOmbrelith.h"
#include "dsp/nodes/VAudioMix.h"
#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/VDSPAdaptor.h"
#include "dsp/voices/VMidiInRoot.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
void drumPartBlock (benchmark::State& state)
{
    kavi::bench::StartDSPLibraryOnce();
    constexpr int kBlock = 32;
    const int level = static_cast<int> (state.range (0));
    const int notes = static_cast<int> (state.range (1));
    if (! VDSP::ProcessorRunsMathopsLevel (level))
    {
        state.SkipWithError ("this processor does not run the level");
        return;
    }

    std::unique_ptr<VDSP::IDSPRoot> root (VDSP::NewOmbrelithRootAtLevel (level));
    kavi::bench::PrepareGraphRoot (*root, 4, kBlock);
    VDSP::SongInfo* info = root->GetSongInfo();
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

    kavi::bench::EngineFloatMode engine;
    int voices = 0;
    for (auto _ : state)
    {
        root->ProcessNodes();
        voices = info->m_voicesToProcess;
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }
    state.counters["bucket"] = voices <= 1 ? 1 : 4;
    state.counters["width"] = 1;
}
void drumPartHostBlock (benchmark::State& state)
{
    kavi::bench::StartDSPLibraryOnce();
    VDSP::RegisterOmbrelithEngine();
    VDSP::DSPRootFactory::Install();
    constexpr int kBlock = 32;
    const bool sounding = state.range (0) != 0;
    VDSP::VDSPEngineFlags flags; // a drum part's: no per-note mode, no smoothing, no arpeggiator slot
    const bool drum[7] = { false, true, false, false, true, true, false };
    std::copy (drum, drum + 7, flags.m_flags);
    flags.m_values[0] = flags.m_values[1] = 3;
    VDSP::VDSPAdaptor part (VDSP::kOmbrelithEngine, nullptr, flags, 4, 1, 1, 512, 512, 96000.0f, 48000.0f, 0, 2,
                            true);
    if (part.GetRoot() == nullptr)
    {
        state.SkipWithError ("no drum engine");
        return;
    }
    part.SetOutputGain (1.0f);
    part.SetUnisonCount (1);
    part.SetVoiceCount (4);
    // A sustained, open voice: wave oscillator into an open filter.
    const char* const settings[][2] = { { "MixWaveLevel", "0.0 dB" }, { "AmpS", "100 %" }, { "Amp", "0.0 dB" },
                                        { "Level", "0.0 dB" },        { "Cutoff", "+72.00 st" } };
    for (const auto& s : settings)
    {
        const int i = part.GetIndexForParamNamed (s[0]);
        part.SetParameterValue01 (i, part.GetRoot()->GetControlInPort (i)->ConvertFromText01 (s[1]));
    }
    alignas (64) float left[kBlock] = {}, right[kBlock] = {};
    float* outs[2] = { left, right };
    kavi::bench::EngineFloatMode engine;
    if (sounding)
    {
        VstMidiEvent note {};
        note.type = kVstMidiType;
        note.byteSize = sizeof (VstMidiEvent);
        note.midiData[0] = static_cast<char> (0x90);
        note.midiData[1] = 48;
        note.midiData[2] = 100;
        alignas (VstEvents) char storage[sizeof (VstEvents) + 2 * sizeof (VstEvent*)] = {};
        auto* list = reinterpret_cast<VstEvents*> (storage);
        list->numEvents = 1;
        list->events[0] = reinterpret_cast<VstEvent*> (&note);
        part.StoreEvents (list);
        part.Process (nullptr, outs, kBlock, true, nullptr, false);
    }
    // Settles the level meters that the skip reads; a note starts in a block
    // that is not skipped, as the synth runs a part that gets MIDI.
    for (int b = 0; b < 64; ++b)
        part.Process (nullptr, outs, kBlock, true, nullptr, ! sounding);
    float peak = 0.0f;
    for (auto _ : state)
    {
        part.Process (nullptr, outs, kBlock, true, nullptr, ! sounding);
        peak = std::max (peak, std::fabs (left[0]) + std::fabs (right[0]));
        benchmark::DoNotOptimize (left);
        benchmark::DoNotOptimize (right);
    }
    state.counters["peak"] = peak;
}

void drumFilterPads (benchmark::State& state)
{
    kavi::bench::StartDSPLibraryOnce();
    constexpr int kBlock = 32;
    constexpr int kPads = 4;
    const int level = static_cast<int> (state.range (0));
    const int way = static_cast<int> (state.range (1));
    if (! VDSP::ProcessorRunsMathopsLevel (level))
    {
        state.SkipWithError ("this processor does not run the level");
        return;
    }
    using kavi::bench::FilterPadsFn;
    static const FilterPadsFn kWays[3][4] = {
        { &kavi::bench::OmbrelithFilterPadsDefault_SSE2, &kavi::bench::OmbrelithFilterPadsDefault_SSE4,
          &kavi::bench::OmbrelithFilterPadsDefault_AVX, &kavi::bench::OmbrelithFilterPadsDefault_FMA },
        { &kavi::bench::OmbrelithFilterPadsAlone_SSE2, &kavi::bench::OmbrelithFilterPadsAlone_SSE4,
          &kavi::bench::OmbrelithFilterPadsAlone_AVX, &kavi::bench::OmbrelithFilterPadsAlone_FMA },
        { &kavi::bench::OmbrelithFilterPadsBatched_SSE2, &kavi::bench::OmbrelithFilterPadsBatched_SSE4,
          &kavi::bench::OmbrelithFilterPadsBatched_AVX, &kavi::bench::OmbrelithFilterPadsBatched_FMA },
    };
    const FilterPadsFn run = kWays[way][level - 1];

    struct Pad
    {
        VDSP::SongInfo info;
        VDSP::VFilterOmbrelith* node = nullptr;
        VFoundation::VArray1<float> inputs[4];
        VFoundation::VArray1<float> controls[8];
    };
    std::unique_ptr<Pad> pads[kPads];
    VDSP::VFilterOmbrelith* nodes[kPads];
    const VDSP::SongInfo* infos[kPads];
    for (int p = 0; p < kPads; ++p)
    {
        pads[p] = std::make_unique<Pad>();
        Pad& pad = *pads[p];
        kavi::bench::PrepareOneVoicePad (pad.info, kBlock);
        for (int v = 0; v < 4; ++v)
            pad.info.SetAnalogNoise (v, 0.2f);
        pad.node = VDSP::VFilterOmbrelith::New();
        pad.node->InitializeSongInfo (&pad.info, VDSP::VDSPNode::kNodePoly);
        for (int i = 0; i < 4; ++i)
        {
            pad.inputs[i].init (kBlock * 4, 0.0f);
            for (int n = 0; n < kBlock * 4; ++n)
                pad.inputs[i][n] = (i == 0 ? 0.5f : 0.1f) * std::sin (0.05f * static_cast<float> (n * (p + 1) + i));
            pad.node->SetAudioInP (i, pad.inputs[i].Data());
        }
        // Ladder "B4" of a pitch per pad, resonant, its gate open.
        const float values[8] = { 0.5f, 3.0f, -1.0f + 0.4f * static_cast<float> (p), 1.1f, 0.3f, 0.2f, 0.0f, 1.0f };
        for (int c = 0; c < 8; ++c)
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
            run (nodes, infos, kPads);
            benchmark::DoNotOptimize (nodes[0]->GetAudioOutPtr (0));
        }
    }
    state.SetItemsProcessed (state.iterations() * kBlock * kPads);
    for (auto& pad : pads)
        pad->node->Release();
}

void drumMixerPads (benchmark::State& state)
{
    kavi::bench::StartDSPLibraryOnce();
    constexpr int kBlock = 32;
    const int pads = static_cast<int> (state.range (0));
    const int way = static_cast<int> (state.range (1));
    const int level = static_cast<int> (state.range (2));
    if (level > 0 && ! VDSP::ProcessorRunsMathopsLevel (level))
    {
        state.SkipWithError ("this processor does not run the level");
        return;
    }
    static const kavi::bench::MixerPadsFn kLevels[4] = { &kavi::bench::OmbrelithMixerPads_SSE2,
                                                         &kavi::bench::OmbrelithMixerPads_SSE4,
                                                         &kavi::bench::OmbrelithMixerPads_AVX,
                                                         &kavi::bench::OmbrelithMixerPads_FMA };
    const kavi::bench::MixerPadsFn levelBatch = level > 0 ? kLevels[level - 1] : nullptr;

    struct Pad
    {
        VDSP::SongInfo info;
        VDSP::VAudioMixDSyn* node = nullptr;
        VFoundation::VArray1<float> inputs[5];
    };
    std::vector<std::unique_ptr<Pad>> all;
    std::vector<VDSP::VoiceLaneBatch::Entry> entries;
    for (int p = 0; p < pads; ++p)
    {
        all.push_back (std::make_unique<Pad>());
        Pad& pad = *all.back();
        kavi::bench::PrepareOneVoicePad (pad.info, kBlock);
        pad.node = VDSP::VAudioMixDSyn::New();
        pad.node->InitializeSongInfo (&pad.info, VDSP::VDSPNode::kNodePoly);
        for (int i = 0; i < 5; ++i)
        {
            pad.inputs[i].init (kBlock * 4, 0.0f);
            for (int n = 0; n < kBlock * 4; ++n)
                pad.inputs[i][n] = (i < 3 ? 0.5f : 0.2f) * std::sin (0.05f * static_cast<float> (n * (p + 1) + i));
            pad.node->SetAudioInP (i, pad.inputs[i].Data());
        }
        // Every section plays through a band of its own, routed in part to
        // the second pair, with some level modulation.
        const char* modes[4] = { "Fmode1", "Fmode2", "Fmode3", "Fmode4" };
        for (int k = 0; k < 4; ++k)
        {
            pad.node->ControlInNamed (modes[k])->SetValue (static_cast<float> ((k + p) % 9));
            pad.node->ControlIn (pad.node->ControlInIndex (modes[k]) + 4)->SetValue (0.3f * static_cast<float> (k) - 0.5f);
        }
        pad.node->ControlInNamed ("Route2")->SetValue (0.4f);
        pad.node->ControlInNamed ("1Mod1")->SetValue (0.5f);
        pad.node->ControlInNamed ("NoiseWidth")->SetValue (0.3f);
        entries.push_back ({ pad.node, &pad.info });
    }

    {
        kavi::bench::EngineFloatMode engine;
        for (auto _ : state)
        {
            if (way == 0)
                for (const auto& entry : entries)
                    VDSP::VAudioMixDSyn::ProcessVoiceAlone (entry);
            else if (way == 1)
                VDSP::VAudioMixDSyn::ProcessVoiceLanes (entries.data(), pads);
            else
                levelBatch (entries.data(), pads, way == 3);
            benchmark::DoNotOptimize (all[0]->node->GetAudioOutPtr (0));
        }
    }
    state.SetItemsProcessed (state.iterations() * kBlock * pads);
    for (auto& pad : all)
        pad->node->Release();
}
} // namespace

BENCHMARK (drumMixerPads)
    ->Apply ([] (benchmark::internal::Benchmark* b) {
        for (const int pads : { 1, 2, 3, 4, 5, 8 })
        {
            b->Args ({ pads, 0, 0 });
            b->Args ({ pads, 1, 0 });
            for (int level = 1; level <= 4; ++level)
                b->Args ({ pads, 2, level });
            for (int level = 3; level <= 4; ++level)
                b->Args ({ pads, 3, level });
        }
    })
    ->ArgNames ({ "pads", "way", "level" });
BENCHMARK (drumFilterPads)->ArgsProduct ({ { 1, 2, 3, 4 }, { 0, 1, 2 } })->ArgNames ({ "level", "way" });
BENCHMARK (drumPartHostBlock)->Arg (0)->Arg (1)->ArgName ("sounding");
BENCHMARK (drumPartBlock)->ArgsProduct ({ { 1, 2, 3, 4 }, { 0, 1, 4 } })->ArgNames ({ "level", "notes" });

BENCHMARK_MAIN();
