#pragma once

#include "kavi_nexlo_api/Analytics.h"
#include "kavi_nexlo_api/AnalyticsConsent.h"
#include "kavi_nexlo_api/InternetConnectionChecker.h"
#include "kavi_nexlo_api/ThreadSafeQueue.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <mutex>

namespace kavi
{
/** The sender's timing, in milliseconds. */
struct AnalyticsConnectionSettings
{
    int submitIntervalMs = 500;
    int maxSubmitIntervalMs = 30000;
    int requestTimeoutMs = 10000;
};

/** Where and how an HTTP analytics endpoint works; the defaults are the
    product's. Tests point it at a local server and a folder of their own. */
struct AnalyticsEndpointOptions
{
    /** Scheme and host of the analytics service; empty for the build's
        setting. */
    juce::String serviceUrl;
    /** The user's analytics settings; null for the process-wide ones. */
    AnalyticsConsent* consent = nullptr;
    /** Whether the network is reachable; empty for the system's answer. */
    std::function<bool()> isNetworkReachable;
    AnalyticsConnectionSettings settings;
    /** How often an idle sender looks at its queue. */
    int pollIntervalMs = 200;
    /** Folder of the endpoint's two files; empty for
        "KAVI/<application name>" below the user's application data. */
    juce::File storageFolder;
    /** Most hits kept in the queue and in the file of unsent hits. */
    size_t maxQueuedHits = ThreadSafeQueue<int>::defaultMaxSize;
};

/** The analytics service's scheme and host as the build sets it. */
juce::String getDefaultAnalyticsServiceUrl();

/** The first of the user's preferred languages; "en" when none is known. */
juce::String getPreferredLanguage();

/** An analytics endpoint that turns the facade's calls into hits of type
    Event, queues them for a sender thread that posts them over HTTP, keeps
    the user id and user properties in a properties file and the hits not
    sent at shutdown in a data file, restored at the next start. */
template <typename Event>
class HttpAnalyticsImpl : public AnalyticsImpl
{
public:
    using Queue = ThreadSafeQueue<Event>;
    using NameValuePair = AnalyticsImpl::NameValuePair;

    /** Builds the hits; holds the user and session properties. */
    class HitsFactory
    {
    public:
        virtual ~HitsFactory() = default;
        virtual Event createEventHit (const juce::String& clientId, const juce::String& distinctId, const juce::String& appName,
                                      const juce::String& appVersion, const juce::String& eventName,
                                      const std::vector<NameValuePair>& params) = 0;
        virtual Event createScreenViewHit (const juce::String& clientId, const juce::String& distinctId, const juce::String& appName,
                                           const juce::String& appVersion, const juce::String& screenName) = 0;
        virtual Event createSessionStartHit (const juce::String& clientId, const juce::String& distinctId, const juce::String& appName,
                                             const juce::String& appVersion, const juce::String& language) = 0;
        virtual Event createSessionEndHit (const juce::String& clientId, const juce::String& distinctId, const juce::String& appName,
                                           const juce::String& appVersion, std::optional<float> lengthSeconds) = 0;
        virtual Event createProfileUpdateHit (const juce::String& clientId, const juce::String& distinctId) = 0;

        juce::StringPairArray userProperties { true };
        juce::StringPairArray sessionProperties { true };
    };

    /** The sender thread: takes batches from the queue and posts them. */
    class HitsSubmitter : public juce::Thread
    {
    public:
        HitsSubmitter (const juce::String& senderName, const AnalyticsConnectionSettings& s, Queue& q)
            : juce::Thread (senderName), name (senderName), settings (s), queue (q), currentIntervalMs (s.submitIntervalMs)
        {
        }

        ~HitsSubmitter() override = default;

