#pragma once

// The rack's three families of modulation sources: four macros, two LFOs and
// two envelope followers. Each owns one modulation map per source and gives,
// per source, a control value in 0 ... 1 that the model samples once per
// sub-block.

#include "kavi_core_framework/dsp/DspHelpers.h"
#include "kavi_vodiv_core/ModulationMaps.h"

#include <array>
#include <cstring>
#include <string>

namespace kavi::vodiv
{
/** Audio thread: tells whether settings read from some parameters may have
    changed since the last look, from the parameters' raw values and
    modulations (what their plain values are made of) and a few other
    inputs, compared bit for bit. The first look always counts as a change. */
template <size_t N, size_t Others>
class SettingInputs
{
public:
    bool changed (const std::array<ModdableParameter*, N>& parameters, const std::array<float, Others>& others) noexcept
    {
        std::array<juce::uint32, 2 * N + Others> now {};
        for (size_t k = 0; k < N; ++k)
        {
            now[2 * k] = bitsOf (parameters[k]->getValue());
            now[2 * k + 1] = bitsOf (parameters[k]->getModulation());
        }
        for (size_t k = 0; k < Others; ++k)
            now[2 * N + k] = bitsOf (others[k]);
        if (seen && now == last)
            return false;
        last = now;
        seen = true;
        return true;
    }

private:
    static juce::uint32 bitsOf (float v) noexcept
    {
        juce::uint32 b = 0;
        std::memcpy (&b, &v, sizeof (b));
        return b;
    }

    std::array<juce::uint32, 2 * N + Others> last {};
    bool seen = false;
};

class ModulationMapBase
{
public:
    virtual ~ModulationMapBase() = default;
    virtual ModMap& getMap (int) = 0;
    virtual const ModMap& getMap (int) const = 0;
    virtual float getControlValue (int) const = 0;
    virtual int getNumMaps() const = 0;
};

class Macros : public ModulationMapBase
{
public:
    static constexpr int numMacros = 4;

    Macros (Parameters&, juce::UndoManager*);

    ModMap& getMap (int i) override { return maps.maps[(size_t) i]; }
    const ModMap& getMap (int i) const override { return maps.maps[(size_t) i]; }
    /** The macro parameter's current value (modulation included). */
    float getControlValue (int i) const override;
    /** Audio thread: the same, worked out again only when the parameter's
        value or modulation has changed since the last call. */
    float sampleControlValue (int i) noexcept;
    int getNumMaps() const override { return numMacros; }

    /** Gives macro `index` a new text through an undoable action; an index
        outside 0 ... 3 changes nothing and is not kept for undo. */
    bool setText (int index, std::string text);
    const std::string& getText (int index) const { return texts[(size_t) index]; }

    ParameterMaps<numMacros> maps;
    PolicyMulticallback<detail::NoLockingPolicy, int, const std::string&> onTextChanged;

private:
    friend struct MacroTextAction;
    Parameters& parameters;
    std::array<ModdableParameter*, numMacros> controls {}; ///< found once, read per sub-block
    std::array<SettingInputs<1, 0>, numMacros> controlInputs {};
    std::array<float, numMacros> sampledValues {};
    std::array<std::string, numMacros> texts;
};

class Lfos : public ModulationMapBase, private ModdableParameter::Listener
{
public:
    static constexpr int numLfos = LfoParameter::numLfos;
    using Oscillator = dsp::MultiModeLFO<float, dsp::SampleHoldPhase::halfCycle>;

    struct LfoAndSettings
    {
        Oscillator lfo;
        std::atomic<int> waveform { 0 };
        std::atomic<float> frequency { 0.5f }, level { 0.2f }, restPoint { 0.0f }, initialPhase { 0.0f };
        std::atomic<float> output { 0.0f };
        std::atomic<bool> resetPhase { false }, retriggerLatch { false };
        int appliedWaveform = -1;
    };

