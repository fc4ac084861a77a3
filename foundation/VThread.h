#pragma once

#include "foundation/VString.h"

#include <atomic>
#include <pthread.h>

namespace VFoundation
{
/** A thread object with the static sleep, identity and priority services. */
class VThread : public VObject
{
    V_DECLARE_CLASS (VThread)

    enum ePriority
    {
        kPriorityLow = 0,
        kPriorityMedium = 1,
        kPriorityHigh = 2
    };

    VThread (VClass* cls = nullptr);
    ~VThread() override;

    static void Sleep (unsigned int ms);
    static unsigned long long GetCurrentThreadID();

    bool SetPriority (ePriority priority);
    ePriority GetPriority() const { return m_priority; }
    const VObjectRef<VString>& ThreadName() const { return m_threadName; }
    bool IsFinished() const { return m_bFinished.load(); }

private:
    VObjectRef<VString> m_threadName;
    std::atomic<bool> m_bFinished { false };
    pthread_t* m_thread = nullptr;
    ePriority m_priority = kPriorityMedium;
};

/** Measures elapsed seconds on the monotonic clock. */
class VStopWatch
{
public:
    explicit VStopWatch (bool start = false);

    void StartTimer();
    void StopTimer() { m_bRunning = false; }
    bool IsRunning() const { return m_bRunning; }
    double GetElapsedTime() const;

    static void InitializeClass();
    static void UninitializeClass() {}

private:
    unsigned long long m_startTime = 0;
    bool m_bRunning = false;

    static std::uint32_t ms_timebaseNumerator;
    static std::uint32_t ms_timebaseDenominator;
};
} // namespace VFoundation
