#pragma once

// Typed multicast signals with connections.
//
// A PolicyMulticallback<Policy, Args...> keeps any number of callables and
// calls them in the order they were connected. Listeners get a Connection
// back (a weak reference to the signal plus the callback's key); keeping it
// in a ScopedConnection disconnects the callback when the listener dies.
//
// Callbacks may call the signal again, connect and disconnect while a call
// is running: callbacks connected during a call are not called by it, and
// callbacks disconnected during a call are skipped and only destroyed when
// the outermost call has finished.
//
// NoLockingPolicy is for signals used on one thread (the message thread).
// SpinLockPolicy is for a signal that the audio thread calls while another
// thread may connect or disconnect; the spin flag is held for the whole call,
// so a callback must never connect to or disconnect from that same signal.

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavi
{
namespace detail
{
/** No lock at all: for signals connected, disconnected and called on one thread. */
struct NoLockingPolicy
{
    void lock() noexcept {}
    void unlock() noexcept {}
};

/** A 32-bit spin flag: 21 immediate attempts, then yielding between attempts. */
struct SpinLockPolicy
{
    void lock() noexcept;
    void unlock() noexcept;

    std::atomic<std::int32_t> flag { 0 };
};

/** The part of every signal that a Connection can reach without knowing the
    argument types. */
class MulticallbackBase
{
public:
    MulticallbackBase() = default;
    MulticallbackBase (const MulticallbackBase&) = delete;
    MulticallbackBase& operator= (const MulticallbackBase&) = delete;

    virtual void disconnect (unsigned long long id) = 0;

    virtual ~MulticallbackBase() { masterReference.clear(); }

protected:
    using WeakRef = juce::WeakReference<MulticallbackBase, juce::ReferenceCountedObject>;

    WeakRef makeWeakReference() { return WeakRef (this); }

private:
    WeakRef::Master masterReference;
    friend class juce::WeakReference<MulticallbackBase, juce::ReferenceCountedObject>;
};
} // namespace detail

//==============================================================================
/** The sorted store of a signal's callbacks. Keys are handed out in increasing
    order and never reused, so the slots stay sorted and a key is found by
    binary search. Empty slots stay in place until compact() removes them. */
template <typename Value>
class Registry
{
public:
    struct Pair
    {
        std::optional<Value> value;
        unsigned long long key = 0;
    };

    unsigned long long insert (Value&& value)
    {
        const auto key = nextKey;
        entries.push_back (Pair { std::optional<Value> (std::move (value)), key });
        ++liveCount;
        ++nextKey;
        return key;
    }

    /** The slot with this key, or nullptr when there is none (an empty slot is returned). */
    Pair* find (unsigned long long key) noexcept
    {
        auto it = std::lower_bound (entries.begin(), entries.end(), key,
                                    [] (const Pair& p, unsigned long long k) { return p.key < k; });
        if (it == entries.end() || it->key != key)
            return nullptr;
        return &*it;
    }

    /** Destroys the value with this key and compacts. False when nothing was there. */
    bool erase (unsigned long long key)
    {
        auto* pair = find (key);
        if (pair == nullptr || ! pair->value.has_value())
            return false;

        pair->value.reset();
        --liveCount;
        compact();
        return true;
    }

    /** Destroys every present value for which the predicate answers true, then compacts. */
    template <typename Predicate>
    void removeIf (Predicate&& predicate)
    {
        for (auto& pair : entries)
        {
            if (pair.value.has_value() && predicate (*pair.value))
            {
                pair.value.reset();
                --liveCount;
            }
        }
        compact();
    }

    /** Removes the empty slots when fewer than half of the slots are live.
        The array keeps its capacity. */
    void compact()
    {
        if (liveCount < entries.size() / 2)
            entries.erase (std::remove_if (entries.begin(), entries.end(),
                                           [] (const Pair& p) { return ! p.value.has_value(); }),
                           entries.end());
    }

    /** Moves every slot out, leaving the registry without slots. */
    std::vector<Pair> takeAll() noexcept
    {
        liveCount = 0;
        return std::exchange (entries, {});
    }

    std::size_t size() const noexcept                 { return entries.size(); }
    std::size_t getLiveCount() const noexcept         { return liveCount; }
    unsigned long long getNextKey() const noexcept    { return nextKey; }

    Pair& operator[] (std::size_t index) noexcept     { return entries[index]; }

    auto begin() noexcept         { return entries.begin(); }
    auto end() noexcept           { return entries.end(); }
    auto begin() const noexcept   { return entries.begin(); }
    auto end() const noexcept     { return entries.end(); }

private:
    std::vector<Pair> entries;
    std::size_t liveCount = 0;
    unsigned long long nextKey = 0;
};

//==============================================================================
/** A subscription: the signal (weakly) and the callback's key. Destroying a
    Connection never disconnects; only the signal's disconnect, a
    ScopedConnection or the signal's destruction ends a subscription. */
struct Connection
{
    Connection() = default;
    Connection (juce::WeakReference<detail::MulticallbackBase, juce::ReferenceCountedObject> s,
                unsigned long long i)
        : signal (std::move (s)), id (i) {}

    juce::WeakReference<detail::MulticallbackBase, juce::ReferenceCountedObject> signal;
    unsigned long long id = 0;
};

/** Holds one Connection and disconnects it when destroyed or given another
    one, as long as its signal still exists. */
class ScopedConnection
{
public:
    ScopedConnection() = default;
    ScopedConnection (Connection&& c) noexcept : connection (std::move (c)) {}

    ScopedConnection (ScopedConnection&& other) noexcept
        : connection (std::exchange (other.connection, Connection {})) {}

    ScopedConnection& operator= (ScopedConnection&& other) noexcept
    {
        if (this != &other)
            *this = std::exchange (other.connection, Connection {});
        return *this;
    }

    ScopedConnection& operator= (Connection&& newConnection)
    {
        auto old = std::exchange (connection, std::move (newConnection));
        disconnect (old);
        return *this;
    }

    ScopedConnection (const ScopedConnection&) = delete;
    ScopedConnection& operator= (const ScopedConnection&) = delete;

    ~ScopedConnection() { disconnect (connection); }

    const Connection& get() const noexcept { return connection; }

private:
    static void disconnect (Connection& c)
    {
        if (auto* s = c.signal.get())
            s->disconnect (c.id);
        c.signal = nullptr;
    }

    Connection connection;
};

//==============================================================================
template <typename LockingPolicy, typename... Args>
class PolicyMulticallback : public detail::MulticallbackBase,
                                  private LockingPolicy
{
public:
    /** Owns one callable; call() hands the arguments on as lvalues. */
    struct FnHolderBase
    {
        virtual ~FnHolderBase() = default;
        virtual void call (Args... args) = 0;
    };

    template <typename F>
    struct FnHolder final : FnHolderBase
    {
        template <typename G>
        explicit FnHolder (G&& g) : fn (std::forward<G> (g)) {}
        void call (Args... args) override { fn (args...); }
        F fn;
    };

    struct Callback
    {
        std::unique_ptr<FnHolderBase> fn;
        bool markedForRemoval = false;
    };

    PolicyMulticallback() = default;

    ~PolicyMulticallback() override
    {
        // Holders are destroyed last slot first. They are taken out of the
        // registry first so that whatever they own may still reach this signal.
        auto slots = registry.takeAll();
        for (auto it = slots.rbegin(); it != slots.rend(); ++it)
            it->value.reset();
    }

    template <typename F>
    Connection connect (F&& f)
    {
        const Lock lock (*this);
        auto holder = std::make_unique<FnHolder<std::decay_t<F>>> (std::forward<F> (f));
        const auto key = registry.insert (Callback { std::move (holder), false });
        return Connection (makeWeakReference(), key);
    }

    void disconnect (unsigned long long id) override
    {
        const Lock lock (*this);
        auto* slot = registry.find (id);
        if (slot == nullptr || ! slot->value.has_value())
            return;

        if (isCalling)
        {
            slot->value->markedForRemoval = true;
            return;
        }

        registry.erase (id);
    }

    template <typename... Ts>
    void operator() (Ts&&... args)
    {
        const Lock lock (*this);
        const CallingScope scope (isCalling);

        const auto numSlotsAtStart = registry.size();
        for (std::size_t i = 0; i < numSlotsAtStart; ++i)
        {
            auto& slot = registry[i];
            if (slot.value.has_value() && ! slot.value->markedForRemoval)
            {
                // The holder lives on the heap: a connect made by the callback
                // may move the slots, but never the holder being called.
                auto* holder = slot.value->fn.get();
                holder->call (args...);
            }
        }

        if (! scope.wasCalling)
            registry.removeIf ([] (const Callback& c) { return c.markedForRemoval; });
    }

    /** Inspection, mostly for tests. */
    std::size_t getNumSlots() const noexcept          { return registry.size(); }
    std::size_t getNumConnected() const noexcept      { return registry.getLiveCount(); }
    bool isCurrentlyCalling() const noexcept          { return isCalling; }

private:
    struct Lock
    {
        explicit Lock (PolicyMulticallback& s) : policy (static_cast<LockingPolicy&> (s)) { policy.lock(); }
        ~Lock() { policy.unlock(); }
        LockingPolicy& policy;
    };

    struct CallingScope
    {
        explicit CallingScope (bool& f) : flag (f), wasCalling (f) { flag = true; }
        ~CallingScope() { flag = wasCalling; }
        bool& flag;
        const bool wasCalling;
    };

    Registry<Callback> registry;
    bool isCalling = false;
};

} // namespace kavi
