#pragma once

// Chops a stereo signal in time with the host on the steps of a fixed on/off
// pattern, one tempo division per step, blended with the input by a mix.

#include "kavi_audio_effects/AudioEffectProcessor.h"
#include "kavi_audio_effects/EffectParameters.h"
#include "kavi_audio_effects/rhythmGate/RhythmGate.h"
#include "kavi_audio_effects/rhythmGate/RhythmGateParameters.h"

namespace kavi::rhythmGate
{
class PluginProcessor : public AudioEffectProcessor
{
public:
    explicit PluginProcessor (juce::UndoManager* undoManager = nullptr);
    ~PluginProcessor() override;

    const juce::String getName() const override { return "kaviRhythmGate"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void reset() override;

    const std::vector<NamedControlKind>& getControlLayout() const override;
    ModdableParameterManager& getModProcessorParameters() const override { return parameters; }
    void setBypassed (bool) override {}

    const RhythmGate& getGate() const noexcept { return gate; }

    /** The note length of a tempo division index, in whole notes. */
    static float noteLengthOfDivision (int index) noexcept;

private:
    void updateTempo();
    void applyParameterChanges();
    void processSegment (juce::AudioBuffer<float>&, int start, int numSamples, int numChannels);
    void updateStepTiming (float noteLength);
    void changePattern();
    void realign (float noteLength);

    RhythmGate gate;
    mutable effects::Parameters<Parameter::Kind> parameters;
    int timeSigNumerator = 4, timeSigDenominator = 4;
    float tempo = 120.0f;
    double ppqPosition = 0.0;
    bool hostPlaying = false;
    bool wasPlaying = false;
    float sampleRate = 44100.0f;
    double lastSampleRate = 0.0;
    int lastBlockSize = 0;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixSmoother;
    juce::AudioBuffer<float> gatedBuffer;

    static constexpr int chunkLength = 100;
};
} // namespace kavi::rhythmGate
