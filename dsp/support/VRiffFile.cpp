#include "dsp/support/VRiffFile.h"

#include "foundation/VException.h"
#include "foundation/VLog.h"
#include "foundation/VValue.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace VFoundation;

namespace VDSP
{
namespace
{
constexpr std::uint32_t fourCC (const char* t)
{
    return (static_cast<std::uint32_t> (static_cast<unsigned char> (t[0])) << 24)
           | (static_cast<std::uint32_t> (static_cast<unsigned char> (t[1])) << 16)
           | (static_cast<std::uint32_t> (static_cast<unsigned char> (t[2])) << 8)
           | static_cast<std::uint32_t> (static_cast<unsigned char> (t[3]));
}

constexpr std::uint32_t kTagRIFF = fourCC ("RIFF");
constexpr std::uint32_t kTagWAVE = fourCC ("WAVE");
constexpr std::uint32_t kTagFmt = fourCC ("fmt ");
constexpr std::uint32_t kTagData = fourCC ("data");
constexpr std::uint32_t kTagLIST = fourCC ("LIST");
constexpr std::uint32_t kTagINFO = fourCC ("INFO");
constexpr std::uint32_t kTagCue = fourCC ("cue ");
constexpr std::uint32_t kTagPlst = fourCC ("plst");
constexpr std::uint32_t kTagSmpl = fourCC ("smpl");
constexpr std::uint32_t kTagInst = fourCC ("inst");

const char* const kInfoTags[8] = { "INAM", "ICRD", "IENG", "IART", "IPRD", "ICOP", "ICMT", "ISFT" };

constexpr int kModeRead = VAIFile::kRead;
constexpr int kModeWrite = VAIFile::kWrite;
constexpr int kModeChunkFlags = VAIFile::kChunkSafe | VAIFile::kLittleEndian | VAIFile::kPad;

/** Closes chunks opened since `depth`, so that every exit leaves the chunk
    file as it was met, and restores the byte order. */
struct ChunkScope
{
    ChunkScope (VAIFile& f) : file (f), depth (f.GetDepth()), wasLE (f.IsLE()) {}
    ~ChunkScope()
    {
        for (int guard = 0; file.GetDepth() > depth && guard < 32; ++guard)
            file.CloseChunk();
        file.SetLE (wasLE);
    }
    VAIFile& file;
    unsigned depth;
    bool wasLE;
};

template <class T>
T readValue (VAIFile& file)
{
    T v {};
    file >> v;
    return v;
}
} // namespace

//==============================================================================
const char* const VRiffFile::CHUNKID_GLOBAL = "RIFF";

V_IMPLEMENT_CLASS (VRiffFile::RiffChunk, VObject)

VRiffFile::RiffChunk::RiffChunk (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

V_IMPLEMENT_CLASS_RECORD (VRiffFile, VObject, "VRiffFile")
VRiffFile* VRiffFile::New() { return nullptr; }
void VRiffFile::InitializeClass() {}
void VRiffFile::UninitializeClass() {}

VRiffFile::VRiffFile (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

VRiffFile::~VRiffFile() = default;

bool VRiffFile::Save (const char*) { return false; }

bool VRiffFile::Open (const char* path, int mode)
{
    m_error = kErrNone;
    if (! m_file.Open (path, mode | kModeChunkFlags))
        m_error = kErrOpen;
    else
        m_isInit = true;
    m_path = path != nullptr ? path : "";
    return m_error == kErrNone;
}

bool VRiffFile::Close()
{
    if (m_isInit)
    {
        m_file.Close();
        m_isInit = false;
    }
    m_extraChunks.RemoveAllObjects();
    return m_error == kErrNone;
}

bool VRiffFile::FreeMem()
{
    m_extraChunks.RemoveAllObjects();
    return true;
}

bool VRiffFile::XBufferAdd (const char* tag, VData* payload, bool share)
{
    auto chunk = MakeRef<RiffChunk>();
    for (int i = 0; i < 4; ++i)
        chunk->m_tag[i] = tag != nullptr ? tag[i] : ' ';
    if (payload != nullptr)
    {
        if (share)
            chunk->m_payload = payload;
        else
            chunk->m_payload.adopt (static_cast<VData*> (payload->Copy()));
        chunk->m_payloadLength = static_cast<std::uint32_t> (payload->Length());
    }
    m_extraChunks.AddObject (chunk.get());
    m_error = kErrNone;
    return true;
}

//==============================================================================
V_IMPLEMENT_CLASS (VRiffWav, VRiffFile)

VRiffWav::VRiffWav (VClass* cls) : VRiffFile (cls != nullptr ? cls : TheClass())
{
    m_audioBuffer.adopt (new VAudioBuffer (0, 0));
    SetFormat (VAudioBuffer::kAudioFormatInteger, 2, 16, 44100.0f);
}

VRiffWav::~VRiffWav()
{
    delete m_fmtChunk;
    m_fmtChunk = nullptr;
}

VRiffWav::FormatRecord& VRiffWav::EnsureFormatRecord()
{
    if (m_fmtChunk == nullptr)
        m_fmtChunk = new FormatRecord();
    return *m_fmtChunk;
}

VAudioBuffer::eAudioFormat VRiffWav::CurrentFormat() const
{
    if (m_audioBuffer)
        return m_audioBuffer->GetFormat();
    return (m_fmtChunk != nullptr && m_fmtChunk->formatTag == 3) ? VAudioBuffer::kAudioFormatFloat
                                                                 : VAudioBuffer::kAudioFormatInteger;
}

void VRiffWav::ClearParsedState()
{
    m_extraChunks.RemoveAllObjects();
    m_cuePoints.clear();
    m_cueCount = 0;
    m_playlist.clear();
    m_playlistCount = 0;
    m_infoText.reset();
    delete m_fmtChunk;
    m_fmtChunk = nullptr;
}

bool VRiffWav::FreeMem()
{
    m_error = kErrNone;
    VRiffFile::FreeMem();
    m_cuePoints.clear();
    m_cueCount = 0;
    m_playlist.clear();
    m_playlistCount = 0;
    delete m_fmtChunk;
    m_fmtChunk = nullptr;
    m_isInit = false;
    m_path = "";
    return true;
}

void VRiffWav::Serialize (VAIFile& file)
{
    if (file.IsLoading())
        Serialize_Load (file, false);
    else
        Serialize_Save (file);
}

bool VRiffWav::Serialize_Load (VAIFile& file, bool headerOnly)
{
    m_error = kErrNone;
    m_frameCount = 0;
    ChunkScope scope (file);
    file.SetLE (true);

    try
    {
        // Every load starts from a clean object.
        ClearParsedState();

        unsigned int tag = 0, length = 0;
        if (! file.ReadChunkHeader (&tag, &length))
        {
            VLog::Trace ("RiffWav: error reading RIFF chunk header.\n");
            m_error = kErrBadFile;
            return false;
        }
        if (tag != kTagRIFF)
        {
            VLog::Trace ("RiffWav: RIFF chunk header not found at start of file.\n");
            m_error = kErrBadFile;
            return false;
        }
        unsigned char wave[4] = {};
        file.Read (wave, 4);
        if (fourCC (reinterpret_cast<const char*> (wave)) != kTagWAVE)
        {
            VLog::Trace ("RiffWav: WAVE chunk header not found at start of file + 8.\n");
            m_error = kErrBadFile;
            return false;
        }

        bool stop = false;
        while (file.ChunkRemaining() > 0 && m_error == kErrNone && ! stop)
        {
            if (! file.ReadChunkHeader (&tag, &length))
            {
                VLog::Trace ("RiffWav: Error reading chunk header. (pos: %d)\n", static_cast<int> (file.GetPos()));
                break;
            }
            // What a chunk can hold is limited by the bytes left in the file,
            // whatever its header claims: counts inside it are checked
            // against this, never against the claim.
            const auto held = static_cast<std::uint64_t> (
                std::min<std::int64_t> (length, std::max<std::int64_t> (0, file.GetFileRemaining())));

            if (tag == kTagFmt)
            {
                if (held <= 15)
                {
                    VLog::Trace ("RiffWav: fmt chunk too short. (length: %d vs minimum of 16)\n",
                                 static_cast<int> (length));
                    m_error = kErrBadFile;
                }
                else
                {
                    FormatRecord& fmt = EnsureFormatRecord();
                    fmt.formatTag = readValue<unsigned short> (file);
                    fmt.channels = readValue<unsigned short> (file);
                    fmt.sampleRate = readValue<unsigned int> (file);
                    fmt.byteRate = readValue<unsigned int> (file);
                    fmt.blockAlign = readValue<unsigned short> (file);
                    fmt.bitsPerSample = readValue<unsigned short> (file);
                    fmt.extensionSize = file.ChunkRemaining() > 0 ? readValue<unsigned short> (file) : 0;

                    if (fmt.channels == 0 || fmt.blockAlign == 0 || fmt.bitsPerSample < 8)
                    {
                        VLog::Trace ("RiffWav: fmt chunk needs channels (%i), block align (%i) and at least 8 bits (%i)\n",
                                     static_cast<int> (fmt.channels), static_cast<int> (fmt.blockAlign),
                                     static_cast<int> (fmt.bitsPerSample));
                        m_error = kErrBadFile;
                    }
                    else if (static_cast<unsigned> (fmt.bitsPerSample) * fmt.channels / 8 != fmt.blockAlign)
                    {
                        VLog::Trace ("RiffWav: fmt chunk block align (%i) != bits (%i/8) x chans (%i)\n",
                                     static_cast<int> (fmt.blockAlign), static_cast<int> (fmt.bitsPerSample),
                                     static_cast<int> (fmt.channels));
                        m_error = kErrBadFile;
                    }
                    else if (headerOnly)
                    {
                        m_audioBuffer.reset();
                    }
                }
            }
            else if (tag == kTagData)
            {
                std::uint64_t rounded = static_cast<std::uint64_t> (length) + (length & 1u);
                // A chunk that claims more than the file holds gives the bytes present.
                const std::int64_t present = std::max<std::int64_t> (0, file.GetFileRemaining());
                if (rounded > static_cast<std::uint64_t> (present))
                {
                    VLog::Trace ("RiffWav: data chunk length %u runs past the end of the file (%lld bytes left)\n",
                                 length, static_cast<long long> (present));
                    rounded = static_cast<std::uint64_t> (present) + (static_cast<std::uint64_t> (present) & 1u);
                }

                // Frames count whole frames of the payload; the pad byte is no sample.
                const std::uint64_t payload = std::min<std::uint64_t> (length, rounded);
                VAudioBuffer::eAudioFormat format = VAudioBuffer::kAudioFormatInteger;
                unsigned channels = 1, bits = 16;
                float rate = 44100.0f;
                std::uint64_t frames = payload / 2;
                if (m_fmtChunk != nullptr)
                {
                    frames = payload / m_fmtChunk->blockAlign;
                    channels = m_fmtChunk->channels;
                    bits = m_fmtChunk->bitsPerSample;
                    rate = static_cast<float> (m_fmtChunk->sampleRate);
                    if (m_fmtChunk->formatTag == 3)
                        format = VAudioBuffer::kAudioFormatFloat;
                }
                m_frameCount = static_cast<std::uint32_t> (frames);

                if (headerOnly)
                {
                    stop = true;
                }
                else
                {
                    if (! m_audioBuffer)
                        m_audioBuffer.adopt (new VAudioBuffer (0, 0));
                    if (! m_audioBuffer->Init (format, channels, m_frameCount, rate, bits, true, 0))
                    {
                        VLog::Trace ("RiffWav: no memory for %u sample frames\n", m_frameCount);
                        m_error = kErrMemory;
                    }
                    else
                    {
                        VData* data = m_audioBuffer->GetData();
                        data->SetLength (static_cast<unsigned long> (rounded), false);
                        if (rounded > 0)
                        {
                            VData::FastZeroMemory (data->Bytes(), data->Length());
                            file.Read (data->Bytes(), static_cast<size_t> (rounded));
                        }
                    }
                }
            }
            else if (tag == kTagLIST)
            {
                if (! headerOnly)
                {
                    unsigned char listType[4] = {};
                    file.Read (listType, 4);
                    std::int64_t budget = static_cast<std::int64_t> (held) - 4;
                    if (fourCC (reinterpret_cast<const char*> (listType)) == kTagINFO)
                    {
                        while (budget > 0 && file.ChunkRemaining() >= 8)
                        {
                            char subTag[4] = {};
                            file.Read (subTag, 4);
                            const unsigned int subLength = readValue<unsigned int> (file);
                            const std::uint64_t subRounded = static_cast<std::uint64_t> (subLength) + (subLength & 1u);
                            if (subRounded > static_cast<std::uint64_t> (std::max<std::int64_t> (0, file.ChunkRemaining())))
                                break; // runs past its list: nothing more to read
                            std::vector<char> text (static_cast<size_t> (subRounded) + 1, '\0');
                            if (subRounded > 0)
                                file.Read (text.data(), static_cast<size_t> (subRounded));
                            for (int e = 0; e < 8; ++e)
                                if (std::memcmp (subTag, kInfoTags[e], 4) == 0)
                                    SetInfoTextElement (static_cast<eInfoElement> (e), text.data());
                            budget -= static_cast<std::int64_t> (subRounded) + 8;
                        }
                    }
                    // Associated-data lists and other list types are skipped whole.
                }
            }
            else if (tag == kTagCue)
            {
                if (! headerOnly)
                {
                    const unsigned int count = readValue<unsigned int> (file);
                    if (static_cast<std::uint64_t> (count) * 24u + 4u > held)
                    {
                        VLog::Trace ("RiffWav: cue chunk count (%u) exceeds its length (%u of %u bytes present)\n", count,
                                     static_cast<unsigned> (held), length);
                        m_error = kErrBadFile;
                    }
                    else
                    {
                        m_cuePoints.resize (count);
                        for (auto& cue : m_cuePoints)
                        {
                            cue.identifier = readValue<unsigned int> (file);
                            cue.position = readValue<unsigned int> (file);
                            file.Read (cue.dataChunkTag, 4);
                            cue.chunkStart = readValue<unsigned int> (file);
                            cue.blockStart = readValue<unsigned int> (file);
                            cue.sampleOffset = readValue<unsigned int> (file);
                        }
                        m_cueCount = count;
                    }
                }
            }
            else if (tag == kTagPlst)
            {
                if (! headerOnly)
                {
                    const unsigned int count = readValue<unsigned int> (file);
                    if (static_cast<std::uint64_t> (count) * 12u + 4u > held)
                    {
                        VLog::Trace ("RiffWav: playlist chunk count (%u) exceeds its length (%u of %u bytes present)\n", count,
                                     static_cast<unsigned> (held), length);
                        m_error = kErrBadFile;
                    }
                    else
                    {
                        m_playlist.resize (count);
                        for (auto& segment : m_playlist)
                        {
                            segment.cueIdentifier = readValue<unsigned int> (file);
                            segment.length = readValue<unsigned int> (file);
                            segment.repeats = readValue<unsigned int> (file);
                        }
                        m_playlistCount = count;
                    }
                }
            }
            else if (tag == kTagSmpl || tag == kTagInst)
            {
                // Not interpreted and not kept.
            }
            else if (! headerOnly)
            {
                if (static_cast<std::int64_t> (length) > file.GetFileRemaining())
                {
                    VLog::Trace ("Unknown chunk with tag \"%c%c%c%c\" at position %d has length %d beyond end of file\n",
                                 static_cast<char> (tag >> 24), static_cast<char> (tag >> 16),
                                 static_cast<char> (tag >> 8), static_cast<char> (tag),
                                 static_cast<int> (file.GetPos()), static_cast<int> (length));
                    m_error = kErrBadFile;
                    FreeMem();
                    m_error = kErrBadFile;
                    m_isInit = false;
                    throw VException (6, this, "RiffWav Bad chunk length", -1);
                }
                auto payload = MakeRef<VData> (static_cast<unsigned long> (length));
                if (length > 0)
                    file.Read (payload->Bytes(), length);
                const char tagText[4] = { static_cast<char> (tag >> 24), static_cast<char> (tag >> 16),
                                          static_cast<char> (tag >> 8), static_cast<char> (tag) };
                XBufferAdd (tagText, payload.get(), true);
            }

            file.CloseChunk();
        }

        if (m_audioBuffer && m_audioBuffer->GetFrameCount() == 0 && m_error == kErrNone)
        {
            FreeMem();
            m_error = kErrNoFrames;
        }
        file.CloseChunk(); // the RIFF chunk
        if (m_error == kErrNone)
            m_isInit = true;
        return m_error == kErrNone;
    }
    catch (const VException& e)
    {
        VLog::Trace ("Exception when loading a RIFF wav!\n");
        if (m_error == kErrNone)
            m_error = e.Id() == 6 ? kErrBadFile : kErrMemory;
    }
    catch (const std::bad_alloc&)
    {
        VLog::Trace ("Exception when loading a RIFF wav!\n");
        m_error = kErrMemory;
    }
    return false;
}

bool VRiffWav::Serialize_Save (VAIFile& file)
{
    ChunkScope scope (file);
    file.SetLE (true);
    m_error = kErrNone;

    const VAudioBuffer::eAudioFormat format = CurrentFormat();
    const unsigned channels = GetChannelCount();
    const unsigned bits = GetBitDepth();
    const std::uint32_t rate = static_cast<std::uint32_t> (GetSampleRate());

    file.OpenChunk (kTagRIFF);
    file.Write ("WAVE", 4);
    file.OpenChunk (kTagFmt);
    file << static_cast<unsigned short> (format == VAudioBuffer::kAudioFormatFloat ? 3 : 1);
    file << static_cast<unsigned short> (channels);
    file << static_cast<unsigned int> (rate);
    file << static_cast<unsigned int> ((rate * channels * bits) / 8);
    file << static_cast<unsigned short> ((channels * bits) / 8);
    file << static_cast<unsigned short> (bits);
    file << static_cast<unsigned short> (0);
    file.CloseChunk();

    for (int i = 0; i < m_extraChunks.Count(); ++i)
    {
        const RiffChunk* chunk = m_extraChunks[i];
        file.OpenChunk (fourCC (chunk->m_tag));
        if (chunk->m_payload && chunk->m_payloadLength > 0)
            file.Write (chunk->m_payload->Bytes(), std::min<size_t> (chunk->m_payloadLength, chunk->m_payload->Length()));
        file.CloseChunk();
    }

    bool result = true;
    if (m_audioBuffer)
    {
        if (bits == 8 || bits == 16 || bits == 24 || bits == 32)
        {
            // The samples held, without the zero pad byte of an odd payload
            // (the chunk file pads the chunk itself).
            const std::uint64_t held = static_cast<std::uint64_t> (m_audioBuffer->GetFrameCount())
                                       * m_audioBuffer->GetChannelCount() * m_audioBuffer->GetSampleSize();
            const auto bytes = static_cast<size_t> (std::min<std::uint64_t> (m_audioBuffer->GetLengthInBytes(), held));
            file.OpenChunk (kTagData);
            if (bytes > 0)
                result = file.Write (m_audioBuffer->GetBytes(), bytes);
            result = file.CloseChunk() && result;
        }
        else
        {
            result = false;
        }
    }

    file.CloseChunk(); // RIFF
    return result;
}

bool VRiffWav::Load (const char* path)
{
    m_error = kErrNone;
    VAIFile file;
    bool ok = false;
    if (! file.Open (path, kModeRead | kModeChunkFlags))
    {
        m_error = kErrOpen;
    }
    else
    {
        Serialize (file);
        ok = m_error == kErrNone;
        file.Close();
    }
    if (! ok)
    {
        if (m_audioBuffer)
        {
            if (m_audioBuffer->GetData() != nullptr)
                m_audioBuffer->GetData()->SetLength (0, false);
            m_audioBuffer->SetFrameCount (0);
            m_audioBuffer->SetChannelCount (0);
        }
        m_isInit = false;
    }
    return m_error == kErrNone;
}

bool VRiffWav::Save (const char* path)
{
    const std::uint32_t frames = m_audioBuffer ? m_audioBuffer->GetFrameCount() : m_frameCount;
    return Save (path, 0, frames);
}

bool VRiffWav::Save (const char* path, std::uint32_t firstFrame, std::uint32_t endFrame)
{
    m_error = kErrNone;
    const VString target (path != nullptr ? path : m_path.CString());
    if (! m_isInit)
    {
        m_error = kErrNotInit;
        return false;
    }

    const std::uint32_t frames = m_audioBuffer ? m_audioBuffer->GetFrameCount() : m_frameCount;
    const bool whole = endFrame >= firstFrame && endFrame - firstFrame == frames;
    if (! whole && (firstFrame > endFrame || endFrame > frames))
    {
        VLog::Trace ("RiffWav: frames %u to %u lie outside the %u frames held\n", firstFrame, endFrame, frames);
        m_error = kErrNoFrames;
        return false;
    }

    VAIFile file;
    if (! file.Open (target.CString(), kModeWrite | kModeChunkFlags))
    {
        m_error = kErrOpen;
        return false;
    }

    bool ok;
    if (whole || ! m_audioBuffer || m_audioBuffer->GetData() == nullptr)
    {
        ok = Serialize_Save (file);
    }
    else
    {
        const unsigned long frameSize = GetFrameSizeInBytes();
        VObjectRef<VData> own (m_audioBuffer->GetData());
        auto view = own->TemporaryDataWrapper (firstFrame * frameSize, (endFrame - firstFrame) * frameSize);
        m_audioBuffer->SetData (view.get());
        ok = Serialize_Save (file);
        m_audioBuffer->SetData (own.get());
    }
    if (! ok)
        m_error = kErrNoFrames;
    file.Close();
    return m_error == kErrNone;
}

bool VRiffWav::LoadFromFile (const char* path, VAudioBuffer::eAudioFormat format, unsigned bits, std::uint32_t)
{
    if (! Load (path))
        return false;
    if (! m_audioBuffer || (m_audioBuffer->GetFormat() == format && m_audioBuffer->GetBitDepth() == bits))
        return true;

    auto converted = MakeRef<VAudioBuffer> (0u, 0u);
    if (! converted->Init (format, m_audioBuffer->GetChannelCount(), m_audioBuffer->GetFrameCount(),
                           m_audioBuffer->GetSampleRate(), bits, true, 0)
        || ! VAudioBuffer::ConvertData (converted->GetData(), true, bits, format, m_audioBuffer->GetData(), true,
                                        m_audioBuffer->GetBitDepth(), m_audioBuffer->GetFormat()))
    {
        VLog::Trace ("RiffWav: cannot convert %u-bit samples of format %d to %u-bit samples of format %d\n",
                     m_audioBuffer->GetBitDepth(), static_cast<int> (m_audioBuffer->GetFormat()), bits,
                     static_cast<int> (format));
        m_error = kErrNoFrames;
        return false;
    }
    m_audioBuffer = converted.get();
    FormatRecord& fmt = EnsureFormatRecord();
    fmt.bitsPerSample = static_cast<std::uint16_t> (bits);
    fmt.blockAlign = static_cast<std::uint16_t> ((bits / 8) * m_audioBuffer->GetChannelCount());
    fmt.byteRate = fmt.blockAlign * static_cast<std::uint32_t> (m_audioBuffer->GetSampleRate());
    return true;
}

bool VRiffWav::SaveToFile (const char* path, VAudioBuffer::eAudioFormat format, unsigned bits)
{
    if (! m_audioBuffer)
    {
        VLog::Trace ("RiffWav: nothing to save: no samples are held\n");
        m_error = kErrNoFrames;
        return false;
    }
    if (m_audioBuffer->GetFormat() == format && m_audioBuffer->GetBitDepth() == bits)
        return Save (path);

    auto converted = MakeRef<VAudioBuffer> (0u, 0u);
    if (! converted->Init (format, m_audioBuffer->GetChannelCount(), m_audioBuffer->GetFrameCount(),
                           m_audioBuffer->GetSampleRate(), bits, true, 0)
        || ! VAudioBuffer::ConvertData (converted->GetData(), true, bits, format, m_audioBuffer->GetData(), true,
                                        m_audioBuffer->GetBitDepth(), m_audioBuffer->GetFormat()))
    {
        VLog::Trace ("RiffWav: cannot save %u-bit samples of format %d as %u-bit samples of format %d\n",
                     m_audioBuffer->GetBitDepth(), static_cast<int> (m_audioBuffer->GetFormat()), bits,
                     static_cast<int> (format));
        m_error = kErrNoFrames;
        return false;
    }
    VObjectRef<VAudioBuffer> held (m_audioBuffer.get());
    SetAudioBuffer (converted.get());
    const bool ok = Save (path);
    SetAudioBuffer (held.get());
    return ok;
}

double VRiffWav::GetDuration() const
{
    if (m_audioBuffer)
    {
        const float rate = m_audioBuffer->GetSampleRate();
        return rate > 0.0f ? m_audioBuffer->GetFrameCount() / static_cast<double> (rate) : 0.0;
    }
    const float rate = GetSampleRate();
    return rate > 0.0f ? m_frameCount / static_cast<double> (rate) : 0.0;
}

unsigned VRiffWav::GetBitDepth() const
{
    if (m_audioBuffer)
        return m_audioBuffer->GetBitDepth();
    return m_fmtChunk != nullptr ? m_fmtChunk->bitsPerSample : 0;
}

unsigned VRiffWav::GetChannelCount() const
{
    if (m_audioBuffer)
        return m_audioBuffer->GetChannelCount();
    return m_fmtChunk != nullptr ? m_fmtChunk->channels : 0;
}

float VRiffWav::GetSampleRate() const
{
    if (m_audioBuffer)
        return m_audioBuffer->GetSampleRate();
    return m_fmtChunk != nullptr ? static_cast<float> (m_fmtChunk->sampleRate) : 0.0f;
}

unsigned VRiffWav::GetFrameSizeInBytes() const
{
    return VAudioBuffer::SampleSizeFor (CurrentFormat(), GetBitDepth()) * GetChannelCount();
}

unsigned long VRiffWav::GetLengthInBytes() const { return m_audioBuffer ? m_audioBuffer->GetLengthInBytes() : 0; }

void VRiffWav::SetSampleRate (float rate)
{
    if (m_audioBuffer)
        m_audioBuffer->SetSampleRate (rate);
    if (m_fmtChunk != nullptr)
        m_fmtChunk->sampleRate = static_cast<std::uint32_t> (rate);
}

void VRiffWav::SetFormat (VAudioBuffer::eAudioFormat format)
{
    SetFormat (format, GetChannelCount(), GetBitDepth(), GetSampleRate());
}

void VRiffWav::SetFormat (VAudioBuffer::eAudioFormat format, unsigned channels, unsigned bits, float rate)
{
    FormatRecord& fmt = EnsureFormatRecord();
    fmt.formatTag = format == VAudioBuffer::kAudioFormatFloat ? 3 : 1;
    fmt.channels = static_cast<std::uint16_t> (channels);
    fmt.sampleRate = static_cast<std::uint32_t> (rate);
    fmt.byteRate = static_cast<std::uint32_t> ((channels * bits * static_cast<double> (rate)) / 8);
    fmt.blockAlign = static_cast<std::uint16_t> ((channels * bits) / 8);
    fmt.bitsPerSample = static_cast<std::uint16_t> (bits);
    fmt.extensionSize = 0;
    if (m_audioBuffer)
    {
        m_isInit = true;
        m_audioBuffer->Init (format, channels, m_audioBuffer->GetFrameCount(), rate, bits, true, 0);
    }
}

void VRiffWav::SetAudioBuffer (VAudioBuffer* buffer)
{
    m_audioBuffer = buffer;
    m_frameCount = buffer != nullptr ? buffer->GetFrameCount() : 0;
    if (m_fmtChunk != nullptr && buffer != nullptr)
    {
        m_fmtChunk->sampleRate = static_cast<std::uint32_t> (buffer->GetSampleRate());
        m_fmtChunk->channels = static_cast<std::uint16_t> (buffer->GetChannelCount());
        m_fmtChunk->bitsPerSample = static_cast<std::uint16_t> (buffer->GetBitDepth());
        m_fmtChunk->blockAlign = static_cast<std::uint16_t> (buffer->GetChannelCount() * buffer->GetSampleSize());
        m_fmtChunk->byteRate = m_fmtChunk->sampleRate * m_fmtChunk->blockAlign;
    }
}

void VRiffWav::SetInfoTextElement (eInfoElement element, const char* text)
{
    if (! m_infoText)
        m_infoText.adopt (new VDictionary());
    auto key = MakeRef<VValue> (static_cast<int> (element));
    auto value = MakeRef<VString> (text != nullptr ? text : "");
    m_infoText->SetObjectForKey (value.get(), key.get());
}

const VString* VRiffWav::GetInfoTextElement (eInfoElement element) const
{
    if (! m_infoText || m_infoText->KeyArray() == nullptr)
        return nullptr;
    const VValue key (static_cast<int> (element));
    for (int i = 0; i < m_infoText->Count(); ++i)
    {
        const VObject* k = m_infoText->KeyArray()->ObjectAtIndex (i);
        if (k != nullptr && key.IsEqual (*k))
            return static_cast<const VString*> (m_infoText->ValueArray()->ObjectAtIndex (i));
    }
    return nullptr;
}
} // namespace VDSP
