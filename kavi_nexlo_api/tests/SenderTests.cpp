#include "kavi_fetch/tests/TestHttpServer.h"
#include "kavi_nexlo_api/AnalyticsConsent.h"
#include "kavi_nexlo_api/MixpanelAnalyticsImpl.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace kavi;
using test::TestHttpServer;

namespace
{
/** The hits of one request, decoded from its "data=" body. */
juce::var decodeBatch (const TestHttpServer::Received& request)
{
    const juce::String body (request.body);
    if (! body.startsWith ("data="))
        return {};
    juce::MemoryOutputStream decoded;
    if (! juce::Base64::convertFromBase64 (decoded, body.substring (5)))
        return {};
    return juce::JSON::parse (decoded.toString());
}

juce::StringArray eventNames (const juce::var& batch)
{
    juce::StringArray names;
    for (int i = 0; i < batch.size(); ++i)
        names.add (batch[i].hasProperty ("event") ? batch[i]["event"].toString() : "<profile>");
    return names;
}

bool waitFor (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (5);
    }
    return true;
}

struct SenderFixture : ::testing::Test
{
    juce::File folder = test::makeScratchFolder ("sender");
    AnalyticsConsent consent { folder.getChildFile ("Analytics.settings") };
    std::atomic<bool> reachable { true };

    std::unique_ptr<MixpanelAnalyticsImpl> makeEndpoint (const TestHttpServer& server, AnalyticsConnectionSettings settings = { 50, 400, 2000 })
    {
        AnalyticsEndpointOptions options;
        options.serviceUrl = server.getBaseUrl();
        options.consent = &consent;
        options.isNetworkReachable = [this] { return reachable.load(); };
        options.settings = settings;
        options.pollIntervalMs = 10;
        options.storageFolder = folder;
        return std::make_unique<MixpanelAnalyticsImpl> ("Test App", "1.2.2", "0123456789abcdef0123456789abcdef", options);
    }

    static void queueEvents (MixpanelAnalyticsImpl& endpoint, int count, const juce::String& prefix = "e")
    {
        for (int i = 0; i < count; ++i)
            endpoint.queue.push_back (endpoint.hitsFactory->createEventHit ("c", "u", "A", "1", prefix + juce::String (i), {}));
    }

    static void start (MixpanelAnalyticsImpl& endpoint)
    {
        endpoint.enabled = true;
        endpoint.enablementChanged (true);
    }
};
} // namespace

TEST_F (SenderFixture, SendsBatchesOfFiftyAtTheInterval)
{
    std::vector<juce::uint32> times;
    std::mutex timesMutex;
    TestHttpServer server ([&] (const auto&) {
        const std::lock_guard<std::mutex> lock (timesMutex);
        times.push_back (juce::Time::getMillisecondCounter());
        return TestHttpServer::answer (200, "1");
    });
    auto endpoint = makeEndpoint (server, { 300, 30000, 2000 });
    queueEvents (*endpoint, 120);
    const auto started = juce::Time::getMillisecondCounter();
    start (*endpoint);

    ASSERT_TRUE (server.waitForRequests (3, 5000));
    const auto requests = server.getRequests();
    EXPECT_EQ (decodeBatch (requests[0]).size(), 50);
    EXPECT_EQ (decodeBatch (requests[1]).size(), 50);
    EXPECT_EQ (decodeBatch (requests[2]).size(), 20);
    EXPECT_EQ (eventNames (decodeBatch (requests[2]))[19], "e119");
    for (const auto& r : requests)
    {
        EXPECT_EQ (r.method, "POST");
        EXPECT_EQ (r.target, "/track");
        EXPECT_TRUE (juce::String (r.header ("User-Agent")).startsWith ("Mozilla/5.0 ("));
        EXPECT_FALSE (juce::String (r.body).contains ("&ip="));
    }
    const std::lock_guard<std::mutex> lock (timesMutex);
    EXPECT_LT (times[0] - started, 250u); // the first pass does not wait
    EXPECT_GE (times[1] - times[0], 280u);
    EXPECT_GE (times[2] - times[1], 280u);
    EXPECT_TRUE (waitFor ([&] { return endpoint->queue.size() == 0; }));
}

