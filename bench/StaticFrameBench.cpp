// The static engine frame's block processing per processor level and voice
// bucket (1, 4, 8, 16, 32 voices to process), on the frame's self-check graph:
// the modulation matrix, the parameter step and the graph's nodes of one
// block. Levels the processor lacks are skipped.

#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/tests/StaticSelfTestEngines.h"

#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/ITransmod.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VFoundationLibrary.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
constexpr int kBlock = 128;
constexpr int kPitch = 5, kLevel = 6; // parameters of the self-check graph
constexpr int kToneOut = VDSP::VMidiInRoot::kBuiltInSourceCount, kLevelOut = kToneOut + 1;

struct Libraries
{
    Libraries()
    {
        VFoundation::InitializeLibrary();
        VDSP::ConvertHelpers::InitializeClass();
        VDSP::InitializeLibrary();
        VDSP::RegisterStaticSelfTestEngines();
    }
};

void frameBlock (benchmark::State& state, int level)
{
    static Libraries libraries;
    const int voices = static_cast<int> (state.range (0));
    if (! VDSP::ProcessorRunsMathopsLevel (level))
    {
        state.SkipWithError ("the processor lacks this level");
        return;
    }
    std::unique_ptr<VDSP::IDSPRoot> root (VDSP::DSPRootFactory::NewDSPRoot (VDSP::DSPRootFactory::kSelfTestEngine, level));
    alignas (64) static float left[kBlock], right[kBlock];

    VDSP::SongInfo* info = root->GetSongInfo();
    info->Initialize (0, 32, kBlock, 96000.0f);
    info->SetSampleRate (48000.0f);
    info->SetBlockLength (kBlock, true);
    root->SetModFramework (true);
    root->InitializeSongInfo();
    root->PrepareForStreaming();
    root->SetVoiceCount (32);
    root->SetAudioOutPtr (0, right);
    root->SetAudioOutPtr (1, left);

    // Every modulation slot in use, so the matrix does its whole work.
    VDSP::ITransmod& m = *root->GetTransmod();
    for (int s = 0; s < m.GetModCount(); ++s)
    {
        m.SetModSourceIndex (0, s, s % 2 == 0 ? kLevelOut : kToneOut);
        m.SetModSourceIndex (1, s, kLevelOut);
    }
    root->SetModSources();
    root->SetParameter (kPitch, 0.4f);
    root->SetParameter (kLevel, 0.6f);
    root->SetParameterFastMod (0, kPitch, 0.3f);
    root->SetParameterFastMod (1, kLevel, 0.2f);

    for (auto _ : state)
    {
        // The highest active voice picks the bucket; the frame's voice
        // summing rewrites the activity of the block, so it is set each time.
        for (int v = 0; v < info->m_maxVoices; ++v)
            info->m_voiceActivity[v] = v < voices ? 1.0f : 0.0f;
        root->ProcessNodes();
        benchmark::DoNotOptimize (left[0]);
    }
    state.SetItemsProcessed (state.iterations() * kBlock);
    state.SetLabel (std::to_string (voices) + " voices, " + std::to_string (kBlock) + "-sample block");
}

void frameSSE2 (benchmark::State& s) { frameBlock (s, 1); }
void frameSSE41 (benchmark::State& s) { frameBlock (s, 2); }
void frameAVX (benchmark::State& s) { frameBlock (s, 3); }
void frameFMA (benchmark::State& s) { frameBlock (s, 4); }
} // namespace

#define KAVI_FRAME_BUCKETS Arg (1)->Arg (4)->Arg (8)->Arg (16)->Arg (32)
BENCHMARK (frameSSE2)->KAVI_FRAME_BUCKETS;
BENCHMARK (frameSSE41)->KAVI_FRAME_BUCKETS;
BENCHMARK (frameAVX)->KAVI_FRAME_BUCKETS;
BENCHMARK (frameFMA)->KAVI_FRAME_BUCKETS;

BENCHMARK_MAIN();
