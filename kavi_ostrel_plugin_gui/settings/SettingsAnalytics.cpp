#include "kavi_ostrel_plugin_gui/settings/SettingsAnalytics.h"

namespace kavi::settings
{
AnalyticsImpl::NameValuePair textPair (const juce::String& name, const juce::String& text)
{
    AnalyticsImpl::NameValuePair pair;
    pair.name = name;
    pair.value.text = text;
    return pair;
}

void logEvent (Analytics& analytics, const juce::String& name, const std::vector<AnalyticsImpl::NameValuePair>& parameters)
{
    analytics.logEvent (name, parameters, {});
}
} // namespace kavi::settings
