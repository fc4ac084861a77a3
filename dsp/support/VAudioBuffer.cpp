#include "dsp/support/VAudioBuffer.h"

#include "foundation/VException.h"

#include <algorithm>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
V_IMPLEMENT_CLASS (VAudioBuffer, VObject)

VAudioBuffer::VAudioBuffer (unsigned channels, unsigned frames, VClass* cls)
    : VObject (cls != nullptr ? cls : TheClass())
{
    AllocMemory (channels, frames);
}

VAudioBuffer::~VAudioBuffer() = default;

unsigned VAudioBuffer::SampleSizeFor (eAudioFormat format, unsigned bitDepth)
{
    return (format == kAudioFormatInteger || format == kAudioFormatFloat) ? bitDepth / 8 : 0;
}

bool VAudioBuffer::Init (eAudioFormat format, unsigned channels, unsigned frames, float sampleRate, unsigned bitDepth,
                         bool interleaved, unsigned padFrames)
{
    const std::uint64_t bytes = static_cast<std::uint64_t> (channels) * SampleSizeFor (format, bitDepth)
                                * (static_cast<std::uint64_t> (frames) + 2u * static_cast<std::uint64_t> (padFrames));
    if (bytes >= (std::uint64_t (1) << 32))
        return false;

    try
    {
        if (! m_data)
            m_data.adopt (new VData());
        if (m_data->Length() < bytes)
            m_data->SetLength (static_cast<unsigned long> (bytes), true);
        if (m_data->Length() > 0)
            VData::FastZeroMemory (m_data->Bytes(), m_data->Length());
    }
    catch (const VException& e)
    {
        if (e.Id() == 1)
            throw VException (e);
        return false;
    }
    catch (...)
    {
        return false;
    }

    m_format = format;
    m_channelCount = channels;
    m_frameCount = frames;
    m_sampleRate = sampleRate;
    m_bitDepth = bitDepth;
    m_interleaved = interleaved;
    m_padFrames = padFrames;
    return true;
}

bool VAudioBuffer::AllocMemory (unsigned channels, unsigned frames)
{
    if (channels == m_channelCount && frames == m_frameCount)
        return true;

    if (! m_data)
        m_data.adopt (new VData());
    m_data->SetLength (0, false);
    m_frameCount = 0;
    m_channelCount = channels;

    const std::uint64_t bytes = static_cast<std::uint64_t> (channels)
                                * (static_cast<std::uint64_t> (frames) + 2u * m_padFrames) * GetSampleSize();
    if (bytes != 0)
    {
        if (bytes >= (std::uint64_t (1) << 32))
            return false;
        try
        {
            m_data->SetLength (static_cast<unsigned long> (bytes), false);
        }
        catch (...)
        {
            return false;
        }
        VData::FastZeroMemory (m_data->Bytes(), m_data->Length());
    }
    m_frameCount = frames;
    return true;
}

VObject* VAudioBuffer::Copy() const
{
    auto* copy = new VAudioBuffer();
    if (! copy->Init (m_format, m_channelCount, m_frameCount, m_sampleRate, m_bitDepth, m_interleaved, 0))
    {
        copy->Release();
        return nullptr;
    }
    return copy;
}

//==============================================================================
namespace
{
inline std::uint32_t readUInt (const unsigned char* p, unsigned bytes, bool littleEndian)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i)
    {
        const unsigned shift = littleEndian ? 8 * i : 8 * (bytes - 1 - i);
        v |= static_cast<std::uint32_t> (p[i]) << shift;
    }
    return v;
}

inline void writeUInt (unsigned char* p, std::uint32_t v, unsigned bytes, bool littleEndian)
{
    for (unsigned i = 0; i < bytes; ++i)
    {
        const unsigned shift = littleEndian ? 8 * i : 8 * (bytes - 1 - i);
        p[i] = static_cast<unsigned char> (v >> shift);
    }
}

