#include "foundation/VData.h"

#include "foundation/VException.h"
#include "foundation/VLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace VFoundation
{
V_IMPLEMENT_CLASS (VData, VObject)

VData::VData (VClass* cls) : VObject (cls != nullptr ? cls : TheClass()) {}

VData::VData (unsigned long length, VClass* cls) : VObject (cls != nullptr ? cls : TheClass())
{
    if (length > 0)
    {
        SetLength (length, false);
        FastZeroMemory (m_bytes, length);
    }
}

VData::VData (const void* bytes, unsigned long length, VClass* cls) : VObject (cls != nullptr ? cls : TheClass())
{
    if (bytes != nullptr && length > 0)
    {
        SetLength (length, false);
        std::memcpy (m_bytes, bytes, length);
    }
}

VData::VData (const VData& other) : VObject (TheClass()) { *this = other; }

VData::~VData() { FreeBytes(); }

void VData::FreeBytes()
{
    if (m_ownsBytes && m_bytes != nullptr)
    {
        if (m_alignedAllocation)
            std::free (m_bytes);
        else
            delete[] m_bytes;
    }
    m_bytes = nullptr;
    m_ownsBytes = false;
    m_alignedAllocation = false;
}

bool VData::SetLength (unsigned long length, bool keepContents)
{
    if (length == m_length)
        return true;

    void* storage = nullptr;
    if (length > 0 && ::posix_memalign (&storage, 64, length) != 0)
        throw VException (1, this, "Error setting VData length", -1);

    auto* fresh = static_cast<unsigned char*> (storage);
    if (keepContents && fresh != nullptr && m_bytes != nullptr)
        std::memcpy (fresh, m_bytes, static_cast<size_t> (std::min<std::uint64_t> (m_length, length)));
    FreeBytes();
    m_bytes = fresh;
    m_length = length;
    m_ownsBytes = true;
    m_alignedAllocation = true;
    return true;
}

VData& VData::operator= (const VData& other)
{
    if (this == &other)
        return *this;
    SetLength (other.Length(), true);
    if (m_length > 0 && m_bytes != other.m_bytes)
        std::memcpy (m_bytes, other.m_bytes, static_cast<size_t> (m_length));
    return *this;
}

VObject* VData::Copy() const { return new VData (m_bytes, Length()); }

bool VData::IsEqual (const VObject& other) const
{
    if (other.Class() != Class())
        return false;
    const auto& o = static_cast<const VData&> (other);
    if (o.m_length != m_length)
        return false;
    if (o.m_bytes == m_bytes || m_length == 0)
        return true;
    return std::memcmp (o.m_bytes, m_bytes, static_cast<size_t> (m_length)) == 0;
}

VObjectRef<VData> VData::TemporaryDataWrapper (unsigned long offset, unsigned long length)
{
    auto* view = new VData();
    view->m_bytes = m_bytes != nullptr ? m_bytes + offset : nullptr;
    view->m_length = length;
    view->m_ownsBytes = false;
    VObjectRef<VData> ref;
    ref.adopt (view);
    return ref;
}

bool VData::WriteToFileAtPath (const char* path) const
{
    if (path == nullptr || *path == '\0')
        return false;

    // Write beside the target and rename over it, so a failed write never
    // leaves a truncated file where a good one stood.
    std::string temp = std::string (path) + ".tmp-XXXXXX";
    const int fd = ::mkstemp (&temp[0]);
    if (fd < 0)
    {
        VLog::Trace ("VData::WriteToFileAtPath - cannot create a file beside '%s'\n", path);
        return false;
    }
    std::FILE* f = ::fdopen (fd, "wb");
    if (f == nullptr)
    {
        ::close (fd);
        ::unlink (temp.c_str());
        return false;
    }
    bool ok = m_length == 0 || std::fwrite (m_bytes, 1, static_cast<size_t> (m_length), f) == m_length;
    ok = (std::fflush (f) == 0) && ok;
    ok = (::fsync (::fileno (f)) == 0) && ok;
    ok = (std::fclose (f) == 0) && ok;
    if (ok)
    {
        ::chmod (temp.c_str(), 0644);
        ok = std::rename (temp.c_str(), path) == 0;
    }
    if (! ok)
    {
        ::unlink (temp.c_str());
        VLog::Trace ("VData::WriteToFileAtPath - writing '%s' failed\n", path);
    }
    return ok;
}

std::uint32_t VData::ComputeCRC() const
{
    if (m_length == 0 || m_bytes == nullptr)
        return 0;
    SCRCSetupInformation info;
    info.width = 16;
    info.polynomial = 0x8005;
    info.finalXor = 0;
    info.crcRegister = 0;
    ProcessMessageBlock (&info, m_bytes, Length());
    return info.crcRegister ^ info.finalXor;
}

void VData::ProcessMessageBlock (SCRCSetupInformation* info, const unsigned char* bytes, unsigned long length)
{
    const std::uint32_t w = info->width;
    const std::uint32_t top = 1u << (w - 1);
    const std::uint32_t mask = w >= 32 ? 0xffffffffu : ((1u << w) - 1u);
    std::uint32_t reg = info->crcRegister;
    for (unsigned long i = 0; i < length; ++i)
    {
        reg ^= static_cast<std::uint32_t> (bytes[i]) << (w - 8);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & top) != 0 ? (((reg << 1) ^ info->polynomial) & mask) : ((reg << 1) & mask);
    }
    info->crcRegister = reg;
}

void VData::FastZeroMemory (unsigned char* bytes, unsigned long length)
{
    if (bytes != nullptr && length > 0)
        std::memset (bytes, 0, length);
}
} // namespace VFoundation
