#pragma once

// Stand-in for the usage-analytics facade and its endpoints, with the final
// interface the core calls. With no endpoint nothing is sent; the network
// client and analytics library replaces this file.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kavi
{
//==============================================================================
enum class AnalyticsEndpointID : int
{
    mainService = 0
};

/** One endpoint of the analytics service. The service's own endpoint is not
    built yet; the facade calls these on the message thread. */
struct AnalyticsImpl
{
    struct ParamValue
    {
        int kind = 0; // 1: the list of texts; any other: the one text
        juce::String text;
        juce::StringArray texts;
    };
    struct NameValuePair
    {
        juce::String name;
        ParamValue value;
    };

    virtual ~AnalyticsImpl() = default;
    virtual void logEvent (const juce::String& /*name*/, const std::vector<NameValuePair>& /*properties*/) {}
    virtual void logScreenView (const juce::String& /*screenName*/) {}
    virtual void setUserId (const juce::String& /*userId*/) {}
    virtual void setUserProperties (const juce::StringPairArray& /*properties*/) {}
    virtual void setSessionProperties (const juce::StringPairArray& /*properties*/) {}
    virtual void logSessionStart() {}
    /** The session's length in seconds; nothing when it never started. */
    virtual void logSessionEnd (std::optional<float> /*lengthSeconds*/) {}
    virtual AnalyticsEndpointID getEndpointID() const { return AnalyticsEndpointID::mainService; }
    virtual void enablementChanged (bool /*isEnabled*/) {}
    virtual void userPropertiesUpdated() {}

    /** Set by the facade before it calls enablementChanged (true). */
    bool enabled = false;
};

/** The usage-analytics facade. The analytics service's endpoint is not built
    yet: addEndpoint with a project token records an endpoint that sends
    nothing, and with no token none is made, so no event leaves the process. */
class Analytics
{
public:
    using AnalyticsEndpointID = kavi::AnalyticsEndpointID;

    Analytics (const juce::String& productName, const juce::String& versionText);
    /** Logs the session's end (with its length when it started) on every
        endpoint, then deletes the endpoints. */
    virtual ~Analytics();

    void addEndpoint (AnalyticsEndpointID id, const juce::String& projectToken);
    /** Appends an endpoint made elsewhere. */
    void addEndpoint (std::unique_ptr<AnalyticsImpl> endpoint);

    /** Hands the event to the listed endpoints (every endpoint for an empty list). */
    virtual void logEvent (const juce::String& name,
                           const std::vector<AnalyticsImpl::NameValuePair>& properties,
                           std::vector<AnalyticsEndpointID> endpoints);
    int getNumEndpoints() const noexcept { return (int) endpoints.size(); }

    std::vector<std::unique_ptr<AnalyticsImpl>> endpoints;
    /** Milliseconds since 1970 when the session started. */
    std::optional<juce::int64> sessionStartTime;
    bool sessionStarted = false;

private:
    juce::String productName, versionText;
};

} // namespace kavi
