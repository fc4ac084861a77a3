#include "kavi_ostrel_plugin_gui/hardware/CubelsSelector.h"

namespace kavi
{
CubelsSelectorView::CubelsSelectorView()
    : background (gui::BackgroundKind::panel, this),
      messageLabel (gui::TypefaceKind::body, {}, {}, juce::Justification::centredLeft)
{
    messageLabel.justification = juce::Justification::centred;
    addAndMakeVisible (topologyView);
    addChildComponent (messageLabel);
}

CubelsSelectorView::~CubelsSelectorView() = default;

void CubelsSelectorView::resized()
{
    topologyView.setBounds (getLocalBounds());
    messageLabel.setBounds (getLocalBounds());
}

//==============================================================================
const juce::String CubelsSelectorController::driverNotRunningMessage { "Please run KAVI Hardware Driver" };
const juce::String CubelsSelectorController::topologyInUseMessage { "The topology is in use by another application" };

CubelsSelectorController::CubelsSelectorController (KHWDClient& c,
                                                    CubelsSelectorView& v,
                                                    std::function<void (std::optional<unsigned long long>)> onUnitChosen,
                                                    std::function<void (unsigned long long)> onClear,
                                                    juce::Array<Cubel::Type> assignableTypes,
                                                    juce::Array<Cubel::Type> lockableTypes,
                                                    juce::Array<CubelsTopologyAssignment> assignments,
                                                    CubelsTopologyInteractionType interaction,
                                                    juce::Colour highlightColour,
                                                    bool showLockBadges)
    : client (c),
      view (v),
      topologyController (std::make_unique<CubelsTopologyController> (client, view.topologyView, std::move (onUnitChosen), std::move (onClear),
                                                                      std::move (assignableTypes), std::move (lockableTypes),
                                                                      std::move (assignments), interaction, highlightColour, showLockBadges))
{
    client.addListener (this);
    connectionStatusChanged();
}

CubelsSelectorController::~CubelsSelectorController()
{
    client.removeListener (this);
    topologyController.reset();
}

void CubelsSelectorController::topologyChanged (const std::vector<KHWDProtocol::Info>&)
{
    connectionStatusChanged();
}

void CubelsSelectorController::connectionStatusChanged()
{
    juce::String message;
    if (! client.getConnection().isConnected())
        message = driverNotRunningMessage;
    else if ((bool) client.getDeviceList().getProperty (KHWDProtocol::IDs::locked, false))
        message = topologyInUseMessage;

    view.messageLabel.setText (message);
    view.messageLabel.setVisible (message.isNotEmpty());
    view.topologyView.setVisible (message.isEmpty());
}
} // namespace kavi
