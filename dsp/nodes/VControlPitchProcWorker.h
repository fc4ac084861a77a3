#pragma once

// The vector worker of VControlPitchProc, written once over the gather record
// G = IOGather_VDSP<M, VControlPitchProc, RowLanes> and compiled per processor
// level: include only from a level translation unit (kavi_add_simd_levels).
//
// One lane per voice. Each input is the port value plus the lane of its
// per-voice array; each output is one vector of its row. Products and sums
// are rounded one by one (nothing is fused), so every level gives the bits of
// the scalar form PitchProcMath::Compute. Port values and the flags come
// through the node's out-of-line calls, never through inline port code.

#include "dsp/nodes/VControlPitchProc.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/voices/VDSPNodeDispatchTmpl.h"

#include <cstdint>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
template <class G>
struct PitchProcWorker
{
    using P = VControlPitchProc;
    using M = typename G::Mathops;
    using V = SourceMath::Vec<M>;
    using vec = typename M::vec_float;
    static constexpr int kLanes = G::kLanes;
    static constexpr int kRow = G::kRowLanes;

    static KAVI_SIMD_INLINE vec c (float f) { return M::set1 (f); }

    /** log2 of positive normal lanes: (((0.15468106 x - 1.038836) x + 3.0337446) x + e) - 2.1495895. */
    static KAVI_SIMD_INLINE vec fastLog2 (const vec& y)
    {
        const auto bits = M::as_int (y);
        const vec e = M::to_float (M::sub_int (M::template shr<23> (bits), M::set1_int (127)));
        const vec x = M::as_float (M::or_int (M::and_int (bits, M::set1_int (0x007fffff)), M::set1_int (0x3f800000)));
        vec p = M::sub (M::mul (c (0.15468106f), x), c (1.038836f));
        p = M::add (M::mul (p, x), c (3.0337446f));
        return M::sub (M::add (M::mul (p, x), e), c (2.1495895f));
    }

    /** The group loop: voice slot 0's flags for the whole block, then one
        group of lanes at a time while the group starts below the voices to
        process. */
    __attribute__ ((noinline)) static void ProcessBufferLoop (VControlPitchProc* node, const SongInfo* info)
    {
        const P::ProcessFlags flags = node->ReadFlags();
        const int n = info->m_voicesToProcess;
        if (n <= 0)
            return;
        for (int g = 0; g < n && g + kLanes <= kRow; g += kLanes)
        {
            G io (node, g);
            ProcessBufferN (info, io, flags);
        }
    }

    /** "Pitch", "Scale" and "Freq" of the group's lanes. */
    __attribute__ ((noinline)) static void ProcessBufferN (const SongInfo* info, G& io, const P::ProcessFlags& flags)
    {
        float values[P::kInputCount];
        io.m_node->ReadInputValues (values);
        for (int i = 0; i < P::kInputCount; ++i)
            if (io.m_inGroup[i] == nullptr)
                return;
        for (int o = 0; o < P::kOutputCount; ++o)
            if (io.m_outGroup[o] == nullptr)
                return;
        const auto in = [&values, &io] (int i) { return M::add (c (values[i]), M::load (io.m_inGroup[i])); };

        // Pitch
        const vec depth2 = in (P::kMod2Depth);
        const vec d2 = flags.cubic != 0 ? M::mul (M::mul (depth2, depth2), depth2) : depth2;
        vec pitch = M::add (V::clamp (in (P::kCoarse), -12.0f, 12.0f), in (P::kFine));
        pitch = M::add (pitch, M::mul (in (P::kKey), in (P::kKeyTrack)));
        pitch = M::add (pitch, M::mul (in (P::kMod1), in (P::kMod1Depth)));
        pitch = M::add (pitch, M::mul (in (P::kMod2), d2));

        // Scale
        const vec scale = M::mul (c (flags.low != 0 ? 0.0f : 1.0f), V::exp2Quartic (in (P::kScale)));

        // Beat offset
        const vec b = V::clamp (in (P::kBeat), -8.0f, 8.0f);
        const vec sigma = M::select (M::cmp_lt (b, M::zero()), c (-1.0f), c (1.0f));
        const vec offset = M::mul (sigma, M::sub (V::exp2Quartic (M::sub (M::mul (sigma, b), c (2.0f))), c (0.25f)));
        vec beat = offset;
        if (flags.sync != 0)
        {
            const vec m = M::abs (M::mul (c (2.0f), offset));
            const vec tiny = M::cmp_lt (m, c (0.0009765625f));
            const vec L = fastLog2 (M::div (c (1.0f), M::add (m, M::and_ (tiny, c (1.0f)))));
            const vec w = V::floor (M::add (L, c (0.5f)));
            const vec t = V::floor (M::add (M::mul (c (3.0f), M::sub (L, w)), c (0.5f)));
            const vec e = M::sub (M::neg (w), M::mul (t, c (0.4150375f)));
            vec value = M::add (V::exp2Quartic (e), c (1e-10f));
            value = M::select (M::cmp_le (L, c (-10.0f)), c (1e10f), value);
            value = M::select (M::cmp_le (c (10.0f), L), c (1e-10f), value);
            value = M::andnot (tiny, value);
            beat = M::mul (M::mul (M::mul (c (0.25f), sigma), c (info->m_quarterNotesPerSecond)), value);
        }

        const vec freq = M::add (beat, M::mul (M::mul (c (info->m_referenceFrequency), scale), V::exp2Quartic (pitch)));

        M::store (io.m_outGroup[P::kPitchOut], pitch);
        M::store (io.m_outGroup[P::kScaleOut], scale);
        M::store (io.m_outGroup[P::kFreqOut], freq);
    }
};
} // namespace KAVI_SIMD_NS

/** The worker of this level: ProcessBufferLoop and ProcessBufferN of PitchProcWorker<G>. */
template <class G>
struct VControlPitchProc::Worker : KAVI_SIMD_NS::PitchProcWorker<G>
{
};
} // namespace VDSP
