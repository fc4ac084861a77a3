#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_nexlo_api/Analytics.h"

namespace kavi::CubelAnalytics
{
/** One text property of an analytics event. */
inline AnalyticsImpl::NameValuePair textProperty (const juce::String& name, const juce::String& text)
{
    AnalyticsImpl::NameValuePair pair;
    pair.name = name;
    pair.value.text = text;
    return pair;
}
} // namespace kavi::CubelAnalytics
