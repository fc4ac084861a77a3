#include "dsp/support/VRiffFile.h"
#include "dsp/support/tests/DspSupportTestSupport.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

using namespace VDSP;
using namespace kavi::test;
using VFoundation::MakeRef;
using VFoundation::VObjectRef;

namespace
{
std::uint32_t le32 (const std::vector<unsigned char>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t> (b[at + 3]) << 24);
}

std::uint16_t le16 (const std::vector<unsigned char>& b, size_t at) { return static_cast<std::uint16_t> (b[at] | (b[at + 1] << 8)); }

std::string tagAt (const std::vector<unsigned char>& b, size_t at) { return std::string (b.begin() + static_cast<long> (at), b.begin() + static_cast<long> (at) + 4); }

/** Tags of the top-level chunks inside RIFF/WAVE, in file order. */
std::vector<std::string> chunkTags (const std::vector<unsigned char>& b)
{
    std::vector<std::string> tags;
    size_t pos = 12;
    while (pos + 8 <= b.size())
    {
        tags.push_back (tagAt (b, pos));
        const std::uint32_t len = le32 (b, pos + 4);
        pos += 8 + len + (len & 1);
    }
    return tags;
}

std::vector<unsigned char> sixteenBitStereo (int frames)
{
    std::vector<unsigned char> data;
    for (int i = 0; i < frames * 2; ++i)
    {
        const auto v = static_cast<std::uint16_t> (static_cast<std::int16_t> (i * 37 - 1000));
        data.push_back (static_cast<unsigned char> (v));
        data.push_back (static_cast<unsigned char> (v >> 8));
    }
    return data;
}

/** A WAVE file from raw chunks (tag, payload). */
std::vector<unsigned char> riffOf (const std::vector<std::pair<std::string, std::vector<unsigned char>>>& chunks)
{
    ByteWriter w;
    w.tag ("RIFF").u32 (0).tag ("WAVE");
    for (const auto& [tag, payload] : chunks)
    {
        w.tag (tag.c_str()).u32 (static_cast<std::uint32_t> (payload.size())).raw (payload.data(), payload.size());
        if (payload.size() % 2 != 0)
            w.bytes.push_back (0);
    }
    w.patch32 (4, static_cast<std::uint32_t> (w.bytes.size() - 8));
    return w.bytes;
}

std::vector<unsigned char> fmtPayload (std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits,
                                       std::uint16_t blockAlign, size_t size = 16)
{
    ByteWriter w;
    w.u16 (tag).u16 (channels).u32 (rate).u32 (rate * blockAlign).u16 (blockAlign).u16 (bits);
    while (w.bytes.size() < size)
        w.bytes.push_back (0);
    return w.bytes;
}
} // namespace

TEST (RiffWav, WritesTheExactByteLayoutAndReadsItBack)
{
    auto wav = MakeRef<VRiffWav>();
    wav->SetFormat (VAudioBuffer::kAudioFormatInteger, 2, 16, 48000.0f);
    auto buffer = MakeRef<VAudioBuffer> (0u, 0u);
    ASSERT_TRUE (buffer->Init (VAudioBuffer::kAudioFormatInteger, 2, 100, 48000.0f, 16, true, 0));
    const auto samples = sixteenBitStereo (100);
    std::memcpy (buffer->GetBytes(), samples.data(), samples.size());
    wav->SetAudioBuffer (buffer.get());

    const std::string path = writeFile ("layout.wav", {});
    ASSERT_TRUE (wav->Save (path.c_str())) << wav->GetError();

    const auto b = readFile (path);
    ASSERT_EQ (b.size(), 12u + 8 + 18 + 8 + 400);
    EXPECT_EQ (tagAt (b, 0), "RIFF");
    EXPECT_EQ (le32 (b, 4), b.size() - 8);
    EXPECT_EQ (tagAt (b, 8), "WAVE");
    EXPECT_EQ (tagAt (b, 12), "fmt ");
    EXPECT_EQ (le32 (b, 16), 18u);
    EXPECT_EQ (le16 (b, 20), 1);      // integer PCM
    EXPECT_EQ (le16 (b, 22), 2);      // channels
    EXPECT_EQ (le32 (b, 24), 48000u); // rate
    EXPECT_EQ (le32 (b, 28), 192000u);
    EXPECT_EQ (le16 (b, 32), 4); // block align
    EXPECT_EQ (le16 (b, 34), 16);
    EXPECT_EQ (le16 (b, 36), 0); // extension size
    EXPECT_EQ (tagAt (b, 38), "data");
    EXPECT_EQ (le32 (b, 42), 400u);
    EXPECT_EQ (0, std::memcmp (b.data() + 46, samples.data(), 400));

    auto back = MakeRef<VRiffWav>();
    ASSERT_TRUE (back->Load (path.c_str()));
    EXPECT_EQ (back->GetChannelCount(), 2u);
    EXPECT_EQ (back->GetBitDepth(), 16u);
    EXPECT_FLOAT_EQ (back->GetSampleRate(), 48000.0f);
    EXPECT_EQ (back->GetAudioBuffer()->GetFrameCount(), 100u);
    EXPECT_EQ (0, std::memcmp (back->GetAudioBuffer()->GetBytes(), samples.data(), 400));
    EXPECT_NEAR (back->GetDuration(), 100.0 / 48000.0, 1e-12);
}

