#include "kavi_ostrel_plugin_core/sync/OstrelStateSynchroniser.h"

#include "kavi_internal_plugins/PluginWrapper.h"
#include "kavi_midi_effects/MidiEffectBases.h"

namespace kavi
{
OstrelStateSynchroniser::OstrelStateSynchroniser (OstrelPluginParameters& p,
                                                  KaviPluginChain& c,
                                                  KadiZeruvChainArranger& a,
                                                  SynthState& s,
                                                  MPEConfigurationState&,
                                                  DrumPad::State& pads,
                                                  MultiVodivManager& racks,
                                                  juce::UndoManager& um,
                                                  SoundLibrary& library,
                                                  juce::MidiMessageCollector& collector)
    : parameters (p), chain (c), arranger (a), synthState (s), multiVodivManager (racks), undoManager (um), soundLibrary (library),
      midiMessageCollector (collector), padState (pads), parameterSynchroniser (c, a, p)
{
    attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<Scales::Type>>> (
        *parameters.global.scale, [this] (Scales::Type type) { updateGlobalScaleInformation (type, currentRoot()); }, SendInitialUpdate::yes));
    attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<Scales::Root>>> (
        *parameters.global.root, [this] (Scales::Root root) { updateGlobalScaleInformation (currentType(), root); }, SendInitialUpdate::yes));
    attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<bool>>> (
        *parameters.drumsSynth.synthEnabled, [this] (bool enabled) { arranger.setSynthBypassed (! enabled); }, SendInitialUpdate::yes));

    chain.addListener (this);
    undoManager.addChangeListener (this);
}

OstrelStateSynchroniser::~OstrelStateSynchroniser()
{
    chain.removeListener (this);
    undoManager.removeChangeListener (this);
    attachments.clear();
    if (startupSynchroniser != nullptr)
        startupSynchroniser->removeChangeListener (this);
    startupSynchroniser.reset();
    stopTimer();
}

void OstrelStateSynchroniser::initialise (PluginType synthType)
{
    if (startupSynchroniser != nullptr)
        startupSynchroniser->removeChangeListener (this);
    startupSynchroniser.reset();

    // Catches the synth state (and the pads that follow it) up with the
    // start-up synth preset, as if the arranger had reported it.
    auto forward = [this] (const Preset& preset) { synthState.synthPresetChanged (preset.uid); };
    startupSynchroniser = std::make_unique<StartupSynchroniser> (
        padState, synthState, chain, multiVodivManager, soundLibrary, undoManager, synthType, std::move (forward));
    startupSynchroniser->addChangeListener (this);
}

Scales::Type OstrelStateSynchroniser::currentType() const
{
    return static_cast<Scales::Type> (parameters.global.scale->getIndex());
}

Scales::Root OstrelStateSynchroniser::currentRoot() const
{
    return static_cast<Scales::Root> (parameters.global.root->getIndex());
}

void OstrelStateSynchroniser::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &undoManager)
        startTimer (undoGroupingMs);
    else if (startupSynchroniser != nullptr && source == startupSynchroniser.get())
    {
        // Host parameters that followed the start-up presets (the racks'
        // active switch drives "Audio Effects Enabled") reach the parameter
        // tree, and so the undo history, on the parameters' own timer: they
        // are written now and the history cleared again, so that the
        // start-up leaves nothing to undo.
        parameters.valueTreeState.copyState();
        undoManager.clearUndoHistory();
        startupSynchroniser.reset();
    }
}

void OstrelStateSynchroniser::timerCallback()
{
    stopTimer();
    undoManager.beginNewTransaction();
}

void OstrelStateSynchroniser::pluginChainWasRebuilt (PluginChain&)
{
    arranger.setSynthBypassed (! parameters.drumsSynth.synthEnabled->isOn());
    updateGlobalScaleInformation (currentType(), currentRoot());
}

void OstrelStateSynchroniser::updateGlobalScaleInformation (Scales::Type type, Scales::Root root)
{
    auto& graph = chain.getGraph();
    const juce::ScopedLock sl (graph.getCallbackLock());
    for (auto* node : graph.getNodes())
    {
        auto* processor = node->getProcessor();
        if (auto* wrapper = dynamic_cast<PluginWrapper*> (processor))
            processor = wrapper->getWrappedProcessor();
        if (auto* keyed = dynamic_cast<WantsGlobalKeyInformation*> (processor))
            keyed->setKeyInformation (type, root);
    }
}
} // namespace kavi
