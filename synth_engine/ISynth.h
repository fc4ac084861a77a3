#pragma once

#include <atomic>
#include <cstdint>

namespace VFoundation
{
class VXMLFile;
}

namespace DIZeruv
{
/** A synth's processing-lock record: request and state (0 free, 2 held). */
struct ProcessingLock
{
    std::atomic<std::int32_t> request { 0 };
    std::atomic<std::int32_t> state { 0 };
};

/** What a host of the second hosting interface offers the synth. */
class ISynthHost
{
public:
    virtual ~ISynthHost() = default;
    virtual ProcessingLock* GetProcessingLock() = 0;
    virtual bool IsRunning() = 0;
    virtual float GetSampleRate() = 0;
};

/** The second hosting interface of a synth (beside the effect interface). */
class ISynth
{
public:
    virtual void* GetIQuendPatchClient() { return nullptr; }
    virtual void SetHostPointer (ISynthHost*) {}
    virtual void* GetPanel() { return nullptr; }
    virtual void ISynth_Serialize (const char*, VFoundation::VXMLFile&) {}
    virtual void ISynth_Destroy() = 0;
    virtual void ISynth_Reset() {}
    virtual void ISynth_AllNotesOff() {}
    virtual void ISynth_Idle() {}
    virtual void RefreshModSourceConnections (bool) {}
    virtual int GetPublicModSourceCount() { return 0; }
    virtual void GetPublicModSourceName (int, char* text, int size)
    {
        if (text != nullptr && size > 0)
            text[0] = 0;
    }
    virtual void SetExternalMacros (float*, const char**) {}
    virtual void SetOversampling (int, int) {}

protected:
    ~ISynth() = default;
};
} // namespace DIZeruv
