#pragma once

// The voice summing of the compiled voice graphs: VAudioPolyToMono::Worker,
// written once over the vector-math policy and compiled per processor level.
// Level code: include only from a level translation unit.
//
// "In" holds frames of S floats (sample k of voice v at k * S + v); "Out" is
// mono. Each voice lane is weighted by its voice gain, the register-wide
// product vectors (four floats, or eight at the AVX levels' 256-bit policies)
// are added in lane order and their lanes summed with the level's horizontal
// sum (one lane after another at SSE2, ((x0 + x1) + x2) + x3; pairwise for
// four lanes elsewhere, (x0 + x1) + (x2 + x3); for eight lanes
// ((x0 + x4) + (x2 + x6)) + ((x1 + x5) + (x3 + x7))), and the block's summed
// magnitude per lane updates the voices' activity levels. No product or sum
// is fused.

#include "dsp/framework/SongInfo.h"
#include "dsp/nodes/VConverters.h"
#include "dsp/voices/Mathops.h"

#include <cmath>
#include <cstring>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
    /** The one-register policy of M's family and level. */
    template <class M, bool Wide = (M::kVectorLanes == 8)>
    struct OneRegisterOf
    {
        using type = Mathops_SSExN<M::kLevel, 1>;
    };
    template <class M>
    struct OneRegisterOf<M, true>
    {
        using type = Mathops_AVXxN<M::kLevel, 1>;
    };

    /** Summing of N voice lanes (a multiple of M's register width) over
        frames of S floats. With OneVoice only lane 0 reaches the sum and only
        voice 0's level is updated: the block ran voice 0 alone, so the other
        lanes hold whatever an earlier block left there. */
    template <class Policy, int S, int N, bool OneVoice>
    struct PolyToMonoSum
    {
        using M = typename OneRegisterOf<Policy>::type;
        static constexpr int kReg = M::kLanes;
        static_assert (kReg == 4 || kReg == 8, "one register of four or eight floats");
        static_assert (N % kReg == 0 && N <= S, "the voices lie within one frame");
        static constexpr int kGroups = N / kReg;

        static void Run (VAudioPolyToMono* node, const SongInfo* info)
        {
            using vec = typename M::vec_float;
            const int n = info->m_blockLength;
            alignas (64) float acc[N] = {};
            const float* in = node->m_in.m_input;
            float* out = node->m_out.m_buffer;
            const bool runs = n > 0 && n <= info->m_blockLengthMax && in != nullptr && out != nullptr
                              && node->AudioOutBuffer().Count() >= n
                              && info->m_voiceActivity.Count() >= N;
            if (runs)
            {
                alignas (64) float gains[N];
                for (int v = 0; v < N; ++v)
                    gains[v] = (OneVoice && v > 0) ? 0.0f : info->m_voiceActivity[v];
                vec g[kGroups], a[kGroups];
                for (int j = 0; j < kGroups; ++j)
                {
                    g[j] = M::load (gains + kReg * j);
                    a[j] = M::zero();
                }
                int k = 0;
                if constexpr (kReg == 4 && kGroups == 1)
                {
                    // Four frames at a time: their four sums come out of one
                    // hsum4 as the lanes of one store (the same sums, each in
                    // the level's order); the magnitudes still add frame by
                    // frame.
                    for (; k + 4 <= n; k += 4)
                    {
                        const float* frame = in + static_cast<long> (k) * S;
                        const vec x0 = M::mul (M::load (frame), g[0]);
                        const vec x1 = M::mul (M::load (frame + S), g[0]);
                        const vec x2 = M::mul (M::load (frame + 2 * S), g[0]);
                        const vec x3 = M::mul (M::load (frame + 3 * S), g[0]);
                        a[0] = M::add (a[0], M::abs (x0));
                        a[0] = M::add (a[0], M::abs (x1));
                        a[0] = M::add (a[0], M::abs (x2));
                        a[0] = M::add (a[0], M::abs (x3));
                        const vec sums = M::hsum4 (x0, x1, x2, x3);
                        std::memcpy (out + k, &sums, sizeof (float) * 4);
                    }
                }
                for (; k < n; ++k)
                {
                    const float* frame = in + static_cast<long> (k) * S;
                    vec lanes = M::zero();
                    for (int j = 0; j < kGroups; ++j)
                    {
                        const vec xv = M::mul (M::load (frame + kReg * j), g[j]);
                        a[j] = M::add (a[j], M::abs (xv));
                        lanes = j == 0 ? xv : M::add (lanes, xv);
                    }
                    out[k] = M::hsum (lanes);
                }
                for (int j = 0; j < kGroups; ++j)
                    M::store (acc + kReg * j, a[j]);
            }

            float* stored = node->Accumulator();
            for (int v = 0; v < N && v < node->AccumulatorCount(); ++v)
                stored[v] = acc[v];

            // The voice levels move once per cell of the control grid: a cell
            // that a host block's end split is judged on its whole sum when
            // it ends, so that when a quiet voice is let go does not depend on
            // where the host's blocks end.
            const int levels = OneVoice ? 1 : N;
            auto* voices = node->Voices();
            for (int v = 0; v < levels && v < info->m_voiceLevels.Count(); ++v)
            {
                float sum = acc[v];
                int samples = n;
                if (voices != nullptr && v < node->AllocatedVoiceCount())
                {
                    auto& record = voices[v];
                    if (info->m_cellContinues)
                    {
                        sum += record.cellSum;
                        samples += record.cellSamples;
                    }
                    record.cellSum = info->m_cellEnds ? 0.0f : sum;
                    record.cellSamples = info->m_cellEnds ? 0 : samples;
                    if (! info->m_cellEnds)
                        continue;
                }
                const bool active = sum > static_cast<float> (samples) * info->m_killThreshold && info->m_voiceCount > v;
                float& level = info->m_voiceLevels.Data()[v];
                level = level * info->m_levelDecay + (active ? info->m_levelGain : 0.0f);
            }
        }
    };
} // namespace KAVI_SIMD_NS

/** The worker over policy M, frames of S floats and N voices. */
template <class M, int S, int N>
struct VAudioPolyToMono::Worker
{
    static void ProcessBufferN (VAudioPolyToMono* node, const SongInfo* info)
    {
        KAVI_SIMD_NS::PolyToMonoSum<M, S, N, false>::Run (node, info);
    }
};
} // namespace VDSP
