#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"

#include "kavi_ostrel_plugin_core/processor/AnalyticsSession.h"
#include "kavi_ostrel_plugin_core/processor/BuiltInFormats.h"

#ifndef KAVI_ANALYTICS_TOKEN
 #define KAVI_ANALYTICS_TOKEN ""
#endif

namespace kavi
{
juce::String getAnalyticsProjectToken()
{
    return KAVI_ANALYTICS_TOKEN;
}

CoreDependencyManager::CoreDependencyManager (juce::AudioProcessor& p, PluginsConfig&& config, PlayHeadBroadcaster& broadcaster,
                                              const OstrelPluginFactories& f)
    : processor (p),
      factories (f),
      playHeadBroadcaster (broadcaster),
      pluginsConfig (std::move (config)),
      analytics ("Kavi Kelvane Rodev", "1.2.2"),
      pluginChain (std::make_unique<juce::AudioProcessorGraph>(), createBuiltInPluginFormats()),
      synthChainArranger (pluginChain, &undoManager),
      state (processor, deviceManager, synthChainArranger, hardwareClient, undoManager, soundLibrary),
      parameters (&state.parameters),
      multiVodivManager (synthChainArranger, pluginChain),
      synthDataSource (soundLibrary, pluginsConfig.synthTypes),
      synthPresetScroller (
          synthDataSource,
          [this] (const Preset& preset) { state.synthState.setSynthPreset (preset); },
          [this] { return soundLibrary.getPresetWithUid (synthChainArranger.getSynthPresetUid()); }),
      vodivDataSource (soundLibrary, { PluginType::Vodiv }),
      midiHooks (pluginChain, synthChainArranger, state.mpeConfigurationState),
      stateChangeHooks (pluginChain),
      padDataSource (soundLibrary, { PluginType::Ombrelith }),
      padPresetScroller (
          padDataSource,
          [this] (const Preset& preset) {
              auto& pads = state.modeMembers.padState;
              pads.setPadPreset (pads.selectedPad, preset);
          },
          [this] {
              const auto& pads = state.modeMembers.padState;
              return juce::isPositiveAndBelow (pads.selectedPad, (int) pads.pads.size()) ? pads.pads[(size_t) pads.selectedPad].preset
                                                                                          : Preset {};
          }),
      padsSynchroniser (soundLibrary, pluginChain, state.synthState, state.modeMembers.padState),
      midiPanic (midiMessageCollector),
      midiPanicker (hardwareClient, state.connectivityState, state.assignmentState, midiPanic),
      hardwareAnalyticsTracker (hardwareClient, state.assignmentState, analytics),
      cubelsAttachments (factories.createControllerPrograms (*this)),
      stateSynchroniser (state.parameters, pluginChain, synthChainArranger, state.synthState, state.mpeConfigurationState,
                         state.modeMembers.padState, multiVodivManager, undoManager, soundLibrary, midiMessageCollector)
{
    analytics.addEndpoint (Analytics::AnalyticsEndpointID::mainService, getAnalyticsProjectToken());
    // The pad list shows single drum parts only, whatever clears its filters.
    padDataSource.getFilterData<PresetList::Filters::DrumPresetKind>().clearable = false;
    padDataSource.setDrumPresetKind ({ PresetList::Filters::DrumPresetKind::part });

    midiMessageCollector.reset (44100.0);
    setUpDataSources();
    setUpAnalytics();
    stateSynchroniser.initialise (pluginsConfig.synthType);
}

CoreDependencyManager::~CoreDependencyManager() = default;

void CoreDependencyManager::setUpDataSources()
{
    vodivDataSource.setSortFunction (&AnalyticsSession::comparePresetsByFirstTagThenName);
    vodivDataSource.triggerAsyncUpdate();
    synthDataSource.setDrumPresetKind ({ PresetList::Filters::DrumPresetKind::kit });
}

void CoreDependencyManager::setUpAnalytics()
{
    AnalyticsSession::start (analytics, AnalyticsSession::getMachineIdFile(), processor.wrapperType, state.sharedInstanceState.instanceIndex);
}
} // namespace kavi
