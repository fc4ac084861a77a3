#include "kavi_nexlo_api/Analytics.h"
#include "kavi_nexlo_api/AnalyticsConsent.h"
#include "kavi_nexlo_api/MixpanelAnalyticsImpl.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace kavi;

namespace
{
/** An endpoint whose sender never runs: what it queues stays queued. */
struct HeldEndpoint : MixpanelAnalyticsImpl
{
    using MixpanelAnalyticsImpl::MixpanelAnalyticsImpl;
    void enablementChanged (bool) override {}
};

struct Recorder : AnalyticsImpl
{
    Recorder (AnalyticsEndpointID endpointId, juce::StringArray& log) : id (endpointId), calls (log) {}
    AnalyticsEndpointID getEndpointID() const override { return id; }
    void logEvent (const juce::String& name, const std::vector<NameValuePair>&) override { calls.add (juce::String ((int) id) + ":" + name); }
    AnalyticsEndpointID id;
    juce::StringArray& calls;
};

struct EndpointFixture : ::testing::Test
{
    juce::File folder = test::makeScratchFolder ("endpoint");
    AnalyticsConsent consent { folder.getChildFile ("Analytics.settings") };

    AnalyticsEndpointOptions options (size_t maxHits = 5000)
    {
        AnalyticsEndpointOptions o;
        o.serviceUrl = "http://127.0.0.1:9"; // never reached: the sender does not run
        o.consent = &consent;
        o.isNetworkReachable = [] { return false; };
        o.storageFolder = folder;
        o.maxQueuedHits = maxHits;
        return o;
    }

    std::unique_ptr<HeldEndpoint> makeEndpoint (size_t maxHits = 5000)
    {
        return std::make_unique<HeldEndpoint> ("Test App", "1.2.2", "0123456789abcdef0123456789abcdef", options (maxHits));
    }

    static juce::StringArray queuedNames (MixpanelAnalyticsImpl& endpoint)
    {
        juce::StringArray names;
        endpoint.queue.forEachLocked ([&] (const auto& hits) {
            for (const auto& hit : hits)
                names.add (hit.event.has_value() ? *hit.event : juce::String ("<profile>"));
        });
        return names;
    }

    juce::File dataFile() const { return folder.getChildFile ("Test App Mixpanel.data"); }
};
} // namespace

TEST (AnalyticsFacade, SelectsEndpointsById)
{
    const auto folder = test::makeScratchFolder ("facade");
    AnalyticsConsent consent (folder.getChildFile ("a.settings"));
    {
        Analytics empty ("App", "1", consent);
        empty.startSession();
        empty.logEvent ("x", {}, {});
        empty.addEndpoint (AnalyticsEndpointID::mixpanel, ""); // no token: no endpoint
        EXPECT_EQ (empty.getNumEndpoints(), 0);
    }

    juce::StringArray calls;
    Analytics analytics ("App", "1", consent);
    analytics.addEndpoint (std::make_unique<Recorder> (AnalyticsEndpointID::mixpanel, calls));
    analytics.addEndpoint (std::make_unique<Recorder> (AnalyticsEndpointID::none, calls));

    const std::pair<std::vector<AnalyticsEndpointID>, const char*> cases[] = {
        { {}, "3:e,0:e" },
        { { AnalyticsEndpointID::mixpanel }, "3:e" },
        { { AnalyticsEndpointID::mixpanel, AnalyticsEndpointID::mixpanel }, "3:e" },
        { { (AnalyticsEndpointID) 7 }, "" },
    };
    for (const auto& [ids, expected] : cases)
    {
        calls.clear();
        analytics.logEvent ("e", {}, ids);
        EXPECT_EQ (calls.joinIntoString (","), expected);
    }
}

