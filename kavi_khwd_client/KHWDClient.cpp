#include "kavi_khwd_client/KHWDClient.h"

#include "kavi_khwd_client/ScriptFiles.h"

namespace kavi
{
namespace IDs = KHWDProtocol::IDs;

namespace
{
/** The first child whose "uid" equals the uid; children without one never match. */
juce::ValueTree findByUid (const juce::ValueTree& parent, unsigned long long uid)
{
    for (auto child : parent)
        if (child.hasProperty (IDs::uid) && KHWDProtocol::readUid (child) == uid)
            return child;
    return {};
}

juce::ValueTree findByIndex (const juce::ValueTree& node, const juce::var& index)
{
    for (auto child : node)
        if (child.hasProperty (IDs::index) && child[IDs::index] == index)
            return child;
    return {};
}

void removeAllChildrenLastFirst (juce::ValueTree& tree)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        tree.removeChild (i, nullptr);
}
} // namespace

std::vector<KHWDProtocol::Info> getRemoteCubelInfos (juce::ValueTree tree)
{
    std::vector<KHWDProtocol::Info> infos;
    for (auto child : tree)
        if (child.hasType (IDs::cubel))
            infos.push_back (KHWDProtocol::getInfo (child));
    return infos;
}

void addCubelsToTopology (const juce::ValueTree& message, juce::ValueTree& topology)
{
    for (int i = message.getNumChildren(); --i >= 0;)
        if (auto child = message.getChild (i); child.hasType (IDs::cubel))
            topology.appendChild (child.createCopy(), nullptr);
}

void removeCubelsFromTopology (const juce::ValueTree& message, juce::ValueTree& topology)
{
    for (auto child : message)
        if (auto unit = findByUid (topology, KHWDProtocol::readUid (child)); unit.isValid())
            topology.removeChild (unit, nullptr);
}

//==============================================================================
KHWDClient::KHWDClient()
    : clientConfig (IDs::cubelsClient),
      topology (IDs::devices),
      ownedConnection (std::make_unique<KHWDClientConnection>()),
      connection (*ownedConnection)
{
    clientConfig.appendChild (topology, nullptr);
    connection.addListener (this);
}

KHWDClient::~KHWDClient()
{
    connection.removeListener (this);
    ownedConnection.reset();
}

void KHWDClient::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.add (listener);
}

void KHWDClient::removeListener (Listener* listener)
{
    listeners.remove (listener);
}

juce::ValueTree KHWDClient::findUnit (unsigned long long uid) const
{
    return findByUid (topology, uid);
}

juce::ValueTree KHWDClient::getConfigNodeForUid (unsigned long long uid) const
{
    return findByUid (clientConfig, uid);
}

juce::ValueTree KHWDClient::getOrCreateConfigNodeForUid (unsigned long long uid)
{
    if (auto node = getConfigNodeForUid (uid); node.isValid())
        return node;

    auto node = KHWDProtocol::getValueTreeWithUid (IDs::configureCubel, uid);
    clientConfig.appendChild (node, nullptr);
    return node;
}

void KHWDClient::storeIncomingCubelConfig (const juce::ValueTree& message)
{
    auto node = getOrCreateConfigNodeForUid (KHWDProtocol::readUid (message));
    for (auto old = node.getChildWithName (IDs::configVariable); old.isValid(); old = node.getChildWithName (IDs::configVariable))
        node.removeChild (old, nullptr);
    for (auto child : message)
        if (child.hasType (IDs::configVariable))
            node.appendChild (child.createCopy(), nullptr);
}

int KHWDClient::removeMissingCubelsFromActiveList (const std::vector<KHWDProtocol::Info>& units)
{
    int removed = 0;
    for (int i = activeCubels.size(); --i >= 0;)
    {
        const auto uid = activeCubels.getUnchecked (i);
        if (std::none_of (units.begin(), units.end(), [uid] (const auto& unit) { return unit.uid == uid; }))
        {
            activeCubels.remove (i);
            ++removed;
        }
    }
    return removed;
}

//==============================================================================
void KHWDClient::connectionStatusChanged()
{
    if (! connection.isConnected() && topology.getNumChildren() > 0)
    {
        removeAllChildrenLastFirst (topology);
        const auto none = getRemoteCubelInfos (topology);
        listeners.call ([&none] (Listener& l) { l.topologyChanged (none); });
    }
    listeners.call ([] (Listener& l) { l.connectionStatusChanged(); });
}

