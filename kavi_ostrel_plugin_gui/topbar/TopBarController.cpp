#include "kavi_ostrel_plugin_gui/topbar/TopBarController.h"

#include "kavi_ostrel_plugin_gui/Navigator.h"
#include "kavi_ostrel_plugin_gui/editor/EditorOverlays.h"
#include "kavi_plugin_ui_extras/AboutView.h"
#include "kavi_ostrel_gui_framework/AlignedOverlay.h"
#include "kavi_ostrel_gui_framework/MainViewAttachments.h"

#include <cmath>

namespace kavi
{
namespace dsp
{
float loudnessCurveInverse (float gain)
{
    static const float c = std::pow (10.0f, -0.6f);
    static const float a = 1.0f / (1.0f - c);
    static const float b = a * c;
    const float x = 1.0f - std::log10 ((gain + b) / a) / std::log10 (c);
    return juce::jlimit (0.0f, 1.0f, x);
}
} // namespace dsp

//==============================================================================
ConnectedCubelsButtonController::ConnectedCubelsButtonController (KHWDClient& c, ConnectedCubelsButtonView& b)
    : client (c), button (b)
{
    topologyChanged (KHWDClient::getRemoteCubelInfos (client.getDeviceList()));
    client.addListener (this);
}

ConnectedCubelsButtonController::~ConnectedCubelsButtonController()
{
    client.removeListener (this);
}

void ConnectedCubelsButtonController::topologyChanged (const std::vector<KHWDProtocol::Info>& units)
{
    button.connectedCount = (int) units.size();
    button.repaint();
}

//==============================================================================
TopBarController::TopBarController (Navigator& navigator, juce::UndoManager& undo, AudioHooks& audioHooks,
                                    OstrelPluginParameters& params, KHWDClient& client,
                                    CubelsConnectivityState& connectivityState,
                                    CubelStateManager<LiveCubelMode>& modes, Analytics& analyticsService, TopBarView& v)
    : undoManager (undo),
      connectivity (connectivityState),
      parameters (params),
      view (v),
      liveModes (modes),
      analytics (analyticsService),
      borderConnection (connectBorder (borderAnimations, view.volumeControl)),
      connectedCubelsButtonController (client, view.connectedCubelsButton),
      analyticsTrackers (AnalyticsTracker::Configuration { analyticsService })
{
    connectivityConnection = connectivity.onEnabledChanged.connect ([this] {
        view.connectedCubelsButton.setEnabled ((bool) connectivity.enabled.getValue());
    });

    levelConnection = audioHooks.levelsChanged.connect ([this] (float left, float right) { showLevels (left, right); });

    iconConnection = liveModes.onStatesChanged.connect ([this] {
        int count = 0;
        for (const auto& [uid, mode] : liveModes.states)
            if (mode.has_value() && *mode == LiveCubelMode::controls)
                ++count;
        auto& fader = view.volumeControl.content;
        fader.iconColour = count > 0 ? gui::ColourKind::onControl : gui::ColourKind::buttonText;
        fader.repaint();
    });

    flashConnection = liveModes.onStatesChanged.connect ([this] { liveModesChanged(); });

    attachToView (navigator);
}

TopBarController::~TopBarController()
{
    view.connectedCubelsButton.onClick = nullptr;
    view.aboutButton.onClick = nullptr;
    view.undoButton.onClick = nullptr;
    view.redoButton.onClick = nullptr;
    view.settingsButton.onClick = nullptr;
    view.hardwareControlButton.getToggleStateValue().referTo (juce::Value());
    undoManager.removeChangeListener (this);
}

void TopBarController::liveModesChanged()
{
    int count = 0;
    for (const auto& [uid, mode] : liveModes.states)
        if (mode.has_value() && *mode == LiveCubelMode::controls)
            ++count;

    const float target = count > 0 ? 0.3f : 0.0f;
    if (borderAnimations.assignedLevel.currentValue != target)
        BorderAnimations::animate (borderAnimations.assignedLevel, target, 200);

    if (count > liveUnitsInControlMode)
        BorderAnimations::animate (borderAnimations.flash, 1.0f, 0.0f, 1500);

    liveUnitsInControlMode = count;
}

void TopBarController::showLevels (float left, float right)
{
    auto& meter = view.volumeControl.content.meter;
    const float l = dsp::loudnessCurveInverse (juce::jmin (left, 1.0f));
    const float r = dsp::loudnessCurveInverse (juce::jmin (right, 1.0f));

    if ((l > meter.levels[0] || r > meter.levels[1]) && ! meter.isDecaying())
        meter.startDecay();

    meter.levels[0] = juce::jmax (meter.levels[0], l);
    meter.levels[1] = juce::jmax (meter.levels[1], r);
}

void TopBarController::attachToView (Navigator& navigator)
{
    view.connectedCubelsButton.onClick = [&navigator] {
        navigator.showHardwareAssignmentOverlay (CubelsAssignmentState::AssignmentType::general, nullptr);
    };

    view.aboutButton.onClick = [&navigator, this] {
        auto content = std::make_unique<AboutView>();
        auto controller = std::make_unique<AboutController> (*content, analytics);
        navigator.getPageFrameController().showOverlay (
            gui::OverlayPair (std::in_place, gui::OverlayContentPair (std::move (content), std::move (controller)),
                              gui::OverlayDismissByUserType::backgroundClick, gui::OverlayBackgroundType::shown));
    };

    view.undoButton.onClick = [this] { undoManager.undo(); };
    view.redoButton.onClick = [this] { undoManager.redo(); };

    view.settingsButton.onClick = [&navigator, this] {
        navigator.setOverlayAdjacentComponent (&view.settingsButton);
        auto content = makeSettingsOverlayContent (navigator);
        if (! content.isComplete())
        {
            juce::Logger::writeToLog ("Top bar: the settings overlay could not be built");
            return;
        }
        auto anchor = navigator.getOverlayAdjacentBoundsValue();
        navigator.getPageFrameController().showOverlay (
            gui::AlignedOverlayPair (std::in_place, std::move (content), anchor, gui::AlignedOverlayView::AlignType::below,
                                     gui::OverlayBackgroundType::shown));
    };

    view.hardwareControlButton.getToggleStateValue().referTo (connectivity.enabled);

    if (auto* volume = parameters.global.volume)
        attachments.push_back (std::make_unique<ErasedAttachment<PluginSliderAttachment>> (*volume, view.volumeControl.content.fader, nullptr));
    if (auto* bpm = parameters.global.bpm)
        attachments.push_back (std::make_unique<ErasedAttachment<ValueSpinnerAttachment>> (*bpm, view.bpmSpinner));
    if (auto* sync = parameters.global.syncToHost)
    {
        juce::RangedAudioParameter& syncParameter = *sync;
        attachments.push_back (std::make_unique<ErasedAttachment<PluginCallbackAttachment<bool>>> (
            syncParameter, [this, &syncParameter] (bool) {
                const bool internalTempo = juce::roundToInt (syncParameter.convertFrom0to1 (syncParameter.getValue())) == 0;
                view.bpmLabel.setVisible (internalTempo);
                view.bpmSpinner.setVisible (internalTempo);
                view.resized();
            },
            SendInitialUpdate::yes));
    }

    view.connectedCubelsButton.setEnabled ((bool) connectivity.enabled.getValue());

    analyticsTrackers.trackButtonClicked (view.aboutButton, "about_section_selected");
    analyticsTrackers.trackButtonClicked (view.settingsButton, "settings_section_selected");
    analyticsTrackers.trackButtonClicked (view.undoButton, "undo_selected");
    analyticsTrackers.trackButtonClicked (view.redoButton, "redo_selected");
    analyticsTrackers.trackButtonToggledOnOrOff (view.hardwareControlButton, "hardware_control_toggled", {});
    analyticsTrackers.trackButtonClicked (view.connectedCubelsButton, "hardware_topology_view_opened", { { "module_name", "global" } });

    updateUndoButtons();
    undoManager.addChangeListener (this);
}

void TopBarController::updateUndoButtons()
{
    view.undoButton.setEnabled (undoManager.canUndo());
    view.redoButton.setEnabled (undoManager.canRedo());
}

void TopBarController::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateUndoButtons();
}
} // namespace kavi
