#pragma once

#include "dsp/framework/CAutoTimerCallback.h"

#include <cstdint>

namespace DIZeruv
{
using CAutoTimerCallback = VDSP::CAutoTimerCallback;

/** The process-wide 20 ms timer of the engine shell. It exists while at least
    one callback is registered; its ticks run on the JUCE message thread, in
    registration order. Register and unregister on the message thread. */
class CStaticTimer
{
public:
    static void RegisterCallback (CAutoTimerCallback* callback);
    static void UnregisterCallback (CAutoTimerCallback* callback);

    /** Runs one tick now (tests, and hosts without a running message loop). */
    static void TickNow();
    /** Whether the timer instance exists, its tick count, and how many
        registrations it holds. */
    static bool Exists();
    static std::int32_t TickCount();
    static int CallbackCount();
    /** Makes the DSP library's callbacks register here. Done once at start-up. */
    static void InstallIntoDSPLibrary();

    static constexpr int kIntervalMs = 20;
};
} // namespace DIZeruv
