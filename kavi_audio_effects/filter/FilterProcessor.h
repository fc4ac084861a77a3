#pragma once

// A multi-model filter at twice the host rate with an input drive, a
// tempo-synced LFO on the cutoff, a dry/wet mix and a click-free on/off
// crossfade. Settings reach the filter once per control period of up to 200
// host samples.

#include "kavi_audio_effects/AudioEffectProcessor.h"
#include "kavi_audio_effects/EffectParameters.h"
#include "kavi_audio_effects/filter/FilterParameters.h"
#include "kavi_audio_effects/plugins/EffectFrame.h"
#include "kavi_audio_effects/plugins/MultiFilter.h"

namespace kavi::filter
{
class PluginProcessor : public AudioEffectProcessor
{
public:
    explicit PluginProcessor (juce::UndoManager* undoManager = nullptr);
    ~PluginProcessor() override;

    const juce::String getName() const override { return "kaviFilter"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void reset() override;

    const std::vector<NamedControlKind>& getControlLayout() const override;
    ModdableParameterManager& getModProcessorParameters() const override { return parameters; }
    void setBypassed (bool shouldBeBypassed) override { bypassed = shouldBeBypassed; }
    double getSilenceHoldSeconds() const override { return 0.1; }
    /** The LFO and the control updates run on; the filter memory stays. */
    void skipSilentBlock (int numSamples) override;

    /** The value of LFO shape `shapeIndex` at phase 0 <= phase < 1 (0 ... 1). */
    static float lfoShapeValue (int shapeIndex, double phase) noexcept;

    // Read by tests.
    float getLfoFrequency() const noexcept { return lfoFrequency; }
    double getLfoPhase() const noexcept { return lfoPhase; }
    int getLfoShapeIndex() const noexcept { return lfoShapeIndex; }
    int getCarrySamples() const noexcept { return carrySamples; }
    int getControlUpdateCount() const noexcept { return controlUpdates; }
    const plugins::MultiFilter& getFilter() const noexcept { return multiFilter; }

private:
    void processSegment (juce::AudioBuffer<float>&, int start, int numSamples);
    void processChunk (float* const* upsampled, int start, int count, int periodLeft);
    void runLfo (int count);
    void readHost();
    void controlUpdate();
    void computeLfoFrequency() noexcept;
    void realignLfoPhase() noexcept;

    mutable effects::Parameters<Parameter::Kind> parameters;
    float driveTarget = 0.0f;
    float drive = 0.0f;
    float dcBlockCoefficient = 0.0f;
    float dcBlockState[2] { 0.0f, 0.0f };
    plugins::MultiFilter multiFilter;
    int controlPeriod = 200;
    int carrySamples = 0; ///< samples left in the current control period
    float lfoPeak = 0.0f; ///< largest LFO value of the control period so far
    bool lfoPeakValid = false;
    float samplePeriod = 1.0f / 44100.0f;
    double lfoPhase = 0.0;
    int lfoShapeIndex = 0;
    float lfoFrequency = 1.0f;
    juce::AudioBuffer<float> lfoBuffer;
    timetone::LinearSmoother mixSmoother;
    int timeSigNumerator = 4, timeSigDenominator = 4;
    float tempo = 120.0f;
    bool wasPlaying = false;
    bool resyncPending = false;
    double positionPpq = 0.0;
    double lastSampleRate = 0.0;
    int lastBlockSize = 0;
    std::unique_ptr<timetone::StereoOversampler> oversampling;
    juce::AudioBuffer<float> scratchBuffer;
    timetone::LinearSmoother activeSmoother;
    bool bypassed = false;
    int controlUpdates = 0;
};
} // namespace kavi::filter
