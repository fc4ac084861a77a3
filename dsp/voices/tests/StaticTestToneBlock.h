#pragma once

// Level code of the self-check graph: the tone's block loop. Include only from
// a level unit.

#include "dsp/voices/Mathops.h"
#include "dsp/voices/tests/StaticTestGraph.h"

namespace VDSP
{
    /** The tone's block for the bucket's W lanes in groups of P's lanes.
        Lanes beyond the node's voices are computed on copies and dropped, so
        rows narrower than a group are never addressed past their end. */
    template <class P, int W>
    struct StaticTestToneBlock
    {
    static void Run (VStaticTestTone& node, const SongInfo& info)
    {
        constexpr int K = P::kLanes;
        auto* voices = node.Voices();
        float* out = node.m_out.m_buffer;
        const int stride = node.AllocatedVoiceCount();
        if (voices == nullptr || out == nullptr || stride <= 0)
            return;
        const float* pitchMod = node.m_pitch.GetConnection();
        const float* levelMod = node.m_level.GetConnection();
        const float pitchBase = node.m_pitch.GetValue();
        const float levelBase = node.m_level.GetValue();
        float* ctl = node.ControlOutValues (0);
        float* ctlLevel = node.ControlOutValues (1);
        for (int g = 0; g < W; g += K)
        {
            const int live = stride - g < K ? (stride - g > 0 ? stride - g : 0) : K;
            if (live == 0)
                break;
            alignas (64) float lane[3][K];
            for (int k = 0; k < K; ++k)
            {
                const bool in = k < live;
                lane[0][k] = in ? voices[g + k].m_phase : 0.0f;
                lane[1][k] = in ? pitchBase + pitchMod[g + k] : 0.0f;
                lane[2][k] = in ? levelBase + levelMod[g + k] : 0.0f;
            }
            auto phase = P::load (lane[0]);
            const auto inc = P::load (lane[1]);
            const auto level = P::load (lane[2]);
            const auto bias = P::mul (P::set1 (-0.5f), level);
            const auto one = P::set1 (1.0f);
            alignas (64) float y[K];
            for (int s = 0; s < info.m_blockLength; ++s)
            {
                phase = P::add (phase, inc);
                phase = P::select (P::cmp_lt (phase, one), phase, P::sub (phase, one));
                P::store (y, P::madd (phase, level, bias));
                for (int k = 0; k < live; ++k)
                    out[s * stride + g + k] = y[k];
            }
            P::store (lane[0], phase);
            P::store (y, P::mul (inc, level));
            for (int k = 0; k < live; ++k)
            {
                voices[g + k].m_phase = lane[0][k];
                ctl[g + k] = y[k];
                ctlLevel[g + k] = lane[2][k];
            }
        }
    }
    };
} // namespace VDSP