void KHWDClient::handleDeviceList (const juce::ValueTree& message)
{
    bool changed = false;
    const auto listed = getRemoteCubelInfos (message);

    if (message.hasType (IDs::devices))
    {
        removeAllChildrenLastFirst (topology);
        addCubelsToTopology (message, topology);
        listeners.call ([&listed] (Listener& l) { l.devicesAdded (listed); });
        changed = removeMissingCubelsFromActiveList (getRemoteCubelInfos (topology)) > 0;
    }
    else if (message.hasType (IDs::devicesAdded))
    {
        addCubelsToTopology (message, topology);
        listeners.call ([&listed] (Listener& l) { l.devicesAdded (listed); });
    }
    else if (message.hasType (IDs::devicesRemoved))
    {
        removeCubelsFromTopology (message, topology);
        listeners.call ([&listed] (Listener& l) { l.devicesRemoved (listed); });
        changed = removeMissingCubelsFromActiveList (getRemoteCubelInfos (topology)) > 0;
    }
    else
    {
        removeCubelsFromTopology (message, topology);
        addCubelsToTopology (message, topology);
        listeners.call ([&listed] (Listener& l) { l.devicesUpdated (listed); });
    }

    const auto all = getRemoteCubelInfos (topology);
    listeners.call ([&all] (Listener& l) { l.topologyChanged (all); });
    if (changed)
        listeners.call ([] (Listener& l) { l.activatedCubelsChanged(); });
}

void KHWDClient::packageReceived (const juce::ValueTree& message)
{
    if (! message.isValid())
        return;

    const auto uid = KHWDProtocol::readUid (message);
    const auto type = message.getType();

    if (type == IDs::devices || type == IDs::devicesAdded || type == IDs::devicesRemoved || type == IDs::devicesUpdated)
    {
        handleDeviceList (message);
    }
    else if (type == IDs::activate)
    {
        const bool added = activeCubels.addIfNotAlreadyThere (uid);
        getOrCreateConfigNodeForUid (uid).setProperty (IDs::thisClientHasOwned, true, nullptr);
        auto unit = findUnit (uid);
        if (unit.isValid())
            unit.setProperty (IDs::locked, static_cast<bool> (message.getProperty (IDs::locked, false)), nullptr);
        const auto info = describeUnit (unit, uid);
        listeners.call ([&info] (Listener& l) { l.deviceActivated (info); });
        if (added)
            listeners.call ([] (Listener& l) { l.activatedCubelsChanged(); });
    }
    else if (type == IDs::deactivate || type == IDs::denied)
    {
        const bool removed = activeCubels.removeAllInstancesOf (uid) > 0;
        auto unit = findUnit (uid);
        if (unit.isValid())
            unit.setProperty (IDs::locked, type == IDs::denied, nullptr);
        const auto info = describeUnit (unit, uid);
        listeners.call ([&info] (Listener& l) { l.deviceDeactivated (info); });
        if (removed)
            listeners.call ([] (Listener& l) { l.activatedCubelsChanged(); });
    }
    else if (type == IDs::touch)
    {
        const auto touch = KHWDProtocol::getTouch (message);
        listeners.call ([&touch] (Listener& l) { l.touchChanged (touch); });
    }
    else if (type == IDs::controlButton)
    {
        const auto event = KHWDProtocol::getControlEvent (message);
        listeners.call ([&event] (Listener& l) { l.controlButtonChanged (event); });
    }
    else if (type == IDs::fullConfig || type == IDs::scriptLoaded)
    {
        storeIncomingCubelConfig (message);
        const auto items = KHWDProtocol::getConfigMetaData (getConfigNodeForUid (uid));
        if (type == IDs::fullConfig)
            listeners.call ([uid, &items] (Listener& l) { l.receivedFullConfig (uid, items); });
        else
            listeners.call ([uid, &items] (Listener& l) { l.scriptUploadFinished (uid, items); });
    }
    else if (type == IDs::configVariable)
    {
        auto node = getConfigNodeForUid (uid);
        if (! node.isValid())
            return;
        auto item = findByIndex (node, message.getProperty (IDs::index, -1));
        if (! item.isValid())
            return;
        item.setProperty (IDs::value, message.getProperty (IDs::value, 0.0), nullptr);
        const auto record = KHWDProtocol::getConfigItem (item);
        listeners.call ([uid, &record] (Listener& l) { l.receivedConfigVariableChange (uid, record); });
    }
    else if (type == IDs::programEvent)
    {
        const auto event = KHWDProtocol::getProgramEvent (message);
        listeners.call ([uid, &event] (Listener& l) { l.handleProgramEvent (uid, event); });
    }
    else if (type == IDs::batteryStatus)
    {
        if (uid == 0)
            return;
        const auto level = static_cast<float> (static_cast<double> (message.getProperty (IDs::battery, -1.0)));
        const bool charging = message.getProperty (IDs::isCharging, false);
        listeners.call ([uid, level, charging] (Listener& l) { l.batteryStatus (uid, level, charging); });
    }
}

