// The vector-math policies compared level against level: every level's entry
// points run on this machine where the processor has the instructions, and
// their results are compared with the SSE2 level's.

#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/SimdFeatureBits.h"
#include "foundation/VCPUInfo.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using namespace VDSP;

namespace
{
constexpr int kN = 64; // a multiple of every policy's lane count

template <typename T>
struct Aligned
{
    explicit Aligned (int n = kN) : count (n), data (static_cast<T*> (std::aligned_alloc (64, sizeof (T) * 64 * ((n + 63) / 64))))
    {
        std::memset (data, 0, sizeof (T) * n);
    }
    ~Aligned() { std::free (data); }
    Aligned (const Aligned&) = delete;
    Aligned& operator= (const Aligned&) = delete;
    T& operator[] (int i) { return data[i]; }
    const T& operator[] (int i) const { return data[i]; }
    int count;
    T* data;
};

std::uint32_t bitsOf (float f)
{
    std::uint32_t b;
    std::memcpy (&b, &f, sizeof (b));
    return b;
}

/** Sets the rounding mode and flush-to-zero as engine blocks run them (toward
    minus infinity, FTZ and DAZ on), or round-to-nearest without them. */
class ScopedFloatMode
{
public:
    explicit ScopedFloatMode (bool engineBlock) : saved (_mm_getcsr())
    {
        unsigned csr = saved & ~(0x6000u | 0x8000u | 0x0040u);
        if (engineBlock)
            csr |= 0x2000u | 0x8000u | 0x0040u;
        _mm_setcsr (csr);
    }
    ~ScopedFloatMode() { _mm_setcsr (saved); }

private:
    unsigned saved;
};

/** Inputs with the awkward values first, then a spread of magnitudes and signs. */
void fillInputs (Aligned<float>& a, Aligned<float>& b, std::uint32_t seed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float specialsA[] = { 0.0f, -0.0f, 1.0f, -1.0f, nan, 2.5f, -2.5f, inf, -inf, 1e-40f, 3e9f, -3e9f, 0.5f, 7.0f, nan, 1e30f };
    const float specialsB[] = { -0.0f, 0.0f, 1.0f, 2.0f, 1.0f, nan, -2.5f, 1.0f, inf, 3.0f, 1e-3f, 2.0f, 0.5f, -7.0f, nan, 1e-30f };
    std::uint32_t s = seed;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float> (static_cast<std::int32_t> (s >> 8) - (1 << 23)) / static_cast<float> (1 << 23);
    };
    for (int i = 0; i < kN; ++i)
    {
        if (i < 16)
        {
            a[i] = specialsA[i];
            b[i] = specialsB[i];
        }
        else
        {
            a[i] = next() * std::ldexp (1.0f, (i % 13) - 6);
            b[i] = next() * std::ldexp (1.0f, (i % 7) - 3);
        }
    }
}

class MathopsLevels : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { VFoundation::VCPUInfo::InitializeClass(); }
    void TearDown() override { VFoundation::VCPUInfo::SetSIMDSupportOverride (0); }

    static const MathopsKernelSet& sse2()
    {
        return GetMathopsKernels_SSE2().sets[0];
    }

    static void expectSameBits (const float* expected, const float* actual, int n, const std::string& what)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (bitsOf (expected[i]), bitsOf (actual[i])) << what << " lane " << i << ": " << expected[i] << " vs " << actual[i];
    }
};

struct LevelSet
{
    const MathopsKernels* level;
    const MathopsKernelSet& set;
};

/** Every policy instance of every level this processor runs. */
std::vector<LevelSet> allSets()
{
    std::vector<LevelSet> sets;
    for (int level = 1; level <= 4; ++level)
        if (const MathopsKernels* k = ProcessorRunsMathopsLevel (level) ? GetMathopsKernelsForLevel (level) : nullptr)
            for (int s = 0; s < k->setCount; ++s)
                sets.push_back ({ k, k->sets[s] });
    return sets;
}

#define FOR_EACH_SET(levelVar, setVar) for (const auto& [levelVar, setVar] : allSets())

