#pragma once

// The effect rack "internal:vodiv": a dry copy of the input, a ramped active
// gain into the chain, the chain run in 100-sample sub-blocks under the
// model's state lock with the modulation handed over after each, and a
// ramped wet/dry mix.

#include "kavi_vodiv_core/VodivModel.h"

namespace kavi::vodiv
{
/** Turns master wet, dry and active into the wet and dry gains. */
class Mixer
{
public:
    /** Finds the master wet, dry and active parameters (message thread). */
    void setParameters (const Parameters* p);
    std::pair<float, float> computeWetDry() const noexcept;

private:
    const ModdableParameter* wet = nullptr;
    const ModdableParameter* dry = nullptr;
    const ModdableParameter* active = nullptr;
};

class VodivAudioProcessor : public juce::AudioProcessor
{
public:
    static const juce::String name;

    explicit VodivAudioProcessor (VodivModel::Memories = VodivModel::Memories::none);
    ~VodivAudioProcessor() override;

    const juce::String getName() const override { return name; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    /** Back to the state of a fresh start (the sources, the sub-block grid and
        every effect's memory), so that each render of a session sounds the same. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;
    void setPlayHead (juce::AudioPlayHead*) override;

    /** 1 while "Master Active" is 0 (the rack runs), 0 when it is 1. */
    float getActiveLevel() const noexcept;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    /** The preset document with a fresh uuid, as XML text. */
    void getStateInformation (juce::MemoryBlock&) override;
    /** State from a host: XML text or binary XML. Data that names a file is
        refused (logged), since a host's saved state must not make the
        plug-in read files. Off the message thread the restore is posted
        there. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** State from the plug-in's own callers (a preset chosen in the
        library): as setStateInformation, and the data may also be the path
        of a ".vodiv" file. */
    void setStateFromPlugin (const void* data, int sizeInBytes);

    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsDoublePrecisionProcessing() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    VodivModel& getModel() noexcept { return model; }

private:
    void processChunk (juce::AudioBuffer<float>&, juce::MidiBuffer&);
    void handOverModulation();
    void restore (std::unique_ptr<juce::XmlElement>);

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    juce::AudioBuffer<float> dryBuffer;
    VodivModel model;
    Mixer mixer;
    Smoother wetSmoother, drySmoother, activeLevelSmoother;
    std::atomic<juce::AudioPlayHead*> playHead { nullptr };
    ModdableParameter* activeParameter = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (VodivAudioProcessor)
};

/** A new effect rack, as the built-in plug-in catalogue creates it. */
std::unique_ptr<juce::AudioProcessor> createInstance();
} // namespace kavi::vodiv
