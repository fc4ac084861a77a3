#include "kavi_nexlo_api/Analytics.h"

#include "kavi_nexlo_api/AnalyticsConsent.h"
#include "kavi_nexlo_api/MixpanelAnalyticsImpl.h"

#include <algorithm>
#include <sys/time.h>

namespace kavi
{
AnalyticsImpl::ParamValue::ParamValue (const char* utf8)
    : text (utf8 != nullptr ? juce::String::fromUTF8 (utf8) : juce::String())
{
}

AnalyticsImpl::ParamValue::operator juce::var() const
{
    if (kind == 1)
    {
        juce::Array<juce::var> texts;
        for (const auto& t : list)
            texts.add (t);
        return texts;
    }
    return text;
}

juce::int64 wallClockMs()
{
    timeval tv {};
    gettimeofday (&tv, nullptr);
    return (juce::int64) tv.tv_sec * 1000 + (juce::int64) tv.tv_usec / 1000;
}

Analytics::Analytics (const juce::String& name, const juce::String& version)
    : Analytics (name, version, AnalyticsConsent::getInstance())
{
}

Analytics::Analytics (const juce::String& name, const juce::String& version, AnalyticsConsent& consentToUse)
    : appName (name), appVersion (version), consent (consentToUse)
{
    consentListenerId = consent.addListener ([this] (bool optedOut) { consentChanged (optedOut); });
}

Analytics::~Analytics()
{
    consent.removeListener (consentListenerId);

    const auto nowMs = wallClockMs();
    std::optional<float> length;
    if (sessionStartTime.has_value())
        length = (float) ((double) (nowMs - *sessionStartTime) / 1000.0);

    for (auto& endpoint : endpoints)
        endpoint->logSessionEnd (length);
    while (! endpoints.empty())
        endpoints.pop_back();
}

void Analytics::addEndpoint (AnalyticsEndpointID id, const juce::String& token)
{
    // Without a token nothing could be sent: no endpoint, nothing queued.
    if (token.isEmpty())
        return;
    if (id != AnalyticsEndpointID::mixpanel)
    {
        juce::Logger::writeToLog ("Analytics: no endpoint of kind " + juce::String ((int) id));
        return;
    }
    AnalyticsEndpointOptions options;
    options.consent = &consent;
    endpoints.push_back (std::make_unique<MixpanelAnalyticsImpl> (appName, appVersion, token, options));
}

void Analytics::addEndpoint (std::unique_ptr<AnalyticsImpl> endpoint)
{
    if (endpoint != nullptr)
        endpoints.push_back (std::move (endpoint));
}

void Analytics::setUserId (const juce::String& userId)
{
    for (auto& endpoint : endpoints)
        endpoint->setUserId (userId);
}

void Analytics::setSessionProperties (const juce::StringPairArray& properties)
{
    for (auto& endpoint : endpoints)
        endpoint->setSessionProperties (properties);
}

void Analytics::setUserProperties (const juce::StringPairArray& properties)
{
    for (auto& endpoint : endpoints)
        endpoint->setUserProperties (properties);
}

bool Analytics::isAllowedToSend() const
{
    return ! consent.isOptedOut();
}

void Analytics::startSession()
{
    if (sessionStarted)
        return;

    // Another instance or process may have changed the choice since.
    consent.reload();
    if (isAllowedToSend())
    {
        for (auto& endpoint : endpoints)
        {
            if (! endpoint->enabled)
            {
                endpoint->enabled = true;
                endpoint->enablementChanged (true);
            }
        }
    }
    for (auto& endpoint : endpoints)
        endpoint->logSessionStart();
    sessionStartTime = wallClockMs();
    sessionStarted = true;
}

void Analytics::logEvent (const juce::String& name, const std::vector<AnalyticsImpl::NameValuePair>& params,
                          std::vector<AnalyticsEndpointID> endpointIds)
{
    for (auto& endpoint : endpoints)
        if (endpointIds.empty() || std::find (endpointIds.begin(), endpointIds.end(), endpoint->getEndpointID()) != endpointIds.end())
            endpoint->logEvent (name, params);
}

void Analytics::consentChanged (bool optedOut)
{
    for (auto& endpoint : endpoints)
    {
        if (optedOut)
        {
            endpoint->discardAllHits();
            if (endpoint->enabled)
            {
                endpoint->enabled = false;
                endpoint->enablementChanged (false);
            }
            endpoint->discardAllHits(); // whatever the sender put back while it stopped
        }
        else if (sessionStarted && ! endpoint->enabled)
        {
            endpoint->enabled = true;
            endpoint->enablementChanged (true);
        }
    }
}
} // namespace kavi
