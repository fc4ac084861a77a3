#pragma once

// Level code of the Velmar2 engine's voice graph: the block of one voice
// bucket, the nodes in their fixed order. Include only from a level
// translation unit (kavi_add_simd_levels), after the graph's header.
//
// Bucket B (1, 4, 8, 16 or 32 voices) runs W lanes with vectors of policy P:
// W is the bucket rounded up to whole vectors (4, 4, 8, 16, 32 at the SSE
// levels; 8, 8, 8, 16, 32 at the AVX levels). The small inline nodes
// (selectors, constants, products, sums) compute all W lanes and leave the
// lanes beyond them as they were, the voice-object nodes run voices 0 to
// B - 1, and the vector workers take the block's live voices in groups of
// P's lanes. Lanes beyond the live voices are computed from held state and
// never reach the voice sums.

#include "dsp/engines/DSPGraphStaticVelmar.h"
#include "dsp/engines/QuorinWorkers.h"
#include "dsp/nodes/VAmpOTAWorker.h"
#include "dsp/nodes/VEnvWorker.h"
#include "dsp/nodes/VFilterVelmar2Worker.h"
#include "dsp/nodes/VOscVelmar2Worker.h"
#include "dsp/voices/VDSPNodeDispatchTmpl.h"

#include <algorithm>
#include <cmath>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
    /** Where this level's build of the block differs from the others; the
        rest of the block is the same source at every level. */
    struct VelmarLevelTraits
    {
        /** The one-voice bucket's voice sums update the activity levels of
            all four lanes they sum (the AVX build), not voice 0's alone. */
        static constexpr bool kBucketOneSumsFourLevels = KAVI_SIMD_LEVEL == 3;
    };
} // namespace KAVI_SIMD_NS

template <class G, int B, class P, int W>
struct VelmarBlock
{
    using VelmarLevelTraits = KAVI_SIMD_NS::VelmarLevelTraits;

    static constexpr int kRow = G::kStride;
    static constexpr int kVoices = B < kRow ? B : kRow;
    static constexpr int kLanes = W < kRow ? W : kRow;
    static_assert (kRow == 32 && kRow % P::kLanes == 0, "rows of 32 lanes in whole vectors");

    template <class X>
    using Gather = KAVI_SIMD_NS::IOGather_VDSP<P, X, kRow>;

    /** Voices 0 .. kVoices - 1 of a voice-object node. */
    template <class X>
    static void voices (X& node, const SongInfo* info)
    {
        auto* v = node.Voices();
        if (v == nullptr || node.AllocatedVoiceCount() < kVoices)
            return;
        for (int i = 0; i < kVoices; ++i)
            v[i].ProcessBuffer (info);
    }

    /** The W lanes of a small control node. */
    template <class X>
    static void lanes (X& node)
    {
        for (int v = 0; v < kLanes; ++v)
            node.ComputeVoice (v);
    }

    /** "C-MidiIn" from the MIDI-in root, lanes 0 .. kVoices - 1. */
    static void midiIn (G& g)
    {
        VMidiIn& node = g.m_midiIn;
        if (node.ControlOutValueArray().Count() < Velmar::kMidiInOutputCount * kRow)
            return;
        for (int o = 0; o < Velmar::kMidiInOutputCount; ++o)
        {
            const Velmar::MidiInSourceRow& row = Velmar::kMidiInSources[o];
            float* out = node.ControlOutValues (o);
            if (row.perVoice)
            {
                const float* src = g.m_midiInRoot.GetModSourcePtr (0, row.source, 0);
                for (int v = 0; v < kVoices; ++v)
                    out[v] = src[v];
            }
            else
            {
                const float value = g.m_midiInRoot.GetGlobalValue (row.source);
                for (int v = 0; v < kVoices; ++v)
                    out[v] = value;
            }
        }
    }

    /** Both engine outputs carry silence for the block. */
    static void silence (G& g, const SongInfo& info)
    {
        const int n = std::min (info.m_blockLength, info.m_blockLengthMax);
        for (VAudioOut* out : { &g.m_outR, &g.m_outL })
            if (auto* v = out->Voices())
                if (v[0].m_output != nullptr && n > 0)
                    std::fill_n (v[0].m_output, n, 0.0f);
    }

