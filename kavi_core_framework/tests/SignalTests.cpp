#include "kavi_core_framework/signals/PolicyMulticallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using kavi::Connection;
using kavi::PolicyMulticallback;
using kavi::ScopedConnection;
using kavi::detail::NoLockingPolicy;
using kavi::detail::SpinLockPolicy;

namespace
{
using VoidSignal = PolicyMulticallback<NoLockingPolicy>;

/** Counts its live copies, to see when a holder is destroyed. */
struct LifeProbe
{
    explicit LifeProbe (std::shared_ptr<int> c) : count (std::move (c)) { ++*count; }
    LifeProbe (const LifeProbe& o) : count (o.count) { ++*count; }
    LifeProbe (LifeProbe&& o) noexcept : count (o.count) { ++*count; }
    ~LifeProbe() { --*count; }
    std::shared_ptr<int> count;
};
} // namespace

TEST (PolicyMulticallback, IdsAreSequentialAndNeverReusedAndCallsFollowConnectionOrder)
{
    VoidSignal signal;
    std::vector<int> order;
    std::vector<Connection> connections;
    for (int i = 0; i < 4; ++i)
        connections.push_back (signal.connect ([&order, i] { order.push_back (i); }));

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (connections[(size_t) i].id, (unsigned long long) i);

    // Three disconnects compact the slots; the next id is still fresh.
    signal.disconnect (0);
    signal.disconnect (1);
    signal.disconnect (2);
    EXPECT_EQ (signal.connect ([&order] { order.push_back (9); }).id, 4u);

    signal();
    EXPECT_EQ (order, (std::vector<int> { 3, 9 }));
}

TEST (PolicyMulticallback, CompactsOnlyWhenFewerThanHalfTheSlotsAreLive)
{
    struct Case { int connected; std::vector<unsigned long long> disconnects; size_t slotsAfter; size_t liveAfter; };
    const std::vector<Case> cases {
        { 2, { 0 }, 2, 1 },        // one live of two: 1 is not less than 1
        { 1, { 0 }, 1, 0 },        // 0 is not less than 0: the empty slot stays
        { 4, { 0, 1 }, 4, 2 },     // two of four: no compaction
        { 4, { 0, 1, 2 }, 1, 1 },  // one of four: compacted to the live slot
        { 3, { 7, 0, 0 }, 3, 2 },  // unknown and repeated ids are ignored
    };

    for (const auto& c : cases)
    {
        VoidSignal signal;
        for (int i = 0; i < c.connected; ++i)
            signal.connect ([] {});
        for (auto id : c.disconnects)
            signal.disconnect (id);
        EXPECT_EQ (signal.getNumSlots(), c.slotsAfter) << c.connected << " connected";
        EXPECT_EQ (signal.getNumConnected(), c.liveAfter) << c.connected << " connected";
    }
}

TEST (PolicyMulticallback, SelfDisconnectDuringCallDestroysHolderOnlyAfterTheWalk)
{
    VoidSignal signal;
    auto alive = std::make_shared<int> (0);
    int calls = 0;
    int aliveSeenAfterDisconnect = -1;
    Connection self;

    self = signal.connect ([&, probe = LifeProbe (alive)]
    {
        ++calls;
        signal.disconnect (self.id);
        aliveSeenAfterDisconnect = *alive; // the capture must still exist here
    });
    int after = 0;
    signal.connect ([&] { after = *alive; });

    signal();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (aliveSeenAfterDisconnect, 1);
    EXPECT_EQ (after, 1);   // still alive while the walk goes on
    EXPECT_EQ (*alive, 0);  // destroyed when the call ended
    EXPECT_FALSE (signal.isCurrentlyCalling());

    signal();
    EXPECT_EQ (calls, 1);
}

TEST (PolicyMulticallback, DisconnectingLaterCallbackSkipsItEarlierOneStillRanThisTime)
{
    VoidSignal signal;
    std::vector<int> order;
    signal.connect ([&] { order.push_back (0); });
    signal.connect ([&]
    {
        order.push_back (1);
        signal.disconnect (0); // earlier: already called
        signal.disconnect (2); // later: skipped now
    });
    signal.connect ([&] { order.push_back (2); });

    signal();
    EXPECT_EQ (order, (std::vector<int> { 0, 1 }));
    EXPECT_EQ (signal.getNumConnected(), 1u);

    order.clear();
    signal();
    EXPECT_EQ (order, (std::vector<int> { 1 }));
}

TEST (PolicyMulticallback, CallbackConnectedDuringCallWaitsForNextCallEvenWhenSlotsGrow)
{
    VoidSignal signal;
    int added = 0;
    bool connectedOnce = false;
    signal.connect ([&]
    {
        if (connectedOnce)
            return;
        connectedOnce = true;
        for (int i = 0; i < 100; ++i) // forces the slot array to reallocate
            signal.connect ([&] { ++added; });
    });

    signal();
    EXPECT_EQ (added, 0);
    signal();
    EXPECT_EQ (added, 100);
}

