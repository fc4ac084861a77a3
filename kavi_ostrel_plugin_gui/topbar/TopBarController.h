#pragma once

// The top bar's behaviour: undo and redo, the master volume with its meter,
// the tempo controls, the hardware-control toggle, the connected-controllers
// count and the about, settings and hardware overlays, with analytics of
// every click.

#include "kavi_ostrel_gui_framework/View.h"
#include "kavi_ostrel_plugin_gui/topbar/TopBarView.h"

#include "kavi_ostrel_gui_framework/AnalyticsTrackers.h"
#include "kavi_ostrel_plugin_cards/CardFrames.h"
#include "kavi_ostrel_plugin_core/hooks/AudioHooks.h"
#include "kavi_ostrel_plugin_core/params/OstrelPluginParameters.h"
#include "kavi_ostrel_plugin_core/state/CubelsStates.h"
#include "kavi_ostrel_plugin_core/state/SharedStates.h"

namespace kavi
{
class Navigator;

namespace dsp
{
/** The inverse of the fader-to-gain loudness law: a linear gain to a 0..1
    fader position. */
float loudnessCurveInverse (float gain);
} // namespace dsp

/** Shows the number of connected units on the connected-controllers button. */
class ConnectedCubelsButtonController : private KHWDClient::Listener
{
public:
    ConnectedCubelsButtonController (KHWDClient& client, ConnectedCubelsButtonView& button);
    ~ConnectedCubelsButtonController() override;

    void topologyChanged (const std::vector<KHWDProtocol::Info>& units) override;

private:
    KHWDClient& client;
    ConnectedCubelsButtonView& button;
};

class TopBarController : public gui::Controller,
                         private juce::ChangeListener
{
public:
    TopBarController (Navigator& navigator, juce::UndoManager& undoManager, AudioHooks& audioHooks,
                      OstrelPluginParameters& parameters, KHWDClient& client, CubelsConnectivityState& connectivity,
                      CubelStateManager<LiveCubelMode>& liveModes, Analytics& analytics, TopBarView& view);
    ~TopBarController() override;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** Raises the meter to new peaks (linear gains); the meter decays by itself. */
    void showLevels (float left, float right);

private:
    void attachToView (Navigator& navigator);
    void updateUndoButtons();
    void liveModesChanged();

    juce::UndoManager& undoManager;
    CubelsConnectivityState& connectivity;
    OstrelPluginParameters& parameters;
    TopBarView& view;
    CubelStateManager<LiveCubelMode>& liveModes;
    Analytics& analytics;
    BorderAnimations borderAnimations;
    ScopedConnection borderConnection;
    ConnectedCubelsButtonController connectedCubelsButtonController;
    AnalyticsTrackers::Bundle analyticsTrackers;
    ScopedConnection connectivityConnection, levelConnection, iconConnection, flashConnection;
    std::vector<std::unique_ptr<AttachmentBase>> attachments;
    int liveUnitsInControlMode = 0;
};
} // namespace kavi
