// The vector-math policies per processor level: a few array loops of each
// level's entry points, every policy width side by side. Levels the processor
// lacks are skipped.

#include "dsp/voices/MathopsKernels.h"
#include "foundation/VCPUInfo.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr int kFloats = 4096;

struct Buffers
{
    Buffers()
    {
        for (auto** p : { &a, &b, &c, &out })
            *p = static_cast<float*> (std::aligned_alloc (64, kFloats * sizeof (float)));
        for (int i = 0; i < kFloats; ++i)
        {
            a[i] = 0.001f * static_cast<float> (i % 977) - 0.4f;
            b[i] = 1.0f + 0.0003f * static_cast<float> (i % 313);
            c[i] = 0.25f - 0.0001f * static_cast<float> (i % 101);
        }
    }
    ~Buffers()
    {
        for (float* p : { a, b, c, out })
            std::free (p);
    }
    float *a = nullptr, *b = nullptr, *c = nullptr, *out = nullptr;
};

enum class Loop { kMultiplyAdd, kPolynomial, kFloor, kDivide, kHorizontalSum, kNoise };

void runLoop (benchmark::State& state, int level, int setIndex, Loop loop)
{
    const VDSP::MathopsKernels* kernels = VDSP::GetMathopsKernelsForLevel (level);
    if (kernels == nullptr)
    {
        state.SkipWithError ("the processor lacks this level");
        return;
    }
    const VDSP::MathopsKernelSet& set = kernels->sets[setIndex];
    Buffers buf;
    alignas (64) std::uint32_t noiseState[32];
    for (int k = 0; k < 32; ++k)
        noiseState[k] = 0xfeedfaceu + static_cast<std::uint32_t> (k);

    for (auto _ : state)
    {
        switch (loop)
        {
            case Loop::kMultiplyAdd: set.multiplyAdd (buf.a, buf.b, buf.c, buf.out, kFloats); break;
            case Loop::kPolynomial: set.polynomial (buf.a, buf.out, kFloats); break;
            case Loop::kFloor: set.unary (VDSP::MathopsUnaryOp::kFloor, buf.a, buf.out, kFloats); break;
            case Loop::kDivide: set.binary (VDSP::MathopsBinaryOp::kDiv, buf.a, buf.b, buf.out, kFloats); break;
            case Loop::kHorizontalSum: set.horizontalSum (buf.a, buf.out, kFloats); break;
            case Loop::kNoise: set.noise (noiseState, buf.out, kFloats / set.lanes); break;
        }
        benchmark::DoNotOptimize (buf.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (static_cast<std::int64_t> (state.iterations()) * kFloats);
    state.SetLabel (std::string (kernels->levelName) + " " + set.policyName);
}

int registerAll()
{
    VFoundation::VCPUInfo::InitializeClass();
    const struct { Loop loop; const char* name; } loops[] = {
        { Loop::kMultiplyAdd, "MultiplyAdd" }, { Loop::kPolynomial, "Polynomial" }, { Loop::kFloor, "Floor" },
        { Loop::kDivide, "Divide" }, { Loop::kHorizontalSum, "HorizontalSum" }, { Loop::kNoise, "Noise" },
    };
    const char* levelTags[] = { "", "SSE2", "SSE4", "AVX", "FMA" };
    // Every level has four sets (policy family and width); see MathopsLevel.cpp.
    for (const auto& l : loops)
        for (int level = 1; level <= 4; ++level)
            for (int s = 0; s < 4; ++s)
                benchmark::RegisterBenchmark ((std::string ("Mathops/") + l.name + "/" + levelTags[level] + "/set" + std::to_string (s)).c_str(),
                                              [level, s, loop = l.loop] (benchmark::State& st) { runLoop (st, level, s, loop); });
    return 0;
}

const int registered = registerAll();
} // namespace

BENCHMARK_MAIN();