//==============================================================================
TEST_F (MathopsLevels, EachLevelIsSelectedThroughTheProbeAndRunsItsOwnCompiledCode)
{
    const int expectedFeatures[] = {
        0,
        kSimdFeatureSSE2,
        kSimdFeatureSSE2 | kSimdFeatureSSE3 | kSimdFeatureSSE41,
        kSimdFeatureSSE2 | kSimdFeatureSSE3 | kSimdFeatureSSE41 | kSimdFeatureAVX,
        kSimdFeatureSSE2 | kSimdFeatureSSE3 | kSimdFeatureSSE41 | kSimdFeatureAVX | kSimdFeatureAVX2 | kSimdFeatureFMA,
    };

    ASSERT_TRUE (ProcessorRunsMathopsLevel (1));
    for (int level = 1; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level))
        {
            EXPECT_EQ (GetMathopsKernelsForLevel (level), nullptr) << "a level the processor lacks is never entered";
            continue;
        }
        VFoundation::VCPUInfo::SetSIMDSupportOverride (level);
        const MathopsKernels* k = GetMathopsKernels();
        ASSERT_NE (k, nullptr);
        EXPECT_EQ (k->level, level);
        // Each level calls the copy of an inline function compiled with its
        // own flags: a copy shared across levels would report one level's set.
        EXPECT_EQ (k->compiledFeatures, expectedFeatures[level]) << k->levelName;
        for (int s = 0; s < k->setCount; ++s)
            EXPECT_EQ (k->sets[s].lanes, k->sets[s].width * k->sets[s].vectorLanes);
    }

    EXPECT_EQ (GetMathopsKernelsForLevel (0), nullptr);
    EXPECT_EQ (GetMathopsKernelsForLevel (999), nullptr);
    VFoundation::VCPUInfo::SetSIMDSupportOverride (999);
    EXPECT_EQ (GetMathopsKernels(), nullptr);
}

TEST_F (MathopsLevels, LaneWiseOperationsGiveTheSameBitsAtEveryLevelAndWidth)
{
    ScopedFloatMode engine (true);
    Aligned<float> a, b, c, expected, actual;
    fillInputs (a, b, 17u);
    for (int i = 0; i < kN; ++i)
        c[i] = a[(i * 7) % kN] * 0.75f;

    FOR_EACH_SET (level, set)
    {
        const std::string where = std::string (level->levelName) + " " + set.policyName;

        for (auto op : { MathopsBinaryOp::kAdd, MathopsBinaryOp::kSub, MathopsBinaryOp::kMul, MathopsBinaryOp::kDiv,
                         MathopsBinaryOp::kMin, MathopsBinaryOp::kMax })
        {
            sse2().binary (op, a.data, b.data, expected.data, kN);
            set.binary (op, a.data, b.data, actual.data, kN);
            expectSameBits (expected.data, actual.data, kN, where + " binary " + std::to_string ((int) op));
        }

        // Broadcasts fill each vec_float from its first input, so they are
        // compared per policy shape against a scalar expectation.
        for (auto op : { MathopsUnaryOp::kAbs, MathopsUnaryOp::kNeg, MathopsUnaryOp::kReciprocalEstimate,
                         MathopsUnaryOp::kFloorScalar, MathopsUnaryOp::kCeilScalar, MathopsUnaryOp::kIntRoundTrip,
                         MathopsUnaryOp::kTruncScalar, MathopsUnaryOp::kDoubleChain })
        {
            sse2().unary (op, a.data, expected.data, kN);
            set.unary (op, a.data, actual.data, kN);
            expectSameBits (expected.data, actual.data, kN, where + " unary " + std::to_string ((int) op));
        }
        for (auto op : { MathopsUnaryOp::kBroadcastMemory, MathopsUnaryOp::kBroadcastRegister })
        {
            set.unary (op, a.data, actual.data, kN);
            for (int i = 0; i < kN; ++i)
                ASSERT_EQ (bitsOf (actual[i]), bitsOf (a[i - i % set.lanes])) << where << " broadcast lane " << i;
        }

        if (level->level < 4)
        {
            // No fusion below level 4: a multiply, then an add.
            sse2().multiplyAdd (a.data, b.data, c.data, expected.data, kN);
            set.multiplyAdd (a.data, b.data, c.data, actual.data, kN);
            expectSameBits (expected.data, actual.data, kN, where + " madd");
        }

        Aligned<std::int32_t> ie, ia;
        sse2().toInt (a.data, ie.data, kN);
        set.toInt (a.data, ia.data, kN);
        ASSERT_EQ (0, std::memcmp (ie.data, ia.data, sizeof (std::int32_t) * kN)) << where << " to_int";
    }
}

