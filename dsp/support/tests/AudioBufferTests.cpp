#include "dsp/support/VAudioBuffer.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace VDSP;
using VFoundation::VData;
using VFoundation::VObjectRef;
using VFoundation::MakeRef;

namespace
{
bool allZero (const VData& d)
{
    for (unsigned long i = 0; i < d.Length(); ++i)
        if (d.Bytes()[i] != 0)
            return false;
    return true;
}

VObjectRef<VData> bytesOf (std::initializer_list<unsigned char> bytes)
{
    auto d = MakeRef<VData> (static_cast<unsigned long> (bytes.size()));
    std::memcpy (d->Bytes(), bytes.begin(), bytes.size());
    return d;
}

VObjectRef<VData> floatsLE (std::initializer_list<float> values)
{
    auto d = MakeRef<VData> (static_cast<unsigned long> (values.size() * 4));
    std::memcpy (d->Bytes(), values.begin(), values.size() * 4); // host is little-endian
    return d;
}
} // namespace

TEST (AudioBuffer, FreshBufferDefaultsAndInitSizesWithPadFrames)
{
    auto buffer = MakeRef<VAudioBuffer> (0u, 0u);
    EXPECT_EQ (buffer->GetFormat(), VAudioBuffer::kAudioFormatFloat);
    EXPECT_EQ (buffer->GetBitDepth(), 32u);
    EXPECT_EQ (buffer->GetFrameCount(), 0u);
    EXPECT_FLOAT_EQ (buffer->GetSampleRate(), 44100.0f);
    EXPECT_FALSE (buffer->IsInterleaved());

    ASSERT_TRUE (buffer->Init (VAudioBuffer::kAudioFormatInteger, 2, 1000, 48000.0f, 16, true, 4));
    ASSERT_NE (buffer->GetData(), nullptr);
    EXPECT_EQ (buffer->GetLengthInBytes(), 4032u);
    EXPECT_TRUE (allZero (*buffer->GetData()));

    // Fewer frames keep the longer byte buffer and zero all of it.
    std::memset (buffer->GetBytes(), 0x55, buffer->GetLengthInBytes());
    ASSERT_TRUE (buffer->Init (VAudioBuffer::kAudioFormatInteger, 1, 10, 48000.0f, 16, true, 0));
    EXPECT_EQ (buffer->GetLengthInBytes(), 4032u);
    EXPECT_TRUE (allZero (*buffer->GetData()));
    EXPECT_EQ (buffer->GetFrameCount(), 10u);

    // A byte count of 2^32 or more is refused with the fields unchanged.
    EXPECT_FALSE (buffer->Init (VAudioBuffer::kAudioFormatFloat, 65536, 65536, 44100.0f, 32, true, 0));
    EXPECT_EQ (buffer->GetChannelCount(), 1u);

    VObjectRef<VAudioBuffer> copy;
    copy.adopt (static_cast<VAudioBuffer*> (buffer->Copy()));
    EXPECT_EQ (copy->GetFrameCount(), 10u);
    EXPECT_EQ (copy->GetLengthInBytes(), 20u);
}

TEST (AudioBuffer, ConvertsFloatToIntegersWithClampAndSaturation)
{
    auto src = floatsLE ({ 0.5f, -1.5f, 1.0f });
    auto dst16 = MakeRef<VData> (6ul);
    ASSERT_TRUE (VAudioBuffer::ConvertData (dst16.get(), true, 16, VAudioBuffer::kAudioFormatInteger, src.get(), true,
                                            32, VAudioBuffer::kAudioFormatFloat));
    std::int16_t s16[3];
    std::memcpy (s16, dst16->Bytes(), 6);
    EXPECT_EQ (s16[0], 16383);
    EXPECT_EQ (s16[1], -32767);
    EXPECT_EQ (s16[2], 32767);

    auto dst32 = MakeRef<VData> (12ul);
    ASSERT_TRUE (VAudioBuffer::ConvertData (dst32.get(), true, 32, VAudioBuffer::kAudioFormatInteger, src.get(), true,
                                            32, VAudioBuffer::kAudioFormatFloat));
    std::int32_t s32[3];
    std::memcpy (s32, dst32->Bytes(), 12);
    EXPECT_EQ (s32[0], 1073741824);
    EXPECT_EQ (s32[1], -2147483647 - 1);
    EXPECT_EQ (s32[2], 2147483647);

    auto dst24 = MakeRef<VData> (9ul);
    ASSERT_TRUE (VAudioBuffer::ConvertData (dst24.get(), true, 24, VAudioBuffer::kAudioFormatInteger, src.get(), true,
                                            32, VAudioBuffer::kAudioFormatFloat));
    const unsigned char* b = dst24->Bytes();
    EXPECT_EQ (b[6] | (b[7] << 8) | (b[8] << 16), 0x7fffff); // +1.0 saturates
    EXPECT_EQ (b[3] | (b[4] << 8) | (b[5] << 16), 0x800000); // -1.0
}

