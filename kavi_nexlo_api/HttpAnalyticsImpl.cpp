#include "kavi_nexlo_api/HttpAnalyticsImpl.h"

#include "kavi_nexlo_api/MixpanelEvent.h"

#ifndef KAVI_ANALYTICS_SERVICE_URL
 #define KAVI_ANALYTICS_SERVICE_URL "https://api.mixpanel.com"
#endif

namespace kavi
{
juce::String getDefaultAnalyticsServiceUrl()
{
    return KAVI_ANALYTICS_SERVICE_URL;
}

juce::String getPreferredLanguage()
{
    auto language = juce::SystemStats::getDisplayLanguage().trim();
    if (language.isEmpty())
        language = juce::SystemStats::getUserLanguage().trim();
    return language.isEmpty() ? juce::String ("en") : language;
}

template <typename Event>
juce::PropertiesFile::Options HttpAnalyticsImpl<Event>::getOptions (const juce::String& applicationName, const juce::String& name,
                                                                    const juce::String& suffix)
{
    juce::PropertiesFile::Options options;
    options.applicationName = name;
    options.filenameSuffix = suffix;
    options.folderName = {};
    options.osxLibrarySubFolder = "Application Support/KAVI/" + applicationName;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 200;
    options.storageFormat = juce::PropertiesFile::storeAsBinary;
    options.processLock = nullptr;
    return options;
}

template <typename Event>
HttpAnalyticsImpl<Event>::HttpAnalyticsImpl (std::unique_ptr<HitsFactory> factory, const HitsSubmitterBuilder& builder,
                                             const juce::String& applicationName, const juce::String& applicationVersion,
                                             const AnalyticsEndpointOptions& options)
    : hitsFactory (std::move (factory)),
      queue (options.maxQueuedHits),
      hitsSubmitter (builder.buildHitsSubmitter (options.settings, queue)),
      appName (applicationName),
      appVersion (applicationVersion),
      consent (options.consent != nullptr ? *options.consent : AnalyticsConsent::getInstance())
{
    auto& submitter = *hitsSubmitter;
    submitter.serviceUrl = options.serviceUrl.isNotEmpty() ? options.serviceUrl : getDefaultAnalyticsServiceUrl();
    submitter.reachability = options.isNetworkReachable;
    submitter.pollIntervalMs = juce::jmax (1, options.pollIntervalMs);
    submitter.maySend = [&c = consent] { return ! c.isOptedOut(); };

    const auto fileName = appName + " " + submitter.name;
    const auto folder = options.storageFolder != juce::File()
                            ? options.storageFolder
                            : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("KAVI").getChildFile (appName);
    propertiesFile = std::make_unique<juce::PropertiesFile> (folder.getChildFile (fileName + ".properties"),
                                                             getOptions (appName, fileName, "properties"));
    dataFile = std::make_unique<juce::PropertiesFile> (folder.getChildFile (fileName + ".data"), getOptions (appName, fileName, "data"));

    machineId = consent.getInstallId();

    if (propertiesFile->reload())
        userId = propertiesFile->getValue (userIdKey);
    if (dataFile->reload() && ! consent.isOptedOut())
        restoreSavedHits();

    const auto& stored = propertiesFile->getAllProperties();
    for (const auto& key : stored.getAllKeys())
        if (key != userIdKey)
            hitsFactory->userProperties.set (key, stored[key]);
}

template <typename Event>
HttpAnalyticsImpl<Event>::~HttpAnalyticsImpl()
{
    hitsSubmitter->cancelCurrentRequest();
    if (! hitsSubmitter->stopThread (100000))
        juce::Logger::writeToLog ("Analytics sender " + hitsSubmitter->name + " did not stop in time");

    if (consent.isOptedOut())
        discardAllHits();
    else
        saveQueuedHits();
    logDroppedHits();
}

template <typename Event>
void HttpAnalyticsImpl<Event>::restoreSavedHits()
{
    juce::MemoryBlock buffer;
    if (! buffer.fromBase64Encoding (dataFile->getValue (getDataKey())) || buffer.getSize() < 4)
        return;

    juce::MemoryInputStream stream (buffer, false);
    const auto count = stream.readInt();
    int restored = 0, unreadable = 0;
    // The stored count is trusted only as far as the buffer holds texts.
    for (int i = 0; i < count && ! stream.isExhausted(); ++i)
    {
        const auto text = stream.readString();
        if (auto hit = Event::fromSavedJSON (juce::JSON::parse (text)))
        {
            queue.push_back (std::move (*hit));
            ++restored;
        }
        else
        {
            ++unreadable;
        }
    }
    if (unreadable > 0 || restored < count)
        juce::Logger::writeToLog ("Analytics: restored " + juce::String (restored) + " of " + juce::String (count)
                                  + " saved hits; " + juce::String (unreadable) + " unreadable");
}

template <typename Event>
void HttpAnalyticsImpl<Event>::saveQueuedHits()
{
    juce::MemoryOutputStream buffer;
    queue.forEachLocked ([&buffer] (const auto& hits) {
        buffer.writeInt ((int) hits.size());
        for (const auto& hit : hits)
            buffer.writeString (juce::JSON::toString (hit.getJSON (std::nullopt), false, 15));
    });
    dataFile->setValue (getDataKey(), buffer.getMemoryBlock().toBase64Encoding());
    if (! dataFile->saveIfNeeded())
        juce::Logger::writeToLog ("Analytics: could not save unsent hits to " + dataFile->getFile().getFullPathName());
}

template <typename Event>
void HttpAnalyticsImpl<Event>::logDroppedHits()
{
    if (const auto dropped = queue.takeNumDropped(); dropped > 0)
        juce::Logger::writeToLog ("Analytics: " + juce::String ((juce::int64) dropped) + " oldest hits dropped (queue limit "
                                  + juce::String ((juce::int64) queue.getMaxSize()) + ")");
}

template <typename Event>
void HttpAnalyticsImpl<Event>::discardAllHits()
{
    queue.clear();
    hitsSubmitter->cancelCurrentRequest();
    dataFile->removeValue (getDataKey());
    dataFile->saveIfNeeded();
    if (dataFile->getFile().existsAsFile() && ! dataFile->getFile().deleteFile())
        juce::Logger::writeToLog ("Analytics: could not delete stored hits in " + dataFile->getFile().getFullPathName());
}

template <typename Event>
void HttpAnalyticsImpl<Event>::submitHit (Event hit)
{
    if (! enabled || consent.isOptedOut())
        return;
    queue.push_back (std::move (hit));
}

template <typename Event>
void HttpAnalyticsImpl<Event>::logEvent (const juce::String& name, const std::vector<NameValuePair>& params)
{
    if (enabled)
        submitHit (hitsFactory->createEventHit (machineId, userId, appName, appVersion, name, params));
}

template <typename Event>
void HttpAnalyticsImpl<Event>::logScreenView (const juce::String& screenName)
{
    if (enabled)
        submitHit (hitsFactory->createScreenViewHit (machineId, userId, appName, appVersion, screenName));
}

template <typename Event>
void HttpAnalyticsImpl<Event>::logSessionStart()
{
    if (enabled)
        submitHit (hitsFactory->createSessionStartHit (machineId, userId, appName, appVersion, getPreferredLanguage()));
}

template <typename Event>
void HttpAnalyticsImpl<Event>::logSessionEnd (std::optional<float> lengthSeconds)
{
    if (enabled)
        submitHit (hitsFactory->createSessionEndHit (machineId, userId, appName, appVersion, lengthSeconds));
}

template <typename Event>
void HttpAnalyticsImpl<Event>::setUserId (const juce::String& id)
{
    userId = id;
    propertiesFile->setValue (userIdKey, id);
    if (propertiesFile->needsToBeSaved() && ! propertiesFile->save())
        juce::Logger::writeToLog ("Analytics: could not save " + propertiesFile->getFile().getFullPathName());
}

template <typename Event>
void HttpAnalyticsImpl<Event>::setUserProperties (const juce::StringPairArray& properties)
{
    for (const auto& key : properties.getAllKeys())
        propertiesFile->setValue (key, properties[key]);

    if (! propertiesFile->needsToBeSaved())
        return;
    if (! propertiesFile->save())
        juce::Logger::writeToLog ("Analytics: could not save " + propertiesFile->getFile().getFullPathName());

    userPropertiesUpdated (properties);
    if (enabled)
        submitHit (hitsFactory->createProfileUpdateHit (machineId, userId));
}

template <typename Event>
void HttpAnalyticsImpl<Event>::setSessionProperties (const juce::StringPairArray& properties)
{
    for (const auto& key : properties.getAllKeys())
        hitsFactory->sessionProperties.set (key, properties[key]);
}

template <typename Event>
void HttpAnalyticsImpl<Event>::enablementChanged (bool nowEnabled)
{
    if (nowEnabled)
        hitsSubmitter->startThread();
    else
        hitsSubmitter->stopThread (10000);
}

template class HttpAnalyticsImpl<MixpanelEvent>;
} // namespace kavi
