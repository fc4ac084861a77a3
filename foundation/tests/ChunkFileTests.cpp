#include "FoundationTestSupport.h"

#include "foundation/VAIFile.h"
#include "foundation/VData.h"
#include "foundation/VGeometry.h"
#include "foundation/VPath.h"
#include "foundation/VValue.h"

#include "tests/support/TestEnvironment.h"

#include <fstream>
#include <iterator>
#include <vector>

using namespace VFoundation;

namespace
{
class ChunkFile : public kavi::test::FoundationTest
{
protected:
    std::string path (const char* name) { return folder.getChildFile (name).getFullPathName().toStdString(); }

    static std::vector<unsigned char> bytesOf (const std::string& p)
    {
        std::ifstream in (p, std::ios::binary);
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

    static void writeBytes (const std::string& p, const std::vector<unsigned char>& bytes)
    {
        std::ofstream out (p, std::ios::binary);
        out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    }

    /** RIFF/WAVE, fmt (16 bytes), data (3 bytes), closed in nested order. */
    void writeExample (const std::string& p, int mode)
    {
        VAIFile f;
        ASSERT_TRUE (f.Open (p.c_str(), mode));
        EXPECT_TRUE (f.OpenChunk ("RIFF"));
        EXPECT_TRUE (f.Write ("WAVE", 4));
        EXPECT_TRUE (f.OpenChunk ("fmt "));
        const unsigned char fmt[16] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
        EXPECT_TRUE (f.Write (fmt, 16));
        EXPECT_TRUE (f.CloseChunk());
        EXPECT_TRUE (f.OpenChunk (0x64617461u));
        EXPECT_TRUE (f.Write ("xyz", 3));
        EXPECT_TRUE (f.CloseChunk());
        EXPECT_TRUE (f.CloseChunk());
        EXPECT_TRUE (f.Close());
    }

    juce::File folder = kavi::test::makeScratchFolder ("chunkfile");
};
} // namespace

TEST_F (ChunkFile, PaddedLittleEndianExampleHasTheExactBytesAndReadsBack)
{
    const auto p = path ("a.wav");
    writeExample (p, 0x1E);
    const auto bytes = bytesOf (p);
    std::vector<unsigned char> expected = { 'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E',
                                            'f', 'm', 't', ' ', 16, 0, 0, 0 };
    for (unsigned char i = 1; i <= 16; ++i)
        expected.push_back (i);
    for (unsigned char c : { 'd', 'a', 't', 'a' })
        expected.push_back (c);
    for (int c : { 3, 0, 0, 0, int ('x'), int ('y'), int ('z'), 0 })
        expected.push_back (c);
    EXPECT_EQ (bytes, expected);

    VAIFile f;
    ASSERT_TRUE (f.Open (p.c_str(), 0x1D));
    unsigned tag = 0, length = 0;
    ASSERT_TRUE (f.ReadChunkHeader (&tag, &length));
    EXPECT_EQ (tag, 0x52494646u);
    EXPECT_EQ (length, 40u);
    char wave[4];
    EXPECT_TRUE (f.Read (wave, 4));
    ASSERT_TRUE (f.ReadChunkHeader (&tag, &length));
    EXPECT_EQ (tag, 0x666D7420u);
    EXPECT_EQ (length, 16u);
    EXPECT_TRUE (f.CloseChunk());  // skips the unread 16 bytes
    ASSERT_TRUE (f.ReadChunkHeader (&tag, &length));
    EXPECT_EQ (tag, 0x64617461u);
    EXPECT_EQ (length, 3u);
    EXPECT_TRUE (f.CloseChunk());
    EXPECT_EQ (f.ChunkRemaining(), 0);  // pad byte skipped and counted
    EXPECT_EQ (f.GetDepth(), 1u);
}

TEST_F (ChunkFile, UnpaddedAndBigEndianForms)
{
    const auto p = path ("b.bin");
    writeExample (p, 0x0A);
    auto bytes = bytesOf (p);
    ASSERT_EQ (bytes.size(), 47u);
    EXPECT_EQ (bytes[4], 39);

    writeExample (p, 0x02);
    bytes = bytesOf (p);
    ASSERT_EQ (bytes.size(), 47u);
    EXPECT_EQ (std::vector<unsigned char> (bytes.begin(), bytes.begin() + 8),
               (std::vector<unsigned char> { 'R', 'I', 'F', 'F', 0, 0, 0, 39 }));
}

TEST_F (ChunkFile, BoundedReadsNeverCrossTheChunkEnd)
{
    const auto p = path ("c.bin");
    writeBytes (p, { 'T', 'E', 'S', 'T', 3, 0, 0, 0, 1, 2, 3, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0x11, 0x22 });
    VAIFile f;
    ASSERT_TRUE (f.Open (p.c_str(), 0x0D));
    unsigned tag, length;
    ASSERT_TRUE (f.ReadChunkHeader (&tag, &length));

    int i = 99;
    f >> i;  // 3 bytes left: nothing read
    EXPECT_EQ (i, 0);
    EXPECT_EQ (f.ChunkRemaining(), 3);
    long long ll = 99;
    f >> ll;  // 64-bit reads are bounded too
    EXPECT_EQ (ll, 0);
    EXPECT_EQ (f.ChunkRemaining(), 3);

    unsigned char buffer[10];
    std::memset (buffer, 0x55, sizeof (buffer));
    EXPECT_FALSE (f.Read (buffer, 10));  // shortened: the caller learns it
    EXPECT_EQ (buffer[0], 1);
    EXPECT_EQ (buffer[2], 3);
    for (int k = 3; k < 10; ++k)
        EXPECT_EQ (buffer[k], 0) << k;
    EXPECT_EQ (f.ChunkRemaining(), 0);
}

TEST_F (ChunkFile, StringsAndBooleans)
{
    const auto p = path ("s.bin");
    {
        VAIFile f;
        ASSERT_TRUE (f.Open (p.c_str(), 0x0A));
        VString empty (""), abc ("abc");
        f << empty << abc;
    }
    EXPECT_EQ (bytesOf (p), (std::vector<unsigned char> { 1, 0, 0, 4, 0, 'a', 'b', 'c', 0 }));

    // A chunk whose string length runs past its end, then bool bytes.
    writeBytes (p, { 'S', 'T', 'R', ' ', 6, 0, 0, 0, 9, 0, 'a', 'b', 0x80, 0x01, 'B', 'O', 'O', 'L', 2, 0, 0, 0,
                     0x80, 0x01 });
    VAIFile f;
    ASSERT_TRUE (f.Open (p.c_str(), 0x0D));
    unsigned tag, length;
    ASSERT_TRUE (f.ReadChunkHeader (&tag, &length));
    VString s ("unchanged");
    f >> s;
    EXPECT_STREQ (s.CString(), "");
    EXPECT_TRUE (f.CloseChunk());
    ASSERT_TRUE (f.ReadChunkHeader (&tag, &length));
    bool b1 = true, b2 = false;
    f >> b1 >> b2;
    EXPECT_FALSE (b1);
    EXPECT_TRUE (b2);
    VString none ("x");
    f >> none;  // nothing left in the chunk
    EXPECT_STREQ (none.CString(), "");
}

TEST_F (ChunkFile, OpenCloseErrorsAndNestingLimit)
{
    VAIFile f;
    EXPECT_FALSE (f.Open (nullptr, 1));
    EXPECT_EQ (f.GetError(), 7);
    EXPECT_FALSE (f.Open ("", 1));
    EXPECT_EQ (f.GetError(), 1);
    EXPECT_FALSE (f.Close());
    EXPECT_EQ (f.GetError(), 6);
    EXPECT_EQ (f.GetPos(), 0xffffffffu);

    const auto p = path ("deep.bin");
    ASSERT_TRUE (f.Open (p.c_str(), 0x02));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE (f.OpenChunk ("NEST")) << i;
    EXPECT_FALSE (f.OpenChunk ("NEST"));
    EXPECT_EQ (f.GetError(), 8);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE (f.CloseChunk());
    EXPECT_FALSE (f.CloseChunk());
    EXPECT_EQ (f.GetError(), 9);
    EXPECT_TRUE (f.Close());

    // Reading refuses a seventeenth open chunk as well.
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 17; ++i)
        for (int c : { int ('N'), int ('E'), int ('S'), int ('T'), 0, 0, 0, 0 })
            bytes.push_back (static_cast<unsigned char> (c));
    writeBytes (p, bytes);
    ASSERT_TRUE (f.Open (p.c_str(), 0x01));
    unsigned tag, length;
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE (f.ReadChunkHeader (&tag, &length));
    EXPECT_FALSE (f.ReadChunkHeader (&tag, &length));
    EXPECT_EQ (f.GetError(), 8);
}