TEST (RiffWav, RoundTripsOddLengthsAndFloatSamples)
{
    // 24-bit mono, 3 frames: a 9-byte data chunk with its pad byte.
    const std::vector<unsigned char> data24 = { 1, 2, 3, 4, 5, 6, 0x00, 0x00, 0x80 };
    const auto in24 = writeFile ("odd24.wav", makeWave (1, 1, 44100, 24, data24));
    auto wav = MakeRef<VRiffWav>();
    ASSERT_TRUE (wav->Load (in24.c_str()));
    EXPECT_EQ (wav->GetAudioBuffer()->GetFrameCount(), 3u);
    const auto out24 = writeFile ("odd24_out.wav", {});
    ASSERT_TRUE (wav->Save (out24.c_str()));
    const auto b = readFile (out24);
    EXPECT_EQ (b.size() % 2, 0u);
    EXPECT_EQ (le32 (b, 42), 9u); // the data chunk's length leaves out its pad byte
    const auto back = MakeRef<VRiffWav>();
    ASSERT_TRUE (back->Load (out24.c_str()));
    EXPECT_EQ (back->GetAudioBuffer()->GetFrameCount(), 3u);
    EXPECT_EQ (0, std::memcmp (back->GetAudioBuffer()->GetBytes(), data24.data(), 9));

    // 32-bit float samples come back bit for bit.
    const float values[] = { 0.25f, -1.5f, 1e-30f, 0.1f };
    std::vector<unsigned char> dataF (sizeof (values));
    std::memcpy (dataF.data(), values, sizeof (values));
    const auto inF = writeFile ("float.wav", makeWave (3, 2, 96000, 32, dataF));
    auto f = MakeRef<VRiffWav>();
    ASSERT_TRUE (f->Load (inF.c_str()));
    EXPECT_EQ (f->GetAudioBuffer()->GetFormat(), VAudioBuffer::kAudioFormatFloat);
    const auto outF = writeFile ("float_out.wav", {});
    ASSERT_TRUE (f->Save (outF.c_str()));
    const auto written = readFile (outF);
    const auto original = readFile (inF);
    ASSERT_EQ (written.size(), original.size() + 2); // "fmt " grows to 18 bytes
    EXPECT_TRUE (std::equal (original.end() - 16, original.end(), written.end() - 16));
    EXPECT_EQ (le16 (written, 20), 3);
}

