#pragma once

#include "foundation/VData.h"
#include "foundation/VObject.h"

#include <cstdint>

namespace VDSP
{
/** Interleaved sample frames of one sample format and bit depth, with the
    channel count, frame count and sample rate beside them. */
class VAudioBuffer : public VFoundation::VObject
{
    V_DECLARE_CLASS (VAudioBuffer)

    enum eAudioFormat : std::int32_t
    {
        kAudioFormatInteger = 1,
        kAudioFormatFloat = 2
    };

    VAudioBuffer (unsigned channels = 0, unsigned frames = 0, VFoundation::VClass* cls = nullptr);
    ~VAudioBuffer() override;

    /** Sizes the byte buffer for channels x (frames + 2 x padFrames) samples
        (grows it, never shrinks it), zeroes all of it and stores the fields.
        A VException of id 1 from the byte buffer is passed on; any other
        failure (a byte count of 2^32 or more) returns false with the fields
        unchanged. */
    bool Init (eAudioFormat format, unsigned channels, unsigned frames, float sampleRate, unsigned bitDepth,
               bool interleaved, unsigned padFrames);

    bool AllocMemory (unsigned channels, unsigned frames);

    /** A buffer of the same shape (no pad frames) whose samples are zero. */
    VObject* Copy() const override;

    /** Converts every sample of src into dst, each side in the byte order its
        flag gives. Returns false (writing nothing) for an unsupported pair
        or a destination that is too short. */
    static bool ConvertData (VFoundation::VData* dst, bool dstLittleEndian, unsigned dstBits, eAudioFormat dstFormat,
                             const VFoundation::VData* src, bool srcLittleEndian, unsigned srcBits,
                             eAudioFormat srcFormat);

    /** Bytes of one sample: bits / 8 for formats 1 and 2, else 0. */
    static unsigned SampleSizeFor (eAudioFormat format, unsigned bitDepth);
    unsigned GetSampleSize() const { return SampleSizeFor (m_format, m_bitDepth); }

    eAudioFormat GetFormat() const { return m_format; }
    unsigned GetBitDepth() const { return m_bitDepth; }
    unsigned GetFrameCount() const { return m_frameCount; }
    unsigned GetChannelCount() const { return m_channelCount; }
    unsigned GetPadFrames() const { return m_padFrames; }
    float GetSampleRate() const { return m_sampleRate; }
    bool IsInterleaved() const { return m_interleaved; }
    VFoundation::VData* GetData() const { return m_data.get(); }
    unsigned char* GetBytes() const { return m_data ? m_data->Bytes() : nullptr; }
    unsigned long GetLengthInBytes() const { return m_data ? m_data->Length() : 0; }

    void SetSampleRate (float rate) { m_sampleRate = rate; }
    void SetFrameCount (unsigned frames) { m_frameCount = frames; }
    void SetChannelCount (unsigned channels) { m_channelCount = channels; }
    /** Holds `data` in place of the current byte buffer (reference counted). */
    void SetData (VFoundation::VData* data) { m_data = data; }

private:
    eAudioFormat m_format = kAudioFormatFloat;
    std::uint32_t m_bitDepth = 32;
    std::uint32_t m_frameCount = 0;
    std::uint32_t m_channelCount = 0;
    std::uint32_t m_padFrames = 0;
    float m_sampleRate = 44100.0f;
    bool m_interleaved = false;
    VFoundation::VObjectRef<VFoundation::VData> m_data;
};
} // namespace VDSP
