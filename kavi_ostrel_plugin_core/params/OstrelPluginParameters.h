#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_core_framework/mpe/MPEConfigurationState.h"
#include "kavi_core_framework/state/ConstValueTreeView.h"
#include "kavi_harmony/Scales.h"
#include "kavi_ostrel_plugin_core/params/ParameterClasses.h"

#include <array>

namespace kavi
{
namespace params
{
struct Global
{
    FloatParameter* bpm = nullptr;
    BoolParameter* syncToHost = nullptr;
    FloatParameter* volume = nullptr;
    BoolParameter* autoFilterByHardware = nullptr;
    ChoiceParameter<Scales::Type>* scale = nullptr;
    ChoiceParameter<Scales::Root>* root = nullptr;
    ChoiceParameter<MPEConfiguration::ZoneType>* mpeZoneType = nullptr;
    FloatParameter* mpeNumberOfChannels = nullptr;
    FloatParameter* midiFirstChannel = nullptr;
    FloatParameter* midiLastChannel = nullptr;
    BoolParameter* mpeEnabled = nullptr;
};

struct DrumsSynth
{
    struct Part
    {
        std::array<FloatParameter*, 3> macros {};
    };

    BoolParameter* synthEnabled = nullptr;
    std::array<Part, 16> parts {};
};

struct Vodiv
{
    struct Instance
    {
        FloatParameter* x = nullptr;
        FloatParameter* y = nullptr;
        FloatParameter* z = nullptr;
        BoolParameter* active = nullptr;
        int activeHolds = 0;
        bool gestureOpen = false;

        /** Counted hold of the slot's switch: on with the first holder, off
            when the last holder lets go. Message thread. */
        void setLatchActive (bool on);
    };

    BoolParameter* vodivEnabled = nullptr;
    std::array<Instance, 4> instances {};
};

namespace DrumsSynthParameterReferences
{
juce::String getMacroParamId (int part, int macro);
juce::String getMacroParamName (int part, int macro);
DrumsSynth::Part addPartToGroup (juce::AudioProcessorParameterGroup& group, int part);
} // namespace DrumsSynthParameterReferences

namespace VodivParameterReferences
{
juce::String getParamId (juce::StringRef name, int slot);
juce::String getParamName (juce::StringRef name, int slot);
Vodiv::Instance addInstanceToGroup (juce::AudioProcessorParameterGroup& group, int slot);
} // namespace VodivParameterReferences

/** The master volume's text: the fader curve's gain, doubled (0.5 is unity), in dB. */
juce::String volumeStringify (float value, int maximumLength);
} // namespace params

/** The plug-in's 77 host parameters in three groups, registered with the
    processor through one value-tree state. */
class OstrelPluginParameters
{
public:
    OstrelPluginParameters (juce::AudioProcessor& processor, juce::UndoManager& undoManager);

    /** Sets every host parameter for which a stored parameter tree (a tree of
        the form valueTreeState keeps) holds a value, before returning. Safe
        from any thread, as parameter values are: a host that restores a state
        off the message thread reads the parameters back at once, while the
        tree itself is replaced later on the message thread. Parameters the
        tree does not name, and values that are not finite numbers, are left
        as they are. Answers how many parameters were given a new value. */
    int applyStoredValues (const juce::ValueTree& storedState);

    /** A copy of valueTreeState's tree that holds every parameter's current
        value, as copyState() gives, from any thread. copyState() writes the
        values into the live tree (through the undo manager, calling the
        tree's listeners on the calling thread), which only the message
        thread may do; elsewhere the copy comes from a snapshot the message
        thread keeps of the tree, with each value read from its parameter. */
    juce::ValueTree copyStateForSaving();

    juce::AudioProcessorValueTreeState valueTreeState;
    params::Global global;
    params::DrumsSynth drumsSynth;
    params::Vodiv vodiv;

private:
    struct Groups;
    OstrelPluginParameters (juce::AudioProcessor&, juce::UndoManager&, Groups&&);

    ConstValueTreeView treeSnapshot { &valueTreeState.state };

    JUCE_DECLARE_NON_COPYABLE (OstrelPluginParameters)
};
} // namespace kavi
