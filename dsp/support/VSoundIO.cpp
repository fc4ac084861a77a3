#include "dsp/support/VSoundIO.h"

#include "foundation/VLog.h"

#include <algorithm>
#include <cstring>

using namespace VFoundation;

namespace VDSP
{
V_IMPLEMENT_CLASS (VSoundIORiffWav, VObject)

VSoundIORiffWav::VSoundIORiffWav (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

VSoundIORiffWav::~VSoundIORiffWav()
{
    try
    {
        if (m_riff.IsInit())
            m_riff.Close();
    }
    catch (...)
    {
        VLog::Trace ("VSoundIORiffWav: Error closing WAV file.");
    }
}

bool VSoundIORiffWav::Open (const char* path)
{
    if (m_riff.IsInit())
        m_riff.Close();
    if (! m_riff.Open (path, VAIFile::kRead))
        return false;
    m_riff.Serialize_Load (m_riff.GetFile(), true);
    return true;
}

bool VSoundIORiffWav::Close() { return m_riff.Close(); }

bool VSoundIORiffWav::LoadAllFrames()
{
    VAIFile& file = m_riff.GetFile();
    if (! file.Seek (0, 1))
        return false;
    return m_riff.Serialize_Load (file, false) && m_riff.GetAudioBuffer() != nullptr;
}

std::uint32_t VSoundIORiffWav::ReadFloat32s (std::uint32_t first, std::uint32_t count, float* dst, Statistics*)
{
    if (dst == nullptr)
        return 0;
    const bool loaded = LoadAllFrames();
    const VAudioBuffer* buffer = m_riff.GetAudioBuffer();
    const unsigned channels = GetChannelCount();
    const size_t requested = static_cast<size_t> (count) * channels;
    if (! loaded || buffer == nullptr || channels == 0)
    {
        std::fill (dst, dst + requested, 0.0f);
        return 0;
    }

    const std::uint32_t frames = buffer->GetFrameCount();
    if (static_cast<std::uint64_t> (first) + count > frames)
        count = first < frames ? frames - first : 0;
    const size_t n = static_cast<size_t> (count) * channels;
    const size_t start = (static_cast<size_t> (buffer->GetPadFrames()) + first) * channels;
    const unsigned char* bytes = buffer->GetBytes();
    const unsigned bits = buffer->GetBitDepth();
    const bool isFloat = buffer->GetFormat() == VAudioBuffer::kAudioFormatFloat;
    const bool isInteger = buffer->GetFormat() == VAudioBuffer::kAudioFormatInteger;

    bool converted = true;
    if (n > 0 && bytes == nullptr)
        converted = false;
    else if (isFloat && bits == 32)
        std::memcpy (dst, bytes + start * 4, n * 4);
    else if (isFloat && bits == 64)
    {
        for (size_t i = 0; i < n; ++i)
        {
            double d;
            std::memcpy (&d, bytes + (start + i) * 8, 8);
            dst[i] = static_cast<float> (d);
        }
    }
    else if (isInteger && bits == 24)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const unsigned char* p = bytes + (start + i) * 3;
            const std::int32_t v = static_cast<std::int32_t> ((static_cast<std::uint32_t> (p[0]) << 8)
                                                              | (static_cast<std::uint32_t> (p[1]) << 16)
                                                              | (static_cast<std::uint32_t> (p[2]) << 24))
                                   >> 8;
            dst[i] = static_cast<float> (v) * 1.1920929e-7f;
        }
    }
    else if (isInteger && bits == 16)
    {
        for (size_t i = 0; i < n; ++i)
        {
            std::int16_t v;
            std::memcpy (&v, bytes + (start + i) * 2, 2);
            dst[i] = static_cast<float> (v) * 3.0518509e-05f;
        }
    }
    else if (isInteger && bits == 8)
    {
        // 8-bit WAVE samples are unsigned, centred on 128.
        for (size_t i = 0; i < n; ++i)
            dst[i] = (static_cast<float> (bytes[start + i]) - 128.0f) * 0.0078125f;
    }
    else if (isInteger && bits == 32)
    {
        for (size_t i = 0; i < n; ++i)
        {
            std::int32_t v;
            std::memcpy (&v, bytes + (start + i) * 4, 4);
            dst[i] = static_cast<float> (v) * 4.656613e-10f;
        }
    }
    else
    {
        converted = false;
    }

    if (! converted)
    {
        std::fill (dst, dst + requested, 0.0f);
        return 0;
    }
    std::fill (dst + n, dst + requested, 0.0f);
    return count;
}

std::uint32_t VSoundIORiffWav::ReadInt16s (std::uint32_t, std::uint32_t, std::int16_t*, Statistics*) { return 0; }

