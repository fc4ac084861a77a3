#include "foundation/VAIFile.h"

#include "foundation/VCPUInfo.h"
#include "foundation/VLog.h"
#include "foundation/VString.h"

#include <cstring>
#include <vector>

namespace VFoundation
{
V_IMPLEMENT_CLASS (VAIFile, VObject)

VAIFile::VAIFile (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

VAIFile::~VAIFile() { Close(); }

bool VAIFile::VHostIsLittleEndian() { return VHostArchitecture::IsHostLittleEndian(); }

bool VAIFile::Open (const char* path, int mode)
{
    m_mode = 0;
    m_error = kErrNone;
    m_file.CloseStream();
    if (path == nullptr)
    {
        m_error = kErrNullPath;
        return false;
    }
    if (*path == '\0')
    {
        m_error = kErrOpen;
        return false;
    }
    std::FILE* f = nullptr;
    if ((mode & kRead) != 0)
        f = VFile::vfc_fopen (path, "rb");
    else if ((mode & kWrite) != 0)
        f = VFile::vfc_fopen (path, "wb");
    if ((mode & (kRead | kWrite)) != 0)
    {
        if (f == nullptr)
            m_error = kErrOpen;
        else
        {
            m_file.SetStream (f);
            m_mode = static_cast<std::uint32_t> (mode);
        }
    }
    m_depth = 0;
    return m_error == kErrNone;
}

bool VAIFile::Close()
{
    m_mode = 0;
    m_error = kErrNone;
    if (m_file.Stream() == nullptr)
    {
        m_error = kErrCloseWithoutFile;
        return false;
    }
    m_file.CloseStream();
    m_depth = 0;
    return true;
}

void VAIFile::SetLE (bool littleEndian)
{
    if (littleEndian)
        m_mode |= kLittleEndian;
    else
        m_mode &= ~static_cast<std::uint32_t> (kLittleEndian);
}

std::uint32_t VAIFile::GetPos() const
{
    if (m_file.Stream() == nullptr)
        return 0xffffffffu;
    return static_cast<std::uint32_t> (::ftello (m_file.Stream()));
}

bool VAIFile::Seek (int offset, int origin) { return m_file.FileSeek (offset, origin); }
bool VAIFile::Eof() const { return m_file.Stream() != nullptr && std::feof (m_file.Stream()) != 0; }
std::int64_t VAIFile::GetFileRemaining() const { return m_file.GetLengthRemaining(); }
std::int64_t VAIFile::GetFileLength() const { return m_file.GetLength(); }

//==============================================================================
bool VAIFile::writeOrdered (const void* p, size_t n, bool littleEndian)
{
    if (p == nullptr || m_file.Stream() == nullptr)
        return false;
    unsigned char bytes[8];
    std::memcpy (bytes, p, n);
    if (littleEndian != VHostIsLittleEndian())
        for (size_t i = 0; i < n / 2; ++i)
            std::swap (bytes[i], bytes[n - 1 - i]);
    return std::fwrite (bytes, 1, n, m_file.Stream()) == n;
}

bool VAIFile::readOrdered (void* p, size_t n, bool littleEndian)
{
    if (p == nullptr || m_file.Stream() == nullptr)
        return false;
    unsigned char bytes[8] = {};
    const bool ok = std::fread (bytes, 1, n, m_file.Stream()) == n;
    if (! ok)
        std::memset (bytes, 0, sizeof (bytes));
    if (littleEndian != VHostIsLittleEndian())
        for (size_t i = 0; i < n / 2; ++i)
            std::swap (bytes[i], bytes[n - 1 - i]);
    std::memcpy (p, bytes, n);
    return ok;
}

bool VAIFile::Write8Bit (const void* p) { return writeOrdered (p, 1, IsLE()); }
bool VAIFile::Write16Bit (const void* p) { return writeOrdered (p, 2, IsLE()); }
bool VAIFile::Write32Bit (const void* p) { return writeOrdered (p, 4, IsLE()); }
bool VAIFile::Write64Bit (const void* p) { return writeOrdered (p, 8, IsLE()); }
bool VAIFile::Read8Bit (void* p) { return readOrdered (p, 1, IsLE()); }
bool VAIFile::Read16Bit (void* p) { return readOrdered (p, 2, IsLE()); }
bool VAIFile::Read32Bit (void* p) { return readOrdered (p, 4, IsLE()); }
bool VAIFile::Read64Bit (void* p) { return readOrdered (p, 8, IsLE()); }
bool VAIFile::Read32BitBE (void* p) { return readOrdered (p, 4, false); }
bool VAIFile::Write32BitBE (const void* p) { return writeOrdered (p, 4, false); }

bool VAIFile::Write (const void* buffer, size_t length)
{
    if (buffer == nullptr || m_file.Stream() == nullptr)
        return false;
    return std::fwrite (buffer, 1, length, m_file.Stream()) == length;
}

bool VAIFile::Read (void* buffer, size_t length)
{
    if (buffer == nullptr || m_file.Stream() == nullptr)
        return false;
    size_t wanted = length;
    bool shortened = false;
    if (IsChunkSafe())
    {
        const auto remaining = ChunkRemaining();
        if (remaining < static_cast<std::int64_t> (length))
        {
            std::memset (buffer, 0, length);
            wanted = remaining > 0 ? static_cast<size_t> (remaining) : 0;
            shortened = true;
        }
    }
    if (wanted == 0)
        return false;
    const size_t got = std::fread (buffer, 1, wanted, m_file.Stream());
    if (got < wanted)
        std::memset (static_cast<unsigned char*> (buffer) + got, 0, wanted - got);
    if (IsChunkSafe())
        count (static_cast<std::int64_t> (got));
    return got == wanted && ! shortened;
}

//==============================================================================
bool VAIFile::ReadChunkHeader (unsigned int* tag, unsigned int* length)
{
    if (m_depth >= kMaxDepth)
    {
        m_error = kErrTooDeep;
        return false;
    }
    unsigned int t = 0, l = 0;
    if (! Read32BitBE (&t) || Eof())
        return false;
    if (! Read32Bit (&l) || Eof())
        return false;
    if (tag != nullptr)
        *tag = t;
    if (length != nullptr)
        *length = l;
    m_chunkLength[m_depth] = l;
    m_chunkRead[m_depth] = 0;
    ++m_depth;
    return true;
}

bool VAIFile::UnreadHeader()
{
    if (m_depth > 0)
        --m_depth;
    if (m_file.Stream() == nullptr)
        return false;
    return ::fseeko (m_file.Stream(), -8, SEEK_CUR) == 0;
}

std::int64_t VAIFile::ChunkRemaining() const
{
    if (m_depth == 0)
        return 0;
    return static_cast<std::int64_t> (m_chunkLength[m_depth - 1]) - m_chunkRead[m_depth - 1];
}

std::uint64_t VAIFile::GetChunkLength() const { return m_depth == 0 ? 0 : m_chunkLength[m_depth - 1]; }

bool VAIFile::OpenChunk (const char* tag)
{
    if (tag == nullptr)
        return false;
    unsigned int t = 0;
    for (int i = 0; i < 4 && tag[i] != '\0'; ++i)
        t |= static_cast<unsigned int> (static_cast<unsigned char> (tag[i])) << (24 - 8 * i);
    // A tag shorter than four characters is padded with zero bytes.
    return OpenChunk (t);
}

bool VAIFile::OpenChunk (unsigned int tag)
{
    if (m_depth >= kMaxDepth)
    {
        m_error = kErrTooDeep;
        return false;
    }
    const unsigned int zero = 0;
    if (! Write32BitBE (&tag) || ! Write32Bit (&zero))
        return false;
    std::fflush (m_file.Stream());
    m_chunkStart[m_depth] = ::ftello (m_file.Stream());
    ++m_depth;
    m_error = kErrNone;
    return true;
}

bool VAIFile::CloseChunk()
{
    if ((m_mode & kRead) != 0)
    {
        if (m_depth == 0)
            return m_error == kErrNone;
        const std::uint64_t length = m_chunkLength[m_depth - 1];
        const bool pad = (m_mode & kPad) != 0 && (length & 1) != 0;
        const std::int64_t rest = static_cast<std::int64_t> (length) - m_chunkRead[m_depth - 1] + (pad ? 1 : 0);
        // The skip is taken with a 64-bit offset: a 32-bit one turns large
        // lengths into backward seeks, and a damaged file would loop.
        if (rest > 0 && m_file.Stream() != nullptr)
            ::fseeko (m_file.Stream(), static_cast<off_t> (rest), SEEK_CUR);
        --m_depth;
        if (m_depth > 0)
            m_chunkRead[m_depth - 1] += static_cast<std::int64_t> (8 + length + (pad ? 1 : 0));
        return m_error == kErrNone;
    }
    if ((m_mode & kWrite) != 0)
    {
        if (m_depth == 0)
        {
            m_error = kErrNoChunkOpen;
            return false;
        }
        std::FILE* f = m_file.Stream();
        std::fflush (f);
        const auto end = ::ftello (f);
        if ((m_mode & kPad) != 0 && (end & 1) != 0)
        {
            const unsigned char zero = 0;
            std::fwrite (&zero, 1, 1, f);
        }
        const auto start = m_chunkStart[m_depth - 1];
        const auto length = static_cast<unsigned int> (end - start);
        ::fseeko (f, start - 4, SEEK_SET);
        const bool ok = Write32Bit (&length);
        ::fseeko (f, 0, SEEK_END);
        m_error = kErrNone;
        --m_depth;
        return ok;
    }
    return m_error == kErrNone;
}

//==============================================================================
bool VAIFile::mayRead (std::int64_t n) const
{
    if (! IsChunkSafe())
        return true;
    return m_depth > 0 && ChunkRemaining() >= n;
}

void VAIFile::count (std::int64_t n)
{
    if (IsChunkSafe() && m_depth > 0)
        m_chunkRead[m_depth - 1] += n;
}

VAIFile& VAIFile::operator<< (char v) { Write8Bit (&v); return *this; }
VAIFile& VAIFile::operator<< (unsigned char v) { Write8Bit (&v); return *this; }
VAIFile& VAIFile::operator<< (short v) { Write16Bit (&v); return *this; }
VAIFile& VAIFile::operator<< (unsigned short v) { Write16Bit (&v); return *this; }
VAIFile& VAIFile::operator<< (int v) { Write32Bit (&v); return *this; }
VAIFile& VAIFile::operator<< (unsigned int v) { Write32Bit (&v); return *this; }
VAIFile& VAIFile::operator<< (float v) { Write32Bit (&v); return *this; }
VAIFile& VAIFile::operator<< (double v) { Write64Bit (&v); return *this; }
VAIFile& VAIFile::operator<< (long long v) { Write64Bit (&v); return *this; }
VAIFile& VAIFile::operator<< (unsigned long long v) { Write64Bit (&v); return *this; }

VAIFile& VAIFile::operator<< (bool v)
{
    const unsigned char b = v ? 1 : 0;
    Write8Bit (&b);
    return *this;
}

#define KAVI_AIF_READ(Type, Size, Fn)                                 \
    VAIFile& VAIFile::operator>> (Type& v)                            \
    {                                                                 \
        if (! mayRead (Size))                                         \
        {                                                             \
            v = {};                                                   \
            return *this;                                             \
        }                                                             \
        if (! Fn (&v))                                                \
            v = {};                                                   \
        count (Size);                                                 \
        return *this;                                                 \
    }

KAVI_AIF_READ (char, 1, Read8Bit)
KAVI_AIF_READ (unsigned char, 1, Read8Bit)
KAVI_AIF_READ (short, 2, Read16Bit)
KAVI_AIF_READ (unsigned short, 2, Read16Bit)
KAVI_AIF_READ (int, 4, Read32Bit)
KAVI_AIF_READ (unsigned int, 4, Read32Bit)
KAVI_AIF_READ (float, 4, Read32Bit)
KAVI_AIF_READ (double, 8, Read64Bit)
// 64-bit integers are bounded by the chunk too: a read never crosses its end.
KAVI_AIF_READ (long long, 8, Read64Bit)
KAVI_AIF_READ (unsigned long long, 8, Read64Bit)
#undef KAVI_AIF_READ

VAIFile& VAIFile::operator>> (bool& v)
{
    if (! mayRead (1))
    {
        v = false;
        return *this;
    }
    signed char b = 0;
    if (! Read8Bit (&b))
        b = 0;
    count (1);
    v = b > 0;
    return *this;
}

VAIFile& VAIFile::operator<< (VObject& object)
{
    object.Serialize (*this);
    return *this;
}

VAIFile& VAIFile::operator>> (VObject& object)
{
    object.Serialize (*this);
    return *this;
}

VAIFile& VAIFile::operator<< (VString& text)
{
    const unsigned short length = sizet2ushort (text.Length() + 1);
    Write16Bit (&length);
    if (! Write (text.CString(), length))
        VLog::Trace ("VAIFile::<< ARGH!");
    return *this;
}

VAIFile& VAIFile::operator>> (VString& text)
{
    if (IsChunkSafe() && ChunkRemaining() <= 2)
    {
        text = "";
        return *this;
    }
    unsigned short length = 0;
    if (! Read16Bit (&length))
    {
        text = "";
        return *this;
    }
    // A stored length that runs past the chunk is refused: the string is
    // empty and only its length field is consumed.
    if (IsChunkSafe() && static_cast<std::int64_t> (length) + 2 > ChunkRemaining())
    {
        count (2);
        text = "";
        return *this;
    }
    std::vector<char> bytes (static_cast<size_t> (length) + 1, '\0');
    const size_t got = length > 0 ? std::fread (bytes.data(), 1, length, m_file.Stream()) : 0;
    bytes[got] = '\0';
    count (static_cast<std::int64_t> (length) + 2);
    text = bytes.data();
    return *this;
}
} // namespace VFoundation
