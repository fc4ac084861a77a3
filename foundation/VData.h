#pragma once

#include "foundation/VObject.h"

#include <cstdint>

namespace VFoundation
{
/** Reference-counted byte buffer: owned storage aligned to 64 bytes, or a
    borrowed view onto another buffer's bytes. */
class VData : public VObject
{
    V_DECLARE_CLASS (VData)

    struct SCRCSetupInformation
    {
        std::uint32_t width = 16;
        std::uint32_t polynomial = 0x8005;
        std::uint32_t unused = 0;
        std::uint32_t finalXor = 0;
        std::uint32_t crcRegister = 0;
    };

    VData (VClass* cls = nullptr);
    explicit VData (unsigned long length, VClass* cls = nullptr);
    VData (const void* bytes, unsigned long length, VClass* cls = nullptr);
    VData (const VData& other);
    ~VData() override;

    bool SetLength (unsigned long length, bool keepContents);
    VData& operator= (const VData& other);

    VObject* Copy() const override;
    void Serialize (VAIFile& file) override;
    bool IsEqual (const VObject& other) const override;

    unsigned char* Bytes() const { return m_bytes; }
    unsigned long Length() const { return static_cast<unsigned long> (m_length); }
    bool OwnsBytes() const { return m_ownsBytes; }

    /** A view onto bytes [offset, offset + length) of this buffer; no copy,
        no range check. The source must outlive the view and keep its storage. */
    VObjectRef<VData> TemporaryDataWrapper (unsigned long offset, unsigned long length);

    /** Writes every byte to `path`, replacing the file only when the whole
        write succeeded. */
    bool WriteToFileAtPath (const char* path) const;

    std::uint32_t ComputeCRC() const;

    static void ProcessMessageBlock (SCRCSetupInformation* info, const unsigned char* bytes, unsigned long length);
    static void FastZeroMemory (unsigned char* bytes, unsigned long length);

private:
    void FreeBytes();

    unsigned char* m_bytes = nullptr;
    std::uint64_t m_length = 0;
    bool m_ownsBytes = false;
    bool m_alignedAllocation = false;
};
} // namespace VFoundation
