#pragma once

namespace VDSP
{
/** A client of the engine shell's process-wide 20 ms timer: the timer calls
    ATC_Tick() on every tick that the divider divides while not paused. The
    timer itself belongs to the engine shell. */
class CAutoTimerCallback
{
public:
    virtual ~CAutoTimerCallback() = default;
    virtual void ATC_Tick() = 0;

    int m_tickDivider = 1;
    bool m_paused = false;

    /** The engine shell installs its timer's registration here; until then
        registering does nothing. */
    static void (*ms_registerCallback) (CAutoTimerCallback*);
    static void (*ms_unregisterCallback) (CAutoTimerCallback*);
    static void RegisterWithTimer (CAutoTimerCallback* callback)
    {
        if (ms_registerCallback != nullptr)
            ms_registerCallback (callback);
    }
    static void UnregisterFromTimer (CAutoTimerCallback* callback)
    {
        if (ms_unregisterCallback != nullptr)
            ms_unregisterCallback (callback);
    }
};
} // namespace VDSP
