#pragma once

// Imitates a tape machine whose motor is switched off: while "active" is on,
// the recent input plays back at a speed that falls (or, reversed, speeds up
// backwards) until the output fades to silence.

#include "kavi_audio_effects/AudioEffectProcessor.h"
#include "kavi_audio_effects/EffectParameters.h"
#include "kavi_audio_effects/tapeStop/TapeStopParameters.h"
#include "kavi_audio_effects/tapeStop/TapeStopStates.h"

namespace kavi::tapeStop
{
class PluginProcessor : public AudioEffectProcessor
{
public:
    explicit PluginProcessor (juce::UndoManager* undoManager = nullptr);
    ~PluginProcessor() override;

    const juce::String getName() const override { return "kaviTapeStop"; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    /** Forgets what was recorded and passes through, with "active" applied
        again at the next block. */
    void reset() override;

    const std::vector<NamedControlKind>& getControlLayout() const override;
    ModdableParameterManager& getModProcessorParameters() const override { return parameters; }
    void setBypassed (bool) override {}

    bool isStopping() const noexcept { return currentState == &stoppingState; }
    bool isCrossfading() const noexcept { return currentState == &mixingState; }
    const StoppingState& getStoppingState() const noexcept { return stoppingState; }
    int getRecordLength() const noexcept { return recordBuffers.length; }

private:
    void activate();

    mutable effects::Parameters<Parameter::Kind> parameters;
    float sampleRate = 0.0f;
    RecordBuffers recordBuffers;
    int writePosition = 0;
    StoppingState stoppingState;
    PassthroughState passthroughState;
    MixingState mixingState;
    TapestopState* currentState = &passthroughState;

    static constexpr int chunkLength = 100;
    static constexpr int switchFadeLength = 128;
};
} // namespace kavi::tapeStop
