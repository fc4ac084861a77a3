#pragma once

// The paths of VDSPNodeDispatch and VDSPNodeDispatchMod, written once over a
// vector-math policy. Included only by per-level translation units (compiled
// through kavi_add_simd_levels); each unit defines its own level's paths:
//   level 1: ProcessBufferSSE2_1V and ProcessBufferSSE2 (Mathops_SSExN<1, 1>)
//   level 2: ProcessBufferSSE4 (Mathops_SSExN<2, 1>)
//   level 3: ProcessBufferAVX  (Mathops_AVXxN<3, 1>)
//   level 4: ProcessBufferFMA  (Mathops_AVXxN<4, 1>)
// and instantiates them for a class with KAVI_INSTANTIATE_NODE_DISPATCH (X) or
// KAVI_INSTANTIATE_MOD_DISPATCH (X, Slots). Nothing here may be a shared
// non-template inline function: every level's code stays in its own names.

#include "dsp/voices/Mathops.h"
#include "dsp/voices/VDSPNodeDispatch.h"

#include <type_traits>

#define KAVI_DISPATCH_CAT_(a, b) a##b
#define KAVI_DISPATCH_CAT(a, b) KAVI_DISPATCH_CAT_ (a, b)
/** This level's path: ProcessBufferSSE2, ProcessBufferSSE4, ProcessBufferAVX
    or ProcessBufferFMA. */
#define KAVI_DISPATCH_PATH KAVI_DISPATCH_CAT (ProcessBuffer, KAVI_SIMD_SUFFIX)

namespace VDSP
{
namespace KAVI_SIMD_NS
{
    /** What one worker call gets for one group of lanes starting at g: the
        address at lane g of every port buffer the worker uses, each kept twice
        (m_in / m_out may be advanced by the worker, m_inGroup / m_outGroup stay
        at the group's start), the node, g, and the group's first voice object
        (the group's voices are g to g + kLanes - 1). RowLanes is the number of
        lanes per sample row of an audio buffer. */
    template <class M, class X, int RowLanes>
    struct IOGather_VDSP
    {
        using Mathops = M;
        using Node = X;
        using Voice = typename X::Voice;
        static constexpr int kLanes = M::kLanes;
        static constexpr int kRowLanes = RowLanes;
        static constexpr int kInputs = X::kDispatchInputs;
        static constexpr int kOutputs = X::kDispatchOutputs;

        IOGather_VDSP (X* node, int group) : m_node (node), m_group (group), m_voice (node->Voices() + group)
        {
            for (int i = 0; i < kInputs; ++i)
            {
                const float* p = node->DispatchInput (i);
                m_in[i] = m_inGroup[i] = p != nullptr ? p + group : nullptr;
            }
            for (int i = 0; i < kOutputs; ++i)
            {
                float* p = node->DispatchOutput (i);
                m_out[i] = m_outGroup[i] = p != nullptr ? p + group : nullptr;
            }
        }

        const float* m_in[kInputs > 0 ? kInputs : 1] = {};
        const float* m_inGroup[kInputs > 0 ? kInputs : 1] = {};
        float* m_out[kOutputs > 0 ? kOutputs : 1] = {};
        float* m_outGroup[kOutputs > 0 ? kOutputs : 1] = {};
        X* m_node;
        int m_group;
        Voice* m_voice;
    };

    template <class W, class X, class = void>
    struct WorkerHasLoop : std::false_type
    {
    };
    template <class W, class X>
    struct WorkerHasLoop<W, X, std::void_t<decltype (W::ProcessBufferLoop (static_cast<X*> (nullptr),
                                                                          static_cast<const SongInfo*> (nullptr)))>>
        : std::true_type
    {
    };

    /** The worker loop at policy M: the worker's own ProcessBufferLoop when it
        has one, otherwise one group operation per group of M::kLanes lanes,
        g = 0, W, 2W, ... while g is below the voices to process (at least one
        group, never beyond the 32 lanes of a row). */
    template <class M, class X>
    KAVI_SIMD_INLINE void RunNodeWorker (X* node, const SongInfo* songInfo)
    {
        using G = IOGather_VDSP<M, X, kDispatchRowLanes>;
        using Worker = typename X::template Worker<G>;
        if constexpr (WorkerHasLoop<Worker, X>::value)
        {
            Worker::ProcessBufferLoop (node, songInfo);
        }
        else
        {
            int count = songInfo->m_voicesToProcess;
            count = count < 1 ? 1 : (count > kDispatchRowLanes ? kDispatchRowLanes : count);
            for (int g = 0; g < count; g += M::kLanes)
            {
                G io (node, g);
                Worker::ProcessBufferN (songInfo, io);
            }
        }
    }

