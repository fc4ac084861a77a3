#include "kavi_ostrel_gui_framework/AnalyticsTrackers.h"

#include <cmath>

namespace kavi
{
void AnalyticsTracker::logEvent (const juce::String& name, const Pairs& pairs) const
{
    std::vector<AnalyticsImpl::NameValuePair> properties;
    properties.reserve (configuration.pairs.size() + pairs.size());
    for (const auto* list : { &configuration.pairs, &pairs })
        for (const auto& [key, value] : *list)
        {
            AnalyticsImpl::NameValuePair p;
            p.name = key;
            p.value.text = value;
            properties.push_back (std::move (p));
        }
    configuration.analytics.logEvent (name, properties, configuration.endpoints);
}

ValueChangeTracker::ValueChangeTracker (Configuration config, juce::String event, juce::String value)
    : AnalyticsTracker (std::move (config)), eventName (std::move (event)), valueName (std::move (value))
{
}

void ValueChangeTracker::logValueChange (const juce::String& text) const
{
    logEvent (eventName, { { valueName, text } });
}

namespace AnalyticsTrackers
{
bool isClickGesture (const juce::Component& component, const juce::MouseEvent& event)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (! c->isEnabled())
            return false;
    return juce::roundToInt (event.getDistanceFromDragStart()) <= 14;
}

struct Bundle::ButtonItem : Item, private juce::MouseListener
{
    ButtonItem (juce::Button& b, std::function<void (juce::Button&)> fn) : button (&b), action (std::move (fn))
    {
        button->addMouseListener (this, false);
    }
    ~ButtonItem() override
    {
        if (button != nullptr)
            button->removeMouseListener (this);
    }
    void mouseUp (const juce::MouseEvent& e) override
    {
        // The button's own mouseUp (which toggles it) runs before its listeners.
        if (button != nullptr && isClickGesture (*button, e))
            action (*button);
    }

    juce::Component::SafePointer<juce::Button> button;
    std::function<void (juce::Button&)> action;
};

struct Bundle::ComboItem : Item, private juce::ComboBox::Listener
{
    ComboItem (juce::ComboBox& b, std::function<void (juce::ComboBox&)> fn) : box (&b), action (std::move (fn))
    {
        box->addListener (this);
    }
    ~ComboItem() override
    {
        if (box != nullptr)
            box->removeListener (this);
    }
    void comboBoxChanged (juce::ComboBox* b) override { action (*b); }

    juce::Component::SafePointer<juce::ComboBox> box;
    std::function<void (juce::ComboBox&)> action;
};

Bundle::Bundle (AnalyticsTracker::Configuration config) : configuration (std::move (config)) {}
Bundle::~Bundle() = default;

void Bundle::trackButtonClicked (juce::Button& button, const juce::String& event, AnalyticsTracker::Pairs pairs)
{
    AnalyticsTracker tracker (configuration);
    items.push_back (std::make_unique<ButtonItem> (button, [tracker, event, pairs] (juce::Button&) { tracker.logEvent (event, pairs); }));
}

void Bundle::trackButtonToggledOn (juce::Button& button, const juce::String& event, AnalyticsTracker::Pairs pairs)
{
    AnalyticsTracker tracker (configuration);
    items.push_back (std::make_unique<ButtonItem> (button, [tracker, event, pairs] (juce::Button& b) {
        if (b.getToggleState())
            tracker.logEvent (event, pairs);
    }));
}

void Bundle::trackButtonToggledOnOrOff (juce::Button& button, const juce::String& onEvent, const juce::String& offEvent,
                                        AnalyticsTracker::Pairs pairs)
{
    AnalyticsTracker tracker (configuration);
    items.push_back (std::make_unique<ButtonItem> (button, [tracker, onEvent, offEvent, pairs] (juce::Button& b) {
        const bool on = b.getToggleState();
        if (offEvent.isEmpty())
        {
            auto withState = pairs;
            withState.emplace_back ("boolean", on ? "on" : "off");
            tracker.logEvent (onEvent, withState);
        }
        else
        {
            tracker.logEvent (on ? onEvent : offEvent);
        }
    }));
}

void Bundle::trackComboBoxChanged (juce::ComboBox& box, const juce::String& event, const juce::String& parameterName,
                                   AnalyticsTracker::Pairs pairs)
{
    AnalyticsTracker tracker (configuration);
    items.push_back (std::make_unique<ComboItem> (box, [tracker, event, parameterName, pairs] (juce::ComboBox& b) {
        auto withValue = pairs;
        withValue.emplace_back (parameterName, b.getText());
        tracker.logEvent (event, withValue);
    }));
}
} // namespace AnalyticsTrackers
} // namespace kavi