inline float readFloat (const unsigned char* p, bool littleEndian)
{
    const std::uint32_t bits = readUInt (p, 4, littleEndian);
    float f;
    std::memcpy (&f, &bits, 4);
    return f;
}

/** Float sample scaled to a 32-bit integer: clamped to [-1, 1], x 2^31,
    truncated; +1.0 saturates at the largest positive value. */
inline std::int32_t floatToInt32 (float value)
{
    const float clamped = std::min (1.0f, std::max (-1.0f, value));
    const double scaled = static_cast<double> (clamped) * 2147483648.0;
    if (scaled >= 2147483647.0)
        return 2147483647;
    return static_cast<std::int32_t> (scaled);
}
} // namespace

bool VAudioBuffer::ConvertData (VData* dst, bool dstLittleEndian, unsigned dstBits, eAudioFormat dstFormat,
                                const VData* src, bool srcLittleEndian, unsigned srcBits, eAudioFormat srcFormat)
{
    if (dst == nullptr || src == nullptr)
        return false;
    const unsigned srcBytes = srcBits / 8;
    const unsigned dstBytes = dstBits / 8;
    if (srcBytes == 0 || dstBytes == 0)
        return false;

    const unsigned long n = src->Length() / srcBytes;
    if (static_cast<std::uint64_t> (dst->Length()) < static_cast<std::uint64_t> (n) * dstBytes)
        return false;

    const unsigned char* in = src->Bytes();
    unsigned char* out = dst->Bytes();

    const bool intToInt = srcFormat == kAudioFormatInteger && dstFormat == kAudioFormatInteger;
    const bool floatToInt = srcFormat == kAudioFormatFloat && srcBits == 32 && dstFormat == kAudioFormatInteger;
    const bool floatToFloat = srcFormat == kAudioFormatFloat && srcBits == 32 && dstFormat == kAudioFormatFloat;

    if (intToInt && (srcBits == 24 || srcBits == 32) && (dstBits == 16 || dstBits == 24 || dstBits == 32)
        && srcBits != dstBits)
    {
        // Integer samples keep their top bytes (or gain zero low bytes).
        for (unsigned long i = 0; i < n; ++i)
        {
            const std::uint32_t v = readUInt (in + i * srcBytes, srcBytes, srcLittleEndian) << (32 - srcBits);
            writeUInt (out + i * dstBytes, v >> (32 - dstBits), dstBytes, dstLittleEndian);
        }
        return true;
    }

    if (floatToInt && (dstBits == 16 || dstBits == 24 || dstBits == 32))
    {
        for (unsigned long i = 0; i < n; ++i)
        {
            const float f = readFloat (in + i * 4, srcLittleEndian);
            std::uint32_t v;
            if (dstBits == 16)
            {
                const float clamped = std::min (1.0f, std::max (-1.0f, f));
                v = static_cast<std::uint32_t> (static_cast<std::int32_t> (clamped * 32767.0f));
            }
            else
            {
                v = static_cast<std::uint32_t> (floatToInt32 (f));
                if (dstBits == 24)
                    v >>= 8;
            }
            writeUInt (out + i * dstBytes, v, dstBytes, dstLittleEndian);
        }
        return true;
    }

    if (floatToFloat && dstBits == 32)
    {
        for (unsigned long i = 0; i < n; ++i)
            writeUInt (out + i * 4, readUInt (in + i * 4, 4, srcLittleEndian), 4, dstLittleEndian);
        return true;
    }

    if (floatToFloat && dstBits == 64)
    {
        for (unsigned long i = 0; i < n; ++i)
        {
            const double d = readFloat (in + i * 4, srcLittleEndian);
            std::uint64_t bits;
            std::memcpy (&bits, &d, 8);
            for (unsigned b = 0; b < 8; ++b)
            {
                const unsigned shift = dstLittleEndian ? 8 * b : 8 * (7 - b);
                out[i * 8 + b] = static_cast<unsigned char> (bits >> shift);
            }
        }
        return true;
    }

    return false;
}
} // namespace VDSP
