#pragma once

// The common base of the insert effects: fixed answers for what an insert
// effect does not use (programs, MIDI out, editor, tail), stored state as the
// XML text of the effect's parameter tree, and the operations through which
// the effect rack manages its effects.
//
// Conventions for the effects built on it:
// - processBlock sets flush-to-zero and denormals-are-zero for its duration
//   and restores the previous modes (juce::ScopedNoDenormals); an effect that
//   returns early because it is switched off leaves the modes alone.
// - Parameter values reach the audio thread only through the change flags of
//   effects::Parameters; nothing on the audio thread locks, allocates or waits.

#include "kavi_audio_effects/ModdableParameterManager.h"

#include <vector>

namespace kavi
{
/** One entry of an effect's control layout: the parameter id and how it is
    operated (0 continuous, 1 choice, 2 on/off switch). */
struct NamedControlKind
{
    juce::String name;
    int kind = 0;
};

class AudioEffectProcessor : public juce::AudioProcessor
{
public:
    /** Stereo "Input" and "Output" buses. */
    static BusesProperties getDefaultBusesProps();
    /** The same plus a stereo "Sidechain" input (channels 2 and 3 of the buffer). */
    static BusesProperties getDefaultBusesPropsWithSidechain();

    /** Main output mono or stereo, main input the same as the main output;
        other buses are not looked at. */
    static bool isMainLayoutSupported (const BusesLayout& layout);

    using juce::AudioProcessor::AudioProcessor;

    void releaseResources() override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    /** The parameter tree as XML text. */
    void getStateInformation (juce::MemoryBlock& destination) override;
    /** XML text, binary XML or the path of an XML file; every child whose
        "id" names one of this effect's parameters is applied. Unreadable data
        changes nothing. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Main buses only, as isMainLayoutSupported. */
    bool isBusesLayoutSupported (const BusesLayout& layout) const override { return isMainLayoutSupported (layout); }

    /** The parameter manager's pending changes made final. */
    virtual void flushState() { getModProcessorParameters().flushState(); }
    /** The live parameter tree. */
    virtual ModdableParameterManager::StoredState getState();
    /** Installs a stored tree into the parameter manager as it is; an effect
        whose stored layout changed over time overrides this to upgrade it. */
    virtual void setState (ModdableParameterManager::StoredState);
    /** How long the effect's input and output must both have stayed below
        -160 dBFS before the rack stops running it: the longest time a sound
        can stay inside it (delay lines, repeat buffers) unheard. 0 (the
        default) keeps it running always. */
    virtual double getSilenceHoldSeconds() const { return 0.0; }

    /** Called in place of processBlock for a block that the rack skips
        because the effect is silent: advances what runs on without audio
        (free-running oscillators, control updates). The audio memory keeps
        what it held, all of it below -160 dBFS. */
    virtual void skipSilentBlock (int /*numSamples*/) {}

    virtual const std::vector<NamedControlKind>& getControlLayout() const = 0;
    virtual ModdableParameterManager& getModProcessorParameters() const = 0;
    virtual void setBypassed (bool) = 0;
};
} // namespace kavi
