// The vector forms of the source maths at one processor level, for the tests.

#include "dsp/nodes/VSourceMath.h"
#include "dsp/nodes/tests/SourceMathTestSupport.h"
#include "dsp/voices/Mathops.h"

namespace kavi::test
{
void KAVI_SIMD_ENTRY (EvalSourceMath) (SourceMathFn fn, const float* a, const float* b, const float* w, float* out,
                                       int count)
{
#if KAVI_SIMD_LEVEL <= 2
    using M = VDSP::KAVI_SIMD_NS::Mathops_SSExN<KAVI_SIMD_LEVEL, 1>;
#else
    using M = VDSP::KAVI_SIMD_NS::Mathops_AVXxN<KAVI_SIMD_LEVEL, 1>;
#endif
    using V = VDSP::SourceMath::Vec<M>;
    for (int i = 0; i + M::kLanes <= count; i += M::kLanes)
    {
        const auto x = M::load (a + i);
        const auto d = M::load (b + i);
        typename M::vec_float r {};
        switch (fn)
        {
            case SourceMathFn::exp2Cubic: r = V::exp2Cubic (x); break;
            case SourceMathFn::exp2Quartic: r = V::exp2Quartic (x); break;
            case SourceMathFn::ampLogGain: r = V::ampLogGain (x); break;
            case SourceMathFn::panLeft: r = V::panLeft (x); break;
            case SourceMathFn::panRight: r = V::panRight (x); break;
            case SourceMathFn::otaSaturate: r = V::otaSaturate (x); break;
            case SourceMathFn::fastRsqrt: r = V::fastRsqrt (x); break;
            case SourceMathFn::noise:
            {
                // a holds states as bits: value of the next state.
                r = V::noiseValue (V::noiseNext (M::as_int (x)));
                break;
            }
            case SourceMathFn::saw: r = V::waveSaw (x, d); break;
            case SourceMathFn::square: r = V::waveSquare (x, d); break;
            case SourceMathFn::pulse: r = V::wavePulse (x, M::load (w + i), d); break;
            case SourceMathFn::triangle: r = V::waveTriangle (x, d); break;
            case SourceMathFn::sine: r = V::waveSine (x); break;
        }
        M::store (out + i, r);
    }
}
} // namespace kavi::test
