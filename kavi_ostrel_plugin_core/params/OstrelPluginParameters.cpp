#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"

#include "kavi_core_framework/dsp/LinearLoudnessCurve.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"

#include <cmath>

namespace kavi
{
namespace params
{
using namespace ParameterFlags;

juce::String DrumsSynthParameterReferences::getMacroParamId (int part, int macro)
{
    return "synthDrumPart" + juce::String (part + 1) + "Macro" + juce::String (macro + 1);
}

juce::String DrumsSynthParameterReferences::getMacroParamName (int part, int macro)
{
    return "Synth Drum Part " + juce::String (part + 1) + " Macro " + juce::String (macro + 1);
}

DrumsSynth::Part DrumsSynthParameterReferences::addPartToGroup (juce::AudioProcessorParameterGroup& group, int part)
{
    DrumsSynth::Part result;
    for (int macro = 0; macro < 3; ++macro)
        result.macros[(size_t) macro] = &addToGroup<FloatParameter> (group, 0.0f, macroRange, getMacroParamId (part, macro),
                                                                     getMacroParamName (part, macro),
                                                                     FloatParameter::percentStringify (macroRange, false),
                                                                     notMeta, automatable);
    return result;
}

juce::String VodivParameterReferences::getParamId (juce::StringRef name, int slot)
{
    return "vodiv" + juce::String (slot + 1) + juce::String (name);
}

juce::String VodivParameterReferences::getParamName (juce::StringRef name, int slot)
{
    return "Audio Effects " + juce::String (slot + 1) + " " + juce::String (name);
}

Vodiv::Instance VodivParameterReferences::addInstanceToGroup (juce::AudioProcessorParameterGroup& group, int slot)
{
    auto axis = [&] (const char* id, const char* name) {
        return &addToGroup<FloatParameter> (group, 0.0f, macroRange, getParamId (id, slot), getParamName (name, slot),
                                            FloatParameter::percentStringify (macroRange, false), notMeta, automatable);
    };
    Vodiv::Instance instance;
    instance.x = axis ("x", "X");
    instance.y = axis ("y", "Y");
    instance.z = axis ("z", "Z");
    instance.active = &addToGroup<BoolParameter> (group, false, getParamId ("active", slot), getParamName ("Active", slot),
                                                  notMeta, automatable);
    return instance;
}

juce::String volumeStringify (float value, int)
{
    const float gain = 2.0f * dsp::linearLoudnessCurve<float, 128> (std::isnan (value) ? 0.0f : value);
    float db = gain > 0.0f ? std::max (-100.0f, 20.0f * std::log10 (gain)) : -100.0f;
    return juce::Decibels::toString (db, 1, -60.0f, true, juce::CharPointer_UTF8 ("-\xe2\x88\x9e"));
}

void Vodiv::Instance::setLatchActive (bool on)
{
    if (active == nullptr)
        return;

    if (on)
    {
        if (activeHolds == 0)
        {
            active->beginChangeGesture();
            if (! active->isOn())
                active->setValueNotifyingHost (1.0f);
            gestureOpen = false;
            active->endChangeGesture();
        }
        ++activeHolds;
        return;
    }

    const int before = activeHolds;
    activeHolds = std::max (0, activeHolds - 1);
    if (before > 1 || ! active->isOn())
        return;

    if (! gestureOpen)
        active->beginChangeGesture();
    active->setValueNotifyingHost (0.0f);
    active->endChangeGesture();
    gestureOpen = false;
}
} // namespace params

struct OstrelPluginParameters::Groups
{
    std::unique_ptr<juce::AudioProcessorParameterGroup> global { new juce::AudioProcessorParameterGroup ("GlobalParamGroup", "Global", ">") };
    std::unique_ptr<juce::AudioProcessorParameterGroup> synth { new juce::AudioProcessorParameterGroup ("SynthParamGroup", "Synth", ">") };
    std::unique_ptr<juce::AudioProcessorParameterGroup> effects { new juce::AudioProcessorParameterGroup ("AudioEffects", "Audio Effects", ">") };
    params::Global globalRefs;
    params::DrumsSynth synthRefs;
    params::Vodiv vodivRefs;

