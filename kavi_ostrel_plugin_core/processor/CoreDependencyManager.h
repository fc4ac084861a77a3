#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_ostrel_plugin_core/hooks/AudioHooks.h"
#include "kavi_ostrel_plugin_core/hooks/HardwareAnalyticsTracker.h"
#include "kavi_ostrel_plugin_core/hooks/MidiHooks.h"
#include "kavi_ostrel_plugin_core/hooks/MidiPanic.h"
#include "kavi_ostrel_plugin_core/hooks/OstrelStateChangeHooks.h"
#include "kavi_khwd_client/DeviceManager.h"
#include "kavi_khwd_client/KHWDClient.h"
#include "kavi_nexlo_api/Analytics.h"
#include "kavi_sound_library/PresetListDataSource.h"
#include "kavi_sound_library/SoundLibrary.h"
#include "kavi_sound_library/PresetScroller.h"
#include "kavi_ostrel_plugin_core/playhead/PlayHeads.h"
#include "kavi_ostrel_plugin_core/processor/ChainLayout.h"
#include "kavi_ostrel_plugin_core/processor/PluginFactories.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"
#include "kavi_ostrel_plugin_core/sync/OmbrelithPadsSynchroniser.h"
#include "kavi_ostrel_plugin_core/sync/OstrelStateSynchroniser.h"

namespace kavi
{
/** The analytics project token: the build's setting, empty when none is configured. */
juce::String getAnalyticsProjectToken();

/** Builds and owns every non-GUI object of one instance, in declaration order,
    and takes them down in reverse. Message thread. */
class CoreDependencyManager
{
public:
    CoreDependencyManager (juce::AudioProcessor& processor, PluginsConfig&& config, PlayHeadBroadcaster& broadcaster,
                           const OstrelPluginFactories& factories);
    ~CoreDependencyManager();

    juce::AudioProcessor& processor;
    const OstrelPluginFactories& factories;
    PlayHeadBroadcaster& playHeadBroadcaster;
    PluginsConfig pluginsConfig;
    Analytics analytics;
    juce::UndoManager undoManager { 30000, 30 };
    DeviceManager deviceManager;
    KHWDClient hardwareClient;
    SoundLibrary soundLibrary;
    KaviPluginChain pluginChain;
    KadiZeruvChainArranger synthChainArranger;
    OstrelState state;
    OstrelPluginParameters* parameters;
    MultiVodivManager multiVodivManager;
    PresetList::DataSource synthDataSource;
    PresetList::PresetScroller synthPresetScroller;
    PresetList::DataSource vodivDataSource;
    AudioHooks audioHooks;
    MidiHooks midiHooks;
    OstrelStateChangeHooks stateChangeHooks;
    // The desktop-mode members: the pad presets and the pads synchroniser.
    PresetList::DataSource padDataSource;
    PresetList::PresetScroller padPresetScroller;
    OmbrelithPadsSynchroniser padsSynchroniser;
    juce::MidiMessageCollector midiMessageCollector;
    MidiPanic midiPanic;
    MidiPanicker midiPanicker;
    HardwareAnalyticsTracker hardwareAnalyticsTracker;
    std::unique_ptr<ControllerPrograms> cubelsAttachments;
    OstrelStateSynchroniser stateSynchroniser;

private:
    /** The effect-rack list's order and the kit list's filter. */
    void setUpDataSources();
    /** Identifies the machine and starts the analytics session. */
    void setUpAnalytics();

    JUCE_DECLARE_NON_COPYABLE (CoreDependencyManager)
};
} // namespace kavi