TEST_F (MathopsLevels, FusedMultiplyAddOnlyAtTheFmaLevel)
{
    ScopedFloatMode engine (true);
    Aligned<float> a, b, c, d, e, out, reference;
    const float x = 1.0f + std::ldexp (1.0f, -12);
    for (int i = 0; i < kN; ++i)
    {
        a[i] = b[i] = x;
        c[i] = -(1.0f + std::ldexp (1.0f, -11));
    }

    FOR_EACH_SET (level, set)
    {
        const std::string where = std::string (level->levelName) + " " + set.policyName;
        set.multiplyAdd (a.data, b.data, c.data, out.data, kN);
        const float expected = level->level == 4 ? std::ldexp (1.0f, -24) : 0.0f;
        for (int i = 0; i < kN; ++i)
            ASSERT_EQ (out[i], expected) << where << " lane " << i;
    }

    // On ordinary data the fused result is std::fma's, rounded once, and stays
    // within one rounding of each product (2^-23 relative to the terms) of the
    // unfused SSE2 result.
    fillInputs (a, b, 5u);
    fillInputs (c, d, 9u);
    fillInputs (e, out, 13u);
    const int first = 16, count = kN - 16; // skip the NaN and infinity lanes for the tolerance
    FOR_EACH_SET (level, set)
    {
        const std::string where = std::string (level->levelName) + " " + set.policyName;
        set.multiplyAddChain (a.data, b.data, c.data, d.data, e.data, out.data, kN);
        sse2().multiplyAddChain (a.data, b.data, c.data, d.data, e.data, reference.data, kN);
        if (level->level < 4)
        {
            expectSameBits (reference.data, out.data, kN, where + " chain");
            continue;
        }
        for (int i = first; i < first + count; ++i)
        {
            const float fused = std::fmaf (c[i], d[i], std::fmaf (a[i], b[i], e[i]));
            ASSERT_EQ (bitsOf (out[i]), bitsOf (fused)) << where << " lane " << i;
            const float scale = std::fabs (a[i] * b[i]) + std::fabs (c[i] * d[i]) + std::fabs (e[i]);
            ASSERT_LE (std::fabs (out[i] - reference[i]), 2.0f * std::ldexp (scale, -23)) << where << " lane " << i;
        }
    }
}

TEST_F (MathopsLevels, FloorFollowsEachLevelsRule)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x;
        bool engineBlock;
        float level1;      // SSE2: conversion with the current rounding mode
        float otherLevels;
        float floorScalar; // the scalar floor and ceiling are exact everywhere
        float ceilScalar;
    };
    const Case cases[] = {
        { -0.5f, true, -1.0f, -1.0f, -1.0f, -0.0f },
        { 2.999f, true, 2.0f, 2.0f, 2.0f, 3.0f },
        { 2.7f, true, 2.0f, 2.0f, 2.0f, 3.0f },
        { 2.7f, false, 3.0f, 2.0f, 2.0f, 3.0f },
        { 3e9f, true, -2147483648.0f, 3e9f, 3e9f, 3e9f },
        { -0.0f, true, 0.0f, -0.0f, -0.0f, -0.0f },
        { 0.0f, true, 0.0f, 0.0f, 0.0f, 0.0f },
        { 33554432.0f, true, 33554432.0f, 33554432.0f, 33554432.0f, 33554432.0f },
        { nan, true, -2147483648.0f, nan, nan, nan },
    };

    Aligned<float> in, out;
    for (const Case& t : cases)
    {
        ScopedFloatMode mode (t.engineBlock);
        for (int i = 0; i < kN; ++i)
            in[i] = t.x;
        FOR_EACH_SET (level, set)
        {
            set.unary (MathopsUnaryOp::kFloor, in.data, out.data, kN);
            const float expected = level->level == 1 ? t.level1 : t.otherLevels;
            for (int i = 0; i < kN; ++i)
            {
                if (std::isnan (expected))
                    ASSERT_TRUE (std::isnan (out[i])) << level->levelName << " floor(" << t.x << ")";
                else
                    ASSERT_EQ (bitsOf (out[i]), bitsOf (expected))
                        << level->levelName << " " << set.policyName << " floor(" << t.x << ") = " << out[i];
            }
            // The scalar floor and ceiling are exact at every level and mode.
            set.unary (MathopsUnaryOp::kFloorScalar, in.data, out.data, kN);
            if (! std::isnan (t.x))
            {
                ASSERT_EQ (bitsOf (out[0]), bitsOf (t.floorScalar)) << level->levelName << " floor_s(" << t.x << ")";
            }
            set.unary (MathopsUnaryOp::kCeilScalar, in.data, out.data, kN);
            if (! std::isnan (t.x))
            {
                ASSERT_EQ (bitsOf (out[0]), bitsOf (t.ceilScalar)) << level->levelName << " ceil_s(" << t.x << ")";
            }
        }
    }
}

