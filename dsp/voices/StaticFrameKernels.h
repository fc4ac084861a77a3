#pragma once

// Level code of the static frame: the matrix evaluation, the parameter step
// and the graph's block for each voice bucket, over this level's policies.
// Include only from a level unit; each level's factory hands its build of
// these to the roots it makes.

#include "dsp/voices/DSPRootStaticTmpl.h"
#include "dsp/voices/StaticFrameWidths.h"

namespace VDSP
{
namespace KAVI_SIMD_NS
{
    template <int B, class T>
    struct DispatchImpl;

    /** One block of the matrix for bucket B: every slot's row for the
        bucket's lanes, (source x via) x (1 - mute), never fused; then the
        display rings take voice 0's raw source and via. */
    template <int B, int S, int A, int L>
    struct DispatchImpl<B, TransmodTmpl<S, A, L>>
    {
        using T = TransmodTmpl<S, A, L>;
        using P = typename StaticFrameWidths<L>::template Policy<B>;
        static constexpr int W = P::kLanes;
        static_assert (W <= T::kRowPitch, "a bucket never writes past its row");

        static void Process (T& t)
        {
            constexpr auto relaxed = std::memory_order_relaxed;
            float* out = t.m_output.Data();
            const int lanes = t.m_readableLanes.load (relaxed);
            const bool whole = lanes >= W;
            const int readable = lanes < W ? (lanes > 0 ? lanes : 0) : W;
            const float* sources[S];
            const float* vias[S];
            for (int s = 0; s < S; ++s)
            {
                sources[s] = t.m_sourcePtr[s].load (relaxed);
                vias[s] = t.m_viaPtr[s].load (relaxed);
            }
            alignas (64) float src[W];
            alignas (64) float via[W];
            _Pragma ("GCC unroll 32") for (int s = 0; s < S; ++s)
            {
                typename P::vec_float a, b;
                if (whole)
                {
                    a = P::gather (sources[s], sizeof (float));
                    b = P::gather (vias[s], sizeof (float));
                }
                else
                {
                    for (int v = 0; v < W; ++v)
                    {
                        src[v] = v < readable ? sources[s][v] : 0.0f;
                        via[v] = v < readable ? vias[s][v] : 0.0f;
                    }
                    a = P::load (src);
                    b = P::load (via);
                }
                const auto gain = P::set1 (1.0f - static_cast<float> (t.m_mute[s].load (relaxed)));
                P::store (out + s * T::kRowPitch, P::mul (P::mul (a, b), gain));
            }
            const int w = t.m_ringWrite.load (relaxed);
            const bool any = readable > 0;
            for (int s = 0; s < S; ++s)
            {
                StoreShared (&t.m_ringSource[s][w], any ? sources[s][0] : 0.0f);
                StoreShared (&t.m_ringVia[s][w], any ? vias[s][0] : 0.0f);
            }
            t.m_ringWrite.store (w < T::kRingLength - 1 ? w + 1 : 0, std::memory_order_release);
        }
    };
    /** One root block per bucket at this level, and its table. */
    template <class G>
    struct StaticRootBlocks
    {
        using Root = DSPRootStaticTmpl<G>;
        using Widths = StaticFrameWidths<G::kStride>;

        template <int B>
        static void GraphBlock (G& graph)
        {
            graph.template ProcessImpl<B, typename Widths::template GraphPolicy<B>, Widths::template kLanes<B>>();
        }

        /** Per-voice values of every modulated parameter: the value plus each
            slot's depth x output in slot order, a multiply and an add per
            slot (never fused), over the bucket's lanes. Only the parameters
            the root's pending mask names are looked at, in index order. */
        template <int B>
        static void Modulate (Root& r)
        {
            using V = typename Widths::template Policy<B>;
            const float* out = r.m_transmod.GetTransmodPointer();
            for (int w = 0; w < Root::kPendingWords; ++w)
            {
                std::uint64_t bits = r.m_pending[w].load (std::memory_order_acquire);
                while (bits != 0)
                {
                    const int b = __builtin_ctzll (bits);
                    bits &= bits - 1;
                    auto& p = r.m_graph.m_paramIns[w * 64 + b];
                    if (! p.hasMod.load())
                    {
                        // A setter refilled the row; write it once more in case a
                        // modulated write of an earlier block crossed the refill.
                        if (p.rowStale.peek() && p.rowStale.take() && p.voiceValues != nullptr)
                        {
                            const float base = p.value;
                            for (int v = 0; v < Root::L; ++v)
                                StoreShared (p.voiceValues + v, base);
                        }
                        r.settlePending (w, b);
                        continue;
                    }
                    auto acc = V::set1 (p.value.load());
                    _Pragma ("GCC unroll 32") for (int s = 0; s < Root::S; ++s)
                        acc = V::add (acc, V::mul (V::set1 (p.depth[s].load()), V::load (out + s * Root::transmod_t::kRowPitch)));
                    V::store (p.voiceValues, acc);
                }
            }
        }

        template <int B>
        static void Block (Root& r)
        {
            DispatchImpl<B, typename Root::transmod_t>::Process (r.m_transmod);
            Modulate<B> (r);
            r.m_graph.songInfo = &r.m_songInfo;
            GraphBlock<B> (r.m_graph);
        }

        static const StaticFrameKernels<G>* Table()
        {
            static const StaticFrameKernels<G> table = {
                { &Block<1>, &Block<4>, &Block<8>, &Block<16>, &Block<32> },
                { &GraphBlock<1>, &GraphBlock<4>, &GraphBlock<8>, &GraphBlock<16>, &GraphBlock<32> },
            };
            return &table;
        }
    };
} // namespace KAVI_SIMD_NS
} // namespace VDSP
