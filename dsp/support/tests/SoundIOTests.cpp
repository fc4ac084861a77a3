#include "dsp/support/VSoundIO.h"
#include "dsp/support/tests/DspSupportTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace VDSP;
using namespace kavi::test;
using VFoundation::MakeRef;

namespace
{
std::vector<unsigned char> int16Samples (std::initializer_list<int> values)
{
    std::vector<unsigned char> b;
    for (int v : values)
    {
        b.push_back (static_cast<unsigned char> (v & 0xff));
        b.push_back (static_cast<unsigned char> ((v >> 8) & 0xff));
    }
    return b;
}
} // namespace

TEST (SoundIO, ReadsFloatsFromEveryDecodedFormat)
{
    struct Case
    {
        const char* name;
        std::uint16_t tag, bits;
        std::vector<unsigned char> data;
        std::vector<float> expected;
    };
    std::vector<unsigned char> f32 (8), f64 (16), i32 (8);
    const float fv[] = { 0.3f, -2.5f };
    const double dv[] = { 0.25, -0.75 };
    const std::int32_t iv[] = { 1 << 30, -2147483647 - 1 };
    std::memcpy (f32.data(), fv, 8);
    std::memcpy (f64.data(), dv, 16);
    std::memcpy (i32.data(), iv, 8);
    const Case cases[] = {
        { "r16.wav", 1, 16, int16Samples ({ -32768, 32767 }), { -1.0000305f, 1.0f } },
        { "r24.wav", 1, 24, { 0x00, 0x00, 0x80, 0xff, 0xff, 0x7f }, { -1.0f, 8388607.0f * 1.1920929e-7f } },
        { "rf32.wav", 3, 32, f32, { 0.3f, -2.5f } },
        { "rf64.wav", 3, 64, f64, { 0.25f, -0.75f } },
        { "r8.wav", 1, 8, { 0, 192 }, { -1.0f, 0.5f } },
        { "r32.wav", 1, 32, i32, { 0.5f, -1.0f } },
    };
    for (const auto& c : cases)
    {
        auto io = MakeRef<VSoundIORiffWav>();
        ASSERT_TRUE (io->Open (writeFile (c.name, makeWave (c.tag, 1, 44100, c.bits, c.data)).c_str()));
        EXPECT_EQ (io->GetLengthInSampleFrames(), 2u) << c.name;
        EXPECT_EQ (io->GetBitDepth(), c.bits) << c.name;
        float out[3] = { 9.0f, 9.0f, 9.0f };
        EXPECT_EQ (io->ReadFloat32s (0, 3, out, nullptr), 2u) << c.name;
        EXPECT_FLOAT_EQ (out[0], c.expected[0]) << c.name;
        EXPECT_FLOAT_EQ (out[1], c.expected[1]) << c.name;
        EXPECT_EQ (out[2], 0.0f) << c.name;
        io->Close();
    }
}

