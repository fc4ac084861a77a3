#include "kavi_preset_browser/AnalyticsTrackers.h"

#include "kavi_gui/Theme.h"

namespace kavi::PresetBrowser::Tracking
{
NameValuePair makePair (const juce::String& name, const juce::String& value)
{
    NameValuePair pair;
    pair.name = name;
    pair.value.kind = 0;
    pair.value.text = value;
    return pair;
}

void Tracker::logEvent (const juce::String& name, const std::vector<NameValuePair>& parameters)
{
    auto all = config.commonParameters;
    all.insert (all.end(), parameters.begin(), parameters.end());
    config.analytics.logEvent (name, all, config.endpoints);
}

ButtonTracker::ButtonTracker (Configuration c, juce::Button& b, Mode m, const juce::String& event, std::vector<NameValuePair> extra)
    : Tracker (std::move (c)), button (&b), mode (m), eventName (event), extraParameters (std::move (extra))
{
    b.addMouseListener (this, false);
}

ButtonTracker::~ButtonTracker()
{
    if (button != nullptr)
        button->removeMouseListener (this);
}

void ButtonTracker::mouseUp (const juce::MouseEvent& e)
{
    if (button == nullptr || e.eventComponent != button.getComponent())
        return;
    if (! gui::isEnabledWithAncestors (*button) || juce::roundToInt (e.getDistanceFromDragStart()) > 14)
        return;
    if (mode == Mode::toggledOn && ! button->getToggleState())
        return;
    logEvent (eventName, extraParameters);
}

Tracker& Bundle::trackButtonClicked (juce::Button& b, const juce::String& event, std::vector<NameValuePair> extra)
{
    trackers.push_back (std::make_unique<ButtonTracker> (config, b, ButtonTracker::Mode::clicked, event, std::move (extra)));
    return *trackers.back();
}

Tracker& Bundle::trackButtonToggledOn (juce::Button& b, const juce::String& event, std::vector<NameValuePair> extra)
{
    trackers.push_back (std::make_unique<ButtonTracker> (config, b, ButtonTracker::Mode::toggledOn, event, std::move (extra)));
    return *trackers.back();
}

void Bundle::remove (Tracker* tracker)
{
    trackers.erase (std::remove_if (trackers.begin(), trackers.end(), [tracker] (auto& t) { return t.get() == tracker; }), trackers.end());
}
} // namespace kavi::PresetBrowser::Tracking
