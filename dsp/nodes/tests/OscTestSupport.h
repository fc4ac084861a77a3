#pragma once

// Shared set-up of the oscillator tests: library start and stop, the engine's
// floating-point environment, and a rig holding one node with its block
// context, audio inputs and per-voice control offsets.

#include "dsp/framework/VDSPNode.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "foundation/VArray.h"

#include <cstdint>

namespace kavi::test::osc
{
/** The engine's block environment when `engine`, else round-to-nearest. */
using FloatEnvironment = kavi::test::EngineFloatMode;

/** Library start and stop around each test. */
using OscFixture = kavi::test::DSPLibraryFixture;

/** A node of class X with `voices` voices (also its row width), a block
    context at 48 kHz with blocks of `block` samples, input rows for its
    audio inputs and a per-voice offset array on every control input (the
    ports' own values set to 0, so a voice sees its offset). */
template <class X>
struct OscRig
{
    static constexpr int kMaxBlock = 1024;

    explicit OscRig (int voices, int block = 32) : rowLanes (voices)
    {
        PrepareBlockContext (info, voices, kMaxBlock, block);
        node = X::New();
        node->InitializeSongInfo (&info, VDSP::VDSPNode::kNodePoly);
        const int ins = node->AudioInCount();
        for (int i = 0; i < ins && i < 4; ++i)
        {
            inputs[i].init (kMaxBlock * voices, 0.0f);
            node->SetAudioInP (i, inputs[i].Data());
        }
        const int controls = node->ControlInCount();
        for (int c = 0; c < controls && c < kMaxControls; ++c)
        {
            offsets[c].init (voices, 0.0f);
            node->SetControlInConnection (c, offsets[c].Data());
            node->ControlIn (c)->SetValue (0.0f);
        }
    }
    ~OscRig() { node->Release(); }
    OscRig (const OscRig&) = delete;
    OscRig& operator= (const OscRig&) = delete;

    void set (int c, int v, float value) { offsets[c][v] = value; }
    void setAll (int c, float value)
    {
        for (int v = 0; v < rowLanes; ++v)
            set (c, v, value);
    }
    float* out (int o = 0) { return node->GetAudioOutPtr (o); }
    typename X::Voice& voice (int v) { return node->Voices()[v]; }

    /** A deterministic signal in [-scale, scale) per (block, sample, voice, input). */
    static float signal (int block, int n, int v, int i, float scale)
    {
        return HashedSignal (static_cast<std::uint32_t> (((block * kMaxBlock + n) * 64 + v) * 4 + i), scale);
    }

    void fillInputs (int block, float scale)
    {
        for (int i = 0; i < 4; ++i)
            if (inputs[i].Count() > 0)
                for (int n = 0; n < kMaxBlock; ++n)
                    for (int v = 0; v < rowLanes; ++v)
                        inputs[i][n * rowLanes + v] = signal (block, n, v, i, scale);
    }

    static constexpr int kMaxControls = 20;
    int rowLanes;
    VDSP::SongInfo info;
    X* node = nullptr;
    VFoundation::VArray1<float> inputs[4];
    VFoundation::VArray1<float> offsets[kMaxControls];
};
} // namespace kavi::test::osc
