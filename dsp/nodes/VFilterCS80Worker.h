#pragma once

// The vector worker of VFilterCS80, written once over the gather record
// G = IOGather_VDSP<M, VFilterCS80, RowLanes> and compiled per processor level:
// include only from a level translation unit (kavi_add_simd_levels).
//
// One lane per voice; audio rows are RowLanes floats wide (sample n of voice v
// at n * RowLanes + v). Products and sums are rounded one by one at every
// level (no madd), so every level computes the same bits lane for lane. The
// worker calls only out-of-line functions of the level-neutral class
// (PreProcessBuffer, CanRunWorker), never an inline one another level could
// share.

#include "dsp/nodes/VFilterCS80.h"
#include "dsp/voices/VDSPNodeDispatchTmpl.h"

#include <cmath>
#include <cstddef>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
template <class G>
struct FilterCS80Worker
{
    using Voice = VFilterCS80::Voice;
    using SvfVars = VFilterCS80::SvfVars;
    using M = typename G::Mathops;
    using vec = typename M::vec_float;
    static constexpr int kLanes = G::kLanes;
    static constexpr int kRow = G::kRowLanes;
    static constexpr std::ptrdiff_t kVoiceBytes = static_cast<std::ptrdiff_t> (sizeof (Voice));

    /** Output selectors of a pass. */
    enum
    {
        kSelectHighPass = 2,
        kSelectBandPass = 4,
        kSelectLowPass = 0
    };

    static_assert (kRow % kLanes == 0, "a group's lanes lie within one row");

    static KAVI_SIMD_INLINE vec c (float f) { return M::set1 (f); }

    /** u clamped to +-12, then u + u^3 (|u| / 3456 - 1/144): flat at +-6. */
    static KAVI_SIMD_INLINE vec sat (vec u)
    {
        u = M::min (M::max (u, c (-12.0f)), c (12.0f));
        const vec u3 = M::mul (M::mul (u, u), u);
        return M::add (u, M::mul (u3, M::sub (M::mul (c (0.00028935185f), M::abs (u)), c (0.0069444445f))));
    }

    static KAVI_SIMD_INLINE vec gatherField (const Voice* first, int stage, float SvfVars::*field)
    {
        return M::gather (&(first->m_stage[stage].*field), kVoiceBytes);
    }

    static KAVI_SIMD_INLINE void scatterField (const vec& v, Voice* first, int stage, float SvfVars::*field)
    {
        M::scatter (v, &(first->m_stage[stage].*field), kVoiceBytes);
    }

    //==============================================================================
    /** The block: the high-pass stage from "In1" into "Out1", then the
        low-pass stage in place on "Out1", group after group. */
    __attribute__ ((noinline)) static void ProcessBufferLoop (VFilterCS80* node, const SongInfo* info)
    {
        Voice* voices = node->Voices();
        const int n = info->m_voicesToProcess;
        if (voices == nullptr || n <= 0 || info->m_voiceLevels.Count() < 1)
            return;
        if (n == 1 && std::fabs (info->m_voiceLevels[0]) < 1e-6f)
            return;
        // Every row, per-voice array and voice record the groups address must exist.
        if (kRow > kDispatchRowLanes || ! node->CanRunWorker (info))
            return;

        const float x = 8.0f * info->m_smoothing[0];
        for (int b = 0; b < n && b + kLanes <= kRow; b += kLanes)
        {
            for (int k = 0; k < kLanes; ++k)
                voices[b + k].PreProcessBuffer (info);
            G io (node, b);
            if (io.m_in[0] == nullptr || io.m_out[0] == nullptr)
                return;
            ProcessBuffer_SvfVars<0> (info, io, io.m_inGroup[0], io.m_outGroup[0], x, true, kSelectHighPass);
            ProcessBuffer_SvfVars<1> (info, io, io.m_outGroup[0], io.m_outGroup[0], x, true, kSelectLowPass);
        }
    }

