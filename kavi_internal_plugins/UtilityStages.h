#pragma once

#include "kavi_internal_plugins/BasicPluginInstance.h"
#include "kavi_internal_plugins/SimpleParameter.h"
#include "kavi_core_framework/dsp/LinearSmoothedValue.h"

#include <atomic>
#include <cstdint>

namespace kavi
{
/** Moves a stereo signal between left and right with a polynomial cosine pan
    law; the pan angle ramps over 10 ms. */
class StereoPanPlugin : public BasicPluginInstance
{
public:
    explicit StereoPanPlugin (const juce::PluginDescription& description);

    const juce::String getName() const override { return "StereoPan"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Gain of the pan law for an angle in radians (0 = full left channel). */
    static float panLaw (float angle) noexcept;

    static constexpr float halfPi = 1.5707964f;

private:
    dsp::LinearSmoothedValue<float> angle { halfPi * 0.5f, 0.01f, 1000.0f };
    std::atomic<float> pan { 0.5f };
};

/** Scales every channel by a loudness-curve gain of its "Volume" parameter
    (silence, unity at the default, up to twice the amplitude) and fades to a
    new gain over 50 ms. */
class VolumePlugin : public BasicPluginInstance
{
public:
    explicit VolumePlugin (const juce::PluginDescription& description);

    const juce::String getName() const override { return "Volume"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** 2 x the 128-point loudness curve of the value clamped to [0, 1]. */
    static float gainForValue (float value) noexcept;

    static constexpr float defaultValue = 0.66048f;

private:
    static void applyConstantGain (juce::AudioBuffer<float>& buffer, int start, int numSamples, float gain);

    float sampleRate = 1.0f;
    float rampSeconds = 0.05f;
    float currentGain = 1.0f;
    float targetGain = 1.0f;
    float step = 0.0f;
    uint32_t samplesLeft = 0;
    int32_t ramping = 0;
    std::atomic<float> requestedGain { 1.0f };
};
} // namespace kavi
