#pragma once

#include "foundation/VLog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kavi::test
{
/** A process log that keeps the lines handed to it while installed. */
class DspCapturingLog : public VFoundation::VLog
{
public:
    void AddString (const char* line) override { lines.emplace_back (line); }
    bool contains (const std::string& text) const;
    std::vector<std::string> lines;
};

struct ScopedDspLog
{
    ScopedDspLog();
    ~ScopedDspLog();
    DspCapturingLog* operator->() const { return log; }
    DspCapturingLog* log;
};

/** Little-endian byte writer for building test files. */
struct ByteWriter
{
    std::vector<unsigned char> bytes;
    ByteWriter& tag (const char* fourChars);
    ByteWriter& u16 (std::uint32_t v);
    ByteWriter& u32 (std::uint32_t v);
    ByteWriter& raw (const void* data, size_t length);
    /** Patches a u32 at `offset`. */
    void patch32 (size_t offset, std::uint32_t v);
};

/** A RIFF WAVE file: "fmt " of 16 bytes and a "data" chunk. */
std::vector<unsigned char> makeWave (std::uint16_t formatTag, std::uint16_t channels, std::uint32_t rate,
                                     std::uint16_t bits, const std::vector<unsigned char>& data);

std::string writeFile (const std::string& name, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> readFile (const std::string& path);
} // namespace kavi::test