    /** One stage (0 high-pass record, 1 low-pass record) of the group's lanes
        over the block, from `in` to `out` (which may be the same rows). */
    template <int Stage>
    __attribute__ ((noinline)) static void ProcessBuffer_SvfVars (const SongInfo* info, G& io, const float* in, float* out,
                                                                   float trackerFactor, bool /*unused*/, int selector)
    {
        Voice* vr = io.m_voice;
        const int first = io.m_group;

        alignas (64) float noiseAmount[kLanes];
        for (int k = 0; k < kLanes; ++k)
            noiseAmount[k] = 2.0f * info->m_analogNoiseAmount[first + k];
        const vec a2 = M::load (noiseAmount);
        const vec rdc = c (0.04f * trackerFactor);

        vec fr = gatherField (vr, Stage, &SvfVars::fr);
        const vec step = gatherField (vr, Stage, &SvfVars::frStep);
        const vec dm = gatherField (vr, Stage, &SvfVars::damping);
        const vec krScaled = M::mul (c (0.01f), gatherField (vr, Stage, &SvfVars::rateRatio));
        vec lp = gatherField (vr, Stage, &SvfVars::lp);
        vec bp = gatherField (vr, Stage, &SvfVars::bp);
        vec hp = gatherField (vr, Stage, &SvfVars::hp);
        vec q = gatherField (vr, Stage, &SvfVars::q);
        vec dc = gatherField (vr, Stage, &SvfVars::dc);
        vec prev = gatherField (vr, Stage, &SvfVars::prev);

        const float* noiseA = info->m_analogNoise1.Data();
        const float* noiseB = info->m_analogNoise2.Data();
        // Folded at compile time, so rounded to nearest whatever the block's mode.
        constexpr float kFold = 0.5f * 0.083333336f;
        constexpr float kQ = 0.48f * 0.083333336f;

        const int samples = info->m_blockLength;
        for (int i = 0; i < samples; ++i)
        {
            fr = M::add (fr, step);
            const vec nB = M::mul (a2, c (noiseB[i]));
            const vec nA = M::mul (a2, c (noiseA[i]));

            const vec w = M::min (M::abs (M::add (fr, M::mul (krScaled, nB))), c (0.2f));
            const vec g = M::mul (w, M::sub (c (6.2831855f), M::mul (c (10.335426f), M::mul (w, w))));
            const vec t = M::mul (M::mul (M::mul (g, g), c (0.16666667f)), dm);
            const vec gc = M::sub (g, t);
            const vec dd = M::sub (dm, t);

            const vec xin = M::sub (M::add (M::mul (c (0.4f), M::load (in)), nB), dc);
            dc = M::add (dc, M::mul (rdc, xin));

            lp = M::add (lp, M::mul (q, gc));

            const vec s = M::max (c (-2.0f), M::min (M::add (bp, c (0.05f)), c (2.0f)));
            const vec as = M::abs (s);
            const vec alpha = M::sub (as, M::mul (c (0.25f), M::mul (as, as)));
            const vec fold = M::sub (M::select (M::cmp_le (s, M::zero()), M::neg (alpha), alpha), c (0.05f));

            hp = M::sub (xin, M::add (M::add (M::sub (bp, fold), M::mul (dd, q)), lp));

            const vec vb = sat (M::add (nB, hp));
            bp = M::add (bp, M::mul (gc, M::sub (vb, M::mul (c (kFold), M::mul (vb, vb)))));

            const vec z = sat (M::add (nA, bp));
            q = M::sub (z, M::mul (c (kQ), M::mul (z, z)));

            const vec sel = selector == kSelectHighPass ? hp : (selector == kSelectBandPass ? bp : lp);
            const vec y = M::add (sel, M::mul (M::sub (prev, sel), M::mul (c (0.25f), gc)));
            M::store (out, M::mul (c (2.5f), y));
            prev = sel;

            in += kRow;
            out += kRow;
        }

        scatterField (fr, vr, Stage, &SvfVars::fr);
        scatterField (lp, vr, Stage, &SvfVars::lp);
        scatterField (bp, vr, Stage, &SvfVars::bp);
        scatterField (hp, vr, Stage, &SvfVars::hp);
        scatterField (q, vr, Stage, &SvfVars::q);
        scatterField (dc, vr, Stage, &SvfVars::dc);
        scatterField (prev, vr, Stage, &SvfVars::prev);
    }
};
} // namespace KAVI_SIMD_NS

/** The worker of this level: ProcessBufferLoop and ProcessBuffer_SvfVars of
    FilterCS80Worker<G>. */
template <class G>
struct VFilterCS80::Worker : KAVI_SIMD_NS::FilterCS80Worker<G>
{
};
} // namespace VDSP
