#include "synth_engine/CStaticTimer.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace DIZeruv
{
namespace
{
class CStaticTimerImpl final : private juce::Timer
{
public:
    CStaticTimerImpl() { startTimer (CStaticTimer::kIntervalMs); }
    ~CStaticTimerImpl() override { stopTimer(); }

    void add (CAutoTimerCallback* c) { callbacks.push_back (c); }

    void remove (CAutoTimerCallback* c)
    {
        // During a tick the entries are only blanked, so the walk in progress
        // never reads a freed slot; the list is compacted when it ends.
        for (auto& entry : callbacks)
            if (entry == c)
                entry = nullptr;
        if (! ticking)
            compact();
    }

    bool empty() const
    {
        return std::none_of (callbacks.begin(), callbacks.end(), [] (auto* c) { return c != nullptr; });
    }
    int count() const
    {
        return static_cast<int> (std::count_if (callbacks.begin(), callbacks.end(), [] (auto* c) { return c != nullptr; }));
    }

    void tick()
    {
        if (ticking)
            return; // a nested run loop inside a callback
        ticking = true;
        // Entries appended during the tick wait for the next one.
        const size_t n = callbacks.size();
        for (size_t i = 0; i < n; ++i)
        {
            CAutoTimerCallback* c = callbacks[i];
            if (c == nullptr || c->m_paused)
                continue;
            const int divider = c->m_tickDivider > 0 ? c->m_tickDivider : 1;
            if (tickCount % divider == 0)
                c->ATC_Tick();
        }
        ++tickCount;
        ticking = false;
        compact();
    }

    bool isTicking() const { return ticking; }
    std::int32_t tickCount = 0;

private:
    void timerCallback() override;
    void compact() { callbacks.erase (std::remove (callbacks.begin(), callbacks.end(), nullptr), callbacks.end()); }

    std::vector<CAutoTimerCallback*> callbacks;
    bool ticking = false;
};

std::unique_ptr<CStaticTimerImpl> instance;

CStaticTimerImpl& get()
{
    if (instance == nullptr)
        instance = std::make_unique<CStaticTimerImpl>();
    return *instance;
}

void destroyIfIdle()
{
    if (instance != nullptr && ! instance->isTicking() && instance->empty())
        instance.reset();
}

void CStaticTimerImpl::timerCallback()
{
    tick();
    destroyIfIdle(); // the last client went away during the tick
}
} // namespace

void CStaticTimer::RegisterCallback (CAutoTimerCallback* callback)
{
    if (callback != nullptr)
        get().add (callback);
}

void CStaticTimer::UnregisterCallback (CAutoTimerCallback* callback)
{
    get().remove (callback);
    destroyIfIdle();
}

void CStaticTimer::TickNow()
{
    if (instance == nullptr)
        return;
    instance->tick();
    destroyIfIdle();
}

bool CStaticTimer::Exists() { return instance != nullptr; }
std::int32_t CStaticTimer::TickCount() { return instance != nullptr ? instance->tickCount : 0; }
int CStaticTimer::CallbackCount() { return instance != nullptr ? instance->count() : 0; }

void CStaticTimer::InstallIntoDSPLibrary()
{
    CAutoTimerCallback::ms_registerCallback = &CStaticTimer::RegisterCallback;
    CAutoTimerCallback::ms_unregisterCallback = &CStaticTimer::UnregisterCallback;
}
} // namespace DIZeruv
