// What one stereo block costs in the tone and dynamics effect nodes, run as
// an insert slot runs it (one voice, engine floating-point mode), at 48 kHz.

#include <benchmark/benchmark.h>

#include "dsp/effects/EffectsToneDynamicsLibrary.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "foundation/VFoundationLibrary.h"
#include "foundation/VObject.h"

#include <cfenv>
#include <cmath>
#include <utility>
#include <vector>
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
        VDSP::RegisterToneEffectClasses();
        VDSP::RegisterDynamicsEffectClasses();
        VDSP::RegisterUrei1176Classes();
        VDSP::RegisterFastCompressorClasses();
        VDSP::RegisterMixbusCompressorClasses();
        VDSP::RegisterNoiseGateClasses();
        VDSP::RegisterBandShaperClasses();
        VDSP::RegisterAutoFilterClasses();
        VDSP::RegisterFrequencyShifterClasses();
        VDSP::RegisterSixBandEQClasses();
    }
};

/** The class and the control values (by port name) that make it work. */
struct Setup
{
    const char* className;
    std::vector<std::pair<const char*, float>> controls;
};

void processBlock (benchmark::State& state, const Setup& setup)
{
    static Library library;
    const int block = static_cast<int> (state.range (0));
    VDSP::SongInfo info;
    info.Initialize (0, 1, block, 192000.0f);
    info.SetSampleRate (48000.0f);
    info.SetBlockLength (block, true);
    info.m_voicesToProcess = 1;
    auto* node = static_cast<VDSP::VDSPNode*> (VFoundation::VClass::ClassForClassName (setup.className)->NewInstance());
    node->InitializeSongInfo (&info, VDSP::VDSPNode::kNodeMono);
    for (const auto& c : setup.controls)
        if (auto* port = node->ControlInNamed (c.first))
            port->SetValue (c.second);
    std::vector<float> in[2], out[2];
    for (int c = 0; c < 2; ++c)
    {
        in[c].resize (static_cast<size_t> (block));
        out[c].resize (static_cast<size_t> (block));
        for (int i = 0; i < block; ++i)
            in[c][static_cast<size_t> (i)] = 0.5f * std::sin (0.031f * static_cast<float> (i + 7 * c));
        node->SetAudioInP (c, in[c].data());
        node->SetAudioOutP (c, out[c].data());
    }

    const int round = std::fegetround();
    const unsigned csr = _mm_getcsr();
    std::fesetround (FE_DOWNWARD);
    _mm_setcsr (csr | 0x8040u);
    for (auto _ : state)
    {
        node->ProcessBuffer (&info);
        benchmark::DoNotOptimize (out[0].data());
    }
    _mm_setcsr (csr);
    std::fesetround (round);
    state.SetItemsProcessed (state.iterations() * block);
    node->Release();
}

const Setup kEQ { "VEQSSLESeriesS", { { "LF-In", 1.0f }, { "LF-Gain", 0.5f }, { "LMF-In", 1.0f }, { "LMF-Gain", -0.5f },
                                      { "HMF-In", 1.0f }, { "HMF-Gain", 0.4f }, { "HF-In", 1.0f }, { "HF-Gain", 0.3f } } };
const Setup kDrum { "VDSPDrumDynamics", { { "Attack", 0.8f }, { "Sustain", 0.3f } } };
const Setup kComp1176 { "VCompressorUrei1176S", { { "Input", 24.0f } } };

const Setup kFast { "VCompressorFastS", { { "Threshold", -30.0f } } };
const Setup kBus { "VCompressorSSLMixbusS", { { "Threshold", 0.2f } } };
const Setup kGate { "VNoiseGateS", {} };
const Setup kDrive { "VAudioShaperS", { { "Drive", 2.0f } } };
const Setup kAutoFilter { "VFilterAutoS", { { "FMDepth", 0.5f } } };
const Setup kShift { "VFreqShifterS", { { "Pitch", 1.0f } } };
const Setup kEQ6 { "VEQ6FS", { { "HPF-In", 1.0f }, { "LPF-In", 1.0f }, { "1-In", 1.0f }, { "2-In", 1.0f }, { "3-In", 1.0f } } };

void BM_ConsoleEQ (benchmark::State& s) { processBlock (s, kEQ); }
void BM_SixBandEQ (benchmark::State& s) { processBlock (s, kEQ6); }
void BM_FastCompressor (benchmark::State& s) { processBlock (s, kFast); }
void BM_BusCompressor (benchmark::State& s) { processBlock (s, kBus); }
void BM_NoiseGate (benchmark::State& s) { processBlock (s, kGate); }
void BM_Drive (benchmark::State& s) { processBlock (s, kDrive); }
void BM_AutoFilter (benchmark::State& s) { processBlock (s, kAutoFilter); }
void BM_FrequencyShifter (benchmark::State& s) { processBlock (s, kShift); }
void BM_DrumDynamics (benchmark::State& s) { processBlock (s, kDrum); }
void BM_Compressor1176 (benchmark::State& s) { processBlock (s, kComp1176); }
} // namespace

BENCHMARK (BM_ConsoleEQ)->Arg (64)->Arg (512);
BENCHMARK (BM_SixBandEQ)->Arg (64)->Arg (512);
BENCHMARK (BM_FastCompressor)->Arg (64)->Arg (512);
BENCHMARK (BM_BusCompressor)->Arg (64)->Arg (512);
BENCHMARK (BM_NoiseGate)->Arg (64)->Arg (512);
BENCHMARK (BM_Drive)->Arg (64)->Arg (512);
BENCHMARK (BM_AutoFilter)->Arg (64)->Arg (512);
BENCHMARK (BM_FrequencyShifter)->Arg (64)->Arg (512);
BENCHMARK (BM_DrumDynamics)->Arg (64)->Arg (512);
BENCHMARK (BM_Compressor1176)->Arg (64)->Arg (512);
BENCHMARK_MAIN();
