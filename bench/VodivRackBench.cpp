// What one stereo block costs in an effect rack at 48 kHz: empty, and with a
// compressor, filter and reverb whose parameters follow an LFO and a macro.

#include <benchmark/benchmark.h>

#include "kavi_vodiv_core/VodivAudioProcessor.h"

namespace
{
using namespace kavi::vodiv;

void rackBlock (benchmark::State& state, bool withEffects)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = (int) state.range (0);
    VodivAudioProcessor rack;
    auto& model = rack.getModel();

    if (withEffects)
    {
        model.getChain().replaceSlots ({ { "kaviCompressor", {}, {}, 0 }, { "kaviFilter", {}, {}, 0 }, { "kaviReverb", {}, {}, 0 } });
        for (auto& [slot, nodeId] : model.getChain().getSlots())
        {
            for (auto* map : { &model.getLfos().getMap (0), &model.getMacros().getMap (0) })
            {
                const ParamID key { nodeId, slot->getParameters()[1]->getId() };
                map->add (key);
                map->find (key)->setAmplitude (0.3f);
                map->find (key)->setEnabled (true);
            }
        }
    }

    rack.setPlayConfigDetails (2, 2, 48000.0, blockSize);
    rack.prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> source (2, blockSize), buffer (2, blockSize);
    juce::Random random (1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            source.setSample (ch, i, random.nextFloat() - 0.5f);

    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.makeCopyOf (source, true);
        rack.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void emptyRack (benchmark::State& state) { rackBlock (state, false); }
void modulatedRack (benchmark::State& state) { rackBlock (state, true); }
} // namespace

BENCHMARK (emptyRack)->Arg (64)->Arg (512);
BENCHMARK (modulatedRack)->Arg (64)->Arg (512);

BENCHMARK_MAIN();
