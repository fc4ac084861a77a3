#pragma once

#include "foundation/VString.h"

#include <cstdint>

namespace VFoundation
{
/** Processor-feature probe: filled once at library start. */
class VCPUInfo
{
public:
    enum CPUFeatureLevel
    {
        kSSE2 = 1,
        kSSE41 = 2,
        kAVX = 3,
        kAVX_FMA = 4,
        kNone = 999
    };

    static void InitializeClass();

    /** 4 with FMA; else 3 (SSE4.1 and AVX) or 2 (SSE4.1); else 1 (SSE2); else
        999. A level override (see SetSIMDSupportOverride) wins. */
    static int GetSIMDSupport();

    /** Makes GetSIMDSupport report `level` in the whole process (tests, and
        forcing a lower level); 0 removes the override. */
    static void SetSIMDSupportOverride (int level);

    static bool ms_bHasFPU, ms_bHasMMX, ms_bHasSSE, ms_bHasSSE2, ms_bHasSSE3, ms_bHasSSE3_Supp;
    static bool ms_bHasSSE4_1, ms_bHasSSE4_2, ms_bHasAES, ms_bHasAVX, ms_bHasFMA;
    static std::uint64_t ms_cacheSizeL1, ms_cacheSizeL2, ms_cacheSizeL3, ms_busFrequency;
    static std::int32_t ms_cpuType, ms_cpuSubType;
    static bool ms_bHasHyperThreading;
};

/** Host byte order and byte reversal. */
struct VHostArchitecture
{
    static bool IsHostBigEndian() { return false; }
    static bool IsHostLittleEndian() { return true; }
    static void Swap2Bytes (unsigned char* p);
    static void Swap4Bytes (unsigned char* p);
    static void Swap8Bytes (unsigned char* p);
    /** A new string naming the system's applications folder. */
    static VString* GetProgramFilesFolder();
};
} // namespace VFoundation
