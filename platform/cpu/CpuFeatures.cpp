#include "CpuFeatures.h"

#include <atomic>
#include <mutex>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
 #include <cpuid.h>
 #define KAVI_CPU_X86 1
#else
 #define KAVI_CPU_X86 0
#endif

namespace kavi::platform::cpu
{
namespace
{
std::mutex overrideLock;
bool hasFeaturesOverride = false;
Features featuresOverride;
std::atomic<int> levelOverride { 0 };

std::uint64_t sysconfSize (int name)
{
    const long v = ::sysconf (name);
    return v > 0 ? static_cast<std::uint64_t> (v) : 0;
}

#if KAVI_CPU_X86
std::uint64_t readXcr0()
{
    std::uint32_t eax = 0, edx = 0;
    __asm__ volatile ("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<std::uint64_t> (edx) << 32) | eax;
}

Features detect()
{
    Features f;
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid (0, &eax, &ebx, &ecx, &edx) == 0)
        return f;
    const unsigned int maxLeaf = eax;

    __get_cpuid (1, &eax, &ebx, &ecx, &edx);
    f.fpu = (edx & (1u << 0)) != 0;
    f.mmx = (edx & (1u << 23)) != 0;
    f.sse = (edx & (1u << 25)) != 0;
    f.sse2 = (edx & (1u << 26)) != 0;
    f.sse3 = (ecx & (1u << 0)) != 0;
    f.ssse3 = (ecx & (1u << 9)) != 0;
    f.sse41 = (ecx & (1u << 19)) != 0;
    f.sse42 = (ecx & (1u << 20)) != 0;
    f.aes = (ecx & (1u << 25)) != 0;

    const bool cpuFma = (ecx & (1u << 12)) != 0;
    const bool osxsave = (ecx & (1u << 27)) != 0;
    const bool cpuAvx = (ecx & (1u << 28)) != 0;

    // AVX is usable only when the OS saves both the XMM and the YMM state.
    const bool osSavesYmm = osxsave && ((readXcr0() & 0x6) == 0x6);
    f.avx = cpuAvx && osSavesYmm;

    if (maxLeaf >= 7)
    {
        unsigned int a7 = 0, b7 = 0, c7 = 0, d7 = 0;
        __cpuid_count (7, 0, a7, b7, c7, d7);
        f.avx2 = f.avx && (b7 & (1u << 5)) != 0;
    }
    // The FMA level runs AVX2 code, so FMA only counts when AVX2 is there.
    f.fma = f.avx2 && cpuFma;

    f.cpuType = 0x01000007;  // x86-64
    f.cpuSubType = 3;        // any x86-64
    return f;
}
#else
Features detect() { return {}; }
#endif
} // namespace

Features queryFeatures()
{
    {
        std::lock_guard<std::mutex> g (overrideLock);
        if (hasFeaturesOverride)
            return featuresOverride;
    }
    Features f = detect();
#ifdef _SC_LEVEL1_ICACHE_SIZE
    f.l1InstructionCacheSize = sysconfSize (_SC_LEVEL1_ICACHE_SIZE);
    f.l2CacheSize = sysconfSize (_SC_LEVEL2_CACHE_SIZE);
    f.l3CacheSize = sysconfSize (_SC_LEVEL3_CACHE_SIZE);
#endif
    return f;
}

void setFeaturesOverride (const Features* features)
{
    std::lock_guard<std::mutex> g (overrideLock);
    hasFeaturesOverride = features != nullptr;
    if (features != nullptr)
        featuresOverride = *features;
}

void setLevelOverride (int level) { levelOverride.store (level); }
int getLevelOverride() { return levelOverride.load(); }
} // namespace kavi::platform::cpu
