// The whole plug-in (default kit, the four start-up racks, volume stage) at
// every rate a host can choose, with fixed and with random block lengths:
// every output sample is finite and the groove sounds.

#include "tools/factory_content/tests/ContentFixture.h"

#include <cmath>

using namespace kavi;

namespace
{
struct Take
{
    juce::int64 nonFinite = 0;
    float peak = 0.0f;
};

/** Two bars of the sixteen pads, one per sixteenth at 120 bpm, and a second
    of tail, in blocks of `blockSize` (random lengths up to it when `variable`). */
Take playGroove (OstrelPluginProcessor& processor, double rate, int blockSize, bool variable)
{
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    // The chain finishes its preparation on the message thread, as in a host.
    factory::fixture::waitUntilStarted (processor);
    kavi::test::pumpFor (300);
    const auto sixteenth = (juce::int64) std::llround (rate * 0.125);
    const auto total = sixteenth * 32 + (juce::int64) rate;
    juce::Random random (2205);
    juce::AudioBuffer<float> buffer (2, blockSize);
    Take take;
    for (juce::int64 position = 0; position < total;)
    {
        const int n = (int) std::min<juce::int64> (variable ? 1 + random.nextInt (blockSize) : blockSize, total - position);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);
        block.clear();
        juce::MidiBuffer midi;
        // Each pad is held for half a sixteenth.
        for (juce::int64 step = 0; step < 32; ++step)
        {
            const int note = 36 + (int) (step % 16);
            const auto on = step * sixteenth, off = on + sixteenth / 2;
            if (on >= position && on < position + n)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), (int) (on - position));
            if (off >= position && off < position + n)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), (int) (off - position));
        }
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float x = block.getSample (c, i);
                if (! std::isfinite (x))
                    ++take.nonFinite;
                else
                    take.peak = std::max (take.peak, std::abs (x));
            }
        position += n;
    }
    processor.releaseResources();
    return take;
}
} // namespace

TEST (FactoryContentAtEveryRate, TheWholeChainStaysFiniteAndSounds)
{
    ASSERT_TRUE (factory::fixture::installOnce().ok()) << factory::fixture::installOnce().errors.joinIntoString ("\n");

    OstrelPluginProcessor processor;
    ASSERT_TRUE (factory::fixture::waitUntilStarted (processor));
    ASSERT_EQ (factory::fixture::racksOf (processor).size(), 4u);

    for (const double rate : { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0,
                               192000.0, 384000.0 })
        for (const bool variable : { false, true })
        {
            SCOPED_TRACE (juce::String (rate, 0) + " Hz, " + (variable ? "random blocks" : "blocks of 512"));
            const auto take = playGroove (processor, rate, 512, variable);
            EXPECT_EQ (take.nonFinite, 0);
            EXPECT_GT (take.peak, 0.01f) << "silent";
        }
}
