#include "dsp/support/tests/DspSupportTestSupport.h"

#include "tests/support/TestEnvironment.h"

#include "foundation/VFoundationLibrary.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace kavi::test
{
namespace
{
/** The foundation library runs for the whole test program. */
class FoundationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { VFoundation::InitializeLibrary(); }
};
const auto* const foundationEnvironment = ::testing::AddGlobalTestEnvironment (new FoundationEnvironment());
} // namespace

bool DspCapturingLog::contains (const std::string& text) const
{
    for (const auto& l : lines)
        if (l.find (text) != std::string::npos)
            return true;
    return false;
}

ScopedDspLog::ScopedDspLog()
{
    log = new DspCapturingLog();
    VFoundation::VLog::SetLog (log);
}

ScopedDspLog::~ScopedDspLog()
{
    VFoundation::VLog::SetLog (nullptr);
    log->Release();
}

ByteWriter& ByteWriter::tag (const char* fourChars)
{
    bytes.insert (bytes.end(), fourChars, fourChars + 4);
    return *this;
}

ByteWriter& ByteWriter::u16 (std::uint32_t v)
{
    bytes.push_back (static_cast<unsigned char> (v));
    bytes.push_back (static_cast<unsigned char> (v >> 8));
    return *this;
}

ByteWriter& ByteWriter::u32 (std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back (static_cast<unsigned char> (v >> (8 * i)));
    return *this;
}

ByteWriter& ByteWriter::raw (const void* data, size_t length)
{
    auto* p = static_cast<const unsigned char*> (data);
    bytes.insert (bytes.end(), p, p + length);
    return *this;
}

void ByteWriter::patch32 (size_t offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<size_t> (i)] = static_cast<unsigned char> (v >> (8 * i));
}

std::vector<unsigned char> makeWave (std::uint16_t formatTag, std::uint16_t channels, std::uint32_t rate,
                                     std::uint16_t bits, const std::vector<unsigned char>& data)
{
    ByteWriter w;
    const std::uint32_t blockAlign = channels * bits / 8;
    w.tag ("RIFF").u32 (0).tag ("WAVE");
    w.tag ("fmt ").u32 (16).u16 (formatTag).u16 (channels).u32 (rate).u32 (rate * blockAlign).u16 (blockAlign).u16 (bits);
    w.tag ("data").u32 (static_cast<std::uint32_t> (data.size())).raw (data.data(), data.size());
    if (data.size() % 2 != 0)
        w.bytes.push_back (0);
    w.patch32 (4, static_cast<std::uint32_t> (w.bytes.size() - 8));
    return w.bytes;
}

std::string writeFile (const std::string& name, const std::vector<unsigned char>& bytes)
{
    const auto file = getTemporaryHome().getChildFile ("dsp_support").getChildFile (name);
    file.getParentDirectory().createDirectory();
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    return file.getFullPathName().toStdString();
}

std::vector<unsigned char> readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
} // namespace kavi::test
