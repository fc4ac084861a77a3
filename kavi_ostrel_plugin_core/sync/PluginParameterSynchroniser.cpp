#include "kavi_ostrel_plugin_core/sync/PluginParameterSynchroniser.h"

#include <cmath>

namespace kavi
{
void ParameterWrapperBinding::writeIfDifferent (juce::AudioProcessorParameter& parameter, float value)
{
    const float current = parameter.getValue();
    if (current == value) // false for a NaN on either side
        return;
    parameter.setValue (value);
    parameter.sendValueChangedMessageToListeners (value);
}

ParameterWrapperBinding::ParameterWrapperBinding (juce::RangedAudioParameter& host, juce::AudioProcessorParameter& chained, UpdateOrigin origin, Conversion c)
    : wrapper (host), wrapped (chained), conversion (std::move (c))
{
    attachment = std::make_unique<ErasedAttachment<PluginCallbackAttachment<float>>> (
        wrapper, [this] (float value) { hostChanged (wrapper.convertTo0to1 (value)); }, SendInitialUpdate::no);

    if (origin == UpdateOrigin::wrapped)
    {
        writeIfDifferent (wrapper, convert (wrapped.getValue()));
    }
    else
    {
        const bool was = updating;
        updating = true;
        writeIfDifferent (wrapped, convert (wrapper.getValue()));
        updating = was;
    }

    wrapped.addListener (this);
}

ParameterWrapperBinding::~ParameterWrapperBinding()
{
    wrapped.removeListener (this);
    attachment.reset();
}

void ParameterWrapperBinding::hostChanged (float normalised)
{
    const bool was = updating;
    updating = true;
    writeIfDifferent (wrapped, convert (normalised));
    updating = was;
}

void ParameterWrapperBinding::parameterValueChanged (int, float)
{
    if (! updating)
        writeIfDifferent (wrapper, convert (wrapped.getValue()));
}

void ParameterWrapperBinding::refreshFromWrapped()
{
    if (! updating)
        writeIfDifferent (wrapper, convert (wrapped.getValue()));
}

std::unique_ptr<ParameterWrapperBinding> makeInvertedBoolParameterWrapperBinding (juce::RangedAudioParameter& wrapper, juce::AudioProcessorParameter& wrapped)
{
    return std::make_unique<ParameterWrapperBinding> (wrapper, wrapped, ParameterWrapperBinding::UpdateOrigin::wrapper,
                                                      [] (float v) { return v > 0.5f ? 0.0f : 1.0f; });
}

const juce::StringArray& getMacroParamIdsForSynth (PluginType type)
{
    static const juce::StringArray ombrelith = [] {
        juce::StringArray names;
        const juce::String digits ("0123456789ABCDEF");
        for (int part = 0; part < 16; ++part)
            for (int macro = 1; macro <= 3; ++macro)
                names.add (juce::String::charToString (digits[part]) + "_Perf" + juce::String (macro));
        return names;
    }();
    static const juce::StringArray halvern { "Macro 1", "Macro 2", "Macro 3", "Macro 4", "Macro 5" };
    static const juce::StringArray performance { "Perf1", "Perf2", "Perf3", "PerfX", "PerfY" };
    static const juce::StringArray none;

    switch (type)
    {
        case PluginType::Ombrelith: return ombrelith;
        case PluginType::Halvern: return halvern;
        case PluginType::Velmar2:
        case PluginType::Quorin2: return performance;
        default: return none;
    }
}

//==============================================================================
PluginParameterSynchroniser::PluginParameterSynchroniser (PluginChain& c, KadiZeruvChainArranger& a, OstrelPluginParameters& p)
    : chain (c), arranger (a), parameters (p)
{
    chain.addListener (this);
    arranger.addListener (this);
    attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<float>>> (
        *parameters.drumsSynth.synthEnabled, [this] (float) { triggerAsyncUpdate(); }, SendInitialUpdate::yes));
}

PluginParameterSynchroniser::~PluginParameterSynchroniser()
{
    chain.removeListener (this);
    arranger.removeListener (this);
    attachments.clear();
    synthBindings.clear();
    effectBindings.clear();
    cancelPendingUpdate();
}

void PluginParameterSynchroniser::pluginChainWillDeleteNode (const juce::PluginDescription& description)
{
    const juce::ScopedLock sl (lock);
    if (description.isInstrument)
        synthBindings.clear();
    else
        effectBindings.clear();
}

void PluginParameterSynchroniser::pluginChainWillBeRebuilt (juce::ValueTree)
{
    const juce::ScopedLock sl (lock);
    cancelPendingUpdate();
    synthBindings.clear();
    effectBindings.clear();
}

