#pragma once

// One bipolar control sweeps a low-pass (below the middle) and a high-pass
// (above it) multi-model filter in series, after a drive stage, at twice the
// host rate, with a dry/wet mix and a click-free on/off crossfade.

#include "kavi_audio_effects/AudioEffectProcessor.h"
#include "kavi_audio_effects/EffectParameters.h"
#include "kavi_audio_effects/plugins/EffectFrame.h"
#include "kavi_audio_effects/plugins/MultiFilter.h"
#include "kavi_audio_effects/xyfilter/XYFilterParameters.h"

namespace kavi::xyfilter
{
class PluginProcessor : public AudioEffectProcessor
{
public:
    explicit PluginProcessor (juce::UndoManager* undoManager = nullptr);
    ~PluginProcessor() override;

    const juce::String getName() const override { return "kaviXYFilter"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void reset() override;

    const std::vector<NamedControlKind>& getControlLayout() const override;
    ModdableParameterManager& getModProcessorParameters() const override { return parameters; }
    void setBypassed (bool shouldBeBypassed) override { bypassed = shouldBeBypassed; }

    const plugins::MultiFilter& getLowPassFilter() const noexcept { return lowPassFilter; }
    const plugins::MultiFilter& getHighPassFilter() const noexcept { return highPassFilter; }

private:
    void processSegment (juce::AudioBuffer<float>&, int start, int numSamples);
    void updateSettings();

    mutable effects::Parameters<Parameter::Kind> parameters;
    float driveTarget = 0.0f;
    float drive = 0.0f;
    float dcBlockCoefficient = 0.0f;
    float dcBlockState[2] { 0.0f, 0.0f };
    plugins::MultiFilter lowPassFilter;
    plugins::MultiFilter highPassFilter;
    timetone::LinearSmoother mixSmoother;
    double lastSampleRate = 0.0;
    int lastBlockSize = 0;
    std::unique_ptr<timetone::StereoOversampler> oversampling;
    juce::AudioBuffer<float> scratchBuffer { 2, 100 };
    timetone::LinearSmoother activeSmoother;
    bool bypassed = false;
};
} // namespace kavi::xyfilter