TEST (RiffWav, RefusesFilesThatAreNotRiffWave)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* message;
    };
    ByteWriter notRiff;
    notRiff.tag ("RIFX").u32 (4).tag ("WAVE");
    ByteWriter aiff;
    aiff.tag ("FORM").u32 (4).tag ("AIFF");
    ByteWriter notWave;
    notWave.tag ("RIFF").u32 (4).tag ("AVI ");
    const Case cases[] = {
        { "empty.wav", {}, "RiffWav: error reading RIFF chunk header." },
        { "rifx.wav", notRiff.bytes, "RiffWav: RIFF chunk header not found at start of file." },
        { "aiff.wav", aiff.bytes, "RiffWav: RIFF chunk header not found at start of file." },
        { "avi.wav", notWave.bytes, "RiffWav: WAVE chunk header not found at start of file + 8." },
    };
    for (const auto& c : cases)
    {
        ScopedDspLog log;
        auto wav = MakeRef<VRiffWav>();
        const auto path = writeFile (c.name, c.bytes);
        EXPECT_FALSE (wav->Load (path.c_str())) << c.name;
        EXPECT_EQ (wav->GetError(), VRiffFile::kErrBadFile) << c.name;
        EXPECT_TRUE (log->contains (c.message)) << c.name;
        EXPECT_FALSE (wav->IsInit());
    }
    auto missing = MakeRef<VRiffWav>();
    EXPECT_FALSE (missing->Load ("/nonexistent/folder/x.wav"));
    EXPECT_EQ (missing->GetError(), VRiffFile::kErrOpen);
    // An object whose load failed was never successfully loaded: nothing to save.
    EXPECT_FALSE (missing->Save (writeFile ("never.wav", {}).c_str()));
    EXPECT_EQ (missing->GetError(), VRiffFile::kErrNotInit);
}

TEST (RiffWav, ReadsFormatVariants)
{
    // Without "fmt ": mono 16-bit 44100 Hz, frames = data length / 2.
    auto noFmt = MakeRef<VRiffWav>();
    ASSERT_TRUE (noFmt->Load (writeFile ("nofmt.wav", riffOf ({ { "data", std::vector<unsigned char> (10, 1) } })).c_str()));
    EXPECT_EQ (noFmt->GetChannelCount(), 1u);
    EXPECT_EQ (noFmt->GetBitDepth(), 16u);
    EXPECT_FLOAT_EQ (noFmt->GetSampleRate(), 44100.0f);
    EXPECT_EQ (noFmt->GetAudioBuffer()->GetFrameCount(), 5u);

    // An extensible "fmt " of 40 bytes: the first 18 read, the tag kept, integer samples.
    auto ext = fmtPayload (65534, 2, 44100, 16, 4, 40);
    ext[16] = 22;
    auto extensible = MakeRef<VRiffWav>();
    ASSERT_TRUE (extensible->Load (
        writeFile ("ext.wav", riffOf ({ { "fmt ", ext }, { "data", std::vector<unsigned char> (8, 0) } })).c_str()));
    ASSERT_NE (extensible->GetFormatRecord(), nullptr);
    EXPECT_EQ (extensible->GetFormatRecord()->formatTag, 65534);
    EXPECT_EQ (extensible->GetFormatRecord()->extensionSize, 22);
    EXPECT_EQ (extensible->GetAudioBuffer()->GetFormat(), VAudioBuffer::kAudioFormatInteger);
    EXPECT_EQ (extensible->GetAudioBuffer()->GetFrameCount(), 2u);

    auto plain = MakeRef<VRiffWav>();
    ASSERT_TRUE (plain->Load (writeFile ("fmt16.wav", makeWave (1, 1, 8000, 16, { 0, 0 })).c_str()));
    EXPECT_EQ (plain->GetFormatRecord()->extensionSize, 0);
}

TEST (RiffWav, RefusesMalformedFormatChunks)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> fmt;
    };
    const Case cases[] = {
        { "short_fmt.wav", std::vector<unsigned char> (15, 1) },
        { "align0.wav", fmtPayload (1, 2, 44100, 16, 0) },
        { "chans0.wav", fmtPayload (1, 0, 44100, 16, 0) },
        { "bits4.wav", fmtPayload (1, 2, 44100, 4, 1) },
        { "bits0.wav", fmtPayload (1, 1, 44100, 0, 0) },
        { "inconsistent.wav", fmtPayload (1, 2, 44100, 16, 3) },
    };
    for (const auto& c : cases)
    {
        auto wav = MakeRef<VRiffWav>();
        const auto path = writeFile (c.name, riffOf ({ { "fmt ", c.fmt }, { "data", std::vector<unsigned char> (64, 7) } }));
        EXPECT_FALSE (wav->Load (path.c_str())) << c.name;
        EXPECT_EQ (wav->GetError(), VRiffFile::kErrBadFile) << c.name;
    }
}

