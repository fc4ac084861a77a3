#pragma once

#include <cstdint>
#include <pthread.h>

namespace kavi::platform::thread
{
/** The calling thread's identity as a 64-bit value. */
std::uint64_t currentThreadId();

/** Suspends the calling thread for the given microseconds. */
void sleepMicroseconds (std::uint32_t microseconds);

/** Scheduling priority of a thread in its current policy. priorityLevel is
    0 (the policy's lowest), 2 (its highest) or anything else (their mean).
    Returns false when reading or setting the scheduling parameters fails. */
bool setPriorityLevel (pthread_t thread, int priorityLevel);
} // namespace kavi::platform::thread
