// Replays every file of a corpus folder through the WAV and TUN readers.
// Passes when nothing crashes; prints one line per file.
#include "dsp/support/tests/fuzz/ReaderFuzzHarness.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / "kavi_dsp_support_replay.wav";
    int files = 0;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::recursive_directory_iterator (argv[1]))
        if (entry.is_regular_file())
            paths.push_back (entry.path());
    std::sort (paths.begin(), paths.end());
    for (const auto& path : paths)
    {
        std::ifstream in (path, std::ios::binary);
        const std::vector<char> bytes { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
        const auto* data = reinterpret_cast<const std::uint8_t*> (bytes.data());
        kavi::fuzz::feedWav (data, bytes.size(), scratch.string());
        kavi::fuzz::feedTun (data, bytes.size());
        std::printf ("replayed %s (%zu bytes)\n", path.filename().c_str(), bytes.size());
        ++files;
    }
    std::error_code ignored;
    fs::remove (scratch, ignored);
    if (files == 0)
    {
        std::fprintf (stderr, "no corpus files in %s\n", argv[1]);
        return 1;
    }
    std::printf ("replayed %d corpus files without a crash\n", files);
    return 0;
}
