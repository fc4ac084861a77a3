// The whole instance on the audio thread, with the default kit and the four
// start-up racks: nothing allocates while it plays, also while a host
// automates its parameters, and silence costs nothing: quiet pads and rack
// effects are skipped, a new note wakes its pad on its exact sample.

#include "tools/factory_content/tests/ContentFixture.h"

#include "synth_engine/SynthWendrimMulti.h"
#include "synth_engine/VIAudioEffectX.h"
#include "tests/support/CountingAllocator.h"

#include <cmath>

using namespace kavi;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int sixteenth = 6000; // 120 bpm

struct Instance
{
    Instance()
    {
        EXPECT_TRUE (installed);
        started = factory::fixture::waitUntilStarted (processor);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Renders n samples; every sixteenth strikes the given notes (a note-off half a sixteenth later). */
    juce::AudioBuffer<float> render (int n, std::initializer_list<int> notes = {})
    {
        juce::AudioBuffer<float> result (2, n);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (8192);
        for (int start = 0; start < n; start += blockSize)
        {
            const int m = std::min (blockSize, n - start);
            midi.clear();
            for (int i = 0; i < m; ++i)
            {
                const auto t = position + i;
                for (int note : notes)
                {
                    if (t % sixteenth == 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), i);
                    else if (t % sixteenth == sixteenth / 2)
                        midi.addEvent (juce::MidiMessage::noteOff (1, note), i);
                }
            }
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, m);
            block.clear();
            processor.processBlock (block, midi);
            for (int c = 0; c < 2; ++c)
                result.copyFrom (c, start, block, c, 0, m);
            position += m;
        }
        return result;
    }

    SynthEngine::SynthWendrimMulti* engine()
    {
        auto* p = processor.getCoreDependencies().synthChainArranger.getSynthProcessor();
        if (auto* wrapper = dynamic_cast<PluginWrapper*> (p))
            p = wrapper->getWrappedProcessor();
        auto* instance = dynamic_cast<juce::AudioPluginInstance*> (p);
        auto* effect = instance != nullptr ? static_cast<AEffect*> (instance->getPlatformSpecificData()) : nullptr;
        return static_cast<SynthEngine::SynthWendrimMulti*> (DIZeruv::VIAudioEffectX::fromEffect (effect));
    }

    const bool installed = factory::fixture::installOnce().ok(); // before the instance starts
    OstrelPluginProcessor processor;
    bool started = false;
    juce::int64 position = 0;
};

int firstSampleAbove (const juce::AudioBuffer<float>& audio, float level)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        if (std::abs (audio.getSample (0, i)) > level || std::abs (audio.getSample (1, i)) > level)
            return i;
    return -1;
}
} // namespace

TEST (AudioThread, AMinuteOfDenseSixteenPadsAllocatesNothingAfterTheFirstSecond)
{
    Instance instance;
    ASSERT_TRUE (instance.started);
    const std::initializer_list<int> allPads { 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51 };
    instance.render ((int) sampleRate, allPads);

    kavi::test::startCountingAllocations();
    const auto audio = instance.render ((int) (60 * sampleRate), allPads);
    EXPECT_EQ (kavi::test::stopCountingAllocations(), 0);
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.01f);
}

TEST (AudioThread, ASilentInstanceSkipsItsPadsAndRackEffectsAndANoteWakesItsPadOnItsSample)
{
    Instance instance;
    ASSERT_TRUE (instance.started);
    auto* engine = instance.engine();
    ASSERT_NE (engine, nullptr);
    auto racks = factory::fixture::racksOf (instance.processor);
    ASSERT_EQ (racks.size(), 4u);

    // A hit, then silence: the pads and the racks' effects fall asleep once
    // the tails (the reverb's among them) have died away.
    instance.render (sixteenth, { 38 });
    instance.render ((int) (4 * sampleRate));
    for (int pad = 0; pad < 16; ++pad)
        EXPECT_TRUE (engine->Adaptor (pad)->IsAsleep()) << "pad " << pad;
    int sleeping = 0;
    for (auto* rack : racks)
        for (auto& [slot, node] : rack->getModel().getChain().getSlots())
            if (slot->getEffect().getSilenceHoldSeconds() > 0.0)
            {
                EXPECT_TRUE (slot->isAsleep()) << slot->getName();
                ++sleeping;
            }
    EXPECT_GE (sleeping, 4) << "the reverb, distortion, compressor and filter take part";

    // A note wakes its pad at once: nothing sounds before the note's sample
    // and the hit is there within the sub-block it starts (the adaptor's
    // own test shows the very sample); again after another long silence.
    auto noteAt = [&] (int offset)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 120), offset);
        instance.processor.processBlock (block, midi);
        EXPECT_FALSE (engine->Adaptor (0)->IsAsleep());
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOff (1, 36), 0);
        juce::AudioBuffer<float> rest (2, blockSize);
        rest.clear();
        instance.processor.processBlock (rest, midi);
        return firstSampleAbove (block, 1.0e-3f);
    };
    for (int offset : { 300, 100 })
    {
        instance.render ((int) (4 * sampleRate));
        ASSERT_TRUE (engine->Adaptor (0)->IsAsleep());
        const int onset = noteAt (offset);
        EXPECT_GE (onset, offset);
        EXPECT_LT (onset, offset + 32);
    }
}

TEST (AudioThread, HostParameterChangesBetweenBlocksAllocateNothing)
{
    // A host automating any of the instance's parameters while it plays:
    // each block after a change allocates nothing, and the sound stays finite.
    Instance instance;
    ASSERT_TRUE (instance.started);
    const std::initializer_list<int> pads { 36, 38, 42, 46 };
    instance.render ((int) sampleRate, pads);
    const auto parameters = instance.processor.getParameters();
    ASSERT_GT (parameters.size(), 0);
    juce::Random random (7);
    for (int b = 0; b < 4 * parameters.size(); ++b)
    {
        auto* parameter = parameters[b % parameters.size()];
        parameter->setValueNotifyingHost (random.nextFloat());
        kavi::test::startCountingAllocations();
        const auto audio = instance.render (blockSize, pads);
        ASSERT_EQ (kavi::test::stopCountingAllocations(), 0) << parameter->getName (64);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i))) << parameter->getName (64);
    }
}