TEST_F (SenderFixture, ProfileUpdatesFirstAndOnlyFailedRequestsComeBack)
{
    std::atomic<int> trackStatus { 500 };
    TestHttpServer server ([&] (const TestHttpServer::Received& r) {
        return TestHttpServer::answer (r.target == "/track" ? trackStatus.load() : 200);
    });
    auto endpoint = makeEndpoint (server);
    queueEvents (*endpoint, 1, "a");
    endpoint->hitsFactory->userProperties.set ("plan", "pro");
    endpoint->queue.push_back (endpoint->hitsFactory->createProfileUpdateHit ("c", "u"));
    queueEvents (*endpoint, 1, "b");
    start (*endpoint);

    ASSERT_TRUE (server.waitForRequests (3, 5000));
    trackStatus = 200;
    ASSERT_TRUE (waitFor ([&] { return endpoint->queue.size() == 0; }));
    const auto requests = server.getRequests();
    EXPECT_EQ (requests[0].target, "/engage");
    EXPECT_EQ (eventNames (decodeBatch (requests[0])), juce::StringArray ({ "<profile>" }));
    EXPECT_EQ (decodeBatch (requests[0])[0]["$set"]["plan"].toString(), "pro");
    EXPECT_EQ (requests[1].target, "/track");
    EXPECT_EQ (eventNames (decodeBatch (requests[1])), juce::StringArray ({ "a0", "b0" }));
    // The profile update that was taken is not sent again.
    for (size_t i = 2; i < server.getRequests().size(); ++i)
        EXPECT_EQ (server.getRequests()[i].target, "/track");
}

TEST_F (SenderFixture, StatusCodesDecideSuccess)
{
    const std::pair<int, bool> cases[] = { { 200, true }, { 299, true }, { 199, false }, { 300, false }, { 404, false }, { 500, false } };
    for (const auto& [status, success] : cases)
    {
        std::atomic<int> answer { status };
        TestHttpServer server ([&] (const auto&) { return TestHttpServer::answer (answer); });
        auto endpoint = makeEndpoint (server, { 50, 100000, 2000 });
        queueEvents (*endpoint, 3);
        start (*endpoint);
        ASSERT_TRUE (server.waitForRequests (1, 3000)) << status;
        if (success)
        {
            EXPECT_TRUE (waitFor ([&] { return endpoint->queue.size() == 0; })) << status;
        }
        else
        {
            // The batch goes back in its order and is sent again later.
            ASSERT_TRUE (server.waitForRequests (2, 3000)) << status;
            EXPECT_EQ (eventNames (decodeBatch (server.getRequests()[1])), juce::StringArray ({ "e0", "e1", "e2" })) << status;
            answer = 200;
            EXPECT_TRUE (waitFor ([&] { return endpoint->queue.size() == 0; })) << status;
        }
        endpoint->enablementChanged (false);
    }
}

TEST_F (SenderFixture, BacksOffWhileUnreachable)
{
    TestHttpServer server ([] (const auto&) { return TestHttpServer::answer (200); });
    auto endpoint = makeEndpoint (server, { 50, 400, 2000 });
    queueEvents (*endpoint, 3);
    reachable = false;
    start (*endpoint);

    std::vector<int> intervals;
    ASSERT_TRUE (waitFor ([&] {
        const auto now = endpoint->hitsSubmitter->getCurrentIntervalMs();
        if (intervals.empty() || intervals.back() != now)
            intervals.push_back (now);
        return now == 400;
    }));
    EXPECT_EQ (intervals, std::vector<int> ({ 50, 100, 200, 400 }));
    EXPECT_EQ (server.getNumRequests(), 0u);

    // The queue keeps its order through the failed attempts.
    juce::StringArray names;
    endpoint->queue.forEachLocked ([&] (const auto& hits) {
        for (const auto& h : hits)
            names.add (*h.event);
    });
    EXPECT_EQ (names, juce::StringArray ({ "e0", "e1", "e2" }));

    // Reachable again: one success resets the interval.
    reachable = true;
    ASSERT_TRUE (server.waitForRequests (1, 3000));
    EXPECT_TRUE (waitFor ([&] { return endpoint->hitsSubmitter->getCurrentIntervalMs() == 50; }));
}