TEST_F (MathopsLevels, HorizontalSumOrderPerLevel)
{
    Aligned<float> in, sums;
    // Order-sensitive: 1e8 + 1 rounds back to 1e8.
    for (int i = 0; i < kN; i += 4)
    {
        in[i] = 100000000.0f;
        in[i + 1] = 1.0f;
        in[i + 2] = -100000000.0f;
        in[i + 3] = 1.0f;
    }
    FOR_EACH_SET (level, set)
    {
        if (set.vectorLanes != 4)
            continue;
        set.horizontalSum (in.data, sums.data, kN);
        for (int v = 0; v < kN / 4; ++v)
            ASSERT_EQ (sums[v], level->level == 1 ? 1.0f : 0.0f) << level->levelName << " " << set.policyName;
    }

    // Eight lanes: ((l0 + l4) + (l2 + l6)) + ((l1 + l5) + (l3 + l7)).
    Aligned<float> unused;
    fillInputs (in, unused, 23u);
    for (int i = 0; i < 16; ++i)
        in[i] = std::ldexp (static_cast<float> (i % 5) - 2.2f, (i * 5) % 27); // finite, wide magnitudes
    FOR_EACH_SET (level, set)
    {
        if (set.vectorLanes != 8)
            continue;
        set.horizontalSum (in.data, sums.data, kN);
        for (int v = 0; v < kN / 8; ++v)
        {
            const float* l = &in[8 * v];
            const float expected = ((l[0] + l[4]) + (l[2] + l[6])) + ((l[1] + l[5]) + (l[3] + l[7]));
            ASSERT_EQ (bitsOf (sums[v]), bitsOf (expected)) << level->levelName << " " << set.policyName << " vector " << v;
        }
    }
}

TEST_F (MathopsLevels, ComparesSelectAndMaskTests)
{
    Aligned<float> a, b, out, expectedOut;
    fillInputs (a, b, 31u);
    Aligned<std::uint32_t> mask, expected;

    FOR_EACH_SET (level, set)
    {
        const std::string where = std::string (level->levelName) + " " + set.policyName;
        for (auto op : { MathopsCompareOp::kLess, MathopsCompareOp::kLessEqual, MathopsCompareOp::kEqual,
                         MathopsCompareOp::kNotEqual, MathopsCompareOp::kNotLess })
        {
            sse2().compare (op, a.data, b.data, expected.data, kN);
            set.compare (op, a.data, b.data, mask.data, kN);
            const bool nanDiffers = level->level >= 3 && (op == MathopsCompareOp::kEqual || op == MathopsCompareOp::kNotEqual);
            for (int i = 0; i < kN; ++i)
            {
                const bool hasNaN = std::isnan (a[i]) || std::isnan (b[i]);
                ASSERT_TRUE (mask[i] == 0u || mask[i] == 0xffffffffu) << where;
                if (nanDiffers && hasNaN)
                    // The AVX levels: equal is true and not-equal false for a NaN lane.
                    ASSERT_EQ (mask[i], op == MathopsCompareOp::kEqual ? 0xffffffffu : 0u) << where << " lane " << i;
                else
                    ASSERT_EQ (mask[i], expected[i]) << where << " compare " << (int) op << " lane " << i;
            }

            // A compare mask selects the same bits at every level.
            sse2().select (mask.data, a.data, b.data, expectedOut.data, kN);
            set.select (mask.data, a.data, b.data, out.data, kN);
            expectSameBits (expectedOut.data, out.data, kN, where + " select");
            for (int i = 0; i < kN; ++i)
                ASSERT_EQ (bitsOf (out[i]), bitsOf (mask[i] ? a[i] : b[i])) << where;
        }

        // any / all per vec_float.
        for (int i = 0; i < kN; ++i)
            mask[i] = 0u;
        mask[set.lanes + 1] = 0xffffffffu; // second group: one lane set
        for (int i = 2 * set.lanes; i < 3 * set.lanes && i < kN; ++i)
            mask[i] = 0xffffffffu; // third group: all set
        bool anySet[kN], allSet[kN];
        set.maskTest (mask.data, anySet, allSet, kN);
        EXPECT_FALSE (anySet[0]) << where;
        EXPECT_FALSE (allSet[0]) << where;
        EXPECT_TRUE (anySet[1]) << where;
        EXPECT_FALSE (allSet[1]) << where;
        if (3 * set.lanes <= kN)
        {
            EXPECT_TRUE (anySet[2]) << where;
            EXPECT_TRUE (allSet[2]) << where;
        }
    }
}