        void run() override
        {
            while (! evaluateIfThreadShouldExit())
            {
                const auto now = wallClockMs();
                if (! exitRequested && now - lastSubmissionTimeMs < currentIntervalMs.load())
                {
                    wait (pollIntervalMs);
                    continue;
                }

                auto batch = queue.popFront (juce::jmax (0, getMaxHitsInBatch()));
                if (batch.empty())
                {
                    wait (pollIntervalMs);
                    continue;
                }

                // The user may have opted out since the hits were queued.
                if (maySend && ! maySend())
                    continue;

                std::vector<Event> failed;
                bool success = false;
                if (isNetworkReachable())
                    success = submitHitsToAnalytics (batch, "User-Agent: " + getUserAgent(), failed);
                else
                    failed = batch;

                if (success)
                {
                    currentIntervalMs = settings.submitIntervalMs;
                }
                else
                {
                    // Only the hits of requests that failed go back.
                    for (auto it = failed.rbegin(); it != failed.rend(); ++it)
                        queue.pushFront (std::move (*it));
                    const auto interval = currentIntervalMs.load();
                    if (interval <= INT_MAX / 2)
                        currentIntervalMs = juce::jmin (interval * 2, settings.maxSubmitIntervalMs);
                }
                lastSubmissionTimeMs = wallClockMs();
            }

            lastSubmissionTimeMs = 0;
            exitRequested = false;
            exitRequestTimeMs = -1;
        }

        /** True when the loop should end: a stop was requested and the queue
            is empty, the network is unreachable or 5000 ms have passed. */
        bool evaluateIfThreadShouldExit()
        {
            if (! exitRequested)
            {
                if (threadShouldExit())
                {
                    exitRequested = true;
                    exitRequestTimeMs = wallClockMs();
                }
                if (! exitRequested)
                    return false;
            }
            if (queue.size() == 0)
                return true;
            if (maySend && ! maySend())
                return true;
            if (! isNetworkReachable())
                return true;
            return wallClockMs() - exitRequestTimeMs > 4999;
        }

        /** Sends the batch, one request per endpoint URL; true when every
            request succeeded. The hits of failed requests are added to
            failedHits in their batch order. */
        bool submitHitsToAnalytics (const std::vector<Event>& batch, const juce::String& headerLine, std::vector<Event>& failedHits)
        {
            bool allSucceeded = true;
            std::vector<bool> failedIndex (batch.size(), false);
            forEachEndpoint (batch, [&] (const std::vector<size_t>& group) {
                std::vector<Event> hits;
                for (auto i : group)
                    hits.push_back (batch[i]);
                if (! sendGroup (hits, headerLine))
                {
                    allSucceeded = false;
                    for (auto i : group)
                        failedIndex[i] = true;
                }
            });
            for (size_t i = 0; i < batch.size(); ++i)
                if (failedIndex[i])
                    failedHits.push_back (batch[i]);
            return allSucceeded;
        }

        /** Orders the hits stably by endpoint URL and calls fn with the
            indices of each run of hits with the same URL. */
        template <typename Fn>
        void forEachEndpoint (const std::vector<Event>& hits, Fn&& fn) const
        {
            std::vector<size_t> order (hits.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::vector<juce::String> urls;
            for (const auto& hit : hits)
                urls.push_back (getEndpointURL (hit));
            std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) {
                return juce::CharacterFunctions::compare (urls[a].getCharPointer(), urls[b].getCharPointer()) < 0;
            });
            for (size_t start = 0; start < order.size();)
            {
                auto end = start + 1;
                while (end < order.size() && urls[order[end]] == urls[order[start]])
                    ++end;
                fn (std::vector<size_t> (order.begin() + (long) start, order.begin() + (long) end));
                start = end;
            }
        }

        /** Cancels the request in flight, if any. Any thread. */
        void cancelCurrentRequest()
        {
            const std::lock_guard<std::mutex> lock (streamMutex);
            if (currentStream != nullptr)
                currentStream->cancel();
        }

        virtual juce::String formatBatch (const std::vector<Event>& hits, juce::int64 submissionTimeMs) const = 0;
        virtual int getMaxHitsInBatch() const = 0;
        virtual bool isSuccess (juce::WebInputStream& stream) const = 0;
        virtual void printDebug (const juce::URL& url, int statusCode, const juce::StringPairArray& headers, juce::InputStream* body) const = 0;
        virtual juce::String getEndpointURL (const Event& hit) const = 0;
        virtual juce::String getUserAgent() const = 0;

