#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>

namespace kavi
{
/** The user's analytics settings, kept in a settings file of the user's own:
    whether the user has opted out of usage analytics (not by default), and
    the random install id that identifies this installation to the analytics
    service. Nothing is sent while the user has opted out; opting out tells
    every running analytics facade, which disables its endpoints and deletes
    their queued and stored hits.

    Reading is thread-safe (the analytics sender checks isOptedOut before
    every request); changes are made on the message thread. */
class AnalyticsConsent
{
public:
    /** The process-wide settings, in "KAVI/Shared/Analytics.settings" below
        the user's application-data folder. */
    static AnalyticsConsent& getInstance();

    /** Settings kept in the given file (tests use a file of their own). */
    explicit AnalyticsConsent (const juce::File& settingsFile);
    ~AnalyticsConsent();

    static juce::File getDefaultSettingsFile();

    bool isOptedOut() const noexcept { return optedOut.load(); }
    /** Stores the choice and, when it changed, tells every listener. */
    void setOptedOut (bool shouldOptOut);

    /** Reads the file again (another instance or process may have changed
        it); tells the listeners when the opt-out changed. */
    void reload();

    /** The random install id (32 lower-case hexadecimal digits), made and
        stored the first time it is asked for. */
    juce::String getInstallId();

    /** A callback told of every change of the opt-out (true: opted out). */
    int addListener (std::function<void (bool optedOut)> callback);
    void removeListener (int listenerId);

    static constexpr const char* optOutKey = "analyticsOptOut";
    static constexpr const char* installIdKey = "analyticsInstallId";

private:
    void notify (bool nowOptedOut);

    std::mutex mutex;
    juce::PropertiesFile file;
    std::atomic<bool> optedOut { false };
    std::map<int, std::function<void (bool)>> listeners;
    int nextListenerId = 1;
};
} // namespace kavi