std::uint32_t VSoundIORiffWav::ReadInt32s (std::uint32_t first, std::uint32_t count, std::int32_t* dst, Statistics*)
{
    if (dst == nullptr)
        return 0;
    const bool loaded = LoadAllFrames();
    const VAudioBuffer* buffer = m_riff.GetAudioBuffer();
    const unsigned channels = GetChannelCount();
    const size_t requested = static_cast<size_t> (count) * channels;
    if (! loaded || buffer == nullptr || channels == 0 || buffer->GetFormat() != VAudioBuffer::kAudioFormatInteger
        || (buffer->GetBitDepth() != 16 && buffer->GetBitDepth() != 32) || buffer->GetBytes() == nullptr)
        return 0;

    const std::uint32_t frames = buffer->GetFrameCount();
    if (static_cast<std::uint64_t> (first) + count > frames)
        count = first < frames ? frames - first : 0;
    const size_t n = static_cast<size_t> (count) * channels;
    const size_t start = (static_cast<size_t> (buffer->GetPadFrames()) + first) * channels;
    const unsigned char* bytes = buffer->GetBytes();
    if (buffer->GetBitDepth() == 32)
        std::memcpy (dst, bytes + start * 4, n * 4);
    else
        for (size_t i = 0; i < n; ++i)
        {
            std::int16_t v;
            std::memcpy (&v, bytes + (start + i) * 2, 2);
            dst[i] = static_cast<std::int32_t> (static_cast<std::uint32_t> (static_cast<std::int32_t> (v)) << 16);
        }
    std::fill (dst + n, dst + requested, 0);
    return count;
}

std::uint32_t VSoundIORiffWav::GetLengthInSampleFrames() const
{
    const VAudioBuffer* buffer = const_cast<VRiffWav&> (m_riff).GetAudioBuffer();
    return buffer != nullptr ? buffer->GetFrameCount() : m_riff.GetFrameCount();
}

unsigned VSoundIORiffWav::GetChannelCount() const
{
    if (const VAudioBuffer* buffer = m_riff.GetAudioBuffer())
        return buffer->GetChannelCount();
    return m_riff.GetFormatRecord() != nullptr ? m_riff.GetFormatRecord()->channels : 0;
}

float VSoundIORiffWav::GetSampleRate() const
{
    if (const VAudioBuffer* buffer = m_riff.GetAudioBuffer())
        return buffer->GetSampleRate();
    return m_riff.GetFormatRecord() != nullptr ? static_cast<float> (m_riff.GetFormatRecord()->sampleRate) : 0.0f;
}

unsigned VSoundIORiffWav::GetBitDepth() const
{
    if (const VAudioBuffer* buffer = m_riff.GetAudioBuffer())
        return buffer->GetBitDepth();
    return m_riff.GetFormatRecord() != nullptr ? m_riff.GetFormatRecord()->bitsPerSample : 0;
}

VAudioBuffer::eAudioFormat VSoundIORiffWav::GetFormat() const
{
    if (const VAudioBuffer* buffer = m_riff.GetAudioBuffer())
        return buffer->GetFormat();
    return (m_riff.GetFormatRecord() != nullptr && m_riff.GetFormatRecord()->formatTag == 3)
               ? VAudioBuffer::kAudioFormatFloat
               : VAudioBuffer::kAudioFormatInteger;
}

bool VSoundIORiffWav::SaveToFile (const char* path, VSound* sound, VAudioBuffer::eAudioFormat format, unsigned bits)
{
    if (sound == nullptr)
        return false;
    auto riff = MakeRef<VRiffWav>();
    riff->SetAudioBuffer (sound->GetAudioBuffer());
    return riff->SaveToFile (path, format, bits);
}

bool VSoundIORiffWav::SupportsFilesWithExtension (const char* text) const
{
    if (text == nullptr)
        return false;
    if (std::strcmp (text, "wav") == 0)
        return true;
    const char* slash = std::strrchr (text, '/');
    const char* dot = std::strrchr (text, '.');
    if (dot == nullptr || (slash != nullptr && dot < slash))
        return false;
    return SString::stricmp (dot + 1, "wav") == 0;
}

//==============================================================================
VClass* VSound::ms_pDefaultSoundIOClass = nullptr;

V_IMPLEMENT_CLASS (VSound, VObject)

VSound::VSound (VClass* cls) : VObject (cls != nullptr ? cls : TheClass())
{
    if (ms_pDefaultSoundIOClass != nullptr)
    {
        VObject* io = ms_pDefaultSoundIOClass->NewInstance();
        if (io != nullptr && io->IsKindOfClass (VSoundIORiffWav::TheClass()))
            m_io.adopt (static_cast<VSoundIORiffWav*> (io));
        else if (io != nullptr)
            io->Release();
    }
}

VSound::~VSound() = default;

bool VSound::EnsureIO()
{
    if (! m_io)
        m_io.adopt (new VSoundIORiffWav());
    return static_cast<bool> (m_io);
}

