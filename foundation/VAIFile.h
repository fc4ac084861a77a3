#pragma once

#include "foundation/VFile.h"

#include <cstddef>
#include <cstdint>

namespace VFoundation
{
class VString;

/** Binary file of nested chunks (four-character tag, 32-bit length, data), in
    either byte order, with optional bounded reads and even padding. */
class VAIFile : public VObject
{
    V_DECLARE_CLASS (VAIFile)

    enum ModeBits : int
    {
        kRead = 0x01,
        kWrite = 0x02,
        kChunkSafe = 0x04,
        kLittleEndian = 0x08,
        kPad = 0x10
    };

    enum Errors : int
    {
        kErrNone = 0,
        kErrOpen = 1,
        kErrCloseWithoutFile = 6,
        kErrNullPath = 7,
        kErrTooDeep = 8,
        kErrNoChunkOpen = 9
    };

    static constexpr unsigned kMaxDepth = 16;

    VAIFile (VClass* cls = nullptr);
    ~VAIFile() override;

    virtual bool Write8Bit (const void* p);
    virtual bool Write16Bit (const void* p);
    virtual bool Write32Bit (const void* p);
    virtual bool Write64Bit (const void* p);
    virtual bool Read8Bit (void* p);
    virtual bool Read16Bit (void* p);
    virtual bool Read32Bit (void* p);
    virtual bool Read64Bit (void* p);
    virtual bool Read32BitBE (void* p);
    virtual bool Write32BitBE (const void* p);
    virtual bool Open (const char* path, int mode);
    virtual bool Close();
    virtual bool IsStoring() const { return (m_mode & kWrite) != 0 && (m_mode & kRead) == 0; }
    virtual bool IsLoading() const { return (m_mode & kRead) != 0; }
    virtual bool IsChunkSafe() const { return (m_mode & kChunkSafe) != 0; }
    virtual bool IsLE() const { return (m_mode & kLittleEndian) != 0; }
    /** Offset in the file; 0xffffffff when no file is open. */
    virtual std::uint32_t GetPos() const;
    virtual void SetLE (bool littleEndian);
    /** origin 0: from the current position, 1: from the start, 2: from the end. */
    virtual bool Seek (int offset, int origin);
    /** Chunk-safe reads never cross the innermost chunk's end: the buffer is
        zero-filled, the bytes that remain are read, and the result is false
        when fewer than `length` bytes could be given. */
    virtual bool Read (void* buffer, size_t length);
    virtual bool Write (const void* buffer, size_t length);
    /** Reads a header and opens that chunk; false at the end of the file and
        (error 8) when 16 chunks are open already. */
    virtual bool ReadChunkHeader (unsigned int* tag, unsigned int* length);
    virtual bool UnreadHeader();
    virtual std::int64_t ChunkRemaining() const;
    virtual bool OpenChunk (const char* tag);
    virtual bool OpenChunk (unsigned int tag);
    virtual bool CloseChunk();
    virtual std::uint64_t GetChunkLength() const;
    virtual bool Eof() const;
    virtual std::int64_t GetFileRemaining() const;
    virtual std::int64_t GetFileLength() const;

    VAIFile& operator<< (char v);
    VAIFile& operator<< (unsigned char v);
    VAIFile& operator<< (short v);
    VAIFile& operator<< (unsigned short v);
    VAIFile& operator<< (int v);
    VAIFile& operator<< (unsigned int v);
    VAIFile& operator<< (float v);
    VAIFile& operator<< (double v);
    VAIFile& operator<< (bool v);
    VAIFile& operator>> (char& v);
    VAIFile& operator>> (unsigned char& v);
    VAIFile& operator>> (short& v);
    VAIFile& operator>> (unsigned short& v);
    VAIFile& operator>> (int& v);
    VAIFile& operator<< (long long v);
    VAIFile& operator>> (long long& v);
    VAIFile& operator<< (unsigned long long v);
    VAIFile& operator>> (unsigned long long& v);
    VAIFile& operator>> (unsigned int& v);
    VAIFile& operator>> (float& v);
    VAIFile& operator>> (double& v);
    VAIFile& operator>> (bool& v);
    VAIFile& operator<< (VObject& object);
    VAIFile& operator>> (VObject& object);
    VAIFile& operator<< (VString& text);
    VAIFile& operator>> (VString& text);

    int GetError() const { return m_error; }
    int GetMode() const { return static_cast<int> (m_mode); }
    unsigned GetDepth() const { return m_depth; }

private:
    bool swapNeeded() const { return IsLE() != VHostIsLittleEndian(); }
    static bool VHostIsLittleEndian();
    bool writeOrdered (const void* p, size_t n, bool littleEndian);
    bool readOrdered (void* p, size_t n, bool littleEndian);
    /** Chunk-safe typed reads: true when `n` bytes may be read. */
    bool mayRead (std::int64_t n) const;
    void count (std::int64_t n);

    VFile m_file;
    std::uint64_t m_chunkLength[kMaxDepth] = {};
    std::int64_t m_chunkRead[kMaxDepth] = {};
    std::uint32_t m_mode = 0;
    std::int32_t m_error = 0;
    std::int64_t m_chunkStart[kMaxDepth] = {};
    std::uint32_t m_depth = 0;
};

inline long sizet2long (size_t v) { return static_cast<std::int32_t> (static_cast<std::uint32_t> (v)); }
inline unsigned long sizet2ulong (size_t v) { return static_cast<std::uint32_t> (v); }
inline std::uint32_t sizet2uint32 (size_t v) { return static_cast<std::uint32_t> (v); }
inline unsigned short sizet2ushort (size_t v) { return static_cast<unsigned short> (v); }
} // namespace VFoundation