    Groups()
    {
        using namespace ParameterFlags;
        using params::bpmRange;
        auto& g = *global;
        globalRefs.bpm = &addToGroup<FloatParameter> (g, 120.0f, bpmRange, "bpm", "BPM", FloatParameter::simpleStringify (bpmRange, 1, {}), notMeta, automatable);
        globalRefs.syncToHost = &addToGroup<BoolParameter> (g, true, "syncToHost", "BPM Host Sync", notMeta, automatable);
        globalRefs.volume = &addToGroup<FloatParameter> (g, 0.66048f, params::volumeRange, "voLume", "Volume", &params::volumeStringify, notMeta, automatable);
        globalRefs.autoFilterByHardware = &addToGroup<BoolParameter> (g, false, "autoFilterByHardware", "Auto Filter Based On Hardware", notMeta, notAutomatable);
        globalRefs.scale = &addToGroup<ChoiceParameter<Scales::Type>> (g, static_cast<Scales::Type> (1), Scales::numTypes, "scale", "Scale Type", &Scales::typeAsString, notMeta, notAutomatable);
        globalRefs.root = &addToGroup<ChoiceParameter<Scales::Root>> (g, static_cast<Scales::Root> (0), Scales::numRoots, "root", "Root Note", &Scales::rootAsString, notMeta, notAutomatable);
        globalRefs.mpeZoneType = &addToGroup<ChoiceParameter<MPEConfiguration::ZoneType>> (g, MPEConfiguration::ZoneType::lower, 2, "mpeZoneType", "MPE Zone Type",
                                                                                           &MPEConfiguration::zoneTypeAsString, notMeta, notAutomatable);
        const juce::NormalisableRange<float> channels15 { 1.0f, 15.0f, 1.0f }, channels16 { 1.0f, 16.0f, 1.0f };
        globalRefs.mpeNumberOfChannels = &addToGroup<FloatParameter> (g, 15.0f, channels15, "mpeNumberOfChannels", "MPE Number of Channels", nullptr, notMeta, notAutomatable);
        globalRefs.midiFirstChannel = &addToGroup<FloatParameter> (g, 1.0f, channels16, "midiFirstChannel", "MIDI First Channel", nullptr, meta, notAutomatable);
        globalRefs.midiLastChannel = &addToGroup<FloatParameter> (g, 16.0f, channels16, "midiLastChannel", "MIDI Last Channel", nullptr, meta, notAutomatable);
        globalRefs.mpeEnabled = &addToGroup<BoolParameter> (g, true, "mpeEnabled", "MPE Enabled", notMeta, notAutomatable);

        synthRefs.synthEnabled = &addToGroup<BoolParameter> (*synth, true, "synthEnabled", "Synth Enabled", notMeta, automatable);
        for (int part = 0; part < 16; ++part)
            synthRefs.parts[(size_t) part] = params::DrumsSynthParameterReferences::addPartToGroup (*synth, part);

        vodivRefs.vodivEnabled = &addToGroup<BoolParameter> (*effects, false, "vodivEnabled", "Audio Effects Enabled", notMeta, automatable);
        for (int slot = 0; slot < 4; ++slot)
            vodivRefs.instances[(size_t) slot] = params::VodivParameterReferences::addInstanceToGroup (*effects, slot);
    }

    juce::AudioProcessorValueTreeState::ParameterLayout takeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (std::move (synth), std::move (effects), std::move (global));
        return layout;
    }
};

OstrelPluginParameters::OstrelPluginParameters (juce::AudioProcessor& processor, juce::UndoManager& undoManager)
    : OstrelPluginParameters (processor, undoManager, Groups())
{
}

OstrelPluginParameters::OstrelPluginParameters (juce::AudioProcessor& processor, juce::UndoManager& undoManager, Groups&& groups)
    : valueTreeState (processor, &undoManager, ids::ParameterState, groups.takeLayout()),
      global (groups.globalRefs),
      drumsSynth (groups.synthRefs),
      vodiv (groups.vodivRefs)
{
    // Built where the tree cannot change meanwhile (the message thread, or
    // the instance's construction, which holds it off).
    treeSnapshot.refresh();
}

juce::ValueTree OstrelPluginParameters::copyStateForSaving()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        return valueTreeState.copyState();

    // What copyState() would write: a parameter's value, in its own range,
    // where the tree's differs from it (or is missing).
    static const juce::Identifier paramType { "PARAM" }, idProperty { "id" }, valueProperty { "value" };
    auto copy = treeSnapshot.getSnapshot();
    if (! copy.isValid())
        copy = juce::ValueTree (valueTreeState.state.getType());

    for (auto* parameter : valueTreeState.processor.getParameters())
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter);
        auto* value = withId != nullptr ? valueTreeState.getRawParameterValue (withId->paramID) : nullptr;
        if (value == nullptr)
            continue;

        auto child = copy.getChildWithProperty (idProperty, withId->paramID);
        if (! child.isValid())
        {
            child = juce::ValueTree (paramType);
            child.setProperty (idProperty, withId->paramID, nullptr);
            copy.appendChild (child, nullptr);
        }
        const auto current = value->load();
        const auto* stored = child.getPropertyPointer (valueProperty);
        if (stored == nullptr || (float) *stored != current)
            child.setProperty (valueProperty, current, nullptr);
    }
    return copy;
}

int OstrelPluginParameters::applyStoredValues (const juce::ValueTree& storedState)
{
    // The value tree state keeps one "PARAM" child per parameter, with its
    // identifier and its value in the parameter's own range.
    static const juce::Identifier paramType { "PARAM" }, idProperty { "id" }, valueProperty { "value" };

    if (! storedState.hasType (ids::ParameterState))
        return 0;

    int changed = 0;
    for (const auto& child : storedState)
    {
        if (! child.hasType (paramType))
            continue;

        auto* parameter = valueTreeState.getParameter (child[idProperty].toString());
        const auto* stored = child.getPropertyPointer (valueProperty);
        if (parameter == nullptr || stored == nullptr || ! (stored->isDouble() || stored->isInt() || stored->isInt64() || stored->isBool() || stored->isString()))
            continue;

        const auto value = static_cast<float> (static_cast<double> (*stored));
        if (! std::isfinite (value))
            continue;

        const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (value));
        if (normalised != parameter->getValue())
        {
            parameter->setValueNotifyingHost (normalised);
            ++changed;
        }
    }
    return changed;
}
} // namespace kavi
