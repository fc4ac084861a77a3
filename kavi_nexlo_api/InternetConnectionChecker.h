#pragma once

#include <juce_core/juce_core.h>

namespace kavi
{
/** Tells whether the network is reachable: a fresh look at the system's
    interfaces on every call, no caching. */
struct InternetConnectionChecker
{
    // Reachability flags, as the network layer reports them.
    static constexpr juce::uint32 reachable = 2;
    static constexpr juce::uint32 connectionRequired = 4;
    static constexpr juce::uint32 connectionOnTraffic = 8;
    static constexpr juce::uint32 interventionRequired = 16;
    static constexpr juce::uint32 connectionOnDemand = 32;

    /** True when an interface other than loopback is up, running and has an
        IPv4 or IPv6 address. */
    static bool hasInternetConnection();

    /** 1 when the flags describe a reachable network, 0 otherwise. */
    static juce::int64 networkStatusForFlags (juce::uint32 flags);

    /** The flags the system's interfaces give: reachable or nothing. */
    static juce::uint32 currentFlags();
};
} // namespace kavi
