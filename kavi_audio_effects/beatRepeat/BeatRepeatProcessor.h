#pragma once

// Captures a slice of the input one tempo division long, starting on the next
// grid line of that division after "active" goes on, and repeats it while the
// effect stays engaged.

#include "kavi_audio_effects/AudioEffectProcessor.h"
#include "kavi_audio_effects/EffectParameters.h"
#include "kavi_audio_effects/beatRepeat/BeatRepeatParameters.h"
#include "kavi_audio_effects/beatRepeat/BeatRepeatStates.h"

namespace kavi::beatRepeat
{
class PluginProcessor : public AudioEffectProcessor
{
public:
    explicit PluginProcessor (juce::UndoManager* undoManager = nullptr);
    ~PluginProcessor() override;

    const juce::String getName() const override { return "kaviBeatRepeat"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    /** Back to passing through, forgetting what was recorded, with the
        actions armed again from the parameters. */
    void reset() override;

    const std::vector<NamedControlKind>& getControlLayout() const override;
    ModdableParameterManager& getModProcessorParameters() const override { return parameters; }
    void setBypassed (bool) override {}

    /** Grid spacing of the current repeat time, in quarter notes. */
    float computeRepeatTimeInQuarterNotes() const;
    /** Loop length of the current repeat time at the host tempo, in samples. */
    int computeNumberOfSamplesForTempo() const;

    bool isLooping() const noexcept { return currentState == &loopingState; }
    bool isCrossfading() const noexcept { return currentState == &mixingState; }
    const LoopingState& getLoopingState() const noexcept { return loopingState; }
    int getRecordLength() const noexcept { return recordBuffers.length; }

private:
    enum class Action
    {
        start,
        length
    };

    float noteLength() const;
    void updateParameters();
    bool gridLineIn (double grid, int offset, int numSamples) const;
    void runAction (Action);

    mutable effects::Parameters<Parameter::Kind> parameters;
    juce::AudioBuffer<float> wetBuffer { 2, chunkLength };
    float sampleRate = 0.0f;
    RecordBuffers recordBuffers;
    LoopingState loopingState;
    PassthroughState passthroughState;
    MixingState mixingState;
    LooperState* currentState = &passthroughState;
    int timeSigNumerator = 4, timeSigDenominator = 4;
    float tempo = 120.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixSmoother;
    double startActionGrid = 1.0;
    bool startActionArmed = false;
    double lengthActionGrid = 1.0;
    bool lengthActionArmed = false;

    static constexpr int chunkLength = 100;
    static constexpr int switchFadeLength = 128;
};
} // namespace kavi::beatRepeat