TEST (RiffWav, EmptyDataAndHeaderOnlyParse)
{
    const auto fmt = fmtPayload (1, 2, 44100, 16, 4);
    auto empty = MakeRef<VRiffWav>();
    EXPECT_FALSE (empty->Load (writeFile ("empty_data.wav", riffOf ({ { "fmt ", fmt }, { "data", {} } })).c_str()));
    EXPECT_EQ (empty->GetError(), VRiffFile::kErrNoFrames);
    auto none = MakeRef<VRiffWav>();
    EXPECT_FALSE (none->Load (writeFile ("no_data.wav", riffOf ({ { "fmt ", fmt } })).c_str()));
    EXPECT_EQ (none->GetError(), VRiffFile::kErrNoFrames);

    // Header only: the format and the frame count, no samples, no error.
    for (const auto& [name, frames] : { std::pair<const char*, std::uint32_t> { "hdr_empty.wav", 0u }, { "hdr_ten.wav", 10u } })
    {
        auto wav = MakeRef<VRiffWav>();
        const auto path = writeFile (name, riffOf ({ { "fmt ", fmt }, { "data", std::vector<unsigned char> (frames * 4, 3) } }));
        ASSERT_TRUE (wav->Open (path.c_str(), VFoundation::VAIFile::kRead));
        EXPECT_TRUE (wav->Serialize_Load (wav->GetFile(), true)) << name;
        EXPECT_EQ (wav->GetFrameCount(), frames);
        EXPECT_EQ (wav->GetAudioBuffer(), nullptr);
        EXPECT_EQ (wav->GetChannelCount(), 2u);
        wav->Close();
    }
}

TEST (RiffWav, KeepsUninterpretedChunksAndDropsTheRest)
{
    ByteWriter cue;
    cue.u32 (1).u32 (1).u32 (7).tag ("data").u32 (0).u32 (0).u32 (0);
    ByteWriter info;
    info.tag ("INFO").tag ("INAM").u32 (5).raw ("Kick\0", 5).bytes.push_back (0);
    info.tag ("IXYZ").u32 (2).raw ("zz", 2);
    info.tag ("ISFT").u32 (4).raw ("tool", 4);
    const std::vector<unsigned char> fact = { 9, 0, 0, 0 };
    const auto path = writeFile ("kept.wav", riffOf ({ { "fact", fact },
                                                       { "fmt ", fmtPayload (1, 1, 22050, 16, 2) },
                                                       { "LIST", info.bytes },
                                                       { "cue ", cue.bytes },
                                                       { "smpl", std::vector<unsigned char> (36, 0) },
                                                       { "bext", { 1, 2, 3 } },
                                                       { "data", std::vector<unsigned char> (18, 5) } }));
    auto wav = MakeRef<VRiffWav>();
    ASSERT_TRUE (wav->Load (path.c_str()));
    ASSERT_NE (wav->GetInfoTextElement (VRiffWav::kInfoName), nullptr);
    EXPECT_STREQ (wav->GetInfoTextElement (VRiffWav::kInfoName)->CString(), "Kick");
    EXPECT_STREQ (wav->GetInfoTextElement (VRiffWav::kInfoSoftware)->CString(), "tool");
    ASSERT_EQ (wav->GetCuePoints().size(), 1u);
    EXPECT_EQ (wav->GetCuePoints()[0].identifier, 1u);
    EXPECT_EQ (wav->GetCuePoints()[0].position, 7u);
    EXPECT_EQ (wav->GetExtraChunks().Count(), 2);

    // A second load into the same object starts clean.
    ASSERT_TRUE (wav->Load (path.c_str()));
    EXPECT_EQ (wav->GetExtraChunks().Count(), 2);
    EXPECT_EQ (wav->GetCuePoints().size(), 1u);

    const auto out = writeFile ("kept_out.wav", {});
    ASSERT_TRUE (wav->Save (out.c_str()));
    const auto b = readFile (out);
    EXPECT_EQ (chunkTags (b), (std::vector<std::string> { "fmt ", "fact", "bext", "data" }));
    auto back = MakeRef<VRiffWav>();
    ASSERT_TRUE (back->Load (out.c_str()));
    EXPECT_EQ (back->GetAudioBuffer()->GetFrameCount(), 9u);
    EXPECT_EQ (back->GetInfoTextElement (VRiffWav::kInfoName), nullptr);
}

