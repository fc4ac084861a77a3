#include "kavi_ostrel_plugin_gui/mainview/MainViewController.h"

#include "kavi_ostrel_plugin_gui/Navigator.h"
#include "kavi_ostrel_plugin_gui/editor/OstrelGUIDependencyManager.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"

#include "kavi_engine_themes/EngineThemes.h"

namespace kavi
{
OstrelMainViewController::OstrelMainViewController (OstrelMainView& v,
                                                    SynthState& synth,
                                                    MPEConfigurationState& mpeConfiguration,
                                                    KeyboardState& keyboardState,
                                                    SharedInstanceState& shared,
                                                    GUIState& gui,
                                                    VodivGUIState& vodivGUIState,
                                                    CubelsAssignmentState& assignments,
                                                    CubelStateManager<LiveCubelMode>& liveModes,
                                                    CubelsConnectivityState& connectivity,
                                                    OstrelPluginParameters& parameters,
                                                    PresetList::DataSource& synthSource,
                                                    PresetList::PresetScroller& synthPresetScroller,
                                                    ModeRefs refs,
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
                                                    SoundLibrary& library,
                                                    Navigator& nav,
                                                    juce::UndoManager& undoManager)
    : view (v),
      synthState (synth),
      sharedInstanceState (shared),
      guiState (gui),
      assignmentState (assignments),
      synthDataSource (synthSource),
      navigator (nav),
      soundLibrary (library),
      modeRefs (refs),
      topBarController (nav, undoManager, audioHooks, parameters, hardwareClient, connectivity, liveModes, analytics, v.topBar),
      drumsCardController (synth, refs.padState, refs.padPresetScroller, synthPresetScroller, refs.presetBrowserGUIState,
                           assignments, mpeConfiguration, midiMessageCollector, midiHooks, midiPanic, analytics, liveModes,
                           v.drumsCard.partEditor, v.drumsCard.drumpadCard, v.drumsCard.kitPresetToggler,
                           v.drumsCard.partPresetToggler, v.drumsCard.macroCard),
      overlayIsActive (gui.state.getPropertyAsValue (ids::GUIState::overlayIsActive, nullptr)),
      effectsCardController (vodivGUIState, multiVodivManager, parameters.vodiv, vodivDataSource, v.effectsCard, analytics),
      browserCardController (synth, assignments, synthSource, parameters.global, analytics, v.browserCard,
                             PresetBrowserCardController::makeModeRefs (synthSource, refs.padDataSource, refs.padState, library,
                                                                        refs.presetBrowserGUIState, v.browserCard)),
      analyticsTrackers (AnalyticsTracker::Configuration { analytics }),
      drumsCardBorderAnimations (v.drumsCard),
      effectsCardBorderAnimations (v.effectsCard)
{
    juce::ignoreUnused (keyboardState, playHeadBroadcaster, stateChangeHooks);

    synthDataSource.addListener (this);
    getFilterSelector().onClick = [this] { filterSelectorClicked(); };
    overlayIsActive.addListener (this);

    view.browserCard.browserView.setKind (PresetBrowser::BrowserView::Kind::listOnly);
    view.resized();

    connections.emplace_back (synthState.onPresetChanged.connect ([this] (const Preset& p) { synthPresetChanged (p); }));
    connections.emplace_back (view.onLookAndFeelChanged.connect ([this] { updateStateColours(); }));

    // The cards' on/off switches, assign buttons and border feedback.
    using Role = CubelsAssignmentState::AssignmentType;
    auto& colours = guiState.colours;
    auto& synthEnabled = *parameters.drumsSynth.synthEnabled;
    CardHelpers::appendPluginContainerAttachments (attachments, connections, synthEnabled, navigator, colours, connectivity,
                                                   assignmentState, Role::synthMacroControl, view.drumsCard.macroCard,
                                                   drumsCardBorderAnimations);
    CardHelpers::appendPluginContainerAttachments (attachments, connections, synthEnabled, navigator, colours, connectivity,
                                                   assignmentState, Role::synthMacroControl, view.drumsCard.drumpadCard,
                                                   drumsCardBorderAnimations);
    CardHelpers::appendPluginContainerAttachments (attachments, connections, *parameters.vodiv.vodivEnabled, navigator, colours,
                                                   connectivity, assignmentState, Role::vodivMacroControl, view.effectsCard,
                                                   effectsCardBorderAnimations);

    // Units dropped on a card take the card's role.
    const std::pair<CubelDragBroadcaster*, Role> dropTargets[] = { { &view.drumsCard, Role::synthMacroControl },
                                                                   { &view.effectsCard, Role::vodivMacroControl } };
    for (auto [broadcaster, role] : dropTargets)
    {
        broadcaster->acceptedTypes = CubelsAssignmentState::getAssignableCubelTypes (role);
        attachments.push_back (std::make_unique<ErasedAttachment<CubelDropAttachment>> (*broadcaster, getDropAttachment (assignmentState, role)));
    }

    analyticsTrackers.trackButtonClicked (view.drumsCard.drumpadCard.assignButton, "hardware_topology_view_opened",
                                          { { "module_name", "drum_synth" } });
    sliderTrackers.push_back (AnalyticsTrackers::trackSliderMouseUp (analyticsTrackers, view.topBar.bpmSpinner, "tempo_changed", "tempo_value"));
    analyticsTrackers.trackButtonToggledOnOrOff (view.effectsCard.onOffButton, "audio_fx_enabled", "audio_fx_disabled");
    analyticsTrackers.trackButtonClicked (view.effectsCard.assignButton, "hardware_topology_view_opened",
                                          { { "module_name", "audio_effects" } });

    synthPresetChanged (getCurrentSynthPreset());
    updateStateColours();
    updateBrisantColours();
    presetListDataUpdated();

    if (sharedInstanceState.onboarding.showOnboarding)
        navigator.showOnboardingOverlay();
}

OstrelMainViewController::~OstrelMainViewController()
{
    synthDataSource.removeListener (this);
    getFilterSelector().onClick = nullptr;
    connections.clear();
    attachments.clear();
    overlayIsActive.removeListener (this);
    // The rest goes in reverse order of declaration: the border animations,
    // the trackers, the cards' controllers, overlayIsActive and the top bar's.
}

PresetBrowser::PresetListHeaderContent::FilterSelector& OstrelMainViewController::getFilterSelector() const
{
    return view.browserCard.browserView.controls.filterSelector;
}

void OstrelMainViewController::filterSelectorClicked()
{
    auto& selector = getFilterSelector();
    navigator.setOverlayAdjacentComponent (&selector);
    auto overlay = navigator.getViewFactory().makeFilterSelectorOverlay (0.8f * (float) selector.getWidth());
    if (! overlay.isComplete())
        return;
    navigator.getPageFrameController().showOverlay (std::move (overlay));
    selector.setMode (PresetBrowser::PresetListHeaderContent::FilterSelector::Mode::open);
}

Preset OstrelMainViewController::getCurrentSynthPreset() const
{
    return soundLibrary.getPresetWithUid (synthState.getSynthPresetUid());
}

juce::String OstrelMainViewController::getScanProgressText (int scanned, int total)
{
    if (scanned == total)
        return {};
    return "Loading presets:\nScanned " + juce::String (scanned) + " of " + juce::String (total) + " locations";
}

void OstrelMainViewController::presetListDataUpdated()
{
    const auto& progress = soundLibrary.getProgress();
    view.getTooltipContent().setDefaultText (getScanProgressText (progress.current, progress.total));
}

void OstrelMainViewController::valueChanged (juce::Value& value)
{
    if (! value.refersToSameSourceAs (overlayIsActive) || (bool) value.getValue())
        return;

    // Any overlay closing puts the part list's filter button back to closed.
    getFilterSelector().setMode (PresetBrowser::PresetListHeaderContent::FilterSelector::Mode::closed);
}

gui::Theme::Ptr OstrelMainViewController::makeEngineTheme (PluginType type)
{
    switch (type)
    {
        case PluginType::Halvern:   return new engine_themes::HalvernTheme();
        case PluginType::Ombrelith: return new engine_themes::OmbrelithTheme();
        case PluginType::Velmar2:   return new engine_themes::VelmarTheme();
        case PluginType::Quorin2:   return new engine_themes::QuorinTheme();
        default:                    return nullptr;
    }
}

void OstrelMainViewController::synthPresetChanged (const Preset& preset)
{
    view.setTheme (makeEngineTheme (preset.type));
    updateBrisantColours();
}

void OstrelMainViewController::updateStateColours()
{
    auto scheme = view.getScheme<gui::ColourScheme>();
    if (scheme == nullptr)
        return;

    auto& colours = guiState.colours;
    colours.main.first = scheme->get (gui::ColourKind::accent);
    colours.main.second = scheme->get (gui::ColourKind::buttonText);
    colours.onMainChanged (colours.main);
}

void OstrelMainViewController::updateBrisantColours()
{
    const auto preset = getCurrentSynthPreset();
    if (! PresetHelpers::isUsable (preset))
        return;

    std::array<juce::uint32, 4> argb { 0xff000000, 0xff000000, 0xff000000, 0xff000000 };
    switch (preset.type)
    {
        case PluginType::Halvern: argb = { 0xff80bcff, 0xff1971fd, 0xff7ea5c4, 0xff0a46e6 }; break;
        case PluginType::Velmar2: argb = { 0xff969bff, 0xff5463e7, 0xff9696ff, 0xff5a5afa }; break;
        case PluginType::Quorin2: argb = { 0xffa0faf0, 0xff00d7aa, 0xffa0faf0, 0xff1edc8c }; break;
        default: break;
    }

    auto& colours = guiState.colours;
    for (size_t i = 0; i < argb.size(); ++i)
        colours.brisant.colours[i] = juce::Colour (argb[i]);
    colours.onBrisantChanged (colours.brisant);
}
} // namespace kavi