TEST (SoundIO, ClipsRangesAndZeroesTheRest)
{
    std::vector<unsigned char> data;
    for (int i = 0; i < 1200; ++i)
    {
        data.push_back (static_cast<unsigned char> (i));
        data.push_back (1);
    }
    auto io = MakeRef<VSoundIORiffWav>();
    ASSERT_TRUE (io->Open (writeFile ("s600.wav", makeWave (1, 2, 44100, 16, data)).c_str()));
    EXPECT_EQ (io->GetChannelCount(), 2u);
    EXPECT_FLOAT_EQ (io->GetSampleRate(), 44100.0f);
    std::vector<float> out (2000, 7.0f);
    EXPECT_EQ (io->ReadFloat32s (0, 1000, out.data(), nullptr), 600u);
    for (size_t i = 0; i < 1200; ++i)
        ASSERT_NE (out[i], 0.0f) << i;
    for (size_t i = 1200; i < 2000; ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    std::fill (out.begin(), out.end(), 7.0f);
    EXPECT_EQ (io->ReadFloat32s (700, 10, out.data(), nullptr), 0u);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ (out[i], 0.0f);
    EXPECT_EQ (out[20], 7.0f);

    std::vector<std::int32_t> ints (4);
    EXPECT_EQ (io->ReadInt32s (0, 2, ints.data(), nullptr), 2u);
    EXPECT_EQ (ints[0], 256 << 16);
    EXPECT_EQ (io->ReadInt16s (0, 2, nullptr, nullptr), 0u);
}

TEST (SoundIO, OpenReportsOnlyWhetherTheFileOpened)
{
    auto io = MakeRef<VSoundIORiffWav>();
    EXPECT_TRUE (io->Open (writeFile ("text.wav", { 'h', 'e', 'l', 'l', 'o', '\n' }).c_str()));
    EXPECT_EQ (io->GetLengthInSampleFrames(), 0u);
    float out[4] = { 1, 1, 1, 1 };
    EXPECT_EQ (io->ReadFloat32s (0, 2, out, nullptr), 0u);
    io->Close();
    EXPECT_FALSE (io->Open ("/nonexistent/file.wav"));

    // A sample format nobody decodes delivers no frames.
    auto odd = MakeRef<VSoundIORiffWav>();
    ASSERT_TRUE (odd->Open (writeFile ("r12.wav", makeWave (1, 2, 44100, 12, { 1, 2, 3, 4, 5, 6 })).c_str()));
    EXPECT_EQ (odd->GetLengthInSampleFrames(), 2u);
    EXPECT_EQ (odd->ReadFloat32s (0, 2, out, nullptr), 0u);
}

TEST (SoundIO, SupportsWavPathsOnly)
{
    auto io = MakeRef<VSoundIORiffWav>();
    EXPECT_TRUE (io->SupportsFilesWithExtension ("/a/b.WAV"));
    EXPECT_TRUE (io->SupportsFilesWithExtension ("/a/b.wav"));
    EXPECT_TRUE (io->SupportsFilesWithExtension ("wav"));
    EXPECT_FALSE (io->SupportsFilesWithExtension ("/a.wav/b"));
    EXPECT_FALSE (io->SupportsFilesWithExtension ("WAV"));
    EXPECT_FALSE (io->SupportsFilesWithExtension ("/a/b.aif"));
    EXPECT_FALSE (io->SupportsFilesWithExtension (nullptr));
}

TEST (Sound, LoadsWithPadFramesAndSavesThroughTheIO)
{
    const auto in = writeFile ("snd.wav", makeWave (1, 2, 22050, 16, int16Samples ({ 16384, -16384, 32767, 0 })));
    auto sound = MakeRef<VSound>();
    ASSERT_TRUE (sound->LoadFromFile (in.c_str(), VAudioBuffer::kAudioFormatFloat, 32, 2));
    EXPECT_EQ (sound->GetLengthInSampleFrames(), 2u);
    EXPECT_EQ (sound->GetChannelCount(), 2u);
    EXPECT_FLOAT_EQ (sound->GetSampleRate(), 22050.0f);
    const auto* samples = reinterpret_cast<const float*> (sound->GetAudioBuffer()->GetBytes());
    EXPECT_EQ (samples[0], 0.0f); // pad frames
    EXPECT_EQ (samples[3], 0.0f);
    EXPECT_FLOAT_EQ (samples[4], 16384 * 3.0518509e-05f);
    EXPECT_FLOAT_EQ (samples[6], 1.0f);
    EXPECT_EQ (samples[8], 0.0f);
    EXPECT_NEAR (sound->GetDuration(), 2.0 / 22050.0, 1e-12);

    // 16-bit integer loading delivers nothing and says so.
    auto sixteen = MakeRef<VSound>();
    EXPECT_FALSE (sixteen->LoadFromFile (in.c_str(), VAudioBuffer::kAudioFormatInteger, 16, 0));
    EXPECT_FALSE (sixteen->LoadFromFile (nullptr, VAudioBuffer::kAudioFormatFloat, 32, 0));
    EXPECT_FALSE (sixteen->Open (nullptr));

    auto made = MakeRef<VSound>();
    ASSERT_TRUE (made->Init (VAudioBuffer::kAudioFormatFloat, 32, 3, 1, 48000.0f));
    auto* f = reinterpret_cast<float*> (made->GetAudioBuffer()->GetBytes());
    f[0] = 0.5f;
    f[1] = -0.5f;
    f[2] = 1.0f;
    const auto out = writeFile ("snd_out.wav", {});
    EXPECT_FALSE (made->SaveToFile ((out + ".aif").c_str(), VAudioBuffer::kAudioFormatInteger, 16));
    ASSERT_TRUE (made->SaveToFile (out.c_str(), VAudioBuffer::kAudioFormatInteger, 16));
    auto io = MakeRef<VSoundIORiffWav>();
    ASSERT_TRUE (io->Open (out.c_str()));
    EXPECT_EQ (io->GetBitDepth(), 16u);
    EXPECT_FLOAT_EQ (io->GetSampleRate(), 48000.0f);
    float back[3];
    ASSERT_EQ (io->ReadFloat32s (0, 3, back, nullptr), 3u);
    EXPECT_NEAR (back[0], 0.5f, 1e-4f);
    EXPECT_NEAR (back[2], 1.0f, 1e-6f);
}
