// What one block costs in each time-based effect node, run as an insert slot
// runs it (mono node, one voice) at 48 kHz with the engine's rounding mode,
// grouped by family: reverbs, delays, modulation.

#include <benchmark/benchmark.h>

#include "dsp/effects/TimeEffectsLibrary.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPNode.h"
#include "dsp/framework/VDSPPortConvert.h"
#include "foundation/VArray.h"
#include "foundation/VFoundationLibrary.h"

#include <cfenv>
#include <cmath>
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
        VDSP::RegisterTimeEffectClasses();
    }
};

void processBlock (benchmark::State& state, const char* className, bool wet)
{
    static Library library;
    const int block = static_cast<int> (state.range (0));
    VDSP::SongInfo info;
    info.Initialize (0, 1, block, 96000.0f);
    info.SetSampleRate (48000.0f);
    info.SetBlockLength (block, true);
    info.m_voicesToProcess = 1;
    info.m_referenceFrequency = 261.63f;

    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName (className);
    if (cls == nullptr)
    {
        state.SkipWithError ("class not registered");
        return;
    }
    auto* node = static_cast<VDSP::VDSPNode*> (cls->NewInstance());
    node->InitializeSongInfo (&info, VDSP::VDSPNode::kNodeMono);
    if (wet)
        if (auto* mix = node->ControlInNamed ("WetMix"))
            mix->SetValue (0.5f);
    VFoundation::VArray1<float> in[2];
    for (int c = 0; c < node->AudioInCount() && c < 2; ++c)
    {
        in[c].init (block, 0.0f);
        for (int i = 0; i < block; ++i)
            in[c][i] = 0.3f * std::sin (0.05f * static_cast<float> (i + 7 * c));
        node->SetAudioInP (c, in[c].Data());
    }

    const int round = std::fegetround();
    const unsigned csr = _mm_getcsr();
    std::fesetround (FE_DOWNWARD);
    _mm_setcsr (csr | 0x8040u);
    for (auto _ : state)
    {
        node->ProcessBuffer (&info);
        benchmark::DoNotOptimize (node->GetAudioOutPtr (0)[block - 1]);
    }
    _mm_setcsr (csr);
    std::fesetround (round);
    state.SetItemsProcessed (state.iterations() * block);
    node->Release();
}

#define TIME_EFFECT_BENCH(Family, ClassName, Wet)                                                      \
    void Family##_##ClassName (benchmark::State& state) { processBlock (state, #ClassName, Wet); }     \
    BENCHMARK (Family##_##ClassName)->Arg (64)->Arg (256)

TIME_EFFECT_BENCH (Reverb, VDSPMorvantixReverb, true);
TIME_EFFECT_BENCH (Reverb, VReverbS, true);
TIME_EFFECT_BENCH (Delay, VDelayStereo, true);
TIME_EFFECT_BENCH (Delay, VDelayMono, true);
TIME_EFFECT_BENCH (Delay, VDelayStereoDirty, true);
TIME_EFFECT_BENCH (Delay, VPatternDelay, true);
TIME_EFFECT_BENCH (Modulation, VChorusS, true);
TIME_EFFECT_BENCH (Modulation, VChorus, true);
TIME_EFFECT_BENCH (Modulation, VFlangerS, true);
TIME_EFFECT_BENCH (Modulation, VFlanger, true);
TIME_EFFECT_BENCH (Modulation, VPhaser12, true);
TIME_EFFECT_BENCH (Modulation, VChorusLirenth, true);
TIME_EFFECT_BENCH (Modulation, VPhaseArray, true);
TIME_EFFECT_BENCH (Modulation, VCombArray, true);
} // namespace

BENCHMARK_MAIN();
