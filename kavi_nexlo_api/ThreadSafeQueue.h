#pragma once

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace kavi
{
/** The hits waiting to be sent: a deque under one mutex, with a size limit.
    When it is full the oldest hit is dropped and counted. */
template <typename Event>
class ThreadSafeQueue
{
public:
    static constexpr size_t defaultMaxSize = 5000;

    explicit ThreadSafeQueue (size_t maxHits = defaultMaxSize) : maxSize (std::max<size_t> (1, maxHits)) {}

    void push_back (Event hit)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (hits.size() >= maxSize)
        {
            hits.pop_front();
            ++dropped;
        }
        hits.push_back (std::move (hit));
    }

    /** Puts a hit back at the front. When the queue is full the hit itself,
        being the oldest, is dropped. */
    void pushFront (Event hit)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (hits.size() >= maxSize)
        {
            ++dropped;
            return;
        }
        hits.push_front (std::move (hit));
    }

    size_t size() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return hits.size();
    }

    /** Removes and returns the first n hits (n clamped to 0 ... size). */
    std::vector<Event> popFront (int n)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto count = (size_t) std::clamp<long long> (n, 0, (long long) hits.size());
        std::vector<Event> batch;
        batch.reserve (count);
        for (size_t i = 0; i < count; ++i)
        {
            batch.push_back (std::move (hits.front()));
            hits.pop_front();
        }
        return batch;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        hits.clear();
    }

    /** Calls fn with every hit, front to back, holding the lock. */
    template <typename Fn>
    void forEachLocked (Fn&& fn) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        fn (hits);
    }

    size_t getMaxSize() const noexcept { return maxSize; }

    /** Hits dropped because the queue was full; the count restarts at 0. */
    size_t takeNumDropped()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (dropped, size_t { 0 });
    }

private:
    mutable std::mutex mutex;
    std::deque<Event> hits;
    size_t maxSize;
    size_t dropped = 0;
};
} // namespace kavi
