#pragma once

#include "dsp/support/VRiffFile.h"

#include "foundation/VPath.h"

#include <cstdint>

namespace VDSP
{
/** Optional statistics of a read; no reader fills it. */
struct Statistics
{
    float peak = 0.0f;
    float rms = 0.0f;
};

class VSound;

/** Sound-file reader and writer for RIFF WAVE: a header-only parse at
    open, format questions, and frames delivered as floats or integers. */
class VSoundIORiffWav : public VFoundation::VObject
{
    V_DECLARE_CLASS (VSoundIORiffWav)

    VSoundIORiffWav (VFoundation::VClass* cls = nullptr);
    ~VSoundIORiffWav() override;

    /** True whenever the file opened, whatever the header parse found. */
    virtual bool Open (const char* path);
    virtual bool Close();
    /** Delivers frames [first, first + count) as floats (count x channels
        values, the rest of dst zeroed); returns the frames delivered. */
    virtual std::uint32_t ReadFloat32s (std::uint32_t first, std::uint32_t count, float* dst, Statistics* statistics);
    virtual std::uint32_t ReadInt16s (std::uint32_t first, std::uint32_t count, std::int16_t* dst,
                                      Statistics* statistics);
    virtual std::uint32_t ReadInt32s (std::uint32_t first, std::uint32_t count, std::int32_t* dst,
                                      Statistics* statistics);
    virtual std::uint32_t GetLengthInSampleFrames() const;
    virtual unsigned GetChannelCount() const;
    virtual std::uint32_t GetSampleFramesConverted() const { return 0; }
    virtual void SetAbortRead (bool) {}
    virtual bool IsReadAborted() const { return false; }
    virtual float GetSampleRate() const;
    virtual unsigned GetBitDepth() const;
    virtual VAudioBuffer::eAudioFormat GetFormat() const;
    virtual bool SaveToFile (const char* path, VSound* sound, VAudioBuffer::eAudioFormat format, unsigned bits);
    virtual bool SupportsFilesWithExtension (const char* text) const;
    virtual bool IsInitialized() const { return m_riff.IsInit(); }

    VRiffWav& GetRiff() { return m_riff; }
    const VFoundation::VString& GetPath() const { return m_riff.GetPath(); }

private:
    /** Re-reads the whole file into the RIFF object; false when it fails. */
    bool LoadAllFrames();

    VRiffWav m_riff;
};

//==============================================================================
/** A sound held in memory: an audio buffer and the IO object that fills it. */
class VSound : public VFoundation::VObject
{
    V_DECLARE_CLASS (VSound)

    VSound (VFoundation::VClass* cls = nullptr);
    ~VSound() override;

    virtual bool Init (VAudioBuffer::eAudioFormat format, unsigned bits, std::uint32_t frames, unsigned channels,
                       float rate);
    virtual bool LoadFromFile (const char* path, VAudioBuffer::eAudioFormat format, unsigned bits,
                               unsigned padFrames);
    virtual bool SaveToFile (const char* path, VAudioBuffer::eAudioFormat format, unsigned bits);
    virtual unsigned GetBitDepth() const;
    virtual VAudioBuffer::eAudioFormat GetFormat() const;
    virtual unsigned GetChannelCount() const;
    virtual float GetSampleRate() const;
    virtual double GetDuration() const;
    virtual VAudioBuffer* GetAudioBuffer() const { return m_audioBuffer.get(); }
    virtual unsigned GetFrameSizeInBytes() const;
    virtual unsigned long GetLengthInBytes() const;
    virtual std::uint32_t GetLengthInSampleFrames() const;
    virtual void SetFormat (VAudioBuffer::eAudioFormat) {}
    virtual void SetSampleRate (float rate);
    virtual void SetAudioBuffer (VAudioBuffer* buffer) { m_audioBuffer = buffer; }
    /** Delivers nothing. */
    virtual bool FillBufferWithDataInRange (VAudioBuffer* buffer, const VFoundation::VTimeRange* range);

    bool Open (const char* path);
    VSoundIORiffWav* GetIO() const { return m_io.get(); }

    /** When set, new sounds make their IO object from this class. */
    static VFoundation::VClass* ms_pDefaultSoundIOClass;

private:
    bool EnsureIO();

    VFoundation::VObjectRef<VAudioBuffer> m_audioBuffer;
    VFoundation::VObjectRef<VSoundIORiffWav> m_io;
    std::uint32_t m_frameCount = 0;
};
} // namespace VDSP