TEST (RiffWav, RefusesChunksThatOverrunOrLie)
{
    const auto fmt = fmtPayload (1, 1, 44100, 16, 2);
    {
        // An uninterpreted chunk that runs past the end of the file.
        auto bytes = riffOf ({ { "fmt ", fmt }, { "junk", std::vector<unsigned char> (4, 0) } });
        bytes[bytes.size() - 8 + 2] = 0xff; // its length becomes 0xffff0004
        bytes[bytes.size() - 8 + 3] = 0xff;
        ScopedDspLog log;
        auto wav = MakeRef<VRiffWav>();
        EXPECT_FALSE (wav->Load (writeFile ("overrun.wav", bytes).c_str()));
        EXPECT_EQ (wav->GetError(), VRiffFile::kErrBadFile);
        EXPECT_EQ (wav->GetExtraChunks().Count(), 0);
        EXPECT_TRUE (log->contains ("beyond end of file"));
        EXPECT_TRUE (log->contains ("Exception when loading a RIFF wav!"));
    }
    for (const char* tag : { "cue ", "plst" })
    {
        // Counts whose byte size wraps around 32 bits.
        ByteWriter lying;
        lying.u32 (0x0AAAAAABu).u32 (0).u32 (0);
        auto wav = MakeRef<VRiffWav>();
        const auto path = writeFile ("lying.wav", riffOf ({ { "fmt ", fmt }, { tag, lying.bytes }, { "data", { 0, 0 } } }));
        EXPECT_FALSE (wav->Load (path.c_str())) << tag;
        EXPECT_EQ (wav->GetError(), VRiffFile::kErrBadFile) << tag;
    }
    for (const auto& [tag, count] : { std::pair<const char*, std::uint32_t> { "cue ", 0x0AAAAAA0u }, { "plst", 0x15555550u } })
    {
        // A chunk at the end of a 70-byte file claims 0xFFFFFF0C bytes, and a
        // count that fits that claim: gigabytes of points the file does not hold.
        ByteWriter lying;
        lying.u32 (count).u32 (0).u32 (0).u32 (0);
        auto bytes = riffOf ({ { "fmt ", fmt }, { "data", { 0, 0 } }, { tag, lying.bytes } });
        ASSERT_EQ (bytes.size(), 70u);
        const size_t lengthAt = bytes.size() - lying.bytes.size() - 4;
        bytes[lengthAt] = 0x0c;
        bytes[lengthAt + 1] = bytes[lengthAt + 2] = bytes[lengthAt + 3] = 0xff;
        auto wav = MakeRef<VRiffWav>();
        EXPECT_FALSE (wav->Load (writeFile ("claims.wav", bytes).c_str())) << tag;
        EXPECT_EQ (wav->GetError(), VRiffFile::kErrBadFile) << tag;
        EXPECT_TRUE (wav->GetCuePoints().empty()) << tag;
    }
    {
        // A data chunk that claims more than the file holds gives what is there.
        auto bytes = riffOf ({ { "fmt ", fmt }, { "data", std::vector<unsigned char> (8, 1) } });
        bytes[bytes.size() - 8 - 4 + 3] = 0x7f; // length 0x7f000008
        auto wav = MakeRef<VRiffWav>();
        ASSERT_TRUE (wav->Load (writeFile ("bigdata.wav", bytes).c_str()));
        EXPECT_EQ (wav->GetAudioBuffer()->GetFrameCount(), 4u);
        EXPECT_LE (wav->GetLengthInBytes(), 8u);
    }
}

