#pragma once

#include "kavi_internal_plugins/BasicPluginInstance.h"
#include "kavi_internal_plugins/PeakLimiter.h"

namespace kavi
{
/** The built-in limiter: every channel limited to a -1 dBFS threshold with a
    5 ms attack and 50 ms release, then soft clipped. No parameters. */
class LimiterAudioProcessor : public BasicPluginInstance
{
public:
    explicit LimiterAudioProcessor (const juce::PluginDescription& description);

    const juce::String getName() const override { return "Limiter"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    const dsp::MultiChannelPeakLimiter<float>& getLimiter() const noexcept { return limiter; }
    const dsp::ScratchBufferPool<float>& getPool() const noexcept { return pool; }

private:
    dsp::ScratchBufferPool<float> pool;
    dsp::MultiChannelPeakLimiter<float> limiter;
};
} // namespace kavi
