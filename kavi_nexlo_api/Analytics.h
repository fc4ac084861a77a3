#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

namespace kavi
{
class AnalyticsConsent;

/** The kinds of analytics endpoint. */
enum class AnalyticsEndpointID : int
{
    none = 0,
    mixpanel = 3,
    /** The endpoint of the analytics service the product reports to. */
    mainService = mixpanel
};

/** One endpoint of an analytics service: turns the facade's calls into hits
    for that service. The operations have empty defaults so that a test
    endpoint overrides only what it records. */
class AnalyticsImpl
{
public:
    /** The value of one event parameter: one text, or a list of texts. */
    struct ParamValue
    {
        ParamValue() = default;
        ParamValue (const char* utf8);
        ParamValue (const juce::String& t) : text (t) {}
        ParamValue (const juce::StringArray& texts) : kind (1), list (texts) {}
        ParamValue (int k, const juce::String& t, const juce::StringArray& l) : kind (k), text (t), list (l) {}

        /** A var text, or a var array of texts for a list. */
        operator juce::var() const;

        int kind = 0; // 0: text, 1: list of texts
        juce::String text;
        juce::StringArray list;
    };

    struct NameValuePair
    {
        juce::String name;
        ParamValue value;
    };

    virtual ~AnalyticsImpl() = default;

    virtual void logEvent (const juce::String& /*name*/, const std::vector<NameValuePair>& /*params*/) {}
    virtual void logScreenView (const juce::String& /*screenName*/) {}
    virtual void setUserId (const juce::String& /*userId*/) {}
    virtual void setUserProperties (const juce::StringPairArray& /*properties*/) {}
    virtual void setSessionProperties (const juce::StringPairArray& /*properties*/) {}
    virtual void logSessionStart() {}
    /** The session's length in seconds; empty when it never started. */
    virtual void logSessionEnd (std::optional<float> /*lengthSeconds*/) {}
    virtual AnalyticsEndpointID getEndpointID() const { return AnalyticsEndpointID::none; }
    virtual void enablementChanged (bool /*nowEnabled*/) {}
    virtual void userPropertiesUpdated (const juce::StringPairArray& /*properties*/) {}
    /** The user opted out: forget every queued and stored hit. */
    virtual void discardAllHits() {}

    /** Set by the facade before it calls enablementChanged. A disabled
        endpoint drops every hit. */
    bool enabled = false;
};

/** Wall-clock milliseconds since 1970. */
juce::int64 wallClockMs();

/** The single object through which a plug-in instance reports usage. Built,
    set up and destroyed on the thread that builds the instance; logEvent is
    called on the message thread. Nothing is sent while the user has opted out
    (AnalyticsConsent), and no endpoint exists without a project token. */
class Analytics
{
public:
    using AnalyticsEndpointID = kavi::AnalyticsEndpointID;

    /** Follows the process-wide analytics consent. */
    Analytics (const juce::String& appName, const juce::String& appVersion);
    Analytics (const juce::String& appName, const juce::String& appVersion, AnalyticsConsent& consent);
    /** Logs the session's end on every endpoint, then destroys the endpoints
        (last first), which keep their unsent hits for the next run. */
    virtual ~Analytics();

    /** Builds the endpoint of the given kind for the project token. An empty
        token, or a kind this system has no endpoint for, adds nothing. */
    void addEndpoint (AnalyticsEndpointID id, const juce::String& token);
    /** Appends an endpoint built elsewhere. */
    void addEndpoint (std::unique_ptr<AnalyticsImpl> endpoint);
    int getNumEndpoints() const noexcept { return (int) endpoints.size(); }

    void setUserId (const juce::String& userId);
    void setSessionProperties (const juce::StringPairArray& properties);
    void setUserProperties (const juce::StringPairArray& properties);

    /** Enables the endpoints (unless the user has opted out), logs the
        session start on each and records the start time. Once only. */
    void startSession();

    /** Logs the event on the endpoints whose ids are listed (each once), or on
        every endpoint for an empty list. */
    virtual void logEvent (const juce::String& name,
                           const std::vector<AnalyticsImpl::NameValuePair>& params,
                           std::vector<AnalyticsEndpointID> endpointIds);

    /** True unless the user has opted out of analytics. */
    bool isAllowedToSend() const;
    AnalyticsConsent& getConsent() const noexcept { return consent; }

    const juce::String appName;
    const juce::String appVersion;
    std::vector<std::unique_ptr<AnalyticsImpl>> endpoints;
    /** Wall-clock milliseconds of the session start; empty until it starts. */
    std::optional<juce::int64> sessionStartTime;
    bool sessionStarted = false;

private:
    void consentChanged (bool optedOut);

    AnalyticsConsent& consent;
    int consentListenerId = 0;
};
} // namespace kavi
