#pragma once

// Event helpers and the tracker bundle of the settings pages.

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_ostrel_gui_framework/AnalyticsTrackers.h"
#include "kavi_nexlo_api/Analytics.h"

#include <vector>

namespace kavi::settings
{
/** One text parameter of an event. */
AnalyticsImpl::NameValuePair textPair (const juce::String& name, const juce::String& text);

/** Logs an event with text parameters to every endpoint. */
void logEvent (Analytics& analytics, const juce::String& name, const std::vector<AnalyticsImpl::NameValuePair>& parameters = {});

/** The trackers of one settings controller: the given service, no common
    parameters, every endpoint. */
class TrackerBundle : public AnalyticsTrackers::Bundle
{
public:
    explicit TrackerBundle (Analytics& analytics) : AnalyticsTrackers::Bundle (AnalyticsTracker::Configuration { analytics }) {}
};
} // namespace kavi::settings
