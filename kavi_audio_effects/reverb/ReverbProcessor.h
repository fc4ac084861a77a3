#pragma once

// Stereo algorithmic reverb: early reflections, a diffused late tail,
// damping, pre-delay, input and output drive and a dry/wet mix, with a
// click-free on/off crossfade. Runs at the host rate.

#include "kavi_audio_effects/AudioEffectProcessor.h"
#include "kavi_audio_effects/EffectParameters.h"
#include "kavi_audio_effects/plugins/EffectFrame.h"
#include "kavi_audio_effects/reverb/MorvantixReverb.h"
#include "kavi_audio_effects/reverb/ReverbParameters.h"

namespace kavi::reverb
{
class PluginProcessor : public AudioEffectProcessor
{
public:
    explicit PluginProcessor (juce::UndoManager* undoManager = nullptr);
    ~PluginProcessor() override;

    const juce::String getName() const override { return "kaviReverb"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void reset() override;

    const std::vector<NamedControlKind>& getControlLayout() const override;
    ModdableParameterManager& getModProcessorParameters() const override { return parameters; }
    void setBypassed (bool shouldBeBypassed) override { bypassed = shouldBeBypassed; }
    /** The late lines hold up to a second, the early taps about 0.7 s. */
    double getSilenceHoldSeconds() const override { return 1.0; }
    void skipSilentBlock (int numSamples) override;

    const MorvantixReverb& getEngine() const noexcept { return engine; }
    /** Seeds the late lines' modulation rates chosen by the next prepare, for
        renders that must repeat exactly. */
    void setRandomSeed (int64_t seed) noexcept { engine.core.setRandomSeed (seed); }

private:
    void applySettings();

    mutable effects::Parameters<Parameter::Kind> parameters;
    MorvantixReverb engine;
    timetone::LinearSmoother mixSmoother;
    double lastSampleRate = 0.0;
    int lastBlockSize = 0;
    timetone::LinearSmoother activeFade;
    bool needsReset = true;
    juce::AudioBuffer<float> wetBuffer;
    bool bypassed = false;
};
} // namespace kavi::reverb
