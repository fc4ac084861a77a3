#include "kavi_nexlo_api/InternetConnectionChecker.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace kavi
{
juce::int64 InternetConnectionChecker::networkStatusForFlags (juce::uint32 flags)
{
    if ((flags & reachable) == 0)
        return 0;
    if ((flags & connectionRequired) == 0)
        return 1;
    if ((flags & (connectionOnTraffic | connectionOnDemand)) != 0 && (flags & interventionRequired) == 0)
        return 1;
    return 0;
}

juce::uint32 InternetConnectionChecker::currentFlags()
{
    ifaddrs* list = nullptr;
    if (getifaddrs (&list) != 0)
        return 0;

    juce::uint32 flags = 0;
    for (auto* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr)
            continue;
        const auto family = entry->ifa_addr->sa_family;
        const auto up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
        if (up && (entry->ifa_flags & IFF_LOOPBACK) == 0 && (family == AF_INET || family == AF_INET6))
        {
            flags = reachable;
            break;
        }
    }
    freeifaddrs (list);
    return flags;
}

bool InternetConnectionChecker::hasInternetConnection()
{
    return networkStatusForFlags (currentFlags()) != 0;
}
} // namespace kavi