TEST (PolicyMulticallback, NestedCallSeesNewCallbacksAndRemovalWaitsForOuterCall)
{
    VoidSignal signal;
    std::vector<std::string> log;
    int depth = 0;
    signal.connect ([&]
    {
        log.push_back ("a" + std::to_string (depth));
        if (depth == 0)
        {
            signal.connect ([&] { log.push_back ("new" + std::to_string (depth)); });
            signal.disconnect (2);
            ++depth;
            signal();
            EXPECT_TRUE (signal.isCurrentlyCalling());
            EXPECT_EQ (signal.getNumConnected(), 4u); // the marked slot is still held
            --depth;
        }
    });
    signal.connect ([&] { log.push_back ("b" + std::to_string (depth)); });
    signal.connect ([&] { log.push_back ("c" + std::to_string (depth)); });

    signal();
    EXPECT_EQ (log, (std::vector<std::string> { "a0", "a1", "b1", "new1", "b0" }));
    EXPECT_FALSE (signal.isCurrentlyCalling());
    EXPECT_EQ (signal.getNumConnected(), 3u);
}

TEST (PolicyMulticallback, ByValueArgumentsAreCopiedPerCallbackAndReferencesShared)
{
    PolicyMulticallback<NoLockingPolicy, std::vector<int>, int&> signal;
    std::vector<size_t> seenSizes;
    signal.connect ([&] (std::vector<int> v, int& shared) { seenSizes.push_back (v.size()); v.clear(); ++shared; });
    signal.connect ([&] (std::vector<int> v, int& shared) { seenSizes.push_back (v.size()); ++shared; });

    std::vector<int> argument { 1, 2, 3 };
    int shared = 0;
    signal (std::move (argument), shared);
    EXPECT_EQ (seenSizes, (std::vector<size_t> { 3, 3 }));
    EXPECT_EQ (argument.size(), 3u); // an rvalue argument is never moved from
    EXPECT_EQ (shared, 2);
}

TEST (PolicyMulticallback, ThrowingCallbackEndsCallAndKeepsMarkedSlotsUntilNextCompletedCall)
{
    VoidSignal signal;
    int later = 0;
    signal.connect ([&] { signal.disconnect (2); });
    signal.connect ([] { throw std::runtime_error ("boom"); });
    signal.connect ([&] { ++later; });

    EXPECT_THROW (signal(), std::runtime_error);
    EXPECT_FALSE (signal.isCurrentlyCalling());
    EXPECT_EQ (signal.getNumConnected(), 3u); // marked, not yet purged

    signal.disconnect (1);
    signal();
    EXPECT_EQ (later, 0);
    EXPECT_EQ (signal.getNumConnected(), 1u);

    std::function<void()> empty;
    VoidSignal other;
    other.connect (empty);
    EXPECT_THROW (other(), std::bad_function_call);
}

TEST (ScopedConnection, LifetimesOfConnectionsAndSignals)
{
    int calls = 0;
    VoidSignal signal;

    {
        Connection plain = signal.connect ([&] { ++calls; });
        ScopedConnection scoped (signal.connect ([&] { calls += 10; }));
    } // the plain one stays connected, the scoped one goes
    signal();
    EXPECT_EQ (calls, 1);

    // Assigning a new connection disconnects the previous one, also on the same signal.
    ScopedConnection held (signal.connect ([&] { calls += 100; }));
    held = signal.connect ([&] { calls += 1000; });
    calls = 0;
    signal();
    EXPECT_EQ (calls, 1001);

    // Moving hands the subscription over; the moved-from object disconnects nothing.
    ScopedConnection moved (std::move (held));
    { ScopedConnection gone (std::move (moved)); }
    calls = 0;
    signal();
    EXPECT_EQ (calls, 1);

    // A ScopedConnection that outlives its signal is inert; the signal's
    // destruction destroys its holders.
    auto alive = std::make_shared<int> (0);
    ScopedConnection outliving;
    {
        VoidSignal shortLived;
        outliving = shortLived.connect ([probe = LifeProbe (alive)] {});
        EXPECT_EQ (*alive, 1);
    }
    EXPECT_EQ (*alive, 0);
    EXPECT_EQ (outliving.get().signal.get(), nullptr);
}

TEST (PolicyMulticallback, CallingWithoutCallbacksDoesNothing)
{
    PolicyMulticallback<NoLockingPolicy, int> signal;
    signal (3);
    EXPECT_FALSE (signal.isCurrentlyCalling());
    EXPECT_EQ (signal.getNumSlots(), 0u);
}

TEST (PolicyMulticallback, SpinPolicySignalCalledFromAudioThreadWhileAnotherThreadConnects)
{
    PolicyMulticallback<SpinLockPolicy, const std::vector<int>&> signal;
    std::atomic<bool> stop { false };
    std::atomic<long> totalCalls { 0 };
    std::atomic<int> orderViolations { 0 };

    std::thread audio ([&]
    {
        const std::vector<int> buffer { 1, 2, 3 };
        while (! stop.load())
            signal (buffer);
    });

    // The "message thread" keeps connecting and disconnecting. Each callback
    // checks that its own ScopedConnection is not torn apart under it.
    std::vector<ScopedConnection> connections;
    for (int round = 0; round < 2000; ++round)
    {
        connections.emplace_back (signal.connect ([&totalCalls, &orderViolations] (const std::vector<int>& b)
        {
            if (b.size() != 3 || b[2] != 3)
                ++orderViolations;
            ++totalCalls;
        }));
        if (connections.size() > 8)
            connections.erase (connections.begin());
    }

    // Let the audio thread run with the final set for a moment.
    const auto before = totalCalls.load();
    while (totalCalls.load() < before + 1000)
        std::this_thread::yield();

    stop = true;
    audio.join();
    connections.clear();

    EXPECT_EQ (orderViolations.load(), 0);
    EXPECT_EQ (signal.getNumConnected(), 0u);
    EXPECT_GT (totalCalls.load(), 0);
}