TEST_F (MathopsLevels, IntegerLanesAndTheNoiseGeneratorAgree)
{
    Aligned<std::int32_t> a, b, expected, actual;
    std::uint32_t s = 99u;
    for (int i = 0; i < kN; ++i)
    {
        s = s * 1664525u + 1013904223u;
        a[i] = static_cast<std::int32_t> (s);
        s = s * 1664525u + 1013904223u;
        b[i] = (i % 5 == 0) ? a[i] : static_cast<std::int32_t> (s);
    }
    a[0] = std::numeric_limits<std::int32_t>::min();
    b[1] = -1;

    FOR_EACH_SET (level, set)
    {
        const std::string where = std::string (level->levelName) + " " + set.policyName;
        for (int op = 0; op <= static_cast<int> (MathopsIntOp::kShiftRightArithmetic3); ++op)
        {
            sse2().intBinary (static_cast<MathopsIntOp> (op), a.data, b.data, expected.data, kN);
            set.intBinary (static_cast<MathopsIntOp> (op), a.data, b.data, actual.data, kN);
            ASSERT_EQ (0, std::memcmp (expected.data, actual.data, sizeof (std::int32_t) * kN)) << where << " int op " << op;
        }
        // Low 32 bits of the product, as the emulated SSE2 multiply must give.
        set.intBinary (MathopsIntOp::kMul, a.data, b.data, actual.data, kN);
        for (int i = 0; i < kN; ++i)
            ASSERT_EQ (static_cast<std::uint32_t> (actual[i]),
                       static_cast<std::uint32_t> (a[i]) * static_cast<std::uint32_t> (b[i])) << where;

        // The noise generator, one state per lane, against its scalar form.
        constexpr int kSteps = 5;
        Aligned<std::uint32_t> state (set.lanes);
        Aligned<float> noise (kSteps * set.lanes);
        for (int k = 0; k < set.lanes; ++k)
            state[k] = 0xfeedfaceu + 977u * static_cast<std::uint32_t> (k);
        set.noise (state.data, noise.data, kSteps);
        for (int k = 0; k < set.lanes; ++k)
        {
            std::uint32_t st = 0xfeedfaceu + 977u * static_cast<std::uint32_t> (k);
            for (int step = 0; step < kSteps; ++step)
            {
                st = st * 196314163u + 907633515u;
                const std::uint32_t bits = 0x40000000u | (st >> 9);
                float f;
                std::memcpy (&f, &bits, sizeof (f));
                ASSERT_EQ (noise[step * set.lanes + k], f - 3.0f) << where << " lane " << k << " step " << step;
                ASSERT_GE (f - 3.0f, -1.0f);
                ASSERT_LT (f - 3.0f, 1.0f);
            }
            ASSERT_EQ (state[k], st) << where;
        }
    }
}

TEST_F (MathopsLevels, GatherAndScatterRoundTripVoiceRecords)
{
    FOR_EACH_SET (level, set)
    {
        const std::string where = std::string (level->levelName) + " " + set.policyName;
        std::vector<MathopsTestRecord> records (kN);
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (int i = 0; i < kN; ++i)
            records[i] = { i == 3 ? nan : static_cast<float> (i) * 0.37f - 5.0f, i * 1000 - 7, 1.5 * i };
        records[1].value = -0.0f;
        const auto original = records;

        Aligned<float> values;
        Aligned<std::int32_t> indices;
        set.gatherScatter (records.data(), values.data, indices.data, kN);
        for (int i = 0; i < kN; ++i)
        {
            ASSERT_EQ (bitsOf (values[i]), bitsOf (original[i].value)) << where << " record " << i;
            ASSERT_EQ (indices[i], original[i].index) << where;
            ASSERT_EQ (bitsOf (records[i].value), bitsOf (original[i].value + 1.0f)) << where;
            ASSERT_EQ (records[i].index, original[i].index + 1) << where;
            ASSERT_EQ (records[i].other, original[i].other) << where << " neighbouring field untouched";
        }
    }
}
} // namespace
