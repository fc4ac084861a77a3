#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace kavi::future
{
/** Runs the task on a thread of its own and posts its result to the callback
    on the message thread. The returned future becomes ready once the task has
    ended; a task that throws keeps its exception in the future and posts
    nothing. The callback may run after whoever started the task has gone:
    let it check a weak reference first. Hand the future to a LifetimeOwner. */
template <typename Task, typename Callback>
std::future<void> getAsyncResultOnMainThread (Task task, Callback&& callback)
{
    using Result = std::invoke_result_t<Task&>;
    using CallbackType = std::decay_t<Callback>;

    std::promise<void> promise;
    auto result = promise.get_future();
    // A detached thread with a promise rather than std::async: the future's
    // destruction never waits for the task, so its owner decides how long to
    // wait (LifetimeOwner).
    std::thread ([task = std::move (task), cb = CallbackType (std::forward<Callback> (callback)), p = std::move (promise)]() mutable {
        try
        {
            if constexpr (std::is_void_v<Result>)
            {
                task();
                juce::MessageManager::callAsync ([cb = std::move (cb)]() mutable { cb(); });
            }
            else
            {
                auto value = std::make_shared<Result> (task());
                juce::MessageManager::callAsync ([cb = std::move (cb), value]() mutable { cb (std::move (*value)); });
            }
            p.set_value();
        }
        catch (...)
        {
            p.set_exception (std::current_exception());
        }
    }).detach();
    return result;
}

/** Keeps the futures of background tasks until they are finished, so that
    whoever starts a task never waits for it. Finished futures are dropped by
    a later add once ten or more are held. Destroying the owner waits for
    tasks still running, but never longer than its limit in all. */
class LifetimeOwner
{
public:
    struct Base
    {
        virtual ~Base() = default;
        virtual bool isReady() = 0;
        /** Waits until the task has ended or the deadline has passed. */
        virtual void waitUntil (std::chrono::steady_clock::time_point deadline) = 0;
    };

    template <typename T>
    struct Derived final : Base
    {
        explicit Derived (std::future<T>&& f) : future (std::move (f)) {}
        bool isReady() override
        {
            return future.wait_until (std::chrono::steady_clock::now()) == std::future_status::ready;
        }
        void waitUntil (std::chrono::steady_clock::time_point deadline) override { future.wait_until (deadline); }
        std::future<T> future;
    };

    static constexpr int defaultMaxWaitOnDestructionMs = 5000;

    explicit LifetimeOwner (int maxWaitOnDestructionMs = defaultMaxWaitOnDestructionMs)
        : maxWaitMs (maxWaitOnDestructionMs)
    {
    }

    ~LifetimeOwner()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, maxWaitMs));
        for (auto it = holders.rbegin(); it != holders.rend(); ++it)
            (*it)->waitUntil (deadline);
        while (! holders.empty())
            holders.pop_back();
    }

    template <typename T>
    void add (std::future<T> future)
    {
        if (! future.valid())
            return;

        const std::lock_guard<std::mutex> lock (mutex);
        if (holders.size() >= 10)
            holders.erase (std::remove_if (holders.begin(), holders.end(), [] (auto& h) { return h->isReady(); }), holders.end());
        holders.push_back (std::make_unique<Derived<T>> (std::move (future)));
    }

    /** The futures held (finished ones included until they are dropped). */
    size_t size() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return holders.size();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::unique_ptr<Base>> holders;
    int maxWaitMs;
};
} // namespace kavi::future
