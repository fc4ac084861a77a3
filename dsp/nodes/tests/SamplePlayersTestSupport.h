#pragma once

#include "dsp/nodes/tests/NodeTestSupport.h"
#include "foundation/VLog.h"

#include <string>
#include <vector>

namespace kavi::test
{
/** A process log that keeps its lines while installed. */
class PlayerCapturingLog : public VFoundation::VLog
{
public:
    void AddString (const char* line) override { lines.emplace_back (line); }
    bool contains (const std::string& text) const;
    std::vector<std::string> lines;
};

struct ScopedPlayerLog
{
    ScopedPlayerLog();
    ~ScopedPlayerLog();
    PlayerCapturingLog* operator->() const { return log; }
    PlayerCapturingLog* log;
};

/** A new empty folder below the test run's temporary home. */
std::string scratchFolder (const std::string& name);

/** Writes a 32-bit float RIFF WAVE file of interleaved frames. */
void writeFloatWave (const std::string& path, int channels, int rate, const std::vector<float>& interleaved);

/** Writes a sample metadata file holding `uuid` in the object format. */
void writeMetadata (const std::string& path, const std::string& uuid);

/** Writes raw text to a file. */
void writeText (const std::string& path, const std::string& text);

/** A song information at `rate` for `voices` voices and blocks of `block` samples. */
void setUpSongInfo (VDSP::SongInfo& info, int voices, int block, float rate = 48000.0f, int maxBlock = 512);
} // namespace kavi::test
