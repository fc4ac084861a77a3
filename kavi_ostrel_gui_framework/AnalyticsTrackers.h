#pragma once

// Trackers that log usage events for the user's actions on widgets. A
// controller keeps its trackers in one Bundle, destroyed with the controller.

#include <juce_gui_basics/juce_gui_basics.h>

#include "kavi_nexlo_api/Analytics.h"

#include <memory>
#include <utility>
#include <vector>

namespace kavi
{
/** Logs events with a fixed set of leading name-value pairs. */
class AnalyticsTracker
{
public:
    using Pair = std::pair<juce::String, juce::String>;
    using Pairs = std::vector<Pair>;

    struct Configuration
    {
        Analytics& analytics;
        Pairs pairs {};
        std::vector<AnalyticsEndpointID> endpoints {};
    };

    explicit AnalyticsTracker (Configuration config) : configuration (std::move (config)) {}
    virtual ~AnalyticsTracker() = default;

    /** Sends the configuration's pairs followed by the given ones. */
    void logEvent (const juce::String& name, const Pairs& pairs = {}) const;

    Configuration configuration;
};

/** Logs one event with one value, given as text. */
class ValueChangeTracker : public AnalyticsTracker
{
public:
    ValueChangeTracker (Configuration config, juce::String eventName, juce::String valueName);

    void logValueChange (const juce::String& text) const;

    juce::String eventName, valueName;
};

namespace AnalyticsTrackers
{
/** Whether a mouse-up counts as a click: the component and all its parents are
    enabled and the pointer moved at most 14 pixels since the press. */
bool isClickGesture (const juce::Component& component, const juce::MouseEvent& event);

/** The trackers of one controller. */
class Bundle
{
public:
    explicit Bundle (AnalyticsTracker::Configuration configuration);
    ~Bundle();

    /** Logs the event on each click of the button. */
    void trackButtonClicked (juce::Button& button, const juce::String& event, AnalyticsTracker::Pairs pairs = {});
    /** Logs the event on each click that leaves the button on. */
    void trackButtonToggledOn (juce::Button& button, const juce::String& event, AnalyticsTracker::Pairs pairs = {});
    /** Logs the on- or off-event after each click by the button's state; with
        an empty off-event, the on-event with ("boolean", "on"/"off"). */
    void trackButtonToggledOnOrOff (juce::Button& button, const juce::String& onEvent, const juce::String& offEvent,
                                    AnalyticsTracker::Pairs pairs = {});
    /** Logs the event with (parameterName, the shown text) on each change
        notification of the box. */
    void trackComboBoxChanged (juce::ComboBox& box, const juce::String& event, const juce::String& parameterName,
                               AnalyticsTracker::Pairs pairs = {});

    AnalyticsTracker::Configuration configuration;

private:
    struct Item
    {
        virtual ~Item() = default;
    };
    struct ButtonItem;
    struct ComboItem;

    std::vector<std::unique_ptr<Item>> items;

    JUCE_DECLARE_NON_COPYABLE (Bundle)
};
} // namespace AnalyticsTrackers
} // namespace kavi
