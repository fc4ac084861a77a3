#pragma once

// Stereo echo with three delay models, free or tempo-synced time, ping-pong,
// cross-feedback, feedback filters and drive, a trails switch and a dry/wet
// mix, run at twice the host rate with a click-free on/off crossfade.

#include "kavi_audio_effects/AudioEffectProcessor.h"
#include "kavi_audio_effects/EffectParameters.h"
#include "kavi_audio_effects/delay/DelayParameters.h"
#include "kavi_audio_effects/delay/MorvantixDelay.h"
#include "kavi_audio_effects/plugins/EffectFrame.h"

namespace kavi::delay
{
class PluginProcessor : public AudioEffectProcessor
{
public:
    explicit PluginProcessor (juce::UndoManager* undoManager = nullptr);
    ~PluginProcessor() override;

    const juce::String getName() const override { return "kaviDelay"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void reset() override;

    void setState (ModdableParameterManager::StoredState) override;
    const std::vector<NamedControlKind>& getControlLayout() const override;
    ModdableParameterManager& getModProcessorParameters() const override { return parameters; }
    void setBypassed (bool shouldBeBypassed) override { bypassed = shouldBeBypassed; }

    /** Delay time in ms when free, and the division index when synced. */
    static const juce::NormalisableRange<float>& freeTimeRange() { return Parameter::freeTimeRange(); }
    static const juce::NormalisableRange<float>& syncTimeRange() { return Parameter::syncTimeRange(); }

    /** The eighteen parameters in their build order. */
    ModdableParameterManager::ParameterList constructParameters() const;

    /** Rewrites a stored tree of the older layout, in which the delay was
        always synced and "delayTime" held the division index itself. */
    static juce::ValueTree upgradeStoredTree (juce::ValueTree tree);

    /** The delay time in ms for a `delayTime` value, a `sync` value and the
        host's tempo and time-signature denominator. */
    static float delayTimeMs (float timeValue, float syncValue, float bpm, int denominator) noexcept;

    const MorvantixDelay::Settings& getSettings() const noexcept { return settings; }
    const MorvantixDelay& getEngine() const noexcept { return engine; }
    float getTrailsGate() const noexcept { return trailsGate; }

private:
    void processSegment (juce::AudioBuffer<float>&, int start, int numSamples);
    void updateSettings();
    void raiseEngineFlags() noexcept;

    mutable effects::Parameters<Parameter::Kind> parameters;
    MorvantixDelay::Settings settings;
    int timeSigNumerator = 4, timeSigDenominator = 4;
    float tempo = 120.0f;
    float trailsGate = 1.0f;
    float trailsGateTarget = 1.0f;
    MorvantixDelay engine;
    std::unique_ptr<timetone::StereoOversampler> oversampling;
    juce::AudioBuffer<float> scratchBuffer { 2, 100 };
    double lastSampleRate = 0.0;
    int lastBlockSize = 0;
    bool wasPlaying = false;
    timetone::LinearSmoother activeSmoother;
    bool wasProcessing = true;
    bool bypassed = false;
};
} // namespace kavi::delay
