#pragma once

// Level code of the synth engine's voice graph "Quorin2": the block of one
// voice bucket, the nodes in their fixed order. Include only from a level
// translation unit (kavi_add_simd_levels), after the graph's header.
//
// Bucket B (1, 4, 8, 16 or 32 voices) runs with the bucket's policy P (one
// to four vectors) over W lanes: the MIDI-in node's lanes, the switches,
// the constant and the multipliers are computed for W lanes (the MIDI-in
// node's per-voice rows for the bucket's voices), per-voice node code runs
// for voices 0 to B - 1, the vector workers take groups of P's lanes while a
// group starts below the voices to process. The one-voice bucket sums the
// first four lanes and moves only voice 0's activity level, except at AVX
// (QuorinOneVoiceLevels), where it moves all four.

#include "dsp/engines/DSPGraphStaticQuorin.h"
#include "dsp/engines/OmbrelithTables.h"
#include "dsp/engines/QuorinWorkers.h"
#include "dsp/nodes/VAmpOTAWorker.h"
#include "dsp/nodes/VEnvWorker.h"
#include "dsp/nodes/VFilterQuorin2Worker.h"
#include "dsp/nodes/VOscQuorin2Worker.h"
#include "dsp/voices/VDSPNodeDispatchTmpl.h"

#include <algorithm>

namespace VDSP
{
template <class G, int B, class P, int W>
struct QuorinBlock
{
    static constexpr int kRow = G::kStride;
    static_assert (kRow == KAVI_SIMD_NS::kQuorinRowLanes, "rows of 32 voice lanes");
    static_assert (W <= kRow && B <= kRow, "a bucket never reaches past its rows");
    static constexpr int kVoices = B;

    template <class X>
    using Gather = KAVI_SIMD_NS::IOGather_VDSP<P, X, kRow>;

    /** Voice objects 0 to B - 1 of a per-voice node, in order. */
    template <class X>
    static void voices (X& node, const SongInfo* info)
    {
        auto* v = node.Voices();
        if (v == nullptr || node.AllocatedVoiceCount() < kVoices)
            return;
        for (int i = 0; i < kVoices; ++i)
            v[i].ProcessBuffer (info);
    }

    /** An inline control node over the bucket's lanes. */
    template <class X>
    static void lanes (X& node)
    {
        if (node.AllocatedVoiceCount() < W)
            return;
        for (int v = 0; v < W; ++v)
            node.ComputeVoice (v);
    }

    /** "C-MidiIn" from the MIDI-in root: part-wide values in every lane of
        the bucket, per-voice rows for its voices. */
    static void midiIn (G& g)
    {
        VMidiIn& node = g.m_midiIn;
        VMidiInRoot& root = g.m_midiInRoot;
        if (node.AllocatedVoiceCount() < W || node.ControlOutValueArray().Count() < VMidiIn::kOutputCount * W)
            return;
        const int rootVoices = std::min (kVoices, root.AllocatedVoiceCount());
        for (int o = 0; o < VMidiIn::kOutputCount; ++o)
        {
            const Ombrelith::MidiInSourceRow& row = Ombrelith::kMidiInSources[o];
            float* out = node.ControlOutValues (o);
            if (row.perVoice)
            {
                const float* from = root.GetModSourcePtr (0, row.source, 0);
                for (int v = 0; v < kVoices; ++v)
                    out[v] = v < rootVoices ? from[v] : 0.0f;
            }
            else
                std::fill_n (out, W, root.GetGlobalValue (row.source));
        }
    }

    /** The four part outputs carry silence for the block. */
    static void silence (G& g, const SongInfo& info)
    {
        const int n = std::min (info.m_blockLength, info.m_blockLengthMax);
        for (VAudioOut& out : g.m_outs)
            if (auto* v = out.Voices())
                if (v[0].m_output != nullptr && n > 0)
                    std::fill_n (v[0].m_output, n, 0.0f);
    }

    static void pitch (VControlPitchProc& node, const SongInfo* info) { KAVI_SIMD_NS::QuorinPitchProc<P>::Run (node, info); }

    static void envelope (VEnvMultiShape& node, const SongInfo* info)
    {
        VEnvMultiShape::Worker<Gather<VEnvMultiShape>>::ProcessBufferLoop (&node, info);
    }

    static void sum (VAudioPolyToMono& node, const SongInfo* info)
    {
        if constexpr (B <= 1)
            KAVI_SIMD_NS::QuorinGraphVoiceSumOne::Run (node, info);
        else
            KAVI_SIMD_NS::QuorinVoiceSum<B>::Run (node, info);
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
        for (VControlSwitch8& s : g.m_switches)
            lanes (s);
        pitch (g.m_oscPitch, info);
        voices (g.m_func1, info);
        envelope (g.m_env1, info);
        voices (g.m_ramp, info);
        voices (g.m_lfo1, info);
        voices (g.m_lfo2, info);
        lanes (g.m_const);
        envelope (g.m_env2, info);
        voices (g.m_euclid, info);
        pitch (g.m_osc1Pitch, info);
        pitch (g.m_osc3Pitch, info);
        pitch (g.m_cutoffPitch, info);
        pitch (g.m_osc2Pitch, info);
        VOscQuorin2::Worker<Gather<VOscQuorin2>>::ProcessBufferLoop (&g.m_osc, info);
        pitch (g.m_filtEnv2Pitch, info);
        lanes (g.m_ampGateMult);
        envelope (g.m_ampEnv, info);
        lanes (g.m_filt1LinkMult);
        pitch (g.m_filt1Pitch, info);
        lanes (g.m_filt2LinkMult);
        pitch (g.m_filt2Pitch, info);
        VFilterQuorin2::Worker<Gather<VFilterQuorin2>>::ProcessBufferLoop (&g.m_filter, info);
        VAmpOTADS::Worker<Gather<VAmpOTADS>>::ProcessBufferLoop (&g.m_ampPan, info);
        for (VControlCurveSpline& s : g.m_splinesBefore)
            voices (s, info);
        for (VAudioPolyToMono& s : g.m_sums)
            sum (s, info);
        for (VControlCurveSpline& s : g.m_splinesAfter)
            voices (s, info);
        for (VAudioOut& out : g.m_outs)
            if (auto* v = out.Voices())
                v[0].ProcessBuffer (info);
    }
};
} // namespace VDSP
