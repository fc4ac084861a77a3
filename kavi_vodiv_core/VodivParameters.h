#pragma once

// The effect rack's own host parameters (macros, LFO and envelope-follower
// settings, master wet, dry and active) and the identifiers by which every
// user finds them.

#include "kavi_audio_effects/ModdableParameterManager.h"

#include <vector>

namespace kavi::vodiv
{
struct LfoParameter
{
    enum class Kind
    {
        waveform = 0,
        frequency,
        level,
        frequencyMode,
        restPoint,
        initialPhase,
        retriggerNow
    };
    static const std::vector<Kind> allKinds;
    static constexpr int numLfos = 2;
};

struct EnvelopeParameter
{
    enum class Kind
    {
        attack = 0,
        release,
        input,
        inputGain
    };
    static const std::vector<Kind> allKinds;
    static constexpr int numEnvelopes = 2;
};

struct WetDryParameter
{
    enum class Kind
    {
        wet = 0,
        dry
    };
};

/** Tag of the "Master Active" parameter. */
struct ActiveParameter
{
};

/** The identifier of one rack parameter; its text is the parameter's ID and
    its display name. The tables are shared by every rack and built on first
    use; a key outside them throws std::out_of_range. */
class ParameterIdentifier
{
public:
    static constexpr int numMacros = 4;

    explicit ParameterIdentifier (int macroIndex);
    ParameterIdentifier (int lfoIndex, LfoParameter::Kind);
    ParameterIdentifier (int envelopeIndex, EnvelopeParameter::Kind);
    explicit ParameterIdentifier (WetDryParameter::Kind);
    explicit ParameterIdentifier (ActiveParameter);

    const juce::Identifier& get() const noexcept { return identifier; }
    operator const juce::Identifier&() const noexcept { return identifier; }
    juce::String toString() const { return identifier.toString(); }

private:
    const juce::Identifier& identifier;
};

namespace LfosInfo
{
/** Both LFOs' parameters, the first LFO's seven in kind order, then the second's. */
ModdableParameterManager::ParameterList createParameters();
}

namespace EnvelopesInfo
{
/** Both followers' parameters, four each in kind order. */
ModdableParameterManager::ParameterList createParameters();
}

/** The waveform names of the LFOs, by number. */
const juce::StringArray& getLfoWaveformNames();

/** All 29 rack parameters, registered with the processor ("ChainModel" tree). */
class Parameters : public ModdableParameterManager
{
public:
    static const juce::Identifier treeType;

    Parameters (juce::AudioProcessor& processor, juce::UndoManager* undoManager);

    /** The parameter with this identifier (pooled comparison; no allocation), or null. */
    ModdableParameter* find (const juce::Identifier& id) const noexcept;
    ModdableParameter& get (const ParameterIdentifier& id) const;

    const std::vector<ModdableParameter*>& list;
};
} // namespace kavi::vodiv