void PluginParameterSynchroniser::pluginChainWasRebuilt (PluginChain&) { sync(); }
void PluginParameterSynchroniser::handleAsyncUpdate() { sync(); }

void PluginParameterSynchroniser::sync()
{
    const juce::ScopedLock sl (lock);
    if (chain.getBuildState() != PluginChain::connected)
        return;
    syncSynthParameters();
    syncEffectParameters();
}

void PluginParameterSynchroniser::syncSynthParameters()
{
    const juce::ScopedLock sl (lock);
    if (! synthBindings.empty())
    {
        for (auto& binding : synthBindings)
            binding->refreshFromWrapped();
        return;
    }

    if (parameters.drumsSynth.synthEnabled->getIndex() == 0)
        return;

    const auto& names = getMacroParamIdsForSynth (arranger.getSynthType());
    std::map<juce::String, ParamWithInversion> hostTable;
    if (names.size() == 48)
        for (int part = 0; part < 16; ++part)
            for (int macro = 0; macro < 3; ++macro)
                hostTable[names[part * 3 + macro]] = { parameters.drumsSynth.parts[(size_t) part].macros[(size_t) macro], false };

    const auto pluginTable = chain.getParametersById (getSynthPlugin (arranger.getTree(), chain), names);
    bindParams (synthBindings, hostTable, pluginTable, ParameterWrapperBinding::UpdateOrigin::wrapped);
}

void PluginParameterSynchroniser::syncEffectParameters()
{
    const juce::ScopedLock sl (lock);
    effectBindings.clear();

    const auto tree = arranger.getTree();
    juce::Array<PluginType> types;
    int numMidiEffects = 0;
    for (auto child : tree)
    {
        const auto description = chain.getPluginDescriptionFromState (child);
        if (! isAnyEffect (description))
            continue;
        types.add (PluginTypeHelpers::getFromIdentifier (child.getType()).type);
        if (isMidiEffect (description))
            ++numMidiEffects;
    }

    const int firstAudioEffect = getIndexOfFirstAudioEffect (tree, chain);
    std::map<PluginType, int> taken;
    for (int h = 0; h < types.size(); ++h)
    {
        const auto type = types[h];
        const int u = taken[type];
        if (u >= (type == PluginType::Vodiv ? 4 : 1))
            continue;
        taken[type] = u + 1;

        std::map<juce::String, ParamWithInversion> hostTable;
        if (type == PluginType::Volume)
        {
            hostTable["Volume"] = { parameters.global.volume, false };
        }
        else if (type == PluginType::Vodiv)
        {
            auto& slot = parameters.vodiv.instances[(size_t) u];
            hostTable["Macro 1"] = { slot.x, false };
            hostTable["Macro 2"] = { slot.y, false };
            hostTable["Macro 3"] = { slot.z, false };
            hostTable["Macro 4"] = { slot.active, false };
            hostTable["Master Active"] = { parameters.vodiv.vodivEnabled, true };
        }
        else
        {
            continue;
        }

        juce::ValueTree node;
        if (h < numMidiEffects)
        {
            auto candidate = tree.getChild (h);
            if (isMidiEffect (chain.getPluginDescriptionFromState (candidate)))
                node = candidate;
        }
        else
        {
            auto candidate = tree.getChild (firstAudioEffect + h - numMidiEffects);
            if (isAudioEffect (chain.getPluginDescriptionFromState (candidate)))
                node = candidate;
        }

        std::map<juce::String, juce::AudioProcessorParameter*> pluginTable;
        if (node.isValid())
        {
            juce::StringArray keys;
            for (const auto& [key, value] : hostTable)
                keys.add (key);
            pluginTable = chain.getParametersById (node, keys);
        }
        bindParams (effectBindings, hostTable, pluginTable, ParameterWrapperBinding::UpdateOrigin::wrapper);
    }
}

void PluginParameterSynchroniser::bindParams (Bindings& bindings,
                                              const std::map<juce::String, ParamWithInversion>& hostTable,
                                              const std::map<juce::String, juce::AudioProcessorParameter*>& pluginTable,
                                              ParameterWrapperBinding::UpdateOrigin origin)
{
    for (const auto& [key, host] : hostTable)
    {
        const auto it = pluginTable.find (key);
        if (it == pluginTable.end() || it->second == nullptr || host.parameter == nullptr)
            continue;
        if (host.inverted)
            bindings.push_back (makeInvertedBoolParameterWrapperBinding (*host.parameter, *it->second));
        else
            bindings.push_back (std::make_unique<ParameterWrapperBinding> (*host.parameter, *it->second, origin));
    }
}
} // namespace kavi
