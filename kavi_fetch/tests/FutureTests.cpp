#include "kavi_fetch/Future.h"
#include "kavi_internal_plugins/tests/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace kavi;

namespace
{
std::future<void> finishedFuture()
{
    std::promise<void> p;
    p.set_value();
    return p.get_future();
}

std::future<void> pendingFuture (std::promise<void>& p)
{
    p = std::promise<void>();
    return p.get_future();
}
} // namespace

TEST (LifetimeOwner, KeepsAndPrunesFutures)
{
    future::LifetimeOwner owner;
    for (int i = 0; i < 9; ++i)
        owner.add (finishedFuture());
    EXPECT_EQ (owner.size(), 9u);
    owner.add (finishedFuture()); // pruning runs before appending: nothing held yet counts 10
    EXPECT_EQ (owner.size(), 10u);

    std::promise<void> running;
    owner.add (pendingFuture (running)); // drops the ten finished ones
    EXPECT_EQ (owner.size(), 1u);

    owner.add (std::future<void>()); // invalid: ignored
    EXPECT_EQ (owner.size(), 1u);
    running.set_value();
}

TEST (LifetimeOwner, DestructionWaitsForTasksButNotWithoutLimit)
{
    // A task that ends soon is waited for.
    std::atomic<bool> ended { false };
    {
        future::LifetimeOwner owner;
        owner.add (future::getAsyncResultOnMainThread (
            [&] {
                juce::Thread::sleep (150);
                ended = true;
                return 0;
            },
            [] (int) {}));
    }
    EXPECT_TRUE (ended);

    // A task that hangs is given up on at the owner's limit.
    std::promise<void> never;
    const auto start = juce::Time::getMillisecondCounter();
    {
        future::LifetimeOwner owner (100);
        owner.add (pendingFuture (never));
    }
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u);
    test::pumpFor (300); // let the first task's posted callback run
}

TEST (AsyncResult, CallbacksOnTheMessageThreadInFinishingOrder)
{
    future::LifetimeOwner owner;
    juce::StringArray order;
    owner.add (future::getAsyncResultOnMainThread (
        [] {
            juce::Thread::sleep (200);
            return juce::String ("slow");
        },
        [&] (juce::String r) {
            EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
            order.add (r);
        }));
    owner.add (future::getAsyncResultOnMainThread ([] { return juce::String ("fast"); }, [&] (juce::String r) { order.add (r); }));
    ASSERT_TRUE (test::pumpUntil ([&] { return order.size() == 2; }, 3000));
    EXPECT_EQ (order, juce::StringArray ({ "fast", "slow" }));

    // A task that throws posts nothing; its exception stays in the future.
    bool called = false;
    auto failing = future::getAsyncResultOnMainThread ([]() -> int { throw std::runtime_error ("no"); }, [&] (int) { called = true; });
    failing.wait();
    owner.add (std::move (failing));
    test::pumpFor (100);
    EXPECT_FALSE (called);
}
