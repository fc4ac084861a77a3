#include "kavi_core_framework/signals/PolicyMulticallback.h"

#include <sched.h>

namespace kavi::detail
{
void SpinLockPolicy::lock() noexcept
{
    auto tryOnce = [this]
    {
        std::int32_t expected = 0;
        return flag.compare_exchange_strong (expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
    };

    // One attempt and twenty more straight away...
    for (int attempt = 0; attempt < 21; ++attempt)
        if (tryOnce())
            return;

    // ...then give the processor away between attempts.
    for (;;)
    {
        ::sched_yield();
        if (tryOnce())
            return;
    }
}

void SpinLockPolicy::unlock() noexcept
{
    flag.exchange (0, std::memory_order_release);
}
} // namespace kavi::detail
