#pragma once

// The controller of the editor's home page: it owns the controllers of the
// top bar and the cards, binds the cards' on/off parameters and controller
// drag and drop, opens the part list's quick-filter panel, keeps the main
// view's engine theme and the instance's GUI colours in step with the synth
// preset, shows the preset scan progress in the tooltip box and opens the
// welcome screens.

#include "kavi_ostrel_plugin_gui/mainview/MainView.h"
#include "kavi_ostrel_gui_framework/MainViewAttachments.h"
#include "kavi_ostrel_plugin_gui/topbar/TopBarController.h"
#include "kavi_ostrel_plugin_gui/mainview/CardHelpers.h"
#include "kavi_ostrel_plugin_cards/DrumsSynthCardController.h"
#include "kavi_ostrel_plugin_cards/PresetBrowserCardController.h"
#include "kavi_ostrel_plugin_cards/cards/effects/VodivViewController.h"

#include "kavi_ostrel_plugin_core/hooks/MidiHooks.h"
#include "kavi_ostrel_plugin_core/hooks/MidiPanic.h"
#include "kavi_ostrel_plugin_core/hooks/OstrelStateChangeHooks.h"
#include "kavi_ostrel_plugin_core/playhead/PlayHeads.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"
#include "kavi_ostrel_plugin_core/state/VodivStates.h"

namespace kavi
{
class Navigator;

class OstrelMainViewController : public gui::Controller,
                                 private PresetList::DataSource::Listener,
                                 private juce::Value::Listener
{
public:
    /** The desktop-mode-2 references. */
    struct ModeRefs
    {
        DrumPad::State& padState;
        PresetList::DataSource& padDataSource;
        PresetList::PresetScroller& padPresetScroller;
        PresetBrowserGUIState& presetBrowserGUIState;
    };

    OstrelMainViewController (OstrelMainView& view,
                              SynthState& synthState,
                              MPEConfigurationState& mpeConfiguration,
                              KeyboardState& keyboardState,
                              SharedInstanceState& sharedInstanceState,
                              GUIState& guiState,
                              VodivGUIState& vodivGUIState,
                              CubelsAssignmentState& assignmentState,
                              CubelStateManager<LiveCubelMode>& liveModes,
                              CubelsConnectivityState& connectivityState,
                              OstrelPluginParameters& parameters,
                              PresetList::DataSource& synthDataSource,
                              PresetList::PresetScroller& synthPresetScroller,
                              ModeRefs modeRefs,
                              MultiVodivManager& multiVodivManager,
                              PresetList::DataSource& vodivDataSource,
                              AudioHooks& audioHooks,
                              MidiHooks& midiHooks,
                              PlayHeadBroadcaster& playHeadBroadcaster,
                              OstrelStateChangeHooks& stateChangeHooks,
                              juce::MidiMessageCollector& midiMessageCollector,
                              MidiPanic& midiPanic,
                              KHWDClient& hardwareClient,
                              Analytics& analytics,
                              SoundLibrary& soundLibrary,
                              Navigator& navigator,
                              juce::UndoManager& undoManager);
    ~OstrelMainViewController() override;

    void valueChanged (juce::Value& value) override;
    void presetListDataUpdated() override;

    /** Applies the engine theme of the preset's plug-in type to the main view. */
    void synthPresetChanged (const Preset& preset);
    /** Copies colour kinds 0 and 12 of the main view into the main GUI colours. */
    void updateStateColours();
    /** Sets the key-strip controller colours from the current synth preset. */
    void updateBrisantColours();

    /** The scan progress text of the tooltip box (empty when scanning is done). */
    static juce::String getScanProgressText (int scanned, int total);
    /** The engine theme of a plug-in type, or null for the default theme. */
    static gui::Theme::Ptr makeEngineTheme (PluginType type);

    /** Opens the quick-filter panel under the part list's filter button. */
    void filterSelectorClicked();

private:
    Preset getCurrentSynthPreset() const;
    PresetBrowser::PresetListHeaderContent::FilterSelector& getFilterSelector() const;

    OstrelMainView& view;
    SynthState& synthState;
    SharedInstanceState& sharedInstanceState;
    GUIState& guiState;
    CubelsAssignmentState& assignmentState;
    PresetList::DataSource& synthDataSource;
    Navigator& navigator;
    SoundLibrary& soundLibrary;
    ModeRefs modeRefs;

    // Built in this order; the destructor takes them down in reverse.
    TopBarController topBarController;
    DrumsSynthCardController drumsCardController;
    juce::Value overlayIsActive;
    VodivViewController effectsCardController;
    PresetBrowserCardController browserCardController;
    AnalyticsTrackers::Bundle analyticsTrackers;
    std::vector<std::unique_ptr<AnalyticsTrackers::SliderMouseUp>> sliderTrackers;
    AssignableBorderAnimations drumsCardBorderAnimations;
    AssignableBorderAnimations effectsCardBorderAnimations;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;
    std::vector<ScopedConnection> connections;
};
} // namespace kavi
