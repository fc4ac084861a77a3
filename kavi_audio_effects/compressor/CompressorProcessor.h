#pragma once

// Feed-forward peak compressor: a mono detector fed by the input or the
// sidechain, a hard-knee gain computer in decibels, input and output gain, a
// soft saturator, a dry/wet mix and a click-free on/off crossfade.

#include "kavi_audio_effects/AudioEffectProcessor.h"
#include "kavi_audio_effects/EffectParameters.h"
#include "kavi_audio_effects/compressor/CompressorParameters.h"

namespace kavi::compressor
{
class PluginProcessor : public AudioEffectProcessor
{
public:
    explicit PluginProcessor (juce::UndoManager* undoManager = nullptr);
    ~PluginProcessor() override;

    const juce::String getName() const override { return "kaviCompressor"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void reset() override;

    const std::vector<NamedControlKind>& getControlLayout() const override;
    ModdableParameterManager& getModProcessorParameters() const override { return parameters; }
    void setBypassed (bool) override {}
    double getSilenceHoldSeconds() const override { return 0.1; }
    /** The detector keeps releasing toward the threshold. */
    void skipSilentBlock (int numSamples) override;

    /** Detector level (linear) and the current gain-computer settings. */
    float getEnvelope() const noexcept { return envelope; }
    float getSlope() const noexcept { return slope; }
    float getThresholdLinear() const noexcept { return thresholdLinear; }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void recompute();
    void processSegment (juce::AudioBuffer<float>&, int start, int numSamples, int numChannels);
    static void applyGainRamp (float* a, float* b, int n, float& current, float target, float step);

    mutable effects::Parameters<Parameter::Kind> parameters;

    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float thresholdDecibels = -20.0f;
    float thresholdLinear = 0.25f;
    float slope = 0.25f;
    float envelope = 0.25f;
    float sampleRate = 44100.0f;
    juce::AudioBuffer<float> scratchBuffer { 3, chunkLength };
    juce::AudioBuffer<float> processedBuffer;
    float inputGainCurrent = 1.0f, inputGainTarget = 1.0f;
    float outputGainCurrent = 1.0f, outputGainTarget = 1.0f;
    Smoother mixSmoother;
    Smoother activeSmoother;
    double lastSampleRate = 0.0;
    int lastBlockSize = 0;

    static constexpr int chunkLength = 100;
    static constexpr int fadeSteps = 100;
};
} // namespace kavi::compressor