TEST_F (EndpointFixture, SessionLifecycleAndTwoRuns)
{
    juce::String installId;
    {
        Analytics analytics ("Test App", "1.2.2", consent);
        analytics.addEndpoint (makeEndpoint());
        auto& endpoint = static_cast<HeldEndpoint&> (*analytics.endpoints[0]);
        installId = endpoint.machineId;
        EXPECT_EQ (installId, consent.getInstallId()); // a random install id, not a machine hash

        analytics.logEvent ("too_early", {}, {});
        analytics.startSession();
        analytics.startSession();
        analytics.logEvent ("clicked", { { "what", "pad" } }, {});
        EXPECT_EQ (queuedNames (endpoint), juce::StringArray ({ "session_start", "clicked" }));
        EXPECT_EQ (endpoint.queue.popFront (1)[0].properties["client_id"].toString(), installId);
        endpoint.queue.push_back (endpoint.hitsFactory->createEventHit ("c", "u", "A", "1", "session_start", {}));
    }
    // The second run restores the unsent hits, session end included, ahead of its own.
    Analytics analytics ("Test App", "1.2.2", consent);
    analytics.addEndpoint (makeEndpoint());
    analytics.startSession();
    auto& endpoint = static_cast<HeldEndpoint&> (*analytics.endpoints[0]);
    EXPECT_EQ (queuedNames (endpoint), juce::StringArray ({ "clicked", "session_start", "session_end", "session_start" }));
    EXPECT_EQ (endpoint.machineId, installId);
}

TEST_F (EndpointFixture, SessionNeverStartedQueuesNoEnd)
{
    {
        Analytics analytics ("Test App", "1.2.2", consent);
        analytics.addEndpoint (makeEndpoint());
    }
    auto endpoint = makeEndpoint();
    EXPECT_EQ (endpoint->queue.size(), 0u);
}

TEST_F (EndpointFixture, RestoreTrustsOnlyWhatTheFileHolds)
{
    juce::PropertiesFile file (dataFile(), MixpanelAnalyticsImpl::getOptions ("Test App", "Test App Mixpanel", "data"));
    const auto store = [&] (int count, const juce::StringArray& texts) {
        juce::MemoryOutputStream buffer;
        buffer.writeInt (count);
        for (const auto& t : texts)
            buffer.writeString (t);
        file.setValue ("data_Mixpanel", buffer.getMemoryBlock().toBase64Encoding());
        file.save();
    };
    const juce::String event = R"({"event":"kept","properties":{"n":"1"}})";
    const juce::String profile = R"({"$token":"t","$distinct_id":"u","$set":{"plan":"pro"}})";

    const struct
    {
        int count;
        juce::StringArray texts;
        const char* expected;
    } cases[] = {
        { 1000000, { event, profile }, "kept,<profile>" },
        { 3, { event, "{broken", event }, "kept,kept" },
        { 0, { event }, "" },
        { -5, { event }, "" },
    };
    for (const auto& c : cases)
    {
        store (c.count, c.texts);
        auto endpoint = makeEndpoint();
        EXPECT_EQ (queuedNames (*endpoint).joinIntoString (","), c.expected) << c.count;
        endpoint->queue.clear();
    }

    // A profile update comes back as one, with its properties.
    store (1, { profile });
    auto endpoint = makeEndpoint();
    const auto restored = endpoint->queue.popFront (1);
    ASSERT_EQ (restored.size(), 1u);
    EXPECT_TRUE (restored[0].isProfileUpdate());
    EXPECT_EQ (restored[0].getJSON (std::nullopt)["$set"]["plan"].toString(), "pro");
    endpoint.reset();

    // Not base64: nothing restored.
    file.setValue ("data_Mixpanel", "%%%");
    file.save();
    EXPECT_EQ (makeEndpoint()->queue.size(), 0u);
}

TEST_F (EndpointFixture, QueueAndStoredHitsAreCapped)
{
    {
        Analytics analytics ("Test App", "1.2.2", consent);
        analytics.addEndpoint (makeEndpoint (5));
        analytics.startSession();
        for (int i = 0; i < 8; ++i)
            analytics.logEvent ("e" + juce::String (i), {}, {});
        EXPECT_EQ (queuedNames (static_cast<HeldEndpoint&> (*analytics.endpoints[0])), juce::StringArray ({ "e3", "e4", "e5", "e6", "e7" }));
    }
    // The session end pushed out e3.
    EXPECT_EQ (queuedNames (*makeEndpoint (5)), juce::StringArray ({ "e4", "e5", "e6", "e7", "session_end" }));
    EXPECT_EQ (queuedNames (*makeEndpoint (2)), juce::StringArray ({ "e7", "session_end" }));
}

