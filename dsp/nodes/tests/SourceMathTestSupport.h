#pragma once

// The per-level evaluators of the source maths' vector forms.

namespace kavi::test
{
enum class SourceMathFn
{
    exp2Cubic,
    exp2Quartic,
    ampLogGain,
    panLeft,
    panRight,
    otaSaturate,
    fastRsqrt,
    noise,
    saw,
    square,
    pulse,
    triangle,
    sine
};

/** out[i] = the vector form of fn at lanes a[i] (and b[i] the width, w[i] the
    pulse width); count a multiple of 8, buffers 32-byte aligned. */
void EvalSourceMath_SSE2 (SourceMathFn fn, const float* a, const float* b, const float* w, float* out, int count);
void EvalSourceMath_SSE4 (SourceMathFn fn, const float* a, const float* b, const float* w, float* out, int count);
void EvalSourceMath_AVX (SourceMathFn fn, const float* a, const float* b, const float* w, float* out, int count);
void EvalSourceMath_FMA (SourceMathFn fn, const float* a, const float* b, const float* w, float* out, int count);
} // namespace kavi::test
