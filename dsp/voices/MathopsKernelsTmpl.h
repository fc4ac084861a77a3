#pragma once

// The array entry points of MathopsKernels.h, written once over a vector-math
// policy M. Included only by the per-level translation unit.

#include "dsp/voices/Mathops.h"
#include "dsp/voices/MathopsKernels.h"

#include <cstring>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
    template <class M>
    struct MathopsKernelsTmpl
    {
        using vf = typename M::vec_float;
        using vi = typename M::vec_int;
        static constexpr int L = M::kLanes;

        static void Binary (MathopsBinaryOp op, const float* a, const float* b, float* out, int n)
        {
            for (int i = 0; i < n; i += L)
            {
                const vf x = M::load (a + i), y = M::load (b + i);
                vf r;
                switch (op)
                {
                    case MathopsBinaryOp::kAdd: r = M::add (x, y); break;
                    case MathopsBinaryOp::kSub: r = M::sub (x, y); break;
                    case MathopsBinaryOp::kMul: r = M::mul (x, y); break;
                    case MathopsBinaryOp::kDiv: r = M::div (x, y); break;
                    case MathopsBinaryOp::kMin: r = M::min (x, y); break;
                    case MathopsBinaryOp::kMax: r = M::max (x, y); break;
                    default: r = M::zero(); break;
                }
                M::store (out + i, r);
            }
        }

        static void Unary (MathopsUnaryOp op, const float* a, float* out, int n)
        {
            for (int i = 0; i < n; i += L)
            {
                const vf x = M::load (a + i);
                vf r = M::zero();
                switch (op)
                {
                    case MathopsUnaryOp::kAbs: r = M::abs (x); break;
                    case MathopsUnaryOp::kNeg: r = M::neg (x); break;
                    case MathopsUnaryOp::kReciprocalEstimate: r = M::rcp (x); break;
                    case MathopsUnaryOp::kFloor: r = M::floor (x); break;
                    case MathopsUnaryOp::kIntRoundTrip: r = M::to_float (M::to_int (x)); break;
                    case MathopsUnaryOp::kBroadcastMemory: r = M::broadcast (a + i); break;
                    case MathopsUnaryOp::kBroadcastRegister:
                    {
                        float first;
                        std::memcpy (&first, a + i, sizeof (first));
                        r = M::set1 (first);
                        break;
                    }
                    case MathopsUnaryOp::kDoubleChain:
                    {
                        const auto d = M::to_double (x);
                        auto quarter = M::to_double (M::set1 (0.25f));
                        r = M::from_double (M::sub_d (M::add_d (M::mul_d (d, d), d), quarter));
                        break;
                    }
                    case MathopsUnaryOp::kFloorScalar:
                    case MathopsUnaryOp::kCeilScalar:
                    case MathopsUnaryOp::kTruncScalar:
                    {
                        for (int k = 0; k < L; ++k)
                            out[i + k] = op == MathopsUnaryOp::kFloorScalar ? M::floor_s (a[i + k])
                                         : op == MathopsUnaryOp::kCeilScalar
                                             ? M::ceil_s (a[i + k])
                                             : static_cast<float> (M::trunc_s (a[i + k]));
                        continue;
                    }
                }
                M::store (out + i, r);
            }
        }

        static void MultiplyAdd (const float* a, const float* b, const float* c, float* out, int n)
        {
            for (int i = 0; i < n; i += L)
                M::store (out + i, M::madd (M::load (a + i), M::load (b + i), M::load (c + i)));
        }

        static void MultiplyAddChain (const float* a, const float* b, const float* c, const float* d,
                                      const float* e, float* out, int n)
        {
            for (int i = 0; i < n; i += L)
                M::store (out + i, M::madd (M::load (c + i), M::load (d + i),
                                            M::madd (M::load (a + i), M::load (b + i), M::load (e + i))));
        }

        static void Compare (MathopsCompareOp op, const float* a, const float* b, std::uint32_t* mask, int n)
        {
            for (int i = 0; i < n; i += L)
            {
                const vf x = M::load (a + i), y = M::load (b + i);
                vf r;
                switch (op)
                {
                    case MathopsCompareOp::kLess: r = M::cmp_lt (x, y); break;
                    case MathopsCompareOp::kLessEqual: r = M::cmp_le (x, y); break;
                    case MathopsCompareOp::kEqual: r = M::cmp_eq (x, y); break;
                    case MathopsCompareOp::kNotEqual: r = M::cmp_neq (x, y); break;
                    case MathopsCompareOp::kNotLess: r = M::cmp_nlt (x, y); break;
                    default: r = M::zero(); break;
                }
                M::store_int (reinterpret_cast<std::int32_t*> (mask + i), M::as_int (r));
            }
        }

        static vf LoadMask (const std::uint32_t* mask)
        {
            return M::as_float (M::load_int (reinterpret_cast<const std::int32_t*> (mask)));
        }

        static void Select (const std::uint32_t* mask, const float* a, const float* b, float* out, int n)
        {
            for (int i = 0; i < n; i += L)
                M::store (out + i, M::select (LoadMask (mask + i), M::load (a + i), M::load (b + i)));
        }

        static void MaskTest (const std::uint32_t* mask, bool* anySet, bool* allSet, int n)
        {
            for (int i = 0; i < n; i += L)
            {
                const vf m = LoadMask (mask + i);
                anySet[i / L] = M::any (m);
                allSet[i / L] = M::all (m);
            }
        }

        static void HorizontalSum (const float* a, float* sums, int n)
        {
            for (int i = 0; i < n; i += L)
            {
                const vf x = M::load (a + i);
                for (int k = 0; k < M::kWidth; ++k)
                    sums[(i + k * M::kVectorLanes) / M::kVectorLanes] = M::hsum (x, k);
            }
        }

        static void GatherScatter (MathopsTestRecord* records, float* values, std::int32_t* indices, int n)
        {
            constexpr std::ptrdiff_t stride = sizeof (MathopsTestRecord);
            for (int i = 0; i < n; i += L)
            {
                const vf v = M::gather (&records[i].value, stride);
                const vi k = M::gather_int (&records[i].index, stride);
                M::store (values + i, v);
                M::store_int (indices + i, k);
                M::scatter (M::add (v, M::set1 (1.0f)), &records[i].value, stride);
                M::scatter_int (M::add_int (k, M::set1_int (1)), &records[i].index, stride);
            }
        }

        static void IntBinary (MathopsIntOp op, const std::int32_t* a, const std::int32_t* b, std::int32_t* out, int n)
        {
            for (int i = 0; i < n; i += L)
            {
                const vi x = M::load_int (a + i), y = M::load_int (b + i);
                vi r;
                switch (op)
                {
                    case MathopsIntOp::kAdd: r = M::add_int (x, y); break;
                    case MathopsIntOp::kSub: r = M::sub_int (x, y); break;
                    case MathopsIntOp::kMul: r = M::mul_int (x, y); break;
                    case MathopsIntOp::kAnd: r = M::and_int (x, y); break;
                    case MathopsIntOp::kAndNot: r = M::andnot_int (x, y); break;
                    case MathopsIntOp::kOr: r = M::or_int (x, y); break;
                    case MathopsIntOp::kXor: r = M::xor_int (x, y); break;
                    case MathopsIntOp::kCompareEqual: r = M::cmp_eq_int (x, y); break;
                    case MathopsIntOp::kCompareGreater: r = M::cmp_gt_int (x, y); break;
                    case MathopsIntOp::kCompareLess: r = M::cmp_lt_int (x, y); break;
                    case MathopsIntOp::kShiftLeft3: r = M::template shl<3> (x); break;
                    case MathopsIntOp::kShiftRightLogical3: r = M::template shr<3> (x); break;
                    case MathopsIntOp::kShiftRightArithmetic3: r = M::template sra<3> (x); break;
                    default: r = M::set1_int (0); break;
                }
                M::store_int (out + i, r);
            }
        }

        static void ToInt (const float* a, std::int32_t* out, int n)
        {
            for (int i = 0; i < n; i += L)
                M::store_int (out + i, M::to_int (M::load (a + i)));
        }

        static void Noise (std::uint32_t* state, float* out, int samples)
        {
            auto* st = reinterpret_cast<std::int32_t*> (state);
            vi s = M::load_int (st);
            const vi mul = M::set1_int (196314163);
            const vi inc = M::set1_int (907633515);
            const vi exponent = M::set1_int (0x40000000);
            const vf three = M::set1 (3.0f);
            for (int i = 0; i < samples; ++i)
            {
                s = M::add_int (M::mul_int (s, mul), inc);
                M::store (out + i * L, M::sub (M::as_float (M::or_int (M::template shr<9> (s), exponent)), three));
            }
            M::store_int (st, s);
        }

        static void Polynomial (const float* x, float* out, int n)
        {
            const vf c3 = M::set1 (0.079440236f), c2 = M::set1 (0.22449434f);
            const vf c1 = M::set1 (0.69606566f), one = M::set1 (1.0f);
            for (int i = 0; i < n; i += L)
            {
                const vf f = M::load (x + i);
                M::store (out + i, M::madd (M::madd (M::madd (f, c3, c2), f, c1), f, one));
            }
        }

        static MathopsKernelSet MakeSet (const char* name, bool avxFamily)
        {
            return { name, avxFamily, M::kWidth, M::kLanes, M::kVectorLanes,
                     &Binary, &Unary, &MultiplyAdd, &MultiplyAddChain, &Compare, &Select, &MaskTest,
                     &HorizontalSum, &GatherScatter, &IntBinary, &ToInt, &Noise, &Polynomial };
        }
    };
} // namespace KAVI_SIMD_NS
} // namespace VDSP
