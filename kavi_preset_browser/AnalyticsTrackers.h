#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "kavi_nexlo_api/Analytics.h"

namespace kavi::PresetBrowser::Tracking
{
using NameValuePair = AnalyticsImpl::NameValuePair;

/** A text parameter of an analytics event. */
NameValuePair makePair (const juce::String& name, const juce::String& value);

/** Where a tracker sends its events and what it adds to each. */
struct Configuration
{
    Analytics& analytics;
    std::vector<NameValuePair> commonParameters;
    std::vector<AnalyticsEndpointID> endpoints;
};

/** Base of the browser's analytics trackers. */
class Tracker
{
public:
    explicit Tracker (Configuration c) : config (std::move (c)) {}
    virtual ~Tracker() = default;

    /** Logs the event with the common parameters first. */
    void logEvent (const juce::String& name, const std::vector<NameValuePair>& parameters);

    Configuration config;
};

/** Logs on a click (release within 14 pixels of the press, button and its
    parents enabled); optionally only when the button is then toggled on. */
class ButtonTracker : public Tracker,
                      private juce::MouseListener
{
public:
    enum class Mode
    {
        clicked,
        toggledOn
    };

    ButtonTracker (Configuration c, juce::Button& b, Mode m, const juce::String& event, std::vector<NameValuePair> extra);
    ~ButtonTracker() override;

    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::Component::SafePointer<juce::Button> button;
    Mode mode;
    juce::String eventName;
    std::vector<NameValuePair> extraParameters;
};

/** Logs one event with one text parameter on request. */
class ValueChangeTracker : public Tracker
{
public:
    ValueChangeTracker (Configuration c, const juce::String& event, const juce::String& parameter)
        : Tracker (std::move (c)), eventName (event), parameterName (parameter)
    {
    }

    void logValueChange (const juce::String& text) { logEvent (eventName, { makePair (parameterName, text) }); }

    juce::String eventName, parameterName;
};

/** The trackers of one controller, sharing one configuration. */
class Bundle
{
public:
    explicit Bundle (Analytics& analytics) : config { analytics, {}, {} } {}

    Tracker& trackButtonClicked (juce::Button& b, const juce::String& event, std::vector<NameValuePair> extra = {});
    Tracker& trackButtonToggledOn (juce::Button& b, const juce::String& event, std::vector<NameValuePair> extra = {});
    void remove (Tracker* tracker);
    void clear() { trackers.clear(); }

    Configuration config;
    std::vector<std::unique_ptr<Tracker>> trackers;
};
} // namespace kavi::PresetBrowser::Tracking
