#pragma once

// Shared set-up of the Velmar and Quorin source tests: library start and
// stop, and a rig holding one node with its block context and a per-voice
// offset array on every control input (the ports' own values kept, so a
// voice sees value plus offset).

#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "foundation/VArray.h"

#include <vector>

namespace kavi::test::velmarquorin
{
/** A node of class X with `voices` voices in a block context at 48 kHz,
    maximum block `maxBlock`, blocks of `block` samples. */
template <class X>
struct Rig
{
    explicit Rig (int voices, int block = 32, int maxBlock = 512, bool connect = true)
    {
        info.Initialize (0, voices, maxBlock, 192000.0f);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (block, true);
        info.m_voicesToProcess = voices;
        for (int v = 0; v < voices; ++v)
            info.m_voiceLevels[v] = 1.0f;
        node = X::New();
        node->InitializeSongInfo (&info, VDSP::VDSPNode::kNodePoly);
        offsets.resize (static_cast<size_t> (node->ControlInCount()));
        if (connect)
            for (int c = 0; c < node->ControlInCount(); ++c)
            {
                offsets[static_cast<size_t> (c)].init (voices, 0.0f);
                node->SetControlInConnection (c, offsets[static_cast<size_t> (c)].Data());
            }
    }
    ~Rig() { node->Release(); }
    Rig (const Rig&) = delete;
    Rig& operator= (const Rig&) = delete;

    /** The port's own value. */
    void value (int c, float v) { node->ControlIn (c)->SetValue (v); }
    /** Voice v's offset on input c. */
    void set (int c, int v, float x) { offsets[static_cast<size_t> (c)][v] = x; }
    void run (int blocks = 1)
    {
        for (int b = 0; b < blocks; ++b)
            node->ProcessBuffer (&info);
    }
    float out (int o, int v) { return node->ControlOutValues (o)[v]; }
    typename X::Voice& voice (int v) { return node->Voices()[v]; }

    VDSP::SongInfo info;
    X* node = nullptr;
    std::vector<VFoundation::VArray1<float>> offsets;
};
} // namespace kavi::test::velmarquorin
