#include "kavi_ostrel_plugin_core/neighbours/HardwareStandIns.h"

namespace kavi
{
KHWDClient::KHWDClient() : tree (KHWDProtocol::IDs::cubelsClient)
{
    tree.appendChild (juce::ValueTree (KHWDProtocol::IDs::devices), nullptr);
}

juce::ValueTree KHWDClient::getOrCreateConfigNodeForUid (unsigned long long uid)
{
    for (auto child : tree)
        if (child.hasType (KHWDProtocol::IDs::configureCubel)
            && static_cast<juce::int64> (child[KHWDProtocol::IDs::uid]) == static_cast<juce::int64> (uid))
            return child;

    juce::ValueTree node (KHWDProtocol::IDs::configureCubel);
    node.setProperty (KHWDProtocol::IDs::uid, static_cast<juce::int64> (uid), nullptr);
    tree.appendChild (node, nullptr);
    return node;
}
std::vector<KHWDProtocol::Info> KHWDClient::getRemoteCubelInfos (const juce::ValueTree& deviceList) const
{
    std::vector<KHWDProtocol::Info> infos;
    for (auto unit : deviceList)
        if (unit.hasType ("Cubel"))
            infos.push_back ({ (unsigned long long) (juce::int64) unit[KHWDProtocol::IDs::uid],
                               static_cast<Cubel::Type> ((int) unit["type"]),
                               unit["cubelVersion"].toString() });
    return infos;
}

void KHWDClient::requestAllCubels()
{
    for (auto unit : getDeviceList())
        if (unit.hasType ("Cubel"))
            requestCubel ((unsigned long long) (juce::int64) unit[KHWDProtocol::IDs::uid], false, false);
}

void KHWDClient::requestCubel (unsigned long long uid, bool, bool)
{
    juce::ValueTree message ("request");
    message.setProperty (KHWDProtocol::IDs::uid, (juce::int64) uid, nullptr);
    sendToService (message);
}

void KHWDClient::releaseCubel (unsigned long long uid)
{
    juce::ValueTree message ("release");
    message.setProperty (KHWDProtocol::IDs::uid, (juce::int64) uid, nullptr);
    sendToService (message);
}

void KHWDClient::sendToService (const juce::ValueTree&)
{
    // No service protocol yet: the message goes nowhere.
}

void KHWDClient::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void KHWDClient::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}
} // namespace kavi
