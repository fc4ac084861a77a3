#pragma once

// One slot of the rack's chain: the slot's effect followed by its
// post-output gain stage, with the list of the slot's modulatable parameters
// and its stored form.

#include "kavi_vodiv_core/EffectFactory.h"

#include <atomic>

namespace kavi::vodiv
{
/** The stored form of one chain slot. */
struct SlotState
{
    juce::String effectIdentifier;
    ModdableParameterManager::StoredState effectState;
    ModdableParameterManager::StoredState gainState;
    juce::uint32 nodeId = 0; ///< 0 asks the graph for a new one
};

/** The post-output gain stage: reads its "gain" parameter once per
    100-sample sub-block and ramps to it over 10 ms. Starts silent, so a new
    slot fades in. */
class GainEffect : public juce::AudioProcessor
{
public:
    static const juce::Identifier treeType;
    static constexpr int subBlockSize = 100;

    explicit GainEffect (juce::UndoManager*);

    const juce::String getName() const override { return "Gain"; }
    juce::StringArray getAlternateDisplayNames() const override { return {}; }
    void prepareToPlay (double sampleRate, int blockSize) override;
    /** The sub-block grid starts again; the gain stays where it is. */
    void reset() override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void setState (const ModdableParameterManager::StoredState&);

    /** Starts at the parameter's gain, with no ramp: a rack whose stream
        begins anew has nothing to fade its slots in from. (A slot added
        while the rack plays starts silent and fades in.) */
    void startAtParameterGain();
    /** Moves the gain ramp and the sub-block count on by n samples without
        audio, as processBlock would over silence. */
    void advance (int numSamples);
    /** The "gain" tree as binary XML; setStateInformation reads it back
        (also from a document that holds it as a child). */
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override;

    ModdableParameterManager& getManager() noexcept { return manager; }
    ModdableParameter& getGainParameter() const noexcept { return *manager.getParameters().front(); }

private:
    static BusesProperties stereoBuses();
    void applyGain (juce::AudioBuffer<float>&, int start, int numSamples);
    float parameterGain() const;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoother { 0.0f };
    ModdableParameterManager manager;
    int samplesLeftInSubBlock = 0;
    int rampLength = 0;
};

/** The effect and its gain stage; produces the slot's stored forms. */
class GainProcessor : public juce::AudioProcessor
{
public:
    GainProcessor (std::unique_ptr<AudioEffectProcessor> effect, juce::UndoManager*);

    /** Buses shaped like another processor's. */
    static BusesProperties mirrorBuses (const juce::AudioProcessor&);

    const juce::String getName() const override { return effect->getName(); }
    double getTailLengthSeconds() const override { return effect->getTailLengthSeconds(); }
    bool acceptsMidi() const override { return effect->acceptsMidi(); }
    bool producesMidi() const override { return effect->producesMidi(); }
    juce::AudioProcessorEditor* createEditor() override { return effect->createEditor(); }
    bool hasEditor() const override { return effect->hasEditor(); }
    int getNumPrograms() override { return effect->getNumPrograms(); }
    int getCurrentProgram() override { return effect->getCurrentProgram(); }
    void setCurrentProgram (int i) override { effect->setCurrentProgram (i); }
    const juce::String getProgramName (int i) override { return effect->getProgramName (i); }
    void changeProgramName (int i, const juce::String& n) override { effect->changeProgramName (i, n); }

    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;
    /** The effect and its gain stage start again from a clean state. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    /** The same for a caller that knows the input is all zeros (the silence
        a sleeping slot before this one wrote): it is not scanned again.
        True when the slot slept through the block and wrote silence to every
        output channel. */
    bool processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, bool inputIsSilent);
    bool canAddBus (bool) const override { return true; }
    bool canRemoveBus (bool) const override { return true; }
    void setPlayHead (juce::AudioPlayHead*) override;

    /** True once the slot's input and output have both stayed below
        -160 dBFS for its effect's silence hold: processBlock then skips the
        effect while the input stays that quiet and writes silence. */
    bool isAsleep() const noexcept { return holdSamples > 0 && quietInput >= holdSamples && quietOutput >= holdSamples; }

    /** The slot's stored form (node id left 0 for the chain to fill). */
    SlotState getState();
    /** A "Gain" element (effect identifier, gain tree, Base64 effect state) as binary XML. */
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void*, int) override {}

    AudioEffectProcessor& getEffect() const noexcept { return *effect; }
    GainEffect& getGainEffect() noexcept { return gainEffect; }

    std::unique_ptr<AudioEffectProcessor> effect;
    GainEffect gainEffect;
    std::vector<ModdableParameter*> parameters;

private:
    int holdSamples = 0; ///< 0: the effect is never skipped
    int quietInput = 0, quietOutput = 0;
};

/** The graph node of a slot. */
class ModProcessor : public juce::AudioProcessor
{
public:
    struct ProcessingLoad
    {
        double sampleRate = 0.0;
        double load = 0.0;
        double blockTime = 0.0;
        double peak = 0.0;
    };

    /** Builds the slot: the effect of the kind, its gain stage and the list
        of modulatable parameters, with buses mirroring the effect's. */
    ModProcessor (std::unique_ptr<AudioEffectProcessor> effect, juce::UndoManager*);

    const juce::String getName() const override { return gainProcessor.getName(); }
    double getTailLengthSeconds() const override { return gainProcessor.getTailLengthSeconds(); }
    bool acceptsMidi() const override { return gainProcessor.acceptsMidi(); }
    bool producesMidi() const override { return gainProcessor.producesMidi(); }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return gainProcessor.getNumPrograms(); }
    int getCurrentProgram() override { return gainProcessor.getCurrentProgram(); }
    void setCurrentProgram (int i) override { gainProcessor.setCurrentProgram (i); }
    const juce::String getProgramName (int i) override { return gainProcessor.getProgramName (i); }
    void changeProgramName (int i, const juce::String& n) override { gainProcessor.changeProgramName (i, n); }

    void prepareToPlay (double sampleRate, int blockSize) override { gainProcessor.prepareToPlay (sampleRate, blockSize); }
    void releaseResources() override { gainProcessor.releaseResources(); }
    void reset() override { gainProcessor.reset(); }
    void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer& m) override { gainProcessor.processBlock (b, m); }
    bool isAsleep() const noexcept { return gainProcessor.isAsleep(); }
    bool canAddBus (bool) const override { return true; }
    bool canRemoveBus (bool) const override { return true; }
    void setPlayHead (juce::AudioPlayHead*) override;

    void getStateInformation (juce::MemoryBlock& b) override { gainProcessor.getStateInformation (b); }
    void setStateInformation (const void*, int) override {}

    GainProcessor& getGainProcessor() noexcept { return gainProcessor; }
    AudioEffectProcessor& getEffect() const noexcept { return gainProcessor.getEffect(); }
    const std::vector<ModdableParameter*>& getParameters() const noexcept { return gainProcessor.parameters; }

    ProcessingLoad processingLoad;

private:
    GainProcessor gainProcessor;
};
} // namespace kavi::vodiv