TEST (AudioBuffer, ConvertsBetweenIntegerDepthsAndByteOrders)
{
    auto s24 = bytesOf ({ 0x56, 0x34, 0x12 }); // 0x123456 little-endian
    auto d32 = MakeRef<VData> (4ul);
    ASSERT_TRUE (VAudioBuffer::ConvertData (d32.get(), true, 32, VAudioBuffer::kAudioFormatInteger, s24.get(), true,
                                            24, VAudioBuffer::kAudioFormatInteger));
    std::uint32_t v32;
    std::memcpy (&v32, d32->Bytes(), 4);
    EXPECT_EQ (v32, 0x12345600u);

    auto d16 = MakeRef<VData> (2ul);
    ASSERT_TRUE (VAudioBuffer::ConvertData (d16.get(), false, 16, VAudioBuffer::kAudioFormatInteger, s24.get(), true,
                                            24, VAudioBuffer::kAudioFormatInteger));
    EXPECT_EQ (d16->Bytes()[0], 0x12); // big-endian destination
    EXPECT_EQ (d16->Bytes()[1], 0x34);

    auto s32 = bytesOf ({ 0x78, 0x56, 0x34, 0x12 });
    auto d24 = MakeRef<VData> (3ul);
    ASSERT_TRUE (VAudioBuffer::ConvertData (d24.get(), true, 24, VAudioBuffer::kAudioFormatInteger, s32.get(), true,
                                            32, VAudioBuffer::kAudioFormatInteger));
    EXPECT_EQ (d24->Bytes()[0], 0x56);
    EXPECT_EQ (d24->Bytes()[2], 0x12);

    auto f = floatsLE ({ 0.25f });
    auto fBE = MakeRef<VData> (4ul);
    ASSERT_TRUE (VAudioBuffer::ConvertData (fBE.get(), false, 32, VAudioBuffer::kAudioFormatFloat, f.get(), true, 32,
                                            VAudioBuffer::kAudioFormatFloat));
    EXPECT_EQ (fBE->Bytes()[0], f->Bytes()[3]);
    auto f64 = MakeRef<VData> (8ul);
    ASSERT_TRUE (VAudioBuffer::ConvertData (f64.get(), true, 64, VAudioBuffer::kAudioFormatFloat, f.get(), true, 32,
                                            VAudioBuffer::kAudioFormatFloat));
    double d;
    std::memcpy (&d, f64->Bytes(), 8);
    EXPECT_EQ (d, 0.25);
}

TEST (AudioBuffer, RefusedConversionsWriteNothing)
{
    struct Case
    {
        unsigned srcBits;
        VAudioBuffer::eAudioFormat srcFormat;
        unsigned dstBits;
        VAudioBuffer::eAudioFormat dstFormat;
        unsigned long dstLength;
    };
    const auto I = VAudioBuffer::kAudioFormatInteger;
    const auto F = VAudioBuffer::kAudioFormatFloat;
    const Case cases[] = {
        { 16, I, 32, F, 64 }, // integer to float
        { 8, I, 16, I, 64 },  // 8-bit in
        { 16, I, 8, I, 64 },  // 8-bit out
        { 16, I, 16, I, 64 }, // same depth
        { 32, F, 16, I, 3 },  // destination one sample short
        { 4, I, 16, I, 64 },  // sample size 0
    };
    auto src = bytesOf ({ 1, 2, 3, 4, 5, 6, 7, 8 });
    for (const auto& c : cases)
    {
        auto dst = MakeRef<VData> (c.dstLength);
        std::memset (dst->Bytes(), 0xAB, c.dstLength);
        EXPECT_FALSE (VAudioBuffer::ConvertData (dst.get(), true, c.dstBits, c.dstFormat, src.get(), true, c.srcBits,
                                                 c.srcFormat))
            << c.srcBits << " -> " << c.dstBits;
        EXPECT_EQ (dst->Bytes()[0], 0xAB);
    }
}
