#include "dsp/support/VWave.h"
#include "dsp/support/tests/DspSupportTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using namespace VDSP;
using namespace kavi::test;

namespace
{
struct WaveHolder
{
    explicit WaveHolder (VWave* w) : wave (w) {}
    ~WaveHolder()
    {
        if (wave != nullptr)
            wave->Release();
    }
    VWave* operator->() const { return wave; }
    VWave* wave;
};

std::vector<unsigned char> monoRamp16 (int frames)
{
    std::vector<unsigned char> data;
    for (int i = 0; i < frames; ++i)
    {
        const auto v = static_cast<std::uint16_t> ((i % 1000) + 1);
        data.push_back (static_cast<unsigned char> (v));
        data.push_back (static_cast<unsigned char> (v >> 8));
    }
    return data;
}
} // namespace

TEST (WaveCache, MissingAndEmptyFilesAreNotCached)
{
    const int before = VWave::CachedWaveCount();
    EXPECT_EQ (VWave::WaveFromFile ("/nonexistent/kick.wav"), nullptr);
    EXPECT_EQ (VWave::WaveFromFile (nullptr), nullptr);

    const auto path = writeFile ("cache_empty.wav", makeWave (1, 1, 44100, 16, {}));
    EXPECT_EQ (VWave::WaveFromFile (path.c_str()), nullptr);
    EXPECT_EQ (VWave::CachedWaveCount(), before);

    // Asking again reads the file again.
    writeFile ("cache_empty.wav", makeWave (1, 1, 44100, 16, monoRamp16 (10)));
    WaveHolder wave (VWave::WaveFromFile (path.c_str()));
    ASSERT_NE (wave.wave, nullptr);
    EXPECT_EQ (wave->GetLengthInSamples(), 10);
    EXPECT_EQ (VWave::CachedWaveCount(), before + 1);
}

TEST (WaveCache, DecodesIntoPowerOfTwoChannelsWithGuardFloats)
{
    const auto path = writeFile ("cache_44100.wav", makeWave (1, 1, 44100, 16, monoRamp16 (44100)));
    WaveHolder wave (VWave::WaveFromFile (path.c_str()));
    ASSERT_NE (wave.wave, nullptr);
    EXPECT_EQ (wave->GetChannelCount(), 1);
    EXPECT_EQ (wave->GetLengthInSamples(), 44100);
    EXPECT_EQ (wave->GetLengthInSamplesPow2(), 65536);
    EXPECT_FLOAT_EQ (wave->GetSampleRate(), 44100.0f);
    EXPECT_STREQ (wave->GetFileName(), path.c_str());
    const float* s = wave->GetBuffer (0);
    EXPECT_FLOAT_EQ (s[0], 1 * 3.0518509e-05f);
    EXPECT_FLOAT_EQ (s[44099], 100 * 3.0518509e-05f);
    for (int i = 44100; i < 65536 + VWave::kGuardFloats; ++i)
        ASSERT_EQ (s[i], 0.0f) << i;
    EXPECT_EQ (wave->GetBuffer (-1), nullptr);
    EXPECT_EQ (wave->GetBuffer (1), nullptr);
    EXPECT_EQ (wave->GetLoopStart(), -1);
    EXPECT_EQ (wave->GetLoopEnd(), -1);

    const auto exact = writeFile ("cache_65536.wav", makeWave (1, 2, 48000, 16, monoRamp16 (131072)));
    WaveHolder w2 (VWave::WaveFromFile (exact.c_str()));
    ASSERT_NE (w2.wave, nullptr);
    EXPECT_EQ (w2->GetChannelCount(), 2);
    EXPECT_EQ (w2->GetLengthInSamplesPow2(), 65536);
    // De-interleaved: channel 1 holds the odd samples.
    EXPECT_FLOAT_EQ (w2->GetBuffer (1)[0], 2 * 3.0518509e-05f);
}

TEST (WaveCache, OnePathOneWave)
{
    const auto path = writeFile ("cache_same.wav", makeWave (1, 1, 44100, 16, monoRamp16 (100)));
    WaveHolder a (VWave::WaveFromFile (path.c_str()));
    WaveHolder b (VWave::WaveFromFile (path.c_str()));
    ASSERT_NE (a.wave, nullptr);
    EXPECT_EQ (a.wave, b.wave);

    // Another spelling of the same file is another wave.
    const auto slash = path.find_last_of ('/');
    const std::string other = path.substr (0, slash) + "/." + path.substr (slash);
    WaveHolder c (VWave::WaveFromFile (other.c_str()));
    ASSERT_NE (c.wave, nullptr);
    EXPECT_NE (c.wave, a.wave);

    // The cache keeps its wave after every caller let go; a changed file is not re-read.
    const std::string third = writeFile ("cache_kept.wav", makeWave (1, 1, 44100, 16, monoRamp16 (20)));
    VWave* first = VWave::WaveFromFile (third.c_str());
    ASSERT_NE (first, nullptr);
    first->Release();
    writeFile ("cache_kept.wav", makeWave (1, 1, 44100, 16, monoRamp16 (40)));
    WaveHolder again (VWave::WaveFromFile (third.c_str()));
    EXPECT_EQ (again.wave, first);
    EXPECT_EQ (again->GetLengthInSamples(), 20);
}

TEST (WaveCache, DecodesEightAndThirtyTwoBitIntegersAndRefusesTheUndecodable)
{
    WaveHolder eight (VWave::WaveFromFile (writeFile ("cache_8.wav", makeWave (1, 1, 8000, 8, { 128, 255, 0 })).c_str()));
    ASSERT_NE (eight.wave, nullptr);
    EXPECT_EQ (eight->GetLengthInSamples(), 3);
    EXPECT_FLOAT_EQ (eight->GetBuffer (0)[1], 127.0f / 128.0f);
    EXPECT_FLOAT_EQ (eight->GetBuffer (0)[2], -1.0f);

    std::vector<unsigned char> i32 (8);
    const std::int32_t iv[] = { 1 << 29, -(1 << 30) };
    std::memcpy (i32.data(), iv, 8);
    WaveHolder thirtyTwo (VWave::WaveFromFile (writeFile ("cache_32.wav", makeWave (1, 2, 8000, 32, i32)).c_str()));
    ASSERT_NE (thirtyTwo.wave, nullptr);
    EXPECT_FLOAT_EQ (thirtyTwo->GetBuffer (0)[0], 0.25f);
    EXPECT_FLOAT_EQ (thirtyTwo->GetBuffer (1)[0], -0.5f);

    // 12-bit samples: no decoder, so no (silent) wave.
    ScopedDspLog log;
    EXPECT_EQ (VWave::WaveFromFile (writeFile ("cache_12.wav", makeWave (1, 2, 8000, 12, { 1, 2, 3 })).c_str()), nullptr);
    EXPECT_TRUE (log->contains ("cannot decode"));
}

TEST (WaveCache, ConcurrentLoadersShareOneWave)
{
    const auto path = writeFile ("cache_threads.wav", makeWave (1, 1, 44100, 16, monoRamp16 (20000)));
    VWave* got[8] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back ([&got, &path, t] { got[t] = VWave::WaveFromFile (path.c_str()); });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 8; ++t)
    {
        ASSERT_NE (got[t], nullptr);
        EXPECT_EQ (got[t], got[0]);
    }
    EXPECT_EQ (got[0]->RetainCount(), 9); // eight callers and the cache
    for (auto* w : got)
        w->Release();
}
