#pragma once

#include <cstdint>

namespace kavi::platform::time
{
/** The tick-to-nanosecond ratio: nanoseconds = ticks * numerator / denominator. */
struct Timebase
{
    std::uint32_t numerator = 1;
    std::uint32_t denominator = 1;
};

/** Monotonic ticks (CLOCK_MONOTONIC nanoseconds unless redirected). */
std::uint64_t getTicks();
Timebase getTimebase();

/** Redirects the clock (tests); nullptr restores the system clock. */
using TickSource = std::uint64_t (*)();
void setTickSource (TickSource source, Timebase timebase = {});
} // namespace kavi::platform::time
