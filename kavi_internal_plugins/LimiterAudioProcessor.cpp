#include "kavi_internal_plugins/LimiterAudioProcessor.h"

namespace kavi
{
LimiterAudioProcessor::LimiterAudioProcessor (const juce::PluginDescription& d) : BasicPluginInstance (d)
{
    pool.numBuffers = 2;
    pool.numSamples = 64;
    pool.updateParams();

    limiter.setPool (&pool);
    limiter.setNumChannels (2);

    // Channels are limited one after the other, so one lent buffer suffices.
    pool.numBuffers = 1;
    pool.updateParams();

    limiter.setThresholdDecibels (-1.0f);
    limiter.setAttackSeconds (0.005f);
    limiter.setReleaseSeconds (0.05f);
    limiter.setEnabled (true);

    enableAllBuses();
}

void LimiterAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);

    if (maximumBlockSize > 0 && static_cast<size_t> (maximumBlockSize) > pool.numSamples)
    {
        pool.numSamples = static_cast<size_t> (maximumBlockSize);
        pool.updateParams();
    }

    // Sized here so that processing the prepared layout allocates nothing.
    const int numChannels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());
    if (numChannels > 0)
        limiter.setNumChannels (numChannels);

    limiter.prepare (static_cast<float> (sampleRate));
}

void LimiterAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Only a host that breaks its prepared layout or block size gets here
    // with work to allocate.
    if (buffer.getNumChannels() != limiter.getNumChannels())
        limiter.setNumChannels (buffer.getNumChannels());

    if (static_cast<size_t> (buffer.getNumSamples()) > pool.numSamples)
    {
        pool.numSamples = static_cast<size_t> (buffer.getNumSamples());
        pool.updateParams();
    }

    limiter.process (buffer);
}
} // namespace kavi
