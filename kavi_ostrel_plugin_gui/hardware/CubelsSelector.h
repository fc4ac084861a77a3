#pragma once

// The controller selector of the hardware assignment overlay: the topology of
// the connected units, or one line saying why it cannot be shown. The editor
// keeps one selector view; each open overlay binds it with a controller of
// its own.

#include "kavi_cubels_gui/CubelsTopologyController.h"
#include "kavi_gui/Background.h"
#include "kavi_gui/Label.h"

#include <functional>
#include <optional>

namespace kavi
{
class CubelsSelectorView : public juce::Component
{
public:
    CubelsSelectorView();
    ~CubelsSelectorView() override;

    void resized() override;

    gui::Background background;
    CubelsTopologyView topologyView;
    gui::Label messageLabel;

    JUCE_DECLARE_NON_COPYABLE (CubelsSelectorView)
};

class CubelsSelectorController : public KHWDClient::Listener
{
public:
    static const juce::String driverNotRunningMessage;
    static const juce::String topologyInUseMessage;

    CubelsSelectorController (KHWDClient& client,
                              CubelsSelectorView& view,
                              std::function<void (std::optional<unsigned long long>)> onUnitChosen,
                              std::function<void (unsigned long long)> onClear,
                              juce::Array<Cubel::Type> assignableTypes,
                              juce::Array<Cubel::Type> lockableTypes,
                              juce::Array<CubelsTopologyAssignment> assignments,
                              CubelsTopologyInteractionType interaction,
                              juce::Colour highlightColour,
                              bool showLockBadges);
    ~CubelsSelectorController() override;

    CubelsTopologyController& getTopologyController() noexcept { return *topologyController; }

    // KHWDClient::Listener
    void topologyChanged (const std::vector<KHWDProtocol::Info>& units) override;
    void connectionStatusChanged() override;

private:
    KHWDClient& client;
    CubelsSelectorView& view;
    std::unique_ptr<CubelsTopologyController> topologyController;

    JUCE_DECLARE_NON_COPYABLE (CubelsSelectorController)
};
} // namespace kavi
