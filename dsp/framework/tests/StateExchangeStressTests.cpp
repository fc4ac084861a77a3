// Runs in the normal test suite and, built with ThreadSanitizer, in its own
// executable: the exchange must hand objects over without races, leaks or
// releases while the other side may still use them.
#include "dsp/framework/VStateExchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
std::atomic<int> g_live { 0 };

/** A counted object that poisons itself when freed. */
struct Counted
{
    explicit Counted (int v) : value (v) { g_live.fetch_add (1); }
    ~Counted()
    {
        magic.store (0);
        g_live.fetch_sub (1);
    }
    int Retain() const { return refs.fetch_add (1) + 1; }
    int Release() const
    {
        const int left = refs.fetch_sub (1) - 1;
        if (left == 0)
            delete this;
        return left;
    }
    mutable std::atomic<int> refs { 1 };
    std::atomic<unsigned> magic { 0xC0FFEEu };
    int value;
};
} // namespace

TEST (StateExchange, HandsOverUnderAStressingAudioThread)
{
    {
        VDSP::VStateExchange<Counted> exchange;
        auto* first = new Counted (0);
        exchange.SetInitial (first);
        first->Release();

        std::atomic<bool> stop { false };
        std::atomic<int> taken { 0 };
        std::atomic<int> badReads { 0 };
        std::atomic<bool> running { false };
        std::thread audio ([&] {
            running.store (true);
            int lastSeen = 0;
            while (! stop.load())
            {
                if (exchange.Take())
                    taken.fetch_add (1);
                const Counted* current = exchange.Current();
                if (current->magic.load() != 0xC0FFEEu || current->value < lastSeen)
                    badReads.fetch_add (1);
                lastSeen = current->value;
            }
        });

        // On a busy machine the audio thread may start late: the publishing
        // only begins once it runs, and ends only once it has taken some.
        while (! running.load())
            std::this_thread::yield();
        for (int i = 1; i <= 20000; ++i)
        {
            exchange.ReleaseRetired();
            auto* next = new Counted (i);
            exchange.Publish (next);
            next->Release();
            const Counted* latest = exchange.Latest();
            if (latest->magic.load() != 0xC0FFEEu)
                badReads.fetch_add (1);
            if ((i & 63) == 0)
                std::this_thread::yield();
        }
        while (taken.load() == 0)
        {
            exchange.ReleaseRetired();
            std::this_thread::yield();
        }
        stop.store (true);
        audio.join();

        EXPECT_EQ (badReads.load(), 0);
        EXPECT_GT (taken.load(), 0);
        // Whatever is still pending is taken once the retired one is released.
        exchange.ReleaseRetired();
        if (exchange.HasPending())
        {
            EXPECT_TRUE (exchange.Take());
        }
        EXPECT_EQ (exchange.Current()->value, 20000);
    }
    EXPECT_EQ (g_live.load(), 0);
}

TEST (StateExchange, AudioSideWaitsForTheRetiredRelease)
{
    VDSP::VStateExchange<Counted> exchange;
    auto* a = new Counted (1);
    auto* b = new Counted (2);
    auto* c = new Counted (3);
    exchange.SetInitial (a);
    EXPECT_FALSE (exchange.Take()); // nothing pending
    exchange.Publish (b);
    EXPECT_TRUE (exchange.Take());
    EXPECT_EQ (exchange.Current(), b);
    exchange.Publish (c);
    EXPECT_FALSE (exchange.Take()); // a is not released yet
    EXPECT_EQ (a->refs.load(), 2);
    EXPECT_TRUE (exchange.ReleaseRetired());
    EXPECT_EQ (a->refs.load(), 1);
    EXPECT_TRUE (exchange.Take());
    EXPECT_EQ (exchange.Current(), c);
    for (auto* o : { a, b, c })
        o->Release();
}
