#pragma once

// The common frame of the small control nodes (constant, adders, multipliers,
// switches): control inputs only, one control output "Out" with one float per
// voice, no state of their own. A poly node computes its voices through the
// processor-level dispatch (one vector per group of voice lanes); a mono node,
// and a poly node whose buffers do not suit the vector form, computes voice
// by voice with the same operations, so both give the same values.
//
// Each class X supplies
//     template <class Ops, class In> static auto Formula (const X& node, const In& in)
// written once over an operation set Ops (a vector-math policy, or plain
// floats for the per-voice form): in(i) is the effective value of input i
// (port value plus the connected per-voice value) and the result is "Out".

#include "dsp/framework/VDSPNode.h"
#include "dsp/voices/VDSPNodeDispatch.h"

namespace VDSP
{
template <class X, int Inputs>
class VControlNodeTmpl : public VDSPNodeTmpl<X>
{
public:
    static constexpr int kInputCount = Inputs;
    // What the dispatched worker reads and writes: the per-voice array of
    // every input, and the output values.
    static constexpr int kDispatchInputs = Inputs;
    static constexpr int kDispatchOutputs = 1;

    explicit VControlNodeTmpl (VFoundation::VClass* cls) : VDSPNodeTmpl<X> (cls), m_out ("Out") {}

    /** Copies names, values, ranges, converters and flags of every port. */
    VControlNodeTmpl& operator= (const VControlNodeTmpl& other)
    {
        if (this != &other)
        {
            VDSPNodeTmpl<X>::operator= (other);
            for (int i = 0; i < Inputs; ++i)
                m_in[i] = other.m_in[i];
            m_out.SetName (other.m_out.GetName());
        }
        return *this;
    }

    static const VDSPPortTable<X>& GetPortTable()
    {
        static const auto table = VDSPPortTable<X>()
                                      .In (static_cast<SPortControlIn (X::*)[Inputs]> (&VControlNodeTmpl::m_in))
                                      .Out (static_cast<SPortControlOut X::*> (&VControlNodeTmpl::m_out));
        return table;
    }

    /** The base voice fields only. */
    class Voice : public VDSPVoiceTmpl<X>
    {
    public:
        /** Computes "Out" for this voice's own index. */
        void ProcessBuffer (const SongInfo*) { this->m_node->ComputeVoice (this->m_voiceIndex); }
    };

    /** The vector worker, defined per processor level (VControlNodesLevel.cpp). */
    template <class G>
    struct Worker;

    /** Poly: the dispatched vector form over the block's voices; mono: voice 0. */
    void ProcessBuffer (const SongInfo* info) override;
    /** "Out" of one voice, computed alone. */
    void ComputeVoice (int voice);
    /** "Out" of voices first .. first + count - 1, each as ComputeVoice gives it. */
    void ComputeVoices (int first, int count);

    /** The port values of every input, read once per group by the vector
        workers (out of line, so no level's code carries a copy). */
    void ReadInputValues (float (&values)[Inputs]) const;
    const float* DispatchInput (int i) const { return m_in[i].GetConnection(); }
    float* DispatchOutput (int) { return this->ControlOutValues (0); }

    SPortControlIn m_in[Inputs];
    SPortControlOut m_out;

private:
    /** Whether the vector form may run on this block: every per-voice array it
        touches holds the lanes up to the end of its last group and is aligned
        for whole-vector loads and stores. */
    bool vectorFormFits (int voicesToProcess) const;
};
} // namespace VDSP
