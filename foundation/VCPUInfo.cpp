#include "foundation/VCPUInfo.h"

#include "platform/cpu/CpuFeatures.h"

#include <algorithm>

namespace VFoundation
{
bool VCPUInfo::ms_bHasFPU = false;
bool VCPUInfo::ms_bHasMMX = false;
bool VCPUInfo::ms_bHasSSE = false;
bool VCPUInfo::ms_bHasSSE2 = false;
bool VCPUInfo::ms_bHasSSE3 = false;
bool VCPUInfo::ms_bHasSSE3_Supp = false;
bool VCPUInfo::ms_bHasSSE4_1 = false;
bool VCPUInfo::ms_bHasSSE4_2 = false;
bool VCPUInfo::ms_bHasAES = false;
bool VCPUInfo::ms_bHasAVX = false;
bool VCPUInfo::ms_bHasFMA = false;
std::uint64_t VCPUInfo::ms_cacheSizeL1 = 0;
std::uint64_t VCPUInfo::ms_cacheSizeL2 = 0;
std::uint64_t VCPUInfo::ms_cacheSizeL3 = 0;
std::uint64_t VCPUInfo::ms_busFrequency = 0;
std::int32_t VCPUInfo::ms_cpuType = 0;
std::int32_t VCPUInfo::ms_cpuSubType = 0;
bool VCPUInfo::ms_bHasHyperThreading = false;

void VCPUInfo::InitializeClass()
{
    const auto f = kavi::platform::cpu::queryFeatures();
    ms_bHasFPU = f.fpu;
    ms_bHasMMX = f.mmx;
    ms_bHasSSE = f.sse;
    ms_bHasSSE2 = f.sse2;
    ms_bHasSSE3 = f.sse3;
    ms_bHasSSE3_Supp = f.ssse3;
    ms_bHasSSE4_1 = f.sse41;
    ms_bHasSSE4_2 = f.sse42;
    ms_bHasAES = f.aes;
    ms_bHasAVX = f.avx;
    // The FMA level runs AVX2 code: claim it only with AVX2 present.
    ms_bHasFMA = f.fma && f.avx2 && f.avx;
    ms_cacheSizeL1 = f.l1InstructionCacheSize;
    ms_cacheSizeL2 = f.l2CacheSize;
    ms_cacheSizeL3 = f.l3CacheSize;
    ms_busFrequency = f.busFrequency;
    ms_cpuType = f.cpuType;
    ms_cpuSubType = f.cpuSubType;
    ms_bHasHyperThreading = false;
}

int VCPUInfo::GetSIMDSupport()
{
    if (const int forced = kavi::platform::cpu::getLevelOverride(); forced != 0)
        return forced;
    if (ms_bHasFMA)
        return kAVX_FMA;
    if (ms_bHasSSE4_1)
        return ms_bHasAVX ? kAVX : kSSE41;
    if (ms_bHasSSE2)
        return kSSE2;
    return kNone;
}

void VCPUInfo::SetSIMDSupportOverride (int level) { kavi::platform::cpu::setLevelOverride (level); }

void VHostArchitecture::Swap2Bytes (unsigned char* p) { std::swap (p[0], p[1]); }

void VHostArchitecture::Swap4Bytes (unsigned char* p)
{
    std::swap (p[0], p[3]);
    std::swap (p[1], p[2]);
}

void VHostArchitecture::Swap8Bytes (unsigned char* p) { std::reverse (p, p + 8); }

VString* VHostArchitecture::GetProgramFilesFolder() { return VString::NewString ("/opt"); }
} // namespace VFoundation