KHWDProtocol::Info KHWDClient::describeUnit (const juce::ValueTree& unit, unsigned long long uid)
{
    if (unit.isValid())
        return KHWDProtocol::getInfo (unit);
    // A unit the list does not hold is still named by the message's uid, so
    // that listeners can tell which unit was granted or taken away.
    KHWDProtocol::Info info;
    info.uid = uid;
    return info;
}

//==============================================================================
void KHWDClient::sendToService (const juce::ValueTree& message)
{
    connection.sendValueTreeAsMessage (message);
}

void KHWDClient::requestAllCubels()
{
    for (auto unit : topology)
        requestCubel (KHWDProtocol::readUid (unit), false, false);
}

void KHWDClient::requestCubel (unsigned long long uid, bool withStoredConfig, bool lock)
{
    auto message = KHWDProtocol::getValueTreeWithUid (IDs::requestCubel, uid);
    if (lock)
        message.setProperty (IDs::locked, true, nullptr);
    if (withStoredConfig)
        if (auto node = getConfigNodeForUid (uid); node.isValid())
            for (auto child : node)
            {
                // The stored record may come from a saved state: only the
                // plug-in's own script files go to the service.
                if (child.hasType (IDs::quillet) && ! ScriptFiles::isAcceptedPath (child[IDs::file].toString()))
                {
                    juce::Logger::writeToLog ("KHWD client: stored script \"" + child[IDs::file].toString() + "\" is not one of ours; not sent");
                    continue;
                }
                message.appendChild (child.createCopy(), nullptr);
            }
    sendToService (message);
}

void KHWDClient::releaseCubel (unsigned long long uid)
{
    sendToService (KHWDProtocol::getValueTreeWithUid (IDs::releaseCubel, uid));
}

bool KHWDClient::isCubelLocked (unsigned long long uid) const
{
    const auto unit = findUnit (uid);
    return unit.isValid() && static_cast<bool> (unit.getProperty (IDs::locked, false));
}

void KHWDClient::setConfigMetaData (unsigned long long uid, int index, int value)
{
    juce::ValueTree record (IDs::configVariable);
    record.setProperty (IDs::index, index, nullptr);
    record.setProperty (IDs::value, value, nullptr);

    auto node = getOrCreateConfigNodeForUid (uid);
    if (auto stored = findByIndex (node, index); stored.isValid())
    {
        if (static_cast<int> (stored.getProperty (IDs::value, -1)) == value)
            return;
        stored.setProperty (IDs::value, value, nullptr);
    }
    else
    {
        node.appendChild (record.createCopy(), nullptr);
    }

    if (activeCubels.contains (uid))
    {
        auto message = KHWDProtocol::getValueTreeWithUid (IDs::configureCubel, uid);
        message.appendChild (record, nullptr);
        sendToService (message);
    }
}

void KHWDClient::setHeapInt (unsigned long long uid, int heapOffset, int value)
{
    if (activeCubels.contains (uid))
        sendToService (getHeapRequest (uid, IDs::heapInt, heapOffset, value));
}

void KHWDClient::setHeapByte (unsigned long long uid, int heapOffset, juce::uint8 value)
{
    if (activeCubels.contains (uid))
        sendToService (getHeapRequest (uid, IDs::heapByte, heapOffset, (int) value));
}

void KHWDClient::setHeapBits (unsigned long long uid, int firstBit, int numBits, juce::uint32 value)
{
    if (! activeCubels.contains (uid))
        return;
    auto request = getHeapRequest (uid, IDs::heapBits, firstBit, (juce::int64) value);
    request.getChild (0).setProperty (IDs::numBits, numBits, nullptr);
    sendToService (request);
}

void KHWDClient::sendProgramEvent (unsigned long long uid, int value1, int value2, int value3)
{
    if (! activeCubels.contains (uid))
        return;
    auto message = KHWDProtocol::getValueTreeWithUid (IDs::configureCubel, uid);
    juce::ValueTree event (IDs::programEvent);
    event.setProperty (IDs::eventValue1, value1, nullptr);
    event.setProperty (IDs::eventValue2, value2, nullptr);
    event.setProperty (IDs::eventValue3, value3, nullptr);
    message.appendChild (event, nullptr);
    sendToService (message);
}
} // namespace kavi
