#include "kavi_ostrel_plugin_gui/editor/ConnectivityFocusWatcher.h"

namespace kavi
{
namespace CubelsConnectivity
{
bool isCubelLocked (const KHWDClient& client, unsigned long long uid)
{
    return client.isCubelLocked (uid);
}

void requestAllUnlockedCubels (KHWDClient& client)
{
    for (const auto& unit : KHWDClient::getRemoteCubelInfos (client.getDeviceList()))
    {
        if (client.isCubelLocked (unit.uid) && client.activeCubels.contains (unit.uid))
            continue;

        client.requestCubel (unit.uid, false, false);
    }
}

void releaseAllUnlockedCubels (KHWDClient& client)
{
    const auto held = client.activeCubels; // the loop's messages may change the live list

    for (const auto uid : held)
    {
        if (client.isCubelLocked (uid))
            continue;

        client.connection.sendValueTreeAsMessage (KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::resetToDefaultProgram, uid));

        if (auto node = client.getConfigNodeForUid (uid); node.isValid())
            if (auto program = node.getChildWithName (KHWDProtocol::IDs::quillet); program.isValid())
                node.removeChild (program, nullptr);

        client.releaseCubel (uid);
    }
}

void take (CubelsConnectivityState& state, KHWDClient& client)
{
    if (state.holding)
        return;

    state.holding = true;
    requestAllUnlockedCubels (client);
    state.onHoldingChanged();
}

void giveBack (CubelsConnectivityState& state, KHWDClient& client)
{
    if (! state.holding)
        return;

    state.holding = false;
    releaseAllUnlockedCubels (client);
    state.onHoldingChanged();
}
} // namespace CubelsConnectivity

CubelsConnectivityFocusWatcher::CubelsConnectivityFocusWatcher (CubelsConnectivityState& s, KHWDClient& c, juce::Component& w)
    : state (s), client (c), watched (w)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    CubelsConnectivity::take (state, client);
}

CubelsConnectivityFocusWatcher::~CubelsConnectivityFocusWatcher()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    CubelsConnectivity::giveBack (state, client);
}

bool CubelsConnectivityFocusWatcher::isInside (const juce::Component* component) const
{
    for (auto* c = component; c != nullptr; c = c->getParentComponent())
        if (c->getParentComponent() == &watched)
            return true;

    return false;
}

void CubelsConnectivityFocusWatcher::globalFocusChanged (juce::Component*)
{
    const bool inside = isInside (findFocusedComponent ? findFocusedComponent() : nullptr);
    const bool hadFocus = std::exchange (hasFocus, inside);

    if (inside && ! hadFocus)
        CubelsConnectivity::take (state, client);
    else if (! inside && hadFocus)
        CubelsConnectivity::giveBack (state, client);
}
} // namespace kavi