TEST_F (ChunkFile, UnreadHeaderRestoresPositionAndDepth)
{
    const auto p = path ("u.wav");
    writeExample (p, 0x1E);
    VAIFile f;
    ASSERT_TRUE (f.Open (p.c_str(), 0x1D));
    const auto before = f.GetPos();
    unsigned tag, length;
    ASSERT_TRUE (f.ReadChunkHeader (&tag, &length));
    EXPECT_TRUE (f.UnreadHeader());
    EXPECT_EQ (f.GetPos(), before);
    EXPECT_EQ (f.GetDepth(), 0u);
    EXPECT_EQ (f.GetFileLength(), 48);
}

TEST_F (ChunkFile, ObjectsRoundTripThroughTheirChunkForms)
{
    const auto p = path ("objects.bin");
    {
        VAIFile f;
        ASSERT_TRUE (f.Open (p.c_str(), 0x0E));
        f.OpenChunk ("OBJS");
        VData data ("hello", 5);
        VValue value (42);
        VTimeRange range (1.5, 2.25);
        VRect rect (1, -2, 3, 4);
        f << data << value << range << rect;
        f.CloseChunk();
    }
    VAIFile f;
    ASSERT_TRUE (f.Open (p.c_str(), 0x0D));
    unsigned tag, length;
    ASSERT_TRUE (f.ReadChunkHeader (&tag, &length));
    VData data;
    VValue value;
    VTimeRange range;
    VRect rect;
    f >> data >> value >> range >> rect;
    ASSERT_EQ (data.Length(), 5u);
    EXPECT_EQ (std::memcmp (data.Bytes(), "hello", 5), 0);
    EXPECT_EQ (value.Value().Type(), SValue::kInt);
    EXPECT_EQ (value.Value().ValueAsInt(), 42);
    EXPECT_EQ (range.StartTime(), 1.5);
    EXPECT_EQ (range.Duration(), 2.25);
    EXPECT_TRUE (rect.IsEqual (VRect (1, -2, 3, 4)));
    EXPECT_EQ (f.ChunkRemaining(), 0);
}

TEST_F (ChunkFile, DataWithAnImpossibleLengthReadsAsEmpty)
{
    const auto p = path ("baddata.bin");
    writeBytes (p, { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f, 1, 2, 3 });
    VAIFile f;
    ASSERT_TRUE (f.Open (p.c_str(), 0x09));
    VData data (4ul);
    f >> data;
    EXPECT_EQ (data.Length(), 0u);
}
