#pragma once

// The block loops of the SHADSR and multi-shape envelopes, written once over
// the gather record G = IOGather_VDSP<M, X, RowLanes> and compiled per
// processor level: include only from a level translation unit.
//
// Per group of M::kLanes voices the loop converts the three stage times of
// the group's voices to seconds together, stores them in the voices, and runs
// the voices' own block (out of line, in VEnvelopes.cpp). The row width does
// not enter the loop: the voices write their outputs with the node's stride,
// so the drum voice graph's rows of 4 use the same code as the dynamic
// graph's rows of 32. No product or sum is fused at any level.
//
// The audio SHADSR envelope's worker can also stop a one-voice block after
// voice 0's set-up (ProcessOneVoiceOrDefer), leaving its sample loop to a
// batch of several pads (VEnvSHADSRAudio::ProcessVoiceLanes).

#include "dsp/nodes/VEnvelopes.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/voices/VDSPNodeDispatchTmpl.h"

#include <cmath>
#include <type_traits>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
template <class G>
struct EnvTimeWorker
{
    using X = typename G::Node;
    using Voice = typename X::Voice;
    using M = typename G::Mathops;
    using V = SourceMath::Vec<M>;
    using vec = typename M::vec_float;
    static constexpr int kLanes = G::kLanes;
    static constexpr bool kMultiShape = std::is_same<X, VEnvMultiShape>::value;
    static constexpr int kAtk = kMultiShape ? static_cast<int> (VEnvMultiShape::kAtk) : static_cast<int> (kSHADSRAtk);
    static constexpr int kDec = kMultiShape ? static_cast<int> (VEnvMultiShape::kDec) : static_cast<int> (kSHADSRDec);
    static constexpr int kRel = kMultiShape ? static_cast<int> (VEnvMultiShape::kRel) : static_cast<int> (kSHADSRRel);
    static constexpr int kSync = kMultiShape ? static_cast<int> (VEnvMultiShape::kSync) : static_cast<int> (kSHADSRSync);

    static KAVI_SIMD_INLINE vec c (float f) { return M::set1 (f); }

    /** Lanes of control `input` for voices first .. first + count - 1, zero beyond. */
    static KAVI_SIMD_INLINE vec values (const X& node, int input, int first, int count)
    {
        alignas (64) float v[kLanes] = {};
        node.VoiceValues (input, first, count, v);
        return M::load (v);
    }

    /** Seconds: 2^(x - 1) (quartic) for |x| < 10, else 1e-10. */
    static KAVI_SIMD_INLINE vec seconds (const vec& x)
    {
        const vec e = V::clamp (M::sub (x, c (1.0f)), -126.0f, 126.0f);
        const vec p = M::sub (V::exp2Quartic (e), c (1e-10f));
        const vec inRange = M::cmp_lt (M::abs (x), c (10.0f));
        return M::add (M::and_ (inRange, p), c (1e-10f));
    }

    /** Beats of the SHADSR envelopes: y = clamp(-x, -12, 12), i = floor(y),
        j = floor(3 (y - i)), B 2^(-i - 0.4150375 j) (cubic). */
    static KAVI_SIMD_INLINE vec beatsFloor (const vec& x, const vec& beat)
    {
        const vec y = M::min (M::max (M::neg (x), c (-12.0f)), c (12.0f));
        const vec i = V::floor (y);
        const vec j = V::floor (M::mul (c (3.0f), M::sub (y, i)));
        const vec e = V::clamp (M::sub (M::sub (M::zero(), i), M::mul (j, c (0.4150375f))), -126.0f, 126.0f);
        return M::mul (V::exp2Cubic (e), beat);
    }

    /** Beats of the multi-shape envelope: the whole and the thirds rounded,
        J = floor(y + 0.5), k = floor(3 (y - J) + 0.5). */
    static KAVI_SIMD_INLINE vec beatsRound (const vec& x, const vec& beat)
    {
        const vec y = M::min (M::max (M::neg (x), c (-12.0f)), c (12.0f));
        const vec J = V::floor (M::add (y, c (0.5f)));
        const vec k = V::floor (M::add (M::mul (c (3.0f), M::sub (y, J)), c (0.5f)));
        const vec e = V::clamp (M::sub (M::sub (M::zero(), J), M::mul (k, c (0.4150375f))), -126.0f, 126.0f);
        return M::mul (V::exp2Cubic (e), beat);
    }

