// What one block costs in the delay, distortion, filter, XY filter and reverb
// effects at 48 kHz, with default settings and a steady noise input.

#include <benchmark/benchmark.h>

#include "kavi_audio_effects/delay/DelayProcessor.h"
#include "kavi_audio_effects/distortion/DistortionProcessor.h"
#include "kavi_audio_effects/filter/FilterProcessor.h"
#include "kavi_audio_effects/reverb/ReverbProcessor.h"
#include "kavi_audio_effects/xyfilter/XYFilterProcessor.h"

#include <memory>

namespace
{
template <typename Effect>
void processBlock (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    auto effect = std::make_unique<Effect>();
    effect->prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.5f * (2.0f * random.nextFloat() - 1.0f));
        state.ResumeTiming();
        effect->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void delayBlock (benchmark::State& s) { processBlock<kavi::delay::PluginProcessor> (s); }
void distortionBlock (benchmark::State& s) { processBlock<kavi::distortion::PluginProcessor> (s); }
void filterBlock (benchmark::State& s) { processBlock<kavi::filter::PluginProcessor> (s); }
void xyFilterBlock (benchmark::State& s) { processBlock<kavi::xyfilter::PluginProcessor> (s); }
void reverbBlock (benchmark::State& s) { processBlock<kavi::reverb::PluginProcessor> (s); }
} // namespace

BENCHMARK (delayBlock)->Arg (64)->Arg (512);
BENCHMARK (distortionBlock)->Arg (64)->Arg (512);
BENCHMARK (filterBlock)->Arg (64)->Arg (512);
BENCHMARK (xyFilterBlock)->Arg (64)->Arg (512);
BENCHMARK (reverbBlock)->Arg (64)->Arg (512);

BENCHMARK_MAIN();
