#include "kavi_ostrel_plugin_core/neighbours/AnalyticsStandIn.h"

#include <algorithm>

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
} // namespace kavi
