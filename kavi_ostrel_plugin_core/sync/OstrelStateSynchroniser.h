#pragma once

#include "kavi_ostrel_plugin_core/state/OstrelState.h"
#include "kavi_ostrel_plugin_core/sync/PluginParameterSynchroniser.h"
#include "kavi_ostrel_plugin_core/sync/StartupSynchroniser.h"

namespace kavi
{
/** Keeps the chain in step with the instance's own state: bypasses the synth
    while it is switched off, hands the global key to the plug-ins that want it,
    and closes the undo transaction after 500 ms without edits. */
class OstrelStateSynchroniser : private juce::ChangeListener,
                                private PluginChain::Listener,
                                private SynthChainArranger::Listener,
                                private juce::Timer
{
public:
    static constexpr int undoGroupingMs = 500;

    OstrelStateSynchroniser (OstrelPluginParameters& parameters,
                             KaviPluginChain& chain,
                             KadiZeruvChainArranger& arranger,
                             SynthState& synthState,
                             MPEConfigurationState& mpeConfiguration,
                             DrumPad::State& padState,
                             MultiVodivManager& multiVodivManager,
                             juce::UndoManager& undoManager,
                             SoundLibrary& soundLibrary,
                             juce::MidiMessageCollector& midiMessageCollector);
    ~OstrelStateSynchroniser() override;

    PluginParameterSynchroniser& getParameterSynchroniser() noexcept { return parameterSynchroniser; }

    /** Builds the start-up synchroniser (replacing one that is there), which
        lives until every preset-carrying plug-in has shown its preset. */
    void initialise (PluginType synthType);
    /** The start-up synchroniser while start-up has not completed, else null. */
    const StartupSynchroniser* getStartupSynchroniser() const noexcept { return startupSynchroniser.get(); }

    void updateGlobalScaleInformation (Scales::Type type, Scales::Root root);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void pluginChainWasRebuilt (PluginChain&) override;
    void timerCallback() override;

private:
    Scales::Type currentType() const;
    Scales::Root currentRoot() const;

    OstrelPluginParameters& parameters;
    KaviPluginChain& chain;
    KadiZeruvChainArranger& arranger;
    SynthState& synthState;
    MultiVodivManager& multiVodivManager;
    juce::UndoManager& undoManager;
    SoundLibrary& soundLibrary;
    juce::MidiMessageCollector& midiMessageCollector;
    DrumPad::State& padState;
    PluginParameterSynchroniser parameterSynchroniser;
    std::unique_ptr<StartupSynchroniser> startupSynchroniser;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;
};
} // namespace kavi
