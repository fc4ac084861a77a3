#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"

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

CoreDependencyManager::CoreDependencyManager (juce::AudioProcessor& p, PluginsConfig&& config, PlayHeadBroadcaster& broadcaster)
    : processor (p),
      playHeadBroadcaster (broadcaster),
      pluginsConfig (std::move (config)),
      analytics ("Kavi Kelvane Rodev", "1.2.2"),
      pluginChain (std::make_unique<juce::AudioProcessorGraph>(), createBuiltInPluginFormats()),
      synthChainArranger (pluginChain, &undoManager),
      state (processor, deviceManager, synthChainArranger, hardwareClient, undoManager, soundLibrary),
      parameters (&state.parameters),
      multiVodivManager (synthChainArranger, pluginChain),
      midiHooks (pluginChain, synthChainArranger, state.mpeConfigurationState),
      padsSynchroniser (soundLibrary, pluginChain, state.synthState, state.modeMembers.padState),
      midiPanic (midiMessageCollector),
      midiPanicker (hardwareClient, state.connectivityState, state.assignmentState, midiPanic),
      hardwareAnalyticsTracker (hardwareClient, state.assignmentState, analytics),
      stateSynchroniser (state.parameters, pluginChain, synthChainArranger, state.synthState, state.mpeConfigurationState,
                         state.modeMembers.padState, multiVodivManager, undoManager, soundLibrary, midiMessageCollector)
{
    analytics.addEndpoint (Analytics::AnalyticsEndpointID::mainService, getAnalyticsProjectToken());
    midiMessageCollector.reset (44100.0);
}

CoreDependencyManager::~CoreDependencyManager() = default;
} // namespace kavi
