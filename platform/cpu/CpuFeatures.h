#pragma once

#include <cstdint>

namespace kavi::platform::cpu
{
/** What the processor and the operating system offer. A flag that cannot be
    determined is false; a size that cannot be determined is 0. */
struct Features
{
    bool fpu = false, mmx = false, sse = false, sse2 = false, sse3 = false, ssse3 = false;
    bool sse41 = false, sse42 = false, aes = false;
    bool avx = false;   // the processor has AVX and the OS saves the YMM state
    bool avx2 = false;  // AVX2, only counted together with avx
    bool fma = false;   // FMA3, only counted together with avx2
    std::uint64_t l1InstructionCacheSize = 0, l2CacheSize = 0, l3CacheSize = 0, busFrequency = 0;
    std::int32_t cpuType = 0, cpuSubType = 0;
};

/** Asks the processor (CPUID) and the operating system (XGETBV) once per call,
    unless a features override is installed, which is returned instead. */
Features queryFeatures();

/** Replaces what queryFeatures() reports (tests); pass nullptr to remove. */
void setFeaturesOverride (const Features* features);

/** A process-wide SIMD level that the probe reports instead of the detected
    one; 0 means no override. */
void setLevelOverride (int level);
int getLevelOverride();
} // namespace kavi::platform::cpu
