#include "MonotonicClock.h"

#include <atomic>
#include <time.h>

namespace kavi::platform::time
{
namespace
{
std::uint64_t systemTicks()
{
    timespec ts {};
    ::clock_gettime (CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t> (ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t> (ts.tv_nsec);
}

std::atomic<TickSource> source { &systemTicks };
std::atomic<std::uint64_t> timebaseBits { (1ull << 32) | 1ull };
} // namespace

std::uint64_t getTicks() { return source.load()(); }

Timebase getTimebase()
{
    const auto bits = timebaseBits.load();
    return { static_cast<std::uint32_t> (bits >> 32), static_cast<std::uint32_t> (bits & 0xffffffffu) };
}

void setTickSource (TickSource s, Timebase tb)
{
    if (s == nullptr)
    {
        s = &systemTicks;
        tb = {};
    }
    if (tb.denominator == 0)
        tb.denominator = 1;
    timebaseBits.store ((static_cast<std::uint64_t> (tb.numerator) << 32) | tb.denominator);
    source.store (s);
}
} // namespace kavi::platform::time
