#include "dsp/nodes/tests/SamplePlayersTestSupport.h"

#include "foundation/VString.h"
#include "foundation/VXMLFile.h"
#include "tests/support/TestEnvironment.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace kavi::test
{
bool PlayerCapturingLog::contains (const std::string& text) const
{
    for (const auto& l : lines)
        if (l.find (text) != std::string::npos)
            return true;
    return false;
}

ScopedPlayerLog::ScopedPlayerLog()
{
    log = new PlayerCapturingLog();
    VFoundation::VLog::SetLog (log);
}

ScopedPlayerLog::~ScopedPlayerLog()
{
    VFoundation::VLog::SetLog (nullptr);
    log->Release();
}

std::string scratchFolder (const std::string& name)
{
    return makeScratchFolder (juce::String (name)).getFullPathName().toStdString();
}

namespace
{
    void put16 (std::vector<unsigned char>& b, std::uint32_t v)
    {
        b.push_back (static_cast<unsigned char> (v));
        b.push_back (static_cast<unsigned char> (v >> 8));
    }
    void put32 (std::vector<unsigned char>& b, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back (static_cast<unsigned char> (v >> (8 * i)));
    }
    void putTag (std::vector<unsigned char>& b, const char* tag) { b.insert (b.end(), tag, tag + 4); }
} // namespace

void writeFloatWave (const std::string& path, int channels, int rate, const std::vector<float>& interleaved)
{
    std::vector<unsigned char> b;
    const auto dataBytes = static_cast<std::uint32_t> (interleaved.size() * 4);
    const auto blockAlign = static_cast<std::uint32_t> (channels * 4);
    putTag (b, "RIFF");
    put32 (b, 4 + 8 + 16 + 8 + dataBytes);
    putTag (b, "WAVE");
    putTag (b, "fmt ");
    put32 (b, 16);
    put16 (b, 3);
    put16 (b, static_cast<std::uint32_t> (channels));
    put32 (b, static_cast<std::uint32_t> (rate));
    put32 (b, static_cast<std::uint32_t> (rate) * blockAlign);
    put16 (b, blockAlign);
    put16 (b, 32);
    putTag (b, "data");
    put32 (b, dataBytes);
    for (float f : interleaved)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &f, 4);
        put32 (b, bits);
    }
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (b.data()), static_cast<std::streamsize> (b.size()));
}

void writeMetadata (const std::string& path, const std::string& uuid)
{
    VFoundation::VXMLFile file;
    ASSERT_TRUE (file.OpenFileForWrite (path.c_str(), "root", nullptr));
    VFoundation::VString value (uuid.c_str());
    file.WriteObject ("UUID", value);
    file.CloseFile();
}

void writeText (const std::string& path, const std::string& text)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << text;
}

void setUpSongInfo (VDSP::SongInfo& info, int voices, int block, float rate, int maxBlock)
{
    info.Initialize (0, voices, maxBlock, 192000.0f);
    info.SetSampleRate (rate);
    info.SetBlockLength (block, true);
    info.m_voicesToProcess = voices;
    for (int v = 0; v < voices; ++v)
        info.m_voiceLevels[v] = 1.0f;
}
} // namespace kavi::test