    /** The voice sums of the synth graphs (QuorinWorkers.h) over the
        bucket's lanes: four for one voice and for four, then 8, 16 or 32 on
        the level's register. With one voice only voice 0's activity level
        moves, except at the AVX level, whose build runs the four-lane sum
        there as well and so also decays the levels of voices 1 to 3. */
    static void sumVoices (VAudioPolyToMono& node, const SongInfo* info)
    {
        if constexpr (B <= 1 && ! VelmarLevelTraits::kBucketOneSumsFourLevels)
            KAVI_SIMD_NS::QuorinVoiceSumOne::Run (node, info);
        else
            KAVI_SIMD_NS::QuorinVoiceSum<(kVoices < 4 ? 4 : kVoices)>::Run (node, info);
    }

    /** The synth graphs' pitch-processor worker at this bucket's width. */
    static void pitch (VControlPitchProc& node, const SongInfo* info) { KAVI_SIMD_NS::QuorinPitchProc<P>::Run (node, info); }

    /** C-Euclid's inputs: the parameter rows plus "PerfX+" and "PerfY+". */
    static void euclidInputs (G& g)
    {
        const int params[2] = { 113, 114 };
        for (int k = 0; k < 2; ++k)
        {
            const float* row = g.m_paramIns[params[k]].voiceValues;
            const float* perf = g.m_perfRows[k];
            for (int v = 0; v < kRow; ++v)
                g.m_euclidIn[k][v] = (row != nullptr ? row[v] : 0.0f) + (perf != nullptr ? perf[v] : 0.0f);
        }
    }

    /** "R" and "L" copy the stereo amplifier's mono outputs into the engine's
        buffers, or write zeros for a lone silent voice. */
    static void output (VAudioOut& node, const SongInfo* info)
    {
        auto* v = node.Voices();
        if (v == nullptr || v[0].m_output == nullptr)
            return;
        const int n = std::min (info->m_blockLength, info->m_blockLengthMax);
        const float* in = node.m_in.m_input;
        const bool loneSilent = info->m_voicesToProcess <= 1 && info->m_voiceLevels.Count() > 0
                                && std::fabs (info->m_voiceLevels[0]) < 1e-6f;
        if (loneSilent || in == nullptr)
            std::fill_n (v[0].m_output, n, 0.0f);
        else
            std::copy (in, in + n, v[0].m_output);
    }

    static void Process (G& g)
    {
        const SongInfo* info = g.songInfo;
        if (info == nullptr)
            return;
        if (! g.m_fits)
        {
            silence (g, *info);
            return;
        }
        midiIn (g);
        lanes (g.m_modGate);
        lanes (g.m_lfoGate);
        lanes (g.m_ampGate);
        lanes (g.m_rampGate);
        lanes (g.m_constBal);
        VEnvSHADSR::Worker<Gather<VEnvSHADSR>>::ProcessBufferLoop (&g.m_modEnv, info);
        voices (g.m_rampEnv, info);
        lanes (g.m_constTone);
        voices (g.m_lfo, info);
        lanes (g.m_constPan);
        lanes (g.m_pwmEnvMult);
        lanes (g.m_pwmLfoMult);
        lanes (g.m_pwmKeyMult);
        lanes (g.m_pwmModAdd);
        pitch (g.m_oscPitch, info);
        lanes (g.m_add2);
        pitch (g.m_cutoffPitch, info);
        VOscVelmar2::Worker<Gather<VOscVelmar2>>::ProcessBufferLoop (&g.m_osc, info);
        g.m_curveMap1.DSPEngineUpdateState();
        voices (g.m_curveMap1, info);
        g.m_curveMap2.DSPEngineUpdateState();
        voices (g.m_curveMap2, info);
        euclidInputs (g);
        voices (g.m_euclid, info);
        lanes (g.m_mult2);
        VEnvSHADSR::Worker<Gather<VEnvSHADSR>>::ProcessBufferLoop (&g.m_ampEnv, info);
        VFilterVelmar2::Worker<Gather<VFilterVelmar2>>::ProcessBufferLoop (&g.m_filter, info);
        VAmpOTAD::Worker<Gather<VAmpOTAD>>::ProcessBufferLoop (&g.m_ampPan, info);
        sumVoices (g.m_sumL, info);
        sumVoices (g.m_sumR, info);
        voices (g.m_splinePitch, info);
        voices (g.m_splineSlide, info);
        voices (g.m_splinePress, info);
        voices (g.m_splineLift, info);
        voices (g.m_splineStrike, info);
        if (auto* v = g.m_ampPanS.Voices())
            v[0].ProcessBuffer (info);
        if (auto* v = g.m_masterAmp.Voices())
            v[0].ProcessBuffer (info);
        output (g.m_outL, info);
        output (g.m_outR, info);
    }
};
} // namespace VDSP
