#include "kavi_ostrel_plugin_core/neighbours/NeighbourServices.h"

#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_core/ProductFolders.h"

#include <string>

namespace kavi
{

Analytics::Analytics (const juce::String& product, const juce::String& version)
    : productName (product), versionText (version)
{
}

Analytics::~Analytics()
{
    std::optional<float> length;
    if (sessionStartTime.has_value())
        length = (float) (juce::Time::currentTimeMillis() - *sessionStartTime) / 1000.0f;

    for (auto& endpoint : endpoints)
        endpoint->logSessionEnd (length);
    endpoints.clear();
}

void Analytics::logEvent (const juce::String& name,
                          const std::vector<AnalyticsImpl::NameValuePair>& properties,
                          std::vector<AnalyticsEndpointID> endpointIds)
{
    for (auto& endpoint : endpoints)
        if (endpointIds.empty() || std::find (endpointIds.begin(), endpointIds.end(), endpoint->getEndpointID()) != endpointIds.end())
            endpoint->logEvent (name, properties);
}

void Analytics::addEndpoint (AnalyticsEndpointID id, const juce::String& projectToken)
{
    // Without a token nothing could be sent: no endpoint is made. The service's
    // sender is not built yet, so the endpoint made for a token sends nothing.
    if (projectToken.isEmpty())
        return;

    struct SilentEndpoint : AnalyticsImpl
    {
        explicit SilentEndpoint (AnalyticsEndpointID endpointId) : id (endpointId) {}
        AnalyticsEndpointID getEndpointID() const override { return id; }
        AnalyticsEndpointID id;
    };
    endpoints.push_back (std::make_unique<SilentEndpoint> (id));
}

void Analytics::addEndpoint (std::unique_ptr<AnalyticsImpl> endpoint)
{
    if (endpoint != nullptr)
        endpoints.push_back (std::move (endpoint));
}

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
} // namespace kavi

namespace kavi
{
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

namespace kavi
{
bool PresetHelpers::isUsable (const Preset& preset)
{
    return preset.type != PluginType::None && preset.name.isNotEmpty() && preset.uid.isNotEmpty()
           && preset.file != juce::File() && preset.file.existsAsFile();
}

//==============================================================================
PresetList::PresetScroller::PresetScroller (DataSource& source, Setter set, Getter get)
    : dataSource (source), setter (std::move (set)), getter (std::move (get))
{
}

void PresetList::PresetScroller::setNextOrPreviousPreset (bool next)
{
    // Every group's items in order, as one list.
    std::vector<const Preset*> list;
    for (const auto& group : dataSource.getData().groups)
        for (const auto& item : group.items)
            list.push_back (&item.preset);
    if (list.empty() || ! setter)
        return;

    const auto current = getter ? getter() : Preset {};
    const auto count = (int) list.size();
    int index = -1;
    if (current.uid.isNotEmpty())
        for (int i = 0; i < count; ++i)
            if (list[(size_t) i]->uid.equalsIgnoreCase (current.uid))
            {
                index = i;
                break;
            }

    int target;
    if (index < 0)
        target = next ? 0 : count - 1;
    else
        target = (index + (next ? 1 : count - 1)) % count;

    // A copy: the setter may rebuild the list it came from.
    const auto preset = *list[(size_t) target];
    setter (preset);
}
} // namespace kavi
