#include "FoundationTestSupport.h"

#include "foundation/VCPUInfo.h"
#include "platform/cpu/CpuFeatures.h"

using namespace VFoundation;

namespace
{
struct FlagCase
{
    bool fma, avx, sse41, sse2;
    int level;
};

class CpuProbe : public ::testing::Test
{
protected:
    void TearDown() override
    {
        kavi::platform::cpu::setFeaturesOverride (nullptr);
        VCPUInfo::SetSIMDSupportOverride (0);
        VCPUInfo::InitializeClass();
    }
};
} // namespace

TEST_F (CpuProbe, LevelIsDecidedFromFmaThenSse41AndAvxThenSse2)
{
    const FlagCase cases[] = {
        { true, false, false, false, 4 },  // FMA alone decides
        { false, true, false, true, 1 },   // AVX counts only with SSE4.1
        { false, false, true, true, 2 },
        { false, true, true, true, 3 },
        { false, false, false, true, 1 },
        { false, false, false, false, 999 },
    };
    for (const auto& c : cases)
    {
        VCPUInfo::ms_bHasFMA = c.fma;
        VCPUInfo::ms_bHasAVX = c.avx;
        VCPUInfo::ms_bHasSSE4_1 = c.sse41;
        VCPUInfo::ms_bHasSSE2 = c.sse2;
        EXPECT_EQ (VCPUInfo::GetSIMDSupport(), c.level) << c.fma << c.avx << c.sse41 << c.sse2;
    }
}

TEST_F (CpuProbe, FmaLevelNeedsAvx2AndOsSupportedAvx)
{
    kavi::platform::cpu::Features f;
    f.sse2 = f.sse41 = true;
    f.avx = true;
    f.fma = true;
    f.avx2 = false;  // FMA3 without AVX2 must not reach the FMA level
    kavi::platform::cpu::setFeaturesOverride (&f);
    VCPUInfo::InitializeClass();
    EXPECT_FALSE (VCPUInfo::ms_bHasFMA);
    EXPECT_EQ (VCPUInfo::GetSIMDSupport(), 3);

    f.avx2 = true;
    kavi::platform::cpu::setFeaturesOverride (&f);
    VCPUInfo::InitializeClass();
    EXPECT_EQ (VCPUInfo::GetSIMDSupport(), 4);

    f = {};  // a query that fails leaves every flag false
    kavi::platform::cpu::setFeaturesOverride (&f);
    VCPUInfo::ms_bHasSSE2 = true;
    VCPUInfo::InitializeClass();
    EXPECT_FALSE (VCPUInfo::ms_bHasSSE2);
    EXPECT_FALSE (VCPUInfo::ms_bHasHyperThreading);
    EXPECT_EQ (VCPUInfo::GetSIMDSupport(), 999);
}

TEST_F (CpuProbe, ProcessWideOverrideIsReportedAndRealProbeIsConsistent)
{
    VCPUInfo::InitializeClass();
    const int detected = VCPUInfo::GetSIMDSupport();
#if defined(__x86_64__)
    EXPECT_TRUE (VCPUInfo::ms_bHasSSE2);
    EXPECT_NE (detected, 999);
#endif
    if (VCPUInfo::ms_bHasFMA)
    {
        EXPECT_TRUE (VCPUInfo::ms_bHasAVX);
    }

    VCPUInfo::SetSIMDSupportOverride (2);
    EXPECT_EQ (VCPUInfo::GetSIMDSupport(), 2);
    VCPUInfo::SetSIMDSupportOverride (0);
    EXPECT_EQ (VCPUInfo::GetSIMDSupport(), detected);
}

TEST (HostArchitecture, ByteReversal)
{
    unsigned char two[] = { 1, 2 };
    unsigned char four[] = { 1, 2, 3, 4 };
    unsigned char eight[] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    VHostArchitecture::Swap2Bytes (two);
    VHostArchitecture::Swap4Bytes (four);
    VHostArchitecture::Swap8Bytes (eight);
    EXPECT_EQ (two[0], 2);
    EXPECT_EQ (std::vector<int> (four, four + 4), (std::vector<int> { 4, 3, 2, 1 }));
    EXPECT_EQ (std::vector<int> (eight, eight + 8), (std::vector<int> { 8, 7, 6, 5, 4, 3, 2, 1 }));
    EXPECT_TRUE (VHostArchitecture::IsHostLittleEndian());
    EXPECT_FALSE (VHostArchitecture::IsHostBigEndian());
}
