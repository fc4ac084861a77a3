#include "kavi_nexlo_api/MixpanelAnalyticsImpl.h"

#include <cstdio>
#include <iostream>

namespace kavi
{
namespace
{
constexpr const char* senderName = "Mixpanel";

class Submitter final : public MixpanelAnalyticsImpl::Base::HitsSubmitter
{
public:
    using HitsSubmitter::HitsSubmitter;

    ~Submitter() override { stopThread (100000); }

    juce::String formatBatch (const std::vector<MixpanelEvent>& hits, juce::int64 submissionTimeMs) const override
    {
        return MixpanelAnalyticsImpl::formatBody (hits, submissionTimeMs);
    }

    int getMaxHitsInBatch() const override { return 50; }

    bool isSuccess (juce::WebInputStream& stream) const override
    {
        if (! stream.isError() && stream.getStatusCode() == 0)
            stream.connect (nullptr);
        const auto status = stream.getStatusCode();
        return status >= 200 && status <= 299;
    }

    void printDebug (const juce::URL& url, int statusCode, const juce::StringPairArray& headers, juce::InputStream* body) const override
    {
        std::cerr << "url = " << url.toString (true) << std::endl;
        std::cerr << "Status code: " << statusCode << ". Response headers: " << std::endl;
        for (const auto& key : headers.getAllKeys())
            std::cerr << "Key: " << key << ". Value: " << headers[key] << "." << std::endl;
        if (body == nullptr)
        {
            std::cerr << "No input stream" << std::endl;
            return;
        }
        std::cerr << "Reading from input stream:" << std::endl;
        const auto json = juce::JSON::parse (body->readEntireStreamAsString());
        if (json.isObject())
            std::cerr << juce::JSON::toString (json, false, 20) << std::endl;
        std::cerr << "Finished reading from input stream:" << std::endl;
    }

    juce::String getEndpointURL (const MixpanelEvent& hit) const override
    {
        return serviceUrl + (hit.event.has_value() ? "/track" : "/engage");
    }

    juce::String getUserAgent() const override
    {
        return MixpanelAnalyticsImpl::makeUserAgent (juce::SystemStats::getDeviceDescription(), juce::SystemStats::getCpuVendor(),
                                                     juce::SystemStats::getOperatingSystemName(), getPreferredLanguage());
    }
};
} // namespace

//==============================================================================
MixpanelEvent MixpanelAnalyticsImpl::HitsFactory::createBaseHit (const juce::String& eventName, const juce::String& clientId,
                                                                 const juce::String& distinctId, const juce::String& appName,
                                                                 const juce::String& appVersion) const
{
    MixpanelEvent hit;
    hit.event = eventName;
    hit.properties.set ("token", token);
    hit.properties.set ("distinct_id", distinctId);
    hit.properties.set ("client_id", clientId);
    hit.properties.set ("app_name", appName);
    hit.properties.set ("app_version", appVersion);
    MixpanelEvent::pushProperties (hit.properties, sessionProperties);
    return hit;
}

MixpanelEvent MixpanelAnalyticsImpl::HitsFactory::createEventHit (const juce::String& clientId, const juce::String& distinctId,
                                                                  const juce::String& appName, const juce::String& appVersion,
                                                                  const juce::String& eventName, const std::vector<NameValuePair>& params)
{
    auto hit = createBaseHit (eventName, clientId, distinctId, appName, appVersion);
    for (const auto& pair : params)
        MixpanelEvent::pushProperties (hit.properties, pair);
    return hit;
}

MixpanelEvent MixpanelAnalyticsImpl::HitsFactory::createScreenViewHit (const juce::String& clientId, const juce::String& distinctId,
                                                                       const juce::String& appName, const juce::String& appVersion,
                                                                       const juce::String& screenName)
{
    return createHit ("screen_view", clientId, distinctId, appName, appVersion, NameValuePair { "screen_name", screenName });
}

MixpanelEvent MixpanelAnalyticsImpl::HitsFactory::createSessionStartHit (const juce::String& clientId, const juce::String& distinctId,
                                                                         const juce::String& appName, const juce::String& appVersion,
                                                                         const juce::String& language)
{
    return createHit ("session_start", clientId, distinctId, appName, appVersion, NameValuePair { "display_language", language });
}

MixpanelEvent MixpanelAnalyticsImpl::HitsFactory::createSessionEndHit (const juce::String& clientId, const juce::String& distinctId,
                                                                       const juce::String& appName, const juce::String& appVersion,
                                                                       std::optional<float> lengthSeconds)
{
    juce::String length ("unknown");
    if (lengthSeconds.has_value())
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%.2f", (double) *lengthSeconds);
        length = text;
    }
    return createHit ("session_end", clientId, distinctId, appName, appVersion, NameValuePair { "session_length_sec", length });
}

MixpanelEvent MixpanelAnalyticsImpl::HitsFactory::createProfileUpdateHit (const juce::String&, const juce::String& distinctId)
{
    // The user id travels as "$distinct_id" only, never as a name.
    MixpanelEvent hit;
    hit.properties.set ("$token", token);
    hit.properties.set ("$distinct_id", distinctId);
    MixpanelEvent::pushProperties (hit.properties, userProperties);
    return hit;
}

//==============================================================================
std::unique_ptr<MixpanelAnalyticsImpl::Base::HitsSubmitter>
    MixpanelAnalyticsImpl::HitsSubmitterBuilder::buildHitsSubmitter (const AnalyticsConnectionSettings& settings, Base::Queue& queue) const
{
    return std::make_unique<Submitter> (senderName, settings, queue);
}

MixpanelAnalyticsImpl::MixpanelAnalyticsImpl (const juce::String& appName, const juce::String& appVersion, const juce::String& token,
                                              const AnalyticsEndpointOptions& options)
    : Base (std::make_unique<HitsFactory> (token), HitsSubmitterBuilder(), appName, appVersion, options)
{
}

void MixpanelAnalyticsImpl::userPropertiesUpdated (const juce::StringPairArray& properties)
{
    for (const auto& key : properties.getAllKeys())
        hitsFactory->userProperties.set (key, properties[key]);
}

juce::String MixpanelAnalyticsImpl::formatBody (const std::vector<MixpanelEvent>& hits, juce::int64 submissionTimeMs)
{
    juce::Array<juce::var> array;
    for (const auto& hit : hits)
        array.add (hit.getJSON (submissionTimeMs));
    const auto json = juce::JSON::toString (juce::var (array), false, 15);
    return "data=" + juce::Base64::toBase64 (json.toRawUTF8(), json.getNumBytesAsUTF8());
}

juce::String MixpanelAnalyticsImpl::makeUserAgent (const juce::String& deviceDescription, const juce::String& cpuVendor,
                                                   const juce::String& systemVersion, const juce::String& language)
{
    const auto system = systemVersion.replace (".", "_").replace ("iOS", "iPhone OS");
    return "Mozilla/5.0 (" + deviceDescription + "; " + (cpuVendor.isEmpty() ? juce::String ("CPU") : cpuVendor) + " " + system + " " + "; "
           + language + ")";
}
} // namespace kavi
