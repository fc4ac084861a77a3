#pragma once

#include "kavi_nexlo_api/Analytics.h"

#include <optional>

namespace kavi
{
/** One hit for the analytics service: an event (a name with its properties)
    or a profile update (properties only). */
struct MixpanelEvent
{
    std::optional<juce::String> event;
    /** Names with their values in insertion order; setting a present name
        replaces its value in place. */
    juce::NamedValueSet properties;

    bool isProfileUpdate() const noexcept { return ! event.has_value(); }

    /** The service's JSON object for the hit; with a time (ms since 1970),
        the time in whole seconds is added. */
    juce::var getJSON (std::optional<long long> timeMs) const;

    /** The hit from its JSON form without a time, as saved at shutdown:
        events come back as events, profile updates as profile updates.
        Empty for anything else. */
    static std::optional<MixpanelEvent> fromSavedJSON (const juce::var& json);

    static void pushProperties (juce::NamedValueSet& into, const juce::StringPairArray& properties);
    static void pushProperties (juce::NamedValueSet& into, AnalyticsImpl::NameValuePair pair);

    /** The members that a profile update carries outside "$set". */
    static const juce::StringArray& getOuterProps();
};
} // namespace kavi