    Lfos (Parameters&, juce::UndoManager*);
    ~Lfos() override;

    ModMap& getMap (int i) override { return maps.maps[(size_t) i]; }
    const ModMap& getMap (int i) const override { return maps.maps[(size_t) i]; }
    float getControlValue (int i) const override { return records[(size_t) i].output.load() * 0.5f + 0.5f; }
    int getNumMaps() const override { return numLfos; }

    /** Audio thread: reads LFO i's parameters into its settings. */
    void updateSettings (int i);
    /** Gives both oscillators a new sample rate. */
    void setSampleRate (double);
    /** Audio thread: applies the settings, resets the phase when asked, runs
        the oscillator for n samples and stores the blended output. */
    void run (int i, int numSamples);

    ParameterMaps<numLfos> maps;
    std::array<LfoAndSettings, numLfos> records;
    std::array<std::atomic<bool>, numLfos> retriggerRequest;

    int timeSigNumerator = 1, timeSigDenominator = 1;
    float bpm = 120.0f;
    bool wasPlaying = false;

private:
    void moddableParameterChanged (ModdableParameter&) override;

    Parameters& parameters;
    std::array<ModdableParameter*, numLfos> retriggerParameters {};
    /** Each LFO's parameters by kind, found once and read per sub-block. */
    std::array<std::array<ModdableParameter*, 7>, numLfos> settings {};
    /** Each LFO's settings are worked out again only when their inputs (the
        parameters, the tempo and the signature's denominator) change. */
    std::array<SettingInputs<7, 2>, numLfos> settingInputs {};
};

class Envelopes : public ModulationMapBase
{
public:
    static constexpr int numEnvelopes = EnvelopeParameter::numEnvelopes;

    struct FollowerState
    {
        std::atomic<float> downLimit { -1.0f }, upLimit { 1.0f }, value { 0.0f }, sampleRate { 44100.0f }, inputGain { 1.0f };
    };

    Envelopes (Parameters&, juce::UndoManager*);

    ModMap& getMap (int i) override { return maps.maps[(size_t) i]; }
    const ModMap& getMap (int i) const override { return maps.maps[(size_t) i]; }
    float getControlValue (int i) const override { return followers[(size_t) i].value.load(); }
    int getNumMaps() const override { return numEnvelopes; }

    /** Audio thread: the limits and input gain from follower i's parameters. */
    void updateSettings (int i);
    /** Keeps the attack and release times in seconds at a new rate. */
    void setSampleRate (double);
    /** Audio thread: moves follower i toward gain × input over n samples. */
    void follow (int i, float input, int numSamples);
    /** The whole part of follower i's "Input" value: 0 audio, 1 ... 4 a macro. */
    int getInputSelection (int i) const;
    /** Audio thread: the input selection as the last updateSettings (i) read it. */
    int getSettledInputSelection (int i) const noexcept { return inputSelections[(size_t) i]; }

    ParameterMaps<numEnvelopes> maps;
    std::array<FollowerState, numEnvelopes> followers;

private:
    Parameters& parameters;
    /** Each follower's parameters by kind, found once and read per sub-block. */
    std::array<std::array<ModdableParameter*, 4>, numEnvelopes> settings {};
    /** Each follower's limits and gain are worked out again only when their
        inputs (the parameters and the sample rate) change. */
    std::array<SettingInputs<4, 1>, numEnvelopes> settingInputs {};
    std::array<int, numEnvelopes> inputSelections {};
};

/** The phase after `steps` steps of `increment`, each rounded to float and
    wrapped below 1 as the LFO's oscillator does, bit for bit; a run of steps
    that stays within one power of two is taken at once. */
float advancePhase (float phase, float increment, int steps) noexcept;

/** The rate setting (0 ... 1 of 20 Hz) of a tempo-synced LFO frequency t. */
float tempoSyncedRate (float t, float bpm, int denominator);
} // namespace kavi::vodiv
