#pragma once

// The pitch-processor and voice-summing workers of the synth graphs whose
// rows hold 32 voice lanes (the Quorin and Velmar graphs), at the widths
// their voice buckets run, written once over the vector-math policy. Level
// code: include only from a level translation unit.
//
//   QuorinPitchProc<P>::Run (node, info)   one pitch processor for the block:
//       the three switches from voice 0, then one worker call per group of
//       P::kLanes lanes from lane 0 while the group starts below the voices
//       to process (no call when there are none).
//   QuorinVoiceSum<P, L>::Run (node, info) L lanes (4, 8, 16 or 32) of one
//       poly-to-mono node: gains, mono sum in the level's lane order, lane
//       magnitudes and the activity levels of lanes 0 to L - 1.
//   QuorinVoiceSumOne<P>::Run (node, info) the one-voice bucket's summing:
//       the four lanes of the first register summed as above, but only voice
//       0's activity level updated.
//   QuorinGraphVoiceSumOne::Run (node, info) the Quorin graph's one-voice
//       bucket: QuorinVoiceSumOne where QuorinOneVoiceLevels says the level
//       moves only voice 0, else the four-lane summing (voices 1 to 3 decay).
//
// P is the bucket's policy (Mathops_SSExN or Mathops_AVXxN of this level, any
// width); the sums always run on one register of P's family, four floats at
// the SSE levels and at L = 4, eight floats at the AVX levels otherwise. No
// product or sum is fused at any level.

#include "dsp/engines/VAudioPolyToMonoWorker.h"
#include "dsp/nodes/VControlPitchProcWorker.h"
#include "dsp/voices/VDSPNodeDispatchTmpl.h"

namespace VDSP
{
namespace KAVI_SIMD_NS
{
    /** Lanes of every per-voice row and audio frame in these graphs. */
    constexpr int kQuorinRowLanes = 32;

    template <class P>
    using QuorinPitchGather = IOGather_VDSP<P, VControlPitchProc, kQuorinRowLanes>;

    template <class P>
    struct QuorinPitchProc
    {
        using Worker = VControlPitchProc::Worker<QuorinPitchGather<P>>;
        static_assert (P::kLanes <= kQuorinRowLanes, "a group never reaches past the row");

        static void Run (VControlPitchProc& node, const SongInfo* info) { Worker::ProcessBufferLoop (&node, info); }
    };

    /** The register the sums run on: four floats at the SSE levels and for
        four lanes, eight at the AVX levels. */
    template <int L, int Level = KAVI_SIMD_LEVEL>
    struct QuorinSumRegister
    {
        using type = Mathops_SSExN<Level, 1>;
    };
#if KAVI_SIMD_LEVEL >= 3
    template <int L>
    struct QuorinSumRegister<L, KAVI_SIMD_LEVEL>
    {
        using type = std::conditional_t<(L >= 8), Mathops_AVXxN<KAVI_SIMD_LEVEL, 1>, Mathops_SSExN<KAVI_SIMD_LEVEL, 1>>;
    };
#endif

    template <int L>
    struct QuorinVoiceSum
    {
        static_assert (L == 4 || L == 8 || L == 16 || L == 32, "the buckets' lane counts");
        using R = typename QuorinSumRegister<L>::type;

        static void Run (VAudioPolyToMono& node, const SongInfo* info)
        {
            VAudioPolyToMono::Worker<R, kQuorinRowLanes, L>::ProcessBufferN (&node, info);
        }
    };

    /** The one-voice bucket: the first four lanes reach the mono sum, and
        only voice 0's activity level moves. */
    struct QuorinVoiceSumOne
    {
        static void Run (VAudioPolyToMono& node, const SongInfo* info)
        {
            float kept[3] = {};
            const int levels = info->m_voiceLevels.Count();
            for (int v = 1; v < 4 && v < levels; ++v)
                kept[v - 1] = info->m_voiceLevels[v];
            QuorinVoiceSum<4>::Run (node, info);
            for (int v = 1; v < 4 && v < levels; ++v)
                info->m_voiceLevels.Data()[v] = kept[v - 1];
        }
    };

    /** Which activity levels the Quorin graph's one-voice bucket moves: only
        voice 0's at SSE2, SSE4.1 and AVX with FMA, where the bucket sums
        inline; the four lanes' at AVX, whose bucket calls the four-lane
        summing and so also decays voices 1 to 3. */
    template <int Level = KAVI_SIMD_LEVEL>
    struct QuorinOneVoiceLevels
    {
        static constexpr bool kOnlyVoiceZero = Level != 3;
    };

    struct QuorinGraphVoiceSumOne
    {
        static void Run (VAudioPolyToMono& node, const SongInfo* info)
        {
            if constexpr (QuorinOneVoiceLevels<>::kOnlyVoiceZero)
                QuorinVoiceSumOne::Run (node, info);
            else
                QuorinVoiceSum<4>::Run (node, info);
        }
    };
} // namespace KAVI_SIMD_NS
} // namespace VDSP
