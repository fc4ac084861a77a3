// One processor level's vector workers of the control nodes (compiled once per
// level through kavi_add_simd_levels). A group of lanes reads one vector per
// input (port value plus the connected per-voice values), applies the class's
// formula and stores one vector of "Out". No fused operations: every level
// gives the same values for the lanes it writes.

#include "dsp/voices/VDSPNodeDispatchTmpl.h"

#include "dsp/nodes/VControlArith.h"
#include "dsp/nodes/VControlSwitch.h"

namespace VDSP
{
namespace KAVI_SIMD_NS
{
    /** "Out" of one group of lanes of node X, over the vector-math policy of
        the gather G. Kept out of line (one call per group), so that each
        level's object holds its control-node code under its own level's names. */
    template <class G, class X>
    __attribute__ ((noinline)) void ControlNodeGroup (const X& node, G& io)
    {
        using M = typename G::Mathops;
        float values[X::kInputCount];
        node.ReadInputValues (values);
        const auto in = [&values, &io] (int i) { return M::add (M::set1 (values[i]), M::load (io.m_inGroup[i])); };
        M::store (io.m_outGroup[0], X::template Formula<M> (node, in));
    }
} // namespace KAVI_SIMD_NS

template <class X, int Inputs>
template <class G>
struct VControlNodeTmpl<X, Inputs>::Worker
{
    static void ProcessBufferN (const SongInfo*, G& io) { KAVI_SIMD_NS::ControlNodeGroup (static_cast<const X&> (*io.m_node), io); }
};
} // namespace VDSP

KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VControlConst)
KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VControlAdd2)
KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VControlAdd4)
KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VControlMult2)
KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VControlCubeMult2)
KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VControlSwitch4)
KAVI_INSTANTIATE_NODE_DISPATCH (VDSP::VControlSwitch8)
