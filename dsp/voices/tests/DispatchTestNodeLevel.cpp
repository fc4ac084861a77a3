// One processor level's build of the test node's worker (compiled per level).

#include "dsp/voices/VDSPNodeDispatchTmpl.h"
#include "dsp/voices/tests/DispatchTestNode.h"

namespace kavi::test
{
template <class G>
struct DispatchTestNode::Worker
{
    static void ProcessBufferN (const VDSP::SongInfo*, G& io)
    {
        using M = typename G::Mathops;
        const auto gain = M::load (io.m_in[0]);
        auto peak = M::zero();
        for (int n = 0; n < kBlock; ++n)
        {
            const auto x = M::add (M::mul (M::load (io.m_in[1] + n * G::kRowLanes), gain), M::set1 (0.25f));
            M::store (io.m_out[0] + n * G::kRowLanes, x);
            peak = M::max (peak, M::abs (x));
        }
        M::store (io.m_out[1], peak);
        for (int k = 0; k < G::kLanes; ++k)
        {
            Voice& v = io.m_voice[k];
            v.m_level = M::kLevel;
            v.m_features = VDSP::KAVI_SIMD_NS::CompiledSimdFeatures();
            v.m_groupStart = io.m_group;
            v.m_groupLanes = G::kLanes;
            ++v.m_calls;
        }
    }
};
} // namespace kavi::test

KAVI_INSTANTIATE_NODE_DISPATCH (kavi::test::DispatchTestNode)
