#pragma once

#include "foundation/VData.h"
#include "foundation/VObjectArray.h"
#include "foundation/VString.h"

#include <cstdint>

namespace VDSP
{
class VSoundIORiffWav;

/** A decoded sound file: one float buffer per channel, each a power of two
    long plus 16 zero floats. Waves come only from WaveFromFile, which keeps
    one wave per path for the rest of the process. */
class VWave : public VFoundation::VObject
{
    V_DECLARE_CLASS (VWave)

    ~VWave() override;

    /** The wave of `path` with one reference for the caller, or null when the
        file does not exist or cannot be decoded. Thread-safe; never call it
        from the audio thread (it reads files and takes the cache's lock). */
    static VWave* WaveFromFile (const char* path);

    virtual int GetChannelCount() const { return m_channelCount; }
    virtual float GetSampleRate() const { return m_sampleRate; }
    virtual int GetLengthInSamples() const { return m_length; }
    virtual int GetLengthInSamplesPow2() const { return m_lengthPow2; }
    /** The channel's floats; null for a channel outside the wave. */
    virtual float* GetBuffer (int channel) const;
    virtual int GetLoopStart() const { return m_loopStart; }
    virtual int GetLoopEnd() const { return m_loopEnd; }
    virtual const char* GetFileName() const { return m_fileName.CString(); }

    /** Number of waves in the cache. */
    static int CachedWaveCount();

    static constexpr int kGuardFloats = 16;

private:
    VWave();
    /** Decodes the reader's file; false when the samples cannot be decoded. */
    bool InitFromReader (VSoundIORiffWav& reader);

    VFoundation::VObjectArrayTmpl<VFoundation::VData> m_channels;
    VFoundation::VString m_fileName;
    std::int32_t m_channelCount = 0;
    std::int32_t m_length = 0;
    std::int32_t m_lengthPow2 = 0;
    float m_sampleRate = 0.0f;
    std::int32_t m_loopStart = -1;
    std::int32_t m_loopEnd = -1;
};
} // namespace VDSP
