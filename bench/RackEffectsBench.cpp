// What one stereo block costs in each effect of the four start-up racks, set
// as the factory rack presets set them, at 48 kHz: the reverb ("Drum Room"),
// the distortion and compressor ("Tape Glue"), the filter with its LFO on
// the cutoff ("Filter Sweep"), the beat repeat and tape stop ("Beat
// Glitch"). The input is a drum-like loop (hits of decaying noise over a low
// sine, with quiet stretches), so that the effects work as they do in the
// plug-in; each block copies the next stretch of it in (part of the time).
//
//   taskset -c 3 build/bench/kavi_rack_effects_bench

#include <benchmark/benchmark.h>

#include "bench/PlayingHead.h"

#include "kavi_audio_effects/beatRepeat/BeatRepeatProcessor.h"
#include "kavi_audio_effects/compressor/CompressorProcessor.h"
#include "kavi_audio_effects/distortion/DistortionProcessor.h"
#include "kavi_audio_effects/filter/FilterProcessor.h"
#include "kavi_audio_effects/reverb/ReverbProcessor.h"
#include "kavi_audio_effects/tapeStop/TapeStopProcessor.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int loopLength = 48000;

using kavi::bench::PlayingHead;

/** One second: a hit every sixteenth at 120 bpm, of varying strength. */
juce::AudioBuffer<float> drumLoop()
{
    juce::AudioBuffer<float> loop (2, loopLength);
    juce::Random random (3);
    const float strengths[] = { 1.0f, 0.2f, 0.5f, 0.1f, 0.8f, 0.0f, 0.4f, 0.2f };
    for (int i = 0; i < loopLength; ++i)
    {
        const int hit = i / 6000;
        const float t = static_cast<float> (i % 6000) / static_cast<float> (sampleRate);
        const float body = std::sin (2.0f * 3.14159265f * 60.0f * t) * std::exp (-t * 30.0f);
        for (int ch = 0; ch < 2; ++ch)
            loop.setSample (ch, i, strengths[hit % 8] * (0.6f * body + 0.4f * (2.0f * random.nextFloat() - 1.0f) * std::exp (-t * 80.0f)));
    }
    return loop;
}

using Settings = std::vector<std::pair<const char*, float>>;

template <typename Effect>
void rackEffect (benchmark::State& state, Settings settings)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = static_cast<int> (state.range (0));
    auto effect = std::make_unique<Effect>();
    PlayingHead head;
    effect->setPlayHead (&head);
    for (const auto& [id, plain] : settings)
        if (auto* p = effect->getModProcessorParameters().getParameter (id))
            p->setValueNotifyingHost (p->getNormalisableRange().convertTo0to1 (plain));
    effect->prepareToPlay (sampleRate, blockSize);

    const auto loop = drumLoop();
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, loop.getSample (ch, (position + i) % loopLength));
        position = (position + blockSize) % loopLength;
        effect->processBlock (buffer, midi);
        head.ppq += blockSize * 2.0 / sampleRate;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void reverb (benchmark::State& s)
{
    rackEffect<kavi::reverb::PluginProcessor> (s, { { "roomSize", 0.3f }, { "decay", 0.25f }, { "density", 0.7f }, { "mix", 0.15f } });
}
void distortion (benchmark::State& s)
{
    rackEffect<kavi::distortion::PluginProcessor> (s, { { "drive", 0.2f }, { "inputGain", 0.5f }, { "outputGain", 0.5f }, { "mix", 0.25f } });
}
void compressor (benchmark::State& s)
{
    rackEffect<kavi::compressor::PluginProcessor> (s, { { "ratio", 0.3f }, { "threshold", -18.0f }, { "mix", 0.5f } });
}
void filter (benchmark::State& s)
{
    rackEffect<kavi::filter::PluginProcessor> (s, { { "cutoff", 0.9f }, { "resonance", 0.2f }, { "lfoDepth", 0.1f }, { "mix", 1.0f } });
}
void beatRepeat (benchmark::State& s)
{
    rackEffect<kavi::beatRepeat::PluginProcessor> (s, { { "repeatTime", 11.0f }, { "mix", 1.0f }, { "active", 0.0f } });
}
void tapeStop (benchmark::State& s) { rackEffect<kavi::tapeStop::PluginProcessor> (s, {}); }
} // namespace

BENCHMARK (reverb)->Arg (64)->Arg (512);
BENCHMARK (distortion)->Arg (64)->Arg (512);
BENCHMARK (compressor)->Arg (64)->Arg (512);
BENCHMARK (filter)->Arg (64)->Arg (512);
BENCHMARK (beatRepeat)->Arg (64)->Arg (512);
BENCHMARK (tapeStop)->Arg (64)->Arg (512);

BENCHMARK_MAIN();