bool VSound::Init (VAudioBuffer::eAudioFormat format, unsigned bits, std::uint32_t frames, unsigned channels, float rate)
{
    if (! m_audioBuffer)
        m_audioBuffer.adopt (new VAudioBuffer (0, 0));
    return m_audioBuffer->Init (format, channels, frames, rate, bits, true, 0);
}

bool VSound::Open (const char* path)
{
    if (path == nullptr)
    {
        VLog::TraceDebug ("VSound::Open ERR: filename is NULL\n");
        return false;
    }
    m_frameCount = 0;
    if (! EnsureIO())
    {
        VLog::TraceDebug ("VSound::Open ERR: IO class is NULL\n");
        return false;
    }
    return m_io->Open (path);
}

bool VSound::LoadFromFile (const char* path, VAudioBuffer::eAudioFormat format, unsigned bits, unsigned padFrames)
{
    if (path == nullptr)
    {
        VLog::TraceDebug ("VSound::LoadFromFile ERR: filename is NULL\n");
        return false;
    }
    m_frameCount = 0;
    if (! Open (path))
    {
        VLog::TraceDebug ("VSound::LoadFromFile ERR: VSoundIO::Open failed\n");
        return false;
    }

    m_frameCount = m_io->GetLengthInSampleFrames();
    const unsigned channels = m_io->GetChannelCount();
    if (! m_audioBuffer)
        m_audioBuffer.adopt (new VAudioBuffer (0, 0));
    std::uint32_t delivered = 0;
    if (m_audioBuffer->Init (format, channels, m_frameCount, m_io->GetSampleRate(), bits, true, padFrames)
        && m_audioBuffer->GetBytes() != nullptr)
    {
        unsigned char* firstFrame = m_audioBuffer->GetBytes()
                                    + static_cast<size_t> (padFrames) * channels * m_audioBuffer->GetSampleSize();
        if (format == VAudioBuffer::kAudioFormatInteger && bits == 32)
            delivered = m_io->ReadInt32s (0, m_frameCount, reinterpret_cast<std::int32_t*> (firstFrame), nullptr);
        else if (format == VAudioBuffer::kAudioFormatInteger && bits == 16)
            delivered = m_io->ReadInt16s (0, m_frameCount, reinterpret_cast<std::int16_t*> (firstFrame), nullptr);
        else if (format == VAudioBuffer::kAudioFormatFloat && bits == 32)
            delivered = m_io->ReadFloat32s (0, m_frameCount, reinterpret_cast<float*> (firstFrame), nullptr);
    }
    m_io->Close();
    return delivered > 0;
}

bool VSound::SaveToFile (const char* path, VAudioBuffer::eAudioFormat format, unsigned bits)
{
    if (path == nullptr || ! EnsureIO() || ! m_io->SupportsFilesWithExtension (path))
        return false;
    return m_io->SaveToFile (path, this, format, bits);
}

unsigned VSound::GetBitDepth() const
{
    if (m_audioBuffer)
        return m_audioBuffer->GetBitDepth();
    return m_io ? m_io->GetBitDepth() : 0;
}

VAudioBuffer::eAudioFormat VSound::GetFormat() const
{
    if (m_audioBuffer)
        return m_audioBuffer->GetFormat();
    return m_io ? m_io->GetFormat() : static_cast<VAudioBuffer::eAudioFormat> (0);
}

unsigned VSound::GetChannelCount() const
{
    if (m_audioBuffer)
        return m_audioBuffer->GetChannelCount();
    return m_io ? m_io->GetChannelCount() : 0;
}

float VSound::GetSampleRate() const
{
    if (m_audioBuffer)
        return m_audioBuffer->GetSampleRate();
    return m_io ? m_io->GetSampleRate() : 0.0f;
}

std::uint32_t VSound::GetLengthInSampleFrames() const
{
    if (m_audioBuffer)
        return m_audioBuffer->GetFrameCount();
    return m_io ? m_io->GetLengthInSampleFrames() : 0;
}

double VSound::GetDuration() const
{
    const float rate = GetSampleRate();
    return rate > 0.0f ? GetLengthInSampleFrames() / static_cast<double> (rate) : 0.0;
}

unsigned VSound::GetFrameSizeInBytes() const
{
    return VAudioBuffer::SampleSizeFor (GetFormat(), GetBitDepth()) * GetChannelCount();
}

unsigned long VSound::GetLengthInBytes() const { return m_audioBuffer ? m_audioBuffer->GetLengthInBytes() : 0; }

void VSound::SetSampleRate (float rate)
{
    if (m_audioBuffer)
        m_audioBuffer->SetSampleRate (rate);
}

bool VSound::FillBufferWithDataInRange (VAudioBuffer*, const VTimeRange*) { return false; }
} // namespace VDSP
