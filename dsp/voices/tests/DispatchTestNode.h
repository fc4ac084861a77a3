#pragma once

// A small dispatching node for the level-dispatch tests: a gain stage over an
// audio input (per-lane gain from a control input) with a per-lane peak output.
// Its voices record which build of the worker computed them.

#include "dsp/voices/VDSPNodeDispatch.h"

namespace kavi::test
{
struct DispatchTestNode
{
    static constexpr int kBlock = 8;
    static constexpr int kRow = VDSP::kDispatchRowLanes;
    static constexpr int kDispatchInputs = 2;  // 0 gain (control), 1 audio in
    static constexpr int kDispatchOutputs = 2; // 0 audio out, 1 peak (control)

    struct Voice
    {
        int m_level = 0;         // the policy level that computed the voice
        int m_features = 0;      // the instruction sets that build was compiled with
        int m_groupStart = -1;
        int m_groupLanes = 0;
        int m_calls = 0;
    };

    template <class G>
    struct Worker;

    Voice* Voices() { return m_voices; }
    const float* DispatchInput (int i) const { return i == 0 ? m_gain : m_in; }
    float* DispatchOutput (int i) { return i == 0 ? m_out : m_peak; }

    alignas (32) float m_gain[kRow] = {};
    alignas (32) float m_in[kBlock * kRow] = {};
    alignas (32) float m_out[kBlock * kRow] = {};
    alignas (32) float m_peak[kRow] = {};
    Voice m_voices[kRow];
};
} // namespace kavi::test