        bool isNetworkReachable() const
        {
            return reachability ? reachability() : InternetConnectionChecker::hasInternetConnection();
        }

        int getCurrentIntervalMs() const noexcept { return currentIntervalMs.load(); }

        const juce::String name;
        const AnalyticsConnectionSettings settings;
        Queue& queue;
        juce::String serviceUrl;
        std::function<bool()> reachability;
        std::function<bool()> maySend;
        int pollIntervalMs = 200;

    private:
        bool sendGroup (const std::vector<Event>& group, const juce::String& headerLine)
        {
            const auto submissionTime = wallClockMs();
            const auto body = formatBatch (group, submissionTime);
            const auto url = juce::URL (getEndpointURL (group.front())).withPOSTData (juce::MemoryBlock (body.toRawUTF8(), body.getNumBytesAsUTF8()));

            if (maySend && ! maySend())
                return false;

            juce::WebInputStream* stream = nullptr;
            {
                const std::lock_guard<std::mutex> lock (streamMutex);
                currentStream = std::make_unique<juce::WebInputStream> (url, true);
                stream = currentStream.get();
            }
            stream->withExtraHeaders (headerLine);
            stream->withConnectionTimeout (settings.requestTimeoutMs);
            if (! stream->connect (nullptr))
                return false;
            return isSuccess (*stream);
        }

        juce::int64 lastSubmissionTimeMs = 0;
        std::atomic<int> currentIntervalMs;
        juce::int64 exitRequestTimeMs = -1;
        bool exitRequested = false;
        std::mutex streamMutex;
        std::unique_ptr<juce::WebInputStream> currentStream;
    };

    /** Builds the sender thread of a service. */
    class HitsSubmitterBuilder
    {
    public:
        virtual ~HitsSubmitterBuilder() = default;
        virtual std::unique_ptr<HitsSubmitter> buildHitsSubmitter (const AnalyticsConnectionSettings& settings, Queue& queue) const = 0;
    };

    HttpAnalyticsImpl (std::unique_ptr<HitsFactory> factory, const HitsSubmitterBuilder& builder, const juce::String& applicationName,
                       const juce::String& applicationVersion, const AnalyticsEndpointOptions& options);
    ~HttpAnalyticsImpl() override;

    void logEvent (const juce::String& name, const std::vector<NameValuePair>& params) override;
    void logScreenView (const juce::String& screenName) override;
    void setUserId (const juce::String& userId) override;
    void setUserProperties (const juce::StringPairArray& properties) override;
    void setSessionProperties (const juce::StringPairArray& properties) override;
    void logSessionStart() override;
    void logSessionEnd (std::optional<float> lengthSeconds) override;
    void enablementChanged (bool nowEnabled) override;
    void discardAllHits() override;

    void submitHit (Event hit);

    /** The options of the endpoint's two files. */
    static juce::PropertiesFile::Options getOptions (const juce::String& appName, const juce::String& name, const juce::String& suffix);

    /** The key of the saved hits in the data file. */
    juce::String getDataKey() const { return "data_" + hitsSubmitter->name; }

    static constexpr const char* userIdKey = "UserIdProperty";

    std::unique_ptr<HitsFactory> hitsFactory;
    Queue queue;
    std::unique_ptr<HitsSubmitter> hitsSubmitter;
    const juce::String appName;
    const juce::String appVersion;
    std::unique_ptr<juce::PropertiesFile> propertiesFile;
    std::unique_ptr<juce::PropertiesFile> dataFile;
    juce::String userId;
    /** The random install id, sent as the client id. */
    juce::String machineId;

private:
    void restoreSavedHits();
    void saveQueuedHits();
    void logDroppedHits();

    AnalyticsConsent& consent;
};
} // namespace kavi
