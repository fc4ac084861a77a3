#include "ThreadServices.h"

#include <sched.h>
#include <time.h>
#include <cerrno>

namespace kavi::platform::thread
{
std::uint64_t currentThreadId()
{
    return static_cast<std::uint64_t> (::pthread_self());
}

void sleepMicroseconds (std::uint32_t microseconds)
{
    timespec ts { static_cast<time_t> (microseconds / 1000000u), static_cast<long> (microseconds % 1000000u) * 1000L };
    while (::nanosleep (&ts, &ts) != 0 && errno == EINTR) {}
}

bool setPriorityLevel (pthread_t thread, int priorityLevel)
{
    int policy = 0;
    sched_param param {};
    if (::pthread_getschedparam (thread, &policy, &param) != 0)
        return false;
    const int lowest = ::sched_get_priority_min (policy);
    const int highest = ::sched_get_priority_max (policy);
    if (priorityLevel == 0)
        param.sched_priority = lowest;
    else if (priorityLevel == 2)
        param.sched_priority = highest;
    else
        param.sched_priority = (lowest + highest) / 2;
    return ::pthread_setschedparam (thread, policy, &param) == 0;
}
} // namespace kavi::platform::thread