TEST (ThreadSafeQueue, PopAndPutBack)
{
    ThreadSafeQueue<int> queue;
    for (int i : { 1, 2, 3 })
        queue.push_back (i);
    EXPECT_TRUE (queue.popFront (0).empty());
    auto batch = queue.popFront (50);
    EXPECT_EQ (batch, std::vector<int> ({ 1, 2, 3 }));
    EXPECT_EQ (queue.size(), 0u);
    queue.push_back (4); // a producer appends meanwhile
    for (auto it = batch.rbegin(); it != batch.rend(); ++it)
        queue.pushFront (*it);
    EXPECT_EQ (queue.popFront (50), std::vector<int> ({ 1, 2, 3, 4 }));

    ThreadSafeQueue<int> small (2);
    small.push_back (1);
    small.push_back (2);
    small.pushFront (0); // full: the put-back (oldest) hit is dropped
    small.push_back (3); // full: the oldest is dropped
    EXPECT_EQ (small.popFront (-1).size(), 0u);
    EXPECT_EQ (small.popFront (9), std::vector<int> ({ 2, 3 }));
    EXPECT_EQ (small.takeNumDropped(), 2u);
}

TEST_F (EndpointFixture, UserIdAndUserProperties)
{
    {
        auto endpoint = makeEndpoint();
        endpoint->setUserId ("user-1");
        juce::StringPairArray props;
        props.set ("plan", "pro");
        endpoint->setUserProperties (props); // disabled: stored, no hit
        EXPECT_EQ (endpoint->queue.size(), 0u);
        EXPECT_EQ (endpoint->hitsFactory->userProperties["plan"], "pro");

        endpoint->enabled = true;
        endpoint->setUserProperties (props); // unchanged: nothing
        EXPECT_EQ (endpoint->queue.size(), 0u);
        props.set ("plan", "max");
        endpoint->setUserProperties (props);
        const auto hits = endpoint->queue.popFront (5);
        ASSERT_EQ (hits.size(), 1u);
        EXPECT_TRUE (hits[0].isProfileUpdate());
        EXPECT_EQ (hits[0].properties["$distinct_id"].toString(), "user-1");
        EXPECT_EQ (hits[0].properties["plan"].toString(), "max");
        endpoint->enabled = false;
    }
    auto endpoint = makeEndpoint();
    EXPECT_EQ (endpoint->userId, "user-1");
    EXPECT_EQ (endpoint->hitsFactory->userProperties.getAllKeys(), juce::StringArray ({ "plan" }));
    endpoint->setUserId ("");
    endpoint->enabled = true;
    endpoint->logEvent ("x", {});
    EXPECT_EQ (endpoint->queue.popFront (1)[0].properties["distinct_id"].toString(), "");
    endpoint->enabled = false;
}

TEST_F (EndpointFixture, OptingOutDisablesAndForgetsEverything)
{
    {
        Analytics analytics ("Test App", "1.2.2", consent);
        analytics.addEndpoint (makeEndpoint());
        analytics.startSession();
        analytics.logEvent ("clicked", {}, {});
    }
    ASSERT_TRUE (dataFile().existsAsFile());

    {
        Analytics analytics ("Test App", "1.2.2", consent);
        analytics.addEndpoint (makeEndpoint());
        analytics.startSession();
        auto& endpoint = *analytics.endpoints[0];
        EXPECT_EQ (static_cast<HeldEndpoint&> (endpoint).queue.size(), 4u);

        consent.setOptedOut (true);
        EXPECT_FALSE (endpoint.enabled);
        EXPECT_EQ (static_cast<HeldEndpoint&> (endpoint).queue.size(), 0u);
        EXPECT_FALSE (dataFile().existsAsFile());
        analytics.logEvent ("after", {}, {});
        EXPECT_EQ (static_cast<HeldEndpoint&> (endpoint).queue.size(), 0u);
    }
    EXPECT_FALSE (dataFile().existsAsFile()); // nothing saved at shutdown

    // A session that starts opted out never enables its endpoints.
    {
        Analytics analytics ("Test App", "1.2.2", consent);
        analytics.addEndpoint (makeEndpoint());
        analytics.startSession();
        analytics.logEvent ("x", {}, {});
        EXPECT_FALSE (analytics.endpoints[0]->enabled);
        EXPECT_EQ (static_cast<HeldEndpoint&> (*analytics.endpoints[0]).queue.size(), 0u);

        // Opting in again resumes the running session.
        consent.setOptedOut (false);
        analytics.logEvent ("y", {}, {});
        EXPECT_EQ (queuedNames (static_cast<HeldEndpoint&> (*analytics.endpoints[0])), juce::StringArray ({ "y" }));
    }
}
