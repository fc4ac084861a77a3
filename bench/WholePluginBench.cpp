// The whole instance as a host drives it: the default chain with the drum
// engine, the four effect racks and the volume stage, with the user's
// installed content (run ./scripts/demo.sh first for the factory kit).
//
//   build/bench/kavi_whole_plugin_bench
//
// Counters: "load" is processor time per second of audio (below 1 runs in
// real time), "time_per_sample" and "time_per_voice_sample" per stereo frame.
// "dense": every sixteenth note at 120 bpm strikes all sixteen pads, so
// sixteen parts sound all the time; "silent": no notes (quiet parts are
// skipped, so this is the cost of the chain around them).

#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int samplesPerSixteenth = 6000; // 120 bpm

/** One instance for all runs, built once its chain is ready. */
OstrelPluginProcessor& instance()
{
    static std::unique_ptr<OstrelPluginProcessor> processor = [] {
        auto p = std::make_unique<OstrelPluginProcessor>();
        auto& chain = p->getCoreDependencies().pluginChain;
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while (! (chain.getBuildState() == kavi::PluginChain::connected && ! chain.isUpdatePending())
               && juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        return p;
    }();
    return *processor;
}

void render (benchmark::State& state, bool dense)
{
    const int blockSize = (int) state.range (0);
    auto& processor = instance();
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = 0, samples = 0;
    for (auto _ : state)
    {
        midi.clear();
        if (dense)
            for (int i = 0; i < blockSize; ++i)
                if ((position + i) % samplesPerSixteenth == 0)
                    for (int note = 36; note < 52; ++note)
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), i);
        buffer.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        position += blockSize;
        samples += blockSize;
    }
    processor.releaseResources();
    const double audioSeconds = (double) samples / sampleRate;
    // Inverted rates: processor time per unit. "load" is the share of one
    // core that real time takes (1.0 = exactly real time).
    const auto perUnit = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["load"] = benchmark::Counter (audioSeconds, perUnit);
    state.counters["time_per_sample"] = benchmark::Counter ((double) samples, perUnit);
    if (dense)
        state.counters["time_per_voice_sample"] = benchmark::Counter ((double) samples * 16.0, perUnit);
}

void BM_WholePluginDenseSixteenPads (benchmark::State& state) { render (state, true); }
void BM_WholePluginSilent (benchmark::State& state) { render (state, false); }
} // namespace

BENCHMARK (BM_WholePluginDenseSixteenPads)->Arg (64)->Arg (512)->Arg (4096)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_WholePluginSilent)->Arg (64)->Arg (512)->Arg (4096)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