TEST (RiffWav, SavesFrameRangesAndRefusesWhatItCannotWrite)
{
    const auto in = writeFile ("range_in.wav", makeWave (1, 2, 44100, 16, sixteenBitStereo (50)));
    auto wav = MakeRef<VRiffWav>();
    ASSERT_TRUE (wav->Load (in.c_str()));
    const auto out = writeFile ("range_out.wav", {});
    ASSERT_TRUE (wav->Save (out.c_str(), 10, 20));
    const auto b = readFile (out);
    EXPECT_EQ (chunkTags (b), (std::vector<std::string> { "fmt ", "data" }));
    EXPECT_EQ (le32 (b, 42), 40u);
    const auto src = sixteenBitStereo (50);
    EXPECT_EQ (0, std::memcmp (b.data() + 46, src.data() + 40, 40));
    EXPECT_EQ (wav->GetAudioBuffer()->GetFrameCount(), 50u); // the held samples are untouched

    EXPECT_FALSE (wav->Save (out.c_str(), 20, 10));
    EXPECT_FALSE (wav->Save (out.c_str(), 40, 60));

    // Float samples widened to 64 bits: RIFF and "fmt " but no "data", error 267.
    const float values[] = { 0.5f, -0.5f };
    std::vector<unsigned char> data (sizeof (values));
    std::memcpy (data.data(), values, sizeof (values));
    auto f = MakeRef<VRiffWav>();
    ASSERT_TRUE (f->LoadFromFile (writeFile ("f32.wav", makeWave (3, 1, 44100, 32, data)).c_str(),
                                  VAudioBuffer::kAudioFormatFloat, 64));
    EXPECT_EQ (f->GetBitDepth(), 64u);
    const auto out64 = writeFile ("f64.wav", {});
    EXPECT_FALSE (f->Save (out64.c_str()));
    EXPECT_EQ (f->GetError(), VRiffFile::kErrNoFrames);
    EXPECT_EQ (chunkTags (readFile (out64)), (std::vector<std::string> { "fmt " }));
}

TEST (RiffWav, ConvertsOnSaveAndLoadOrRefuses)
{
    const float values[] = { 0.5f, -1.0f, 1.0f, 0.0f };
    std::vector<unsigned char> data (sizeof (values));
    std::memcpy (data.data(), values, sizeof (values));
    auto f = MakeRef<VRiffWav>();
    ASSERT_TRUE (f->Load (writeFile ("conv_f32.wav", makeWave (3, 2, 44100, 32, data)).c_str()));
    const auto out16 = writeFile ("conv_16.wav", {});
    ASSERT_TRUE (f->SaveToFile (out16.c_str(), VAudioBuffer::kAudioFormatInteger, 16));
    EXPECT_EQ (f->GetBitDepth(), 32u); // the held buffer is back
    const auto b = readFile (out16);
    EXPECT_EQ (le16 (b, 20), 1);
    EXPECT_EQ (le16 (b, 34), 16);
    EXPECT_EQ (static_cast<std::int16_t> (le16 (b, 46)), 16383);
    EXPECT_EQ (static_cast<std::int16_t> (le16 (b, 48)), -32767);

    // Integer samples cannot become floats: refused, never written as silence.
    auto i16 = MakeRef<VRiffWav>();
    const auto in16 = writeFile ("conv_i16.wav", makeWave (1, 1, 44100, 16, { 1, 2, 3, 4 }));
    ASSERT_TRUE (i16->Load (in16.c_str()));
    EXPECT_FALSE (i16->SaveToFile (writeFile ("conv_refused.wav", {}).c_str(), VAudioBuffer::kAudioFormatFloat, 32));
    auto i16b = MakeRef<VRiffWav>();
    EXPECT_FALSE (i16b->LoadFromFile (in16.c_str(), VAudioBuffer::kAudioFormatFloat, 32));
    EXPECT_EQ (i16b->GetBitDepth(), 16u);
}
