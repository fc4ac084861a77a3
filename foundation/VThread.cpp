#include "foundation/VThread.h"

#include "platform/thread/ThreadServices.h"
#include "platform/time/MonotonicClock.h"

namespace VFoundation
{
V_IMPLEMENT_CLASS (VThread, VObject)

VThread::VThread (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

VThread::~VThread()
{
    if (m_thread != nullptr)
    {
        ::pthread_join (*m_thread, nullptr);
        while (! m_bFinished.load())
            Sleep (1);
        delete m_thread;
        m_thread = nullptr;
    }
    m_threadName.reset();
}

void VThread::Sleep (unsigned int ms)
{
    const std::uint32_t micros = static_cast<std::uint32_t> (ms * 1000u);  // 32-bit, as callers expect
    kavi::platform::thread::sleepMicroseconds (micros);
}

unsigned long long VThread::GetCurrentThreadID() { return kavi::platform::thread::currentThreadId(); }

bool VThread::SetPriority (ePriority priority)
{
    if (priority == m_priority)
        return true;
    if (m_thread == nullptr)
    {
        m_priority = priority;
        return true;
    }
    if (! kavi::platform::thread::setPriorityLevel (*m_thread, static_cast<int> (priority)))
        return false;  // keeps the stored priority
    m_priority = priority;
    return true;
}

//==============================================================================
std::uint32_t VStopWatch::ms_timebaseNumerator = 1;
std::uint32_t VStopWatch::ms_timebaseDenominator = 1;

VStopWatch::VStopWatch (bool start)
{
    if (start)
        StartTimer();
}

void VStopWatch::StartTimer()
{
    m_startTime = kavi::platform::time::getTicks();
    m_bRunning = true;
}

double VStopWatch::GetElapsedTime() const
{
    try
    {
        const unsigned long long now = kavi::platform::time::getTicks();
        const unsigned long long ticks = now - m_startTime;
        const unsigned long long denominator = ms_timebaseDenominator != 0 ? ms_timebaseDenominator : 1;
        const unsigned long long nanos = ticks * ms_timebaseNumerator / denominator;
        return static_cast<double> (nanos) * 1e-9;
    }
    catch (...)
    {
        return 0.0;
    }
}

void VStopWatch::InitializeClass()
{
    const auto tb = kavi::platform::time::getTimebase();
    ms_timebaseNumerator = tb.numerator;
    ms_timebaseDenominator = tb.denominator;
}
} // namespace VFoundation