    /** Base plus weighted modulation for the requested lanes, in chunks of
        M::kLanes (the last chunk whole). Products and sums are kept separate
        (never fused) so that every level computes the same values. */
    template <class M, class X, int Slots>
    KAVI_SIMD_INLINE void RunModDispatch (X* input, const SongInfo* songInfo)
    {
        float* out = input->m_values.Data();
        const float* frame = songInfo->m_modFrame;
        if (out == nullptr || frame == nullptr)
            return;
        int lanes = songInfo->m_voicesToProcess;
        lanes = lanes < 1 ? 1 : lanes;
        lanes = lanes < input->m_count ? lanes : input->m_count;
        lanes = lanes < kDispatchRowLanes ? lanes : kDispatchRowLanes;
        // Never read past the frame's rows.
        const int rows = songInfo->m_modSlotCount < Slots ? songInfo->m_modSlotCount : Slots;

        const typename M::vec_float base = M::set1 (input->m_base);
        for (int c = 0; c < lanes; c += M::kLanes)
        {
            typename M::vec_float sum = base;
            for (int k = 0; k < rows; ++k)
                sum = M::add (sum, M::mul (M::set1 (input->m_depths[k]), M::load (frame + k * kDispatchRowLanes + c)));
            M::store (out + c, sum);
        }
    }

#if KAVI_SIMD_LEVEL <= 2
    /** One group of lanes per vector: the policy of the node workers. */
    using NodeDispatchPolicy = Mathops_SSExN<KAVI_SIMD_LEVEL, 1>;
    /** 16 lanes per chunk of the modulation sum. */
    using ModDispatchPolicy = Mathops_SSExN<KAVI_SIMD_LEVEL, 4>;
#else
    using NodeDispatchPolicy = Mathops_AVXxN<KAVI_SIMD_LEVEL, 1>;
    /** 32 lanes per chunk of the modulation sum. */
    using ModDispatchPolicy = Mathops_AVXxN<KAVI_SIMD_LEVEL, 4>;
#endif
} // namespace KAVI_SIMD_NS

template <class X>
void VDSPNodeDispatch<X>::KAVI_DISPATCH_PATH (X* node, const SongInfo* songInfo)
{
    KAVI_SIMD_NS::RunNodeWorker<KAVI_SIMD_NS::NodeDispatchPolicy> (node, songInfo);
}

template <class X, int Slots>
void VDSPNodeDispatchMod<X, Slots>::KAVI_DISPATCH_PATH (X* input, const SongInfo* songInfo)
{
    KAVI_SIMD_NS::RunModDispatch<KAVI_SIMD_NS::ModDispatchPolicy, X, Slots> (input, songInfo);
}

#if KAVI_SIMD_LEVEL == 1
template <class X>
void VDSPNodeDispatch<X>::ProcessBufferSSE2_1V (X* node, const SongInfo* songInfo)
{
    // At most four voices: one group of four lanes.
    KAVI_SIMD_NS::RunNodeWorker<KAVI_SIMD_NS::Mathops_SSExN<1, 1>> (node, songInfo);
}

template <class X, int Slots>
void VDSPNodeDispatchMod<X, Slots>::ProcessBufferSSE2_1V (X* input, const SongInfo* songInfo)
{
    KAVI_SIMD_NS::RunModDispatch<KAVI_SIMD_NS::Mathops_SSExN<1, 1>, X, Slots> (input, songInfo);
}

    #define KAVI_INSTANTIATE_NODE_DISPATCH(X)                                                      \
        template void VDSP::VDSPNodeDispatch<X>::ProcessBufferSSE2_1V (X*, const VDSP::SongInfo*); \
        template void VDSP::VDSPNodeDispatch<X>::ProcessBufferSSE2 (X*, const VDSP::SongInfo*);
    #define KAVI_INSTANTIATE_MOD_DISPATCH(X, Slots)                                                         \
        template void VDSP::VDSPNodeDispatchMod<X, Slots>::ProcessBufferSSE2_1V (X*, const VDSP::SongInfo*); \
        template void VDSP::VDSPNodeDispatchMod<X, Slots>::ProcessBufferSSE2 (X*, const VDSP::SongInfo*);
#else
    #define KAVI_INSTANTIATE_NODE_DISPATCH(X) \
        template void VDSP::VDSPNodeDispatch<X>::KAVI_DISPATCH_PATH (X*, const VDSP::SongInfo*);
    #define KAVI_INSTANTIATE_MOD_DISPATCH(X, Slots) \
        template void VDSP::VDSPNodeDispatchMod<X, Slots>::KAVI_DISPATCH_PATH (X*, const VDSP::SongInfo*);
#endif
} // namespace VDSP
