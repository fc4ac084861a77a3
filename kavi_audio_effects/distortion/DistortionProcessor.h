#pragma once

// Distortion with 25 types at twice the host rate: input gain, the type's
// curve with a smoothed drive, a DC blocker, 24 dB low-pass and high-pass
// ladders, output gain and a dry/wet mix, with a click-free on/off crossfade.

#include "kavi_audio_effects/AudioEffectProcessor.h"
#include "kavi_audio_effects/EffectParameters.h"
#include "kavi_audio_effects/distortion/DistortionParameters.h"
#include "kavi_audio_effects/distortion/DistortionStages.h"
#include "kavi_audio_effects/plugins/EffectFrame.h"
#include "kavi_audio_effects/plugins/SaturatingLadder.h"

namespace kavi::distortion
{
class PluginProcessor : public AudioEffectProcessor
{
public:
    explicit PluginProcessor (juce::UndoManager* undoManager = nullptr);
    ~PluginProcessor() override;

    const juce::String getName() const override { return "kaviDistortion"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void reset() override;
    /** Nothing in it runs on without audio. */
    double getSilenceHoldSeconds() const override { return 0.1; }

    const std::vector<NamedControlKind>& getControlLayout() const override;
    ModdableParameterManager& getModProcessorParameters() const override { return parameters; }
    void setBypassed (bool shouldBeBypassed) override { bypassed = shouldBeBypassed; }

    /** Runs one distortion type over a chunk in place (both channels), the
        drive moving from `driveCurrent` to `driveTarget`. */
    void distortChunk (float* left, float* right, int numSamples);

    int typeIndex = 0;
    float driveTarget = 0.0f;
    float driveCurrent = 0.0f;

private:
    void processSegment (juce::AudioBuffer<float>&, int start, int numSamples);
    void readParameters();
    /** The parameters read, the ladders cleared and every ramp at its target. */
    void startAtParameters();

    mutable effects::Parameters<Parameter::Kind> parameters;
    juce::AudioBuffer<float> scratchBuffer { 2, 100 };
    float dcBlockCoefficient = 0.0f;
    float dcBlockState[2] { 0.0f, 0.0f };
    float holdValue[2] { 0.0f, 0.0f };
    float holdPhase = 0.0f;
    RectifyDistortion halfRectifier { 1.0f };
    RectifyDistortion differentialRectifier { 19.0f };
    TubeSaturator tube;
    plugins::SaturatingLadder lowPassLadder;
    plugins::SaturatingLadder highPassLadder;
    float inputGainCurrent = 1.0f, inputGainTarget = 1.0f;
    float outputGainCurrent = 1.0f, outputGainTarget = 1.0f;
    timetone::LinearSmoother mixSmoother;
    timetone::LinearSmoother activeSmoother;
    std::unique_ptr<timetone::StereoOversampler> oversampling;
    double lastSampleRate = 0.0;
    int lastBlockSize = 0;
    bool bypassed = false;
};
} // namespace kavi::distortion
