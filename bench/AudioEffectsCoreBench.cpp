// What one stereo block costs in the compressor, rhythm gate, beat repeat and
// tape stop effects, switched on and running, at 48 kHz.

#include <benchmark/benchmark.h>

#include "bench/PlayingHead.h"

#include "kavi_audio_effects/beatRepeat/BeatRepeatProcessor.h"
#include "kavi_audio_effects/compressor/CompressorProcessor.h"
#include "kavi_audio_effects/rhythmGate/RhythmGateProcessor.h"
#include "kavi_audio_effects/tapeStop/TapeStopProcessor.h"

namespace
{
using kavi::bench::PlayingHead;

template <typename Effect>
void processBlock (benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = (int) state.range (0);
    Effect effect;
    PlayingHead head;
    effect.setPlayHead (&head);
    effect.prepareToPlay (48000.0, blockSize);
    if (auto* active = effect.getModProcessorParameters().getParameter ("active"))
        active->setValueNotifyingHost (1.0f);

    juce::AudioBuffer<float> source (4, blockSize), buffer (4, blockSize);
    juce::Random random (1);
    for (int ch = 0; ch < 4; ++ch)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (ch, i, random.nextFloat() - 0.5f);

    // Each block starts from the same noise (the copy is part of the time).
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        effect.processBlock (buffer, midi);
        head.ppq += blockSize / 24000.0;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

BENCHMARK_TEMPLATE (processBlock, kavi::compressor::PluginProcessor)->Arg (64)->Arg (512);
BENCHMARK_TEMPLATE (processBlock, kavi::rhythmGate::PluginProcessor)->Arg (64)->Arg (512);
BENCHMARK_TEMPLATE (processBlock, kavi::beatRepeat::PluginProcessor)->Arg (64)->Arg (512);
BENCHMARK_TEMPLATE (processBlock, kavi::tapeStop::PluginProcessor)->Arg (64)->Arg (512);
} // namespace

BENCHMARK_MAIN();
