#pragma once

#include "kavi_core_framework/attachments/PluginAttachments.h"
#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_plugin_chain/SynthChainArranger.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace kavi
{
/** A two-way link between a host parameter and a parameter of a chained
    plug-in: each change on one side is written to the other. */
class ParameterWrapperBinding : private juce::AudioProcessorParameter::Listener
{
public:
    enum class UpdateOrigin
    {
        wrapper = 0,
        wrapped = 1
    };
    using Conversion = std::function<float (float)>;

    ParameterWrapperBinding (juce::RangedAudioParameter& wrapper, juce::AudioProcessorParameter& wrapped, UpdateOrigin origin, Conversion conversion = {});
    ~ParameterWrapperBinding() override;

    /** Reads the chained side and writes it to the host side. */
    void refreshFromWrapped();

    /** Writes v unless the parameter already holds it (a NaN always differs). */
    static void writeIfDifferent (juce::AudioProcessorParameter& parameter, float value);

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    float convert (float value) const { return conversion ? conversion (value) : value; }
    void hostChanged (float normalised);

    juce::RangedAudioParameter& wrapper;
    juce::AudioProcessorParameter& wrapped;
    Conversion conversion;
    std::unique_ptr<AttachmentBase> attachment;
    bool updating = false;
};

/** A binding whose value is the inverted switch: 0 above 0.5, else 1. */
std::unique_ptr<ParameterWrapperBinding> makeInvertedBoolParameterWrapperBinding (juce::RangedAudioParameter& wrapper,
                                                                                 juce::AudioProcessorParameter& wrapped);

/** The engine-side names of the host's 48 drum-part macros, for a synth type. */
const juce::StringArray& getMacroParamIdsForSynth (PluginType type);

/** Keeps the host parameters bound to the parameters of the chained plug-ins:
    the drum parts' macros to the engine, the volume and the effect slots to the
    volume stage and the effect racks. Bindings go before the chain changes and
    are made anew after every rebuild. */
class PluginParameterSynchroniser : private PluginChain::Listener,
                                    private SynthChainArranger::Listener,
                                    private juce::AsyncUpdater
{
public:
    PluginParameterSynchroniser (PluginChain& chain, KadiZeruvChainArranger& arranger, OstrelPluginParameters& parameters);
    ~PluginParameterSynchroniser() override;

    size_t getNumSynthBindings() const { return synthBindings.size(); }
    size_t getNumEffectBindings() const { return effectBindings.size(); }

    void pluginChainWillDeleteNode (const juce::PluginDescription& description) override;
    void pluginChainWillBeRebuilt (juce::ValueTree) override;
    void pluginChainWasRebuilt (PluginChain&) override;
    void synthPresetChanged (const juce::String&) override { triggerAsyncUpdate(); }
    void synthStateChanged() override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

private:
    struct ParamWithInversion
    {
        juce::RangedAudioParameter* parameter = nullptr;
        bool inverted = false;
    };
    using Bindings = std::vector<std::unique_ptr<ParameterWrapperBinding>>;

    void sync();
    void syncSynthParameters();
    void syncEffectParameters();
    static void bindParams (Bindings& bindings,
                            const std::map<juce::String, ParamWithInversion>& hostTable,
                            const std::map<juce::String, juce::AudioProcessorParameter*>& pluginTable,
                            ParameterWrapperBinding::UpdateOrigin origin);

    PluginChain& chain;
    KadiZeruvChainArranger& arranger;
    OstrelPluginParameters& parameters;
    juce::CriticalSection lock;
    Bindings effectBindings, synthBindings;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;
};
} // namespace kavi
