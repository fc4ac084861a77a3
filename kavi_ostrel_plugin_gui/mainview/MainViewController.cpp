#include "kavi_ostrel_plugin_gui/mainview/MainViewController.h"

#include "kavi_ostrel_plugin_gui/Navigator.h"
#include "kavi_ostrel_plugin_gui/editor/OstrelGUIDependencyManager.h"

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
    : topBarController (nav, undoManager, audioHooks, parameters, hardwareClient, connectivity, liveModes, analytics, v.topBar),
      view (v),
      synthState (synth),
      sharedInstanceState (shared),
      guiState (gui),
      assignmentState (assignments),
      synthDataSource (synthSource),
      navigator (nav),
      soundLibrary (library),
      modeRefs (refs),
      overlayIsActive (gui.state.getPropertyAsValue (ids::GUIState::overlayIsActive, nullptr)),
      analyticsTrackers (AnalyticsTracker::Configuration { analytics })
{
    juce::ignoreUnused (keyboardState, playHeadBroadcaster, stateChangeHooks);

    synthDataSource.addListener (this);
    overlayIsActive.addListener (this);

    view.resized();

    drumsCardController = std::make_unique<DrumsSynthCardController> (
        synthState, modeRefs.padState, modeRefs.padPresetScroller, synthPresetScroller, modeRefs.presetBrowserGUIState,
        assignmentState, mpeConfiguration, midiMessageCollector, midiHooks, midiPanic, analytics, liveModes,
        view.drumsCard.partEditor, view.drumsCard.drumpadCard, view.drumsCard.kitPresetToggler,
        view.drumsCard.partPresetToggler, view.drumsCard.macroCard);
    effectsCardController = std::make_unique<VodivViewController> (vodivGUIState, multiVodivManager, parameters.vodiv,
                                                                    vodivDataSource, view.effectsCard, analytics);
    browserCardController = std::make_unique<PresetBrowserCardController> (
        synthState, assignmentState, synthDataSource, parameters.global, analytics, view.browserCard,
        PresetBrowserCardController::makeModeRefs (synthDataSource, modeRefs.padDataSource, modeRefs.padState, soundLibrary,
                                                   modeRefs.presetBrowserGUIState, view.browserCard));
    view.browserCard.browserView.setKind (PresetBrowser::BrowserView::Kind::listOnly);

    connections.emplace_back (synthState.onPresetChanged.connect ([this] (const Preset& p) { synthPresetChanged (p); }));
    connections.emplace_back (view.onLookAndFeelChanged.connect ([this] { updateStateColours(); }));

    sliderTrackers.push_back (AnalyticsTrackers::trackSliderMouseUp (analyticsTrackers, view.topBar.bpmSpinner, "tempo_changed", "tempo_value"));

    synthPresetChanged (getCurrentSynthPreset());
    updateStateColours();
    updateBrisantColours();
    presetListDataUpdated();

    if (sharedInstanceState.onboarding.showOnboarding)
        navigator.showOnboardingOverlay();
}

OstrelMainViewController::~OstrelMainViewController()
{
    browserCardController.reset();
    effectsCardController.reset();
    drumsCardController.reset();
    synthDataSource.removeListener (this);
    connections.clear();
    attachments.clear();
    sliderTrackers.clear();
    overlayIsActive.removeListener (this);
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
