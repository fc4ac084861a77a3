#pragma once

// Array entry points over the vector-math policies, one set per processor
// level. They run each policy operation over whole arrays, so that the levels
// can be compared with each other (tests) and timed (benchmarks). Every level
// is its own translation unit built with its own instruction-set flags; this
// header is level-neutral and may be included anywhere.

#include <cstdint>

namespace VDSP
{
enum class MathopsBinaryOp { kAdd, kSub, kMul, kDiv, kMin, kMax };

enum class MathopsUnaryOp
{
    kAbs,
    kNeg,
    kReciprocalEstimate,
    kFloor,          // the policy's vector floor
    kFloorScalar,    // the level's exact scalar floor
    kCeilScalar,     // the level's exact scalar ceiling
    kIntRoundTrip,   // to integer with the current rounding mode and back
    kTruncScalar,    // scalar truncation to integer, as a float
    kBroadcastMemory,   // every lane of a vector = the vector's first input
    kBroadcastRegister, // same, from a value held in a register
    kDoubleChain     // through double lanes: float ((x * x) + x - 0.25)
};

enum class MathopsCompareOp { kLess, kLessEqual, kEqual, kNotEqual, kNotLess };

enum class MathopsIntOp
{
    kAdd, kSub, kMul, kAnd, kAndNot, kOr, kXor,
    kCompareEqual, kCompareGreater, kCompareLess,
    kShiftLeft3, kShiftRightLogical3, kShiftRightArithmetic3
};

/** A voice-record stand-in for gather and scatter: one float and one integer
    field per record, records laid out one after another. */
struct MathopsTestRecord
{
    float value;
    std::int32_t index;
    double other;
};

/** Entry points of one policy instance (family and width) at one level. Array
    lengths n are multiples of `lanes`; arrays are 32-byte aligned. */
struct MathopsKernelSet
{
    const char* policyName;   // e.g. "Mathops_SSExN<2,4>"
    bool avxFamily;
    int width;
    int lanes;                // lanes per vec_float
    int vectorLanes;          // lanes per hardware vector: 4 or 8

    void (*binary) (MathopsBinaryOp op, const float* a, const float* b, float* out, int n);
    void (*unary) (MathopsUnaryOp op, const float* a, float* out, int n);
    /** out = a * b + c, as the policy's madd. */
    void (*multiplyAdd) (const float* a, const float* b, const float* c, float* out, int n);
    /** out = a * b + c * d + e as one expression: madd (c, d, madd (a, b, e)). */
    void (*multiplyAddChain) (const float* a, const float* b, const float* c, const float* d, const float* e,
                              float* out, int n);
    void (*compare) (MathopsCompareOp op, const float* a, const float* b, std::uint32_t* mask, int n);
    /** out = mask ? a : b, lane by lane. */
    void (*select) (const std::uint32_t* mask, const float* a, const float* b, float* out, int n);
    /** One any/all answer per vec_float of the mask array. */
    void (*maskTest) (const std::uint32_t* mask, bool* anySet, bool* allSet, int n);
    /** One sum per hardware vector (vectorLanes floats) of a. */
    void (*horizontalSum) (const float* a, float* sums, int n);
    /** Gathers both fields of n records into lanes, writes them to values and
        indices, then scatters value + 1 and index + 1 back into the records. */
    void (*gatherScatter) (MathopsTestRecord* records, float* values, std::int32_t* indices, int n);
    void (*intBinary) (MathopsIntOp op, const std::int32_t* a, const std::int32_t* b, std::int32_t* out, int n);
    /** To integers with the current rounding mode. */
    void (*toInt) (const float* a, std::int32_t* out, int n);
    /** `samples` steps of the noise generator in each of `lanes` lanes: the
        state s becomes s * 196314163 + 907633515, the value is the float with
        bits 0x40000000 | (s >> 9), minus 3. out[i * lanes + k] is lane k's
        value at step i (read after the step). */
    void (*noise) (std::uint32_t* state, float* out, int samples);
    /** Evaluates ((x * c3 + c2) * x + c1) * x + 1 with madd: a loop for timing. */
    void (*polynomial) (const float* x, float* out, int n);
};

/** All entry points of one processor level. */
struct MathopsKernels
{
    int level;              // 1 SSE2, 2 SSE4.1, 3 AVX, 4 AVX with FMA
    const char* levelName;
    int compiledFeatures;   // SimdFeatureBits the level was compiled with
    const MathopsKernelSet* sets;
    int setCount;
};

const MathopsKernels& GetMathopsKernels_SSE2();
const MathopsKernels& GetMathopsKernels_SSE4();
const MathopsKernels& GetMathopsKernels_AVX();
const MathopsKernels& GetMathopsKernels_FMA();

/** The entry points of a level (1 to 4), or nullptr for any other value. */
const MathopsKernels* GetMathopsKernelsForLevel (int level);

/** The entry points of the level that the processor-feature probe reports
    (VCPUInfo::GetSIMDSupport, which a test may override); nullptr when the
    probe reports no usable level. */
const MathopsKernels* GetMathopsKernels();

/** Whether this processor can run a level's code, asked of the processor
    itself (a level override does not change the answer). */
bool ProcessorRunsMathopsLevel (int level);
} // namespace VDSP
