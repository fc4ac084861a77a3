// What the audio thread pays for the framework utilities it touches each
// block: announcing a MIDI buffer through the spin-lock signal, moving
// messages through the bridge FIFO, and the volume stage's loudness lookup.

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "kavi_core_framework/dsp/LinearLoudnessCurve.h"
#include "kavi_core_framework/fifo/BridgeMessageFifo.h"
#include "kavi_core_framework/signals/PolicyMulticallback.h"

namespace
{
void spinSignalCall (benchmark::State& state)
{
    kavi::PolicyMulticallback<kavi::detail::SpinLockPolicy, const juce::MidiBuffer&> signal;
    std::vector<kavi::ScopedConnection> connections;
    int received = 0;
    for (int i = 0; i < state.range (0); ++i)
        connections.emplace_back (signal.connect ([&received] (const juce::MidiBuffer& buffer) { received += buffer.getNumEvents(); }));

    juce::MidiBuffer buffer;
    buffer.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
    for (auto _ : state)
        signal (buffer);
    benchmark::DoNotOptimize (received);
}
BENCHMARK (spinSignalCall)->Arg (1)->Arg (4);

void bridgeFifoRoundTrip (benchmark::State& state)
{
    using Fifo = kavi::BridgeMessageFifo<unsigned long, juce::MidiMessage>;
    Fifo fifo (512);
    const auto batch = static_cast<std::size_t> (state.range (0));
    juce::Array<Fifo::Message> out, in;
    for (std::size_t i = 0; i < batch; ++i)
        out.add ({ 0, juce::MidiMessage::noteOn (1, 36 + (int) (i % 16), 0.8f) });
    in.ensureStorageAllocated ((int) batch);

    for (auto _ : state)
    {
        fifo.addToFifo (out, batch);
        benchmark::DoNotOptimize (fifo.readFromFifo (in, batch));
    }
    state.SetItemsProcessed (state.iterations() * (int64_t) batch);
}
BENCHMARK (bridgeFifoRoundTrip)->Arg (1)->Arg (64);

void loudnessLookup (benchmark::State& state)
{
    float x = 0.0f;
    float sum = 0.0f;
    for (auto _ : state)
    {
        sum += kavi::dsp::linearLoudnessCurve<float, 128> (x);
        x = x >= 1.0f ? 0.0f : x + 0.001f;
    }
    benchmark::DoNotOptimize (sum);
}
BENCHMARK (loudnessLookup);
} // namespace

BENCHMARK_MAIN();