TEST_F (SenderFixture, TimeOutsAndEarlyClosesFail)
{
    const std::function<TestHttpServer::Reply()> misbehaviours[] = {
        [] {
            auto slow = TestHttpServer::answer (200);
            slow.delayBeforeMs = 1500;
            return slow;
        },
        [] { return TestHttpServer::Reply {}; }, // closes without a word
        [] {
            TestHttpServer::Reply garbage;
            garbage.bytes = "HTTP/1.0 2xx Weird\r\nContent-Length: 99999999999999999999\r\n\r\n";
            return garbage;
        },
    };
    for (const auto& misbehave : misbehaviours)
    {
        TestHttpServer server ([&] (const auto&) { return misbehave(); });
        auto endpoint = makeEndpoint (server, { 50, 100000, 300 });
        endpoint->queue.clear(); // what the previous case saved
        queueEvents (*endpoint, 2);
        start (*endpoint);
        ASSERT_TRUE (server.waitForRequests (1, 3000));
        EXPECT_TRUE (waitFor ([&] { return endpoint->hitsSubmitter->getCurrentIntervalMs() > 50; }, 4000));
        EXPECT_TRUE (waitFor ([&] { return endpoint->queue.size() == 2; }, 4000));
        endpoint->enabled = false;
        reachable = false; // stop at once, keeping the hits
        endpoint->enablementChanged (false);
        EXPECT_EQ (endpoint->queue.size(), 2u);
        reachable = true;
    }
}

TEST_F (SenderFixture, StoppingDrainsTheQueueThenSavesTheRest)
{
    // Reachable: the hits still queued at shutdown are sent before it ends.
    {
        TestHttpServer server ([] (const auto&) { return TestHttpServer::answer (200); });
        auto endpoint = makeEndpoint (server, { 100000, 100000, 2000 });
        start (*endpoint);
        ASSERT_TRUE (waitFor ([&] { return endpoint->hitsSubmitter->isThreadRunning(); }));
        juce::Thread::sleep (50); // the first pass found nothing; the next is far away
        queueEvents (*endpoint, 60);
        endpoint.reset();
        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), 2u);
        EXPECT_EQ (decodeBatch (requests[0]).size() + decodeBatch (requests[1]).size(), 60);
    }
    // Failing server: the batch goes back and is saved for the next run.
    {
        TestHttpServer server ([] (const auto&) { return TestHttpServer::answer (503); });
        auto endpoint = makeEndpoint (server, { 50, 100, 2000 });
        queueEvents (*endpoint, 3);
        start (*endpoint);
        ASSERT_TRUE (server.waitForRequests (1, 3000));
        reachable = false; // ends the drain at once
        endpoint.reset();
        reachable = true;
        auto next = makeEndpoint (server);
        EXPECT_EQ (next->queue.size(), 3u);
    }
}

TEST_F (SenderFixture, RequestInFlightIsCancelledByTheDestructor)
{
    TestHttpServer server ([] (const auto&) {
        auto slow = TestHttpServer::answer (200);
        slow.delayBeforeMs = 1500;
        return slow;
    });
    auto endpoint = makeEndpoint (server, { 50, 100, 10000 });
    queueEvents (*endpoint, 2);
    start (*endpoint);
    ASSERT_TRUE (server.waitForRequests (1, 3000));
    reachable = false; // after the cancelled request, the drain ends at once
    const auto before = juce::Time::getMillisecondCounter();
    endpoint.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - before, 1000u);
    EXPECT_EQ (makeEndpoint (server)->queue.size(), 2u);
}

TEST_F (SenderFixture, NothingIsSentOnceTheUserOptsOut)
{
    TestHttpServer server ([] (const auto&) { return TestHttpServer::answer (200); });
    auto endpoint = makeEndpoint (server);
    queueEvents (*endpoint, 5);
    consent.setOptedOut (true); // checked before every send, even without the facade
    start (*endpoint);
    juce::Thread::sleep (300);
    EXPECT_EQ (server.getNumRequests(), 0u);
    EXPECT_EQ (endpoint->queue.size(), 0u);
    consent.setOptedOut (false);
}
