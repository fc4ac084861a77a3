#include "kavi_nexlo_api/AnalyticsConsent.h"

namespace kavi
{
namespace
{
juce::PropertiesFile::Options optionsFor()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Analytics";
    options.filenameSuffix = "settings";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // saved at once, by hand
    return options;
}
} // namespace

AnalyticsConsent& AnalyticsConsent::getInstance()
{
    static AnalyticsConsent instance (getDefaultSettingsFile());
    return instance;
}

juce::File AnalyticsConsent::getDefaultSettingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("KAVI")
        .getChildFile ("Shared")
        .getChildFile ("Analytics.settings");
}

AnalyticsConsent::AnalyticsConsent (const juce::File& settingsFile)
    : file (settingsFile, optionsFor())
{
    optedOut = file.getBoolValue (optOutKey, false);
}

AnalyticsConsent::~AnalyticsConsent() = default;

void AnalyticsConsent::setOptedOut (bool shouldOptOut)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        file.setValue (optOutKey, shouldOptOut);
        if (! file.saveIfNeeded())
            juce::Logger::writeToLog ("Could not save the analytics settings to " + file.getFile().getFullPathName());
        if (optedOut.exchange (shouldOptOut) == shouldOptOut)
            return;
    }
    notify (shouldOptOut);
}

void AnalyticsConsent::reload()
{
    bool nowOptedOut = false;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        file.reload();
        nowOptedOut = file.getBoolValue (optOutKey, false);
        if (optedOut.exchange (nowOptedOut) == nowOptedOut)
            return;
    }
    notify (nowOptedOut);
}

juce::String AnalyticsConsent::getInstallId()
{
    const std::lock_guard<std::mutex> lock (mutex);
    auto id = file.getValue (installIdKey);
    if (id.length() == 32 && id.containsOnly ("0123456789abcdef"))
        return id;

    id = juce::Uuid().toString().toLowerCase();
    file.setValue (installIdKey, id);
    if (! file.saveIfNeeded())
        juce::Logger::writeToLog ("Could not save the analytics install id to " + file.getFile().getFullPathName());
    return id;
}

int AnalyticsConsent::addListener (std::function<void (bool)> callback)
{
    const std::lock_guard<std::mutex> lock (mutex);
    listeners[nextListenerId] = std::move (callback);
    return nextListenerId++;
}

void AnalyticsConsent::removeListener (int listenerId)
{
    const std::lock_guard<std::mutex> lock (mutex);
    listeners.erase (listenerId);
}

void AnalyticsConsent::notify (bool nowOptedOut)
{
    std::vector<int> ids;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (auto& [id, callback] : listeners)
            ids.push_back (id);
    }
    // Each listener is looked up again: an earlier one may have removed it.
    for (auto id : ids)
    {
        std::function<void (bool)> callback;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            const auto found = listeners.find (id);
            if (found == listeners.end())
                continue;
            callback = found->second;
        }
        callback (nowOptedOut);
    }
}
} // namespace kavi
