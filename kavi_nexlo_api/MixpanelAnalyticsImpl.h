#pragma once

#include "kavi_nexlo_api/HttpAnalyticsImpl.h"
#include "kavi_nexlo_api/MixpanelEvent.h"

namespace kavi
{
/** The HTTP endpoint for the product's analytics service. */
class MixpanelAnalyticsImpl : public HttpAnalyticsImpl<MixpanelEvent>
{
public:
    using Base = HttpAnalyticsImpl<MixpanelEvent>;

    /** Adds the project token, ids, application and session properties to
        every event hit and the user properties to every profile update. */
    class HitsFactory : public Base::HitsFactory
    {
    public:
        explicit HitsFactory (const juce::String& projectToken) : token (projectToken) {}

        MixpanelEvent createEventHit (const juce::String& clientId, const juce::String& distinctId, const juce::String& appName,
                                      const juce::String& appVersion, const juce::String& eventName,
                                      const std::vector<NameValuePair>& params) override;
        MixpanelEvent createScreenViewHit (const juce::String& clientId, const juce::String& distinctId, const juce::String& appName,
                                           const juce::String& appVersion, const juce::String& screenName) override;
        MixpanelEvent createSessionStartHit (const juce::String& clientId, const juce::String& distinctId, const juce::String& appName,
                                             const juce::String& appVersion, const juce::String& language) override;
        MixpanelEvent createSessionEndHit (const juce::String& clientId, const juce::String& distinctId, const juce::String& appName,
                                           const juce::String& appVersion, std::optional<float> lengthSeconds) override;
        MixpanelEvent createProfileUpdateHit (const juce::String& clientId, const juce::String& distinctId) override;

        /** An event hit with the base and session properties and the pairs. */
        template <typename... Pairs>
        MixpanelEvent createHit (const juce::String& eventName, const juce::String& clientId, const juce::String& distinctId,
                                 const juce::String& appName, const juce::String& appVersion, Pairs&&... pairs) const
        {
            auto hit = createBaseHit (eventName, clientId, distinctId, appName, appVersion);
            (MixpanelEvent::pushProperties (hit.properties, NameValuePair (std::forward<Pairs> (pairs))), ...);
            return hit;
        }

        const juce::String token;

    private:
        MixpanelEvent createBaseHit (const juce::String& eventName, const juce::String& clientId, const juce::String& distinctId,
                                     const juce::String& appName, const juce::String& appVersion) const;
    };

    /** Builds the sender thread named "Mixpanel". */
    class HitsSubmitterBuilder : public Base::HitsSubmitterBuilder
    {
    public:
        std::unique_ptr<Base::HitsSubmitter> buildHitsSubmitter (const AnalyticsConnectionSettings& settings, Base::Queue& queue) const override;
    };

    MixpanelAnalyticsImpl (const juce::String& appName, const juce::String& appVersion, const juce::String& token,
                           const AnalyticsEndpointOptions& options = {});

    AnalyticsEndpointID getEndpointID() const override { return AnalyticsEndpointID::mixpanel; }
    void userPropertiesUpdated (const juce::StringPairArray& properties) override;

    /** The request body of a batch: "data=" and the base64 of the hits' JSON
        array. */
    static juce::String formatBody (const std::vector<MixpanelEvent>& hits, juce::int64 submissionTimeMs);

    /** The agent text sent with every batch. */
    static juce::String makeUserAgent (const juce::String& deviceDescription, const juce::String& cpuVendor,
                                       const juce::String& systemVersion, const juce::String& language);
};
} // namespace kavi