    /** Converts the three stage times of voices g .. g + count - 1 (count
        at most kLanes) and stores them in the voices' targetTime. */
    static KAVI_SIMD_INLINE void ConvertGroup (X* node, Voice* voices, int g, int count, bool beatMode, const vec& beat)
    {
        const vec x[3] = { values (*node, kAtk, g, count), values (*node, kDec, g, count), values (*node, kRel, g, count) };
        alignas (64) float t[3][kLanes];
        for (int s = 0; s < 3; ++s)
        {
            vec time;
            if (! beatMode)
                time = seconds (x[s]);
            else if constexpr (kMultiShape)
            {
                time = beatsRound (x[s], beat);
                if (s < 2) // a very short attack or decay passes in one block
                    time = M::andnot (M::cmp_lt (time, c (0.003f)), time);
            }
            else
                time = beatsFloor (x[s], beat);
            M::store (t[s], time);
        }
        for (int j = 0; j < count; ++j)
            for (int s = 0; s < 3; ++s)
                voices[g + j].targetTime[s] = t[s][j];
    }

    /** One mode for the block, from the first voice. */
    static KAVI_SIMD_INLINE bool BeatMode (const X* node)
    {
        float sync0 = 0.0f;
        node->VoiceValues (kSync, 0, 1, &sync0);
        return sync0 >= 0.5f;
    }

    __attribute__ ((noinline)) static void ProcessBufferLoop (X* node, const SongInfo* info)
    {
        Voice* voices = node->Voices();
        const int n = info->m_voicesToProcess;
        const int held = node->AllocatedVoiceCount();
        if (voices == nullptr || n <= 0 || held <= 0)
            return;

        const bool beatMode = BeatMode (node);
        const vec beat = c (info->m_secondsPerQuarterNote);
        for (int g = 0; g < n && g < held; g += kLanes)
        {
            const int count = held - g < kLanes ? held - g : kLanes;
            ConvertGroup (node, voices, g, count, beatMode, beat);

            // The multi-shape envelope runs every voice of a started group
            // that the node holds; the SHADSR envelopes the block's voices.
            const int last = kMultiShape ? g + count : (n < g + count ? n : g + count);
            for (int v = g; v < last; ++v)
                voices[v].ProcessBuffer (info);
        }
    }
};
} // namespace KAVI_SIMD_NS

template <class G>
struct VEnvSHADSRAudio::Worker : KAVI_SIMD_NS::EnvTimeWorker<G>
{
    using Base = KAVI_SIMD_NS::EnvTimeWorker<G>;

    /** The graph's one-voice block (m_voicesToProcess 1), except that voice
        0's sample loop is left to a batch: the time conversion of the first
        group of voices and voice 0's set-up (ports, coefficients, gate) run
        here, and the answer is true; the caller then hands the node to
        VEnvSHADSRAudio::ProcessVoiceLanes (or ProcessDeferredAlone). Any
        other block runs whole (ProcessBufferLoop) and the answer is false. */
    __attribute__ ((noinline)) static bool ProcessOneVoiceOrDefer (VEnvSHADSRAudio* node, const SongInfo* info)
    {
        auto* voices = node->Voices();
        const int held = node->AllocatedVoiceCount();
        if (voices == nullptr || info->m_voicesToProcess != 1 || held <= 0)
        {
            Base::ProcessBufferLoop (node, info);
            return false;
        }
        const int count = held < Base::kLanes ? held : Base::kLanes;
        Base::ConvertGroup (node, voices, 0, count, Base::BeatMode (node), Base::c (info->m_secondsPerQuarterNote));
        return voices[0].BeginBuffer (info);
    }
};

template <class G>
struct VEnvSHADSR::Worker : KAVI_SIMD_NS::EnvTimeWorker<G>
{
};

template <class G>
struct VEnvMultiShape::Worker : KAVI_SIMD_NS::EnvTimeWorker<G>
{
};
} // namespace VDSP
