#pragma once

// Level code of the drum engine's voice graph: the block of one voice
// bucket, the nodes in their fixed order. Include only from a level
// translation unit (kavi_add_simd_levels), after the graph's header.
//
// A part of the drum synth has at most four voices and every row holds four
// lanes, so the frame runs bucket 1 (one voice) or bucket 4 (two to four);
// any wider bucket is run as bucket 4. Both run one group of four lanes:
// the switches, constants and adder compute all four lanes, per-voice node
// code runs for voice 0 (bucket 1) or voices 0 to 3 (bucket 4), the vector
// workers take the voices to process. At bucket 1 lanes 1 to 3 hold what an
// earlier block left, so only lane 0 reaches the voice sums; the oscillator,
// the filter and the amplifier there run voice 0 alone (lanes 1 to 3 of
// their outputs are 0 and voices 1 to 3 keep their state). When the root
// runs in step with other pads' roots, the block hands voice 0's work of the
// two SHADSR envelopes, the oscillator, the voice mixer and the filter's
// ladder to their shared batch, one piece at a time: the block stops there
// and goes on after the piece once the batch has run (defer).

#include "dsp/engines/DSPGraphStaticOmbrelith.h"
#include "dsp/engines/VAudioPolyToMonoWorker.h"
#include "dsp/voices/VoiceLaneBatch.h"
#include "dsp/nodes/VAmpOTAWorker.h"
#include "dsp/nodes/VAudioMixLanes.h"
#include "dsp/nodes/VEnvWorker.h"
#include "dsp/nodes/VFilterOmbrelithWorker.h"
#include "dsp/nodes/VOscDrumWorker.h"
#include "dsp/voices/VDSPNodeDispatchTmpl.h"

#include <algorithm>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
    /** The one-voice ladders of up to M::kLanes pads that a batch gathered,
        as the lanes of one vector of policy M (the pads' rows hold the drum
        graph's four lanes whatever M's width). */
    template <class M>
    void OmbrelithLadderLanes (const VoiceLaneBatch::Entry* entries, int count)
    {
        using Filter = VFilterOmbrelith::Worker<IOGather_VDSP<M, VFilterOmbrelith, Ombrelith::kStride>>;
        VFilterOmbrelithLadderLane lanes[M::kLanes];
        count = std::min (count, static_cast<int> (M::kLanes));
        for (int k = 0; k < count; ++k)
            lanes[k] = VFilterOmbrelithLadderLane { static_cast<VFilterOmbrelith*> (entries[k].node), entries[k].info };
        Filter::ProcessLadderLanes (lanes, count);
    }

    /** A deferred one-voice ladder run alone on its pad's rows, policy M. */
    template <class M>
    void OmbrelithLadderAlone (const VoiceLaneBatch::Entry& entry)
    {
        using Filter = VFilterOmbrelith::Worker<IOGather_VDSP<M, VFilterOmbrelith, Ombrelith::kStride>>;
        Filter::ProcessDeferredAlone (static_cast<VFilterOmbrelith*> (entry.node), entry.info);
    }

    /** This level's widest batches: eight lanes at the AVX levels, four below. */
    using OmbrelithWidePolicy = std::conditional_t<(KAVI_SIMD_LEVEL >= 3), Mathops_AVXxN<KAVI_SIMD_LEVEL, 1>,
                                                   Mathops_SSExN<KAVI_SIMD_LEVEL, 1>>;
} // namespace KAVI_SIMD_NS

template <class G, int B, class P, int W>
struct OmbrelithBlock
{
    static_assert (G::kStride == 4 && P::kLanes == 4 && W == 4, "the drum graph runs one group of four lanes");
    static constexpr int kRow = G::kStride;
    static constexpr bool kOneVoice = B <= 1;
    static constexpr int kVoices = kOneVoice ? 1 : kRow;

    template <class X>
    using Gather = KAVI_SIMD_NS::IOGather_VDSP<P, X, kRow>;

    template <class X>
    static void voices (X& node, const SongInfo* info)
    {
        auto* v = node.Voices();
        if (v == nullptr || node.AllocatedVoiceCount() < kVoices)
            return;
        for (int i = 0; i < kVoices; ++i)
            v[i].ProcessBuffer (info);
    }

    template <class X>
    static void lanes (X& node)
    {
        node.ComputeVoices (0, kRow);
    }

    /** "C-MidiIn" from the MIDI-in root: every lane at bucket 4, lane 0 at bucket 1. */
    static void midiIn (G& g)
    {
        VMidiIn& node = g.m_midiIn;
        if (! kOneVoice)
        {
            node.ProcessBuffer (g.songInfo);
            return;
        }
        if (node.AllocatedVoiceCount() < 1 || node.ControlOutValueArray().Count() < Ombrelith::kMidiInOutputCount)
            return;
        for (int o = 0; o < Ombrelith::kMidiInOutputCount; ++o)
        {
            const Ombrelith::MidiInSourceRow& row = Ombrelith::kMidiInSources[o];
            node.ControlOutValues (o)[0] = row.perVoice ? g.m_midiInRoot.GetModSourcePtr (0, row.source, 0)[0]
                                                        : g.m_midiInRoot.GetGlobalValue (row.source);
        }
    }

    /** Both part outputs carry silence for the block. */
    static void silence (G& g, const SongInfo& info)
    {
        const int n = std::min (info.m_blockLength, info.m_blockLengthMax);
        for (VAudioOut* out : { &g.m_outR, &g.m_outL })
            if (auto* v = out->Voices())
                if (v[0].m_output != nullptr && n > 0)
                    std::fill_n (v[0].m_output, n, 0.0f);
    }

    static void sum (VAudioPolyToMono& node, const SongInfo* info)
    {
        if (kOneVoice)
            KAVI_SIMD_NS::PolyToMonoSum<P, kRow, kRow, true>::Run (&node, info);
        else
            VAudioPolyToMono::Worker<P, kRow, kRow>::ProcessBufferN (&node, info);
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
        lanes (g.m_switch8);
        voices (g.m_lfoGate, info);
        voices (g.m_lfo, info);
        lanes (g.m_constTone);
        lanes (g.m_constBal);
        for (auto& curve : g.m_curves)
            voices (curve, info);
        lanes (g.m_sampGate);
        lanes (g.m_ampEnvGate);
        lanes (g.m_rampGate);
        lanes (g.m_modEnvGate);
        voices (g.m_ramp, info);
        if (envelope (g, g.m_modEnv, &AfterModEnv))
            return;
        AfterModEnv (g);
    }

    /** The nodes after the modulation envelope up to the oscillator. */
    static void AfterModEnv (G& g)
    {
        const SongInfo* info = g.songInfo;
        using Osc = VOscDrum::Worker<Gather<VOscDrum>>;
        if (! kOneVoice)
            Osc::ProcessBufferLoop (&g.m_waveOsc, info);
        else if (g.m_batch == nullptr)
            Osc::ProcessOneVoice (&g.m_waveOsc, info);
        else if (Osc::ProcessOneVoiceOrDefer (&g.m_waveOsc, info))
        {
            // Voice 0 is set up; it renders in the batch of the pads that
            // play this round.
            const bool wide = g.m_wide.osc != nullptr;
            if (defer (g, &g.m_waveOsc, wide ? g.m_wide.osc : &KAVI_SIMD_NS::OscDrumLanes<P>,
                       &KAVI_SIMD_NS::OscDrumAlone<P>, &VOscDrum::VoiceLanesMatch, wide ? g.m_wide.lanes : P::kLanes,
                       &AfterOsc))
                return;
            Osc::ProcessDeferredAlone (&g.m_waveOsc, info);
        }
        if (hold (g, &AfterOsc))
            return;
        AfterOsc (g);
    }

    /** The nodes after the oscillator up to the filter. */
    static void AfterOsc (G& g)
    {
        const SongInfo* info = g.songInfo;
        g.m_romple.ProcessBuffer (info);
        if (! kOneVoice)
            voices (g.m_mixSyn, info);
        else if (defer (g, &g.m_mixSyn, g.m_wide.mix != nullptr ? g.m_wide.mix : &KAVI_SIMD_NS::MixerVoiceLanes<P>,
                        &VAudioMixDSyn::ProcessVoiceAlone, &VAudioMixDSyn::VoiceLanesMatch,
                        g.m_wide.mix != nullptr ? g.m_wide.lanes : P::kLanes, &AfterMix))
            return;
        else
            VAudioMixDSyn::ProcessVoiceAlone (VoiceLaneBatch::Entry { &g.m_mixSyn, info });
        if (hold (g, &AfterMix))
            return;
        AfterMix (g);
    }

    /** The filter, after the voice mixer. */
    static void AfterMix (G& g)
    {
        const SongInfo* info = g.songInfo;
        using Filter = VFilterOmbrelith::Worker<Gather<VFilterOmbrelith>>;
        if (! kOneVoice)
            Filter::ProcessBufferLoop (&g.m_filter, info);
        else if (g.m_batch == nullptr)
            Filter::ProcessBufferLoop (&g.m_filter, info, true);
        else if (Filter::ProcessOneVoiceOrDefer (&g.m_filter, info))
        {
            // The ladder runs in the batch of the pads that play this round
            // (at the widest level the processor has, when the root chose
            // one that computes the same values); the rest of the block once
            // it has.
            const bool wide = g.m_wide.ladder != nullptr;
            if (defer (g, &g.m_filter, wide ? g.m_wide.ladder : &KAVI_SIMD_NS::OmbrelithLadderLanes<P>,
                       &KAVI_SIMD_NS::OmbrelithLadderAlone<P>, &VFilterOmbrelith::LadderLanesMatch,
                       wide ? g.m_wide.lanes : P::kLanes, &AfterFilter))
                return;
            Filter::ProcessDeferredAlone (&g.m_filter, info);
        }
        if (hold (g, &AfterFilter))
            return;
        AfterFilter (g);
    }

    /** One of the voice's SHADSR envelopes; true when its one-voice sample
        loop went to the batch and the block stopped there (`next` goes on). */
    static bool envelope (G& g, VEnvSHADSRAudio& env, typename G::BlockFn next)
    {
        using Env = VEnvSHADSRAudio::Worker<Gather<VEnvSHADSRAudio>>;
        const SongInfo* info = g.songInfo;
        if (! kOneVoice || g.m_batch == nullptr)
            Env::ProcessBufferLoop (&env, info);
        else if (Env::ProcessOneVoiceOrDefer (&env, info))
        {
            if (defer (g, &env, &VEnvSHADSRAudio::ProcessVoiceLanes, &VEnvSHADSRAudio::ProcessDeferredAlone,
                       &VEnvSHADSRAudio::VoiceLanesMatch, VEnvSHADSRAudio::kVoiceLanes, next))
                return true;
            VEnvSHADSRAudio::ProcessDeferredAlone (VoiceLaneBatch::Entry { &env, info });
        }
        return hold (g, next);
    }

    /** Stops the block at a shared piece that this pad did not hand over
        (it had nothing to render there, or did it alone), so that every
        one-voice pad in step reaches each shared piece in the same round:
        a pad that went on would reach the next piece a round ahead of the
        others and run it in a batch of its own (the ladder costs the same
        for one lane as for eight). False when the block runs on its own. */
    static bool hold (G& g, typename G::BlockFn next)
    {
        if (! kOneVoice || g.m_batch == nullptr)
            return false;
        g.m_resume = next;
        return true;
    }

    /** Hands a piece of this pad's one-voice work to the batch of the pads
        that run in step and stops the block there: `next` goes on with it
        once the batch has run. False when the block runs on its own or the
        batch is full: the caller then does the piece itself and goes on. */
    static bool defer (G& g, void* node, VoiceLaneBatch::RunFn run, VoiceLaneBatch::AloneFn alone,
                       VoiceLaneBatch::MatchFn match, int width, typename G::BlockFn next)
    {
        if (g.m_batch == nullptr || ! g.m_batch->Add (node, g.songInfo, run, alone, match, width))
            return false;
        g.m_resume = next;
        return true;
    }

    /** The nodes after the filter. */
    static void AfterFilter (G& g)
    {
        const SongInfo* info = g.songInfo;
        std::fill_n (g.m_ampStarts, 32, 0.0f);
        envelopeStarts (g.m_ampEnv, info, g.m_ampStarts);
        if (envelope (g, g.m_ampEnv, &AfterAmpEnv))
            return;
        AfterAmpEnv (g);
    }

    /** The nodes after the amplitude envelope. */
    static void AfterAmpEnv (G& g)
    {
        const SongInfo* info = g.songInfo;
        lanes (g.m_add2);
        voices (g.m_mixPost, info);
        // A voice whose hit starts in this block plays at its own level (its
        // velocity's) from its first sample, not from its previous hit's.
        using AmpPan = VAmpOTADS::Worker<Gather<VAmpOTADS>>;
        AmpPan::StartVoices (&g.m_ampPan, g.m_ampStarts, info);
        if (kOneVoice)
            AmpPan::ProcessOneVoice (&g.m_ampPan, info);
        else
            AmpPan::ProcessBufferLoop (&g.m_ampPan, info);
        sum (g.m_sumL, info);
        sum (g.m_sumR, info);
        voices1 (g.m_outL, info);
        voices1 (g.m_outR, info);
    }

    /** 1 for the voices whose amplitude envelope starts its attack in this
        block (its gate opens), as the envelope itself will see it; run before
        the envelope. */
    static void envelopeStarts (VEnvSHADSRAudio& env, const SongInfo* info, float* starts)
    {
        const auto* voices = env.Voices();
        const int n = std::min ({ info->m_voicesToProcess, env.AllocatedVoiceCount(), 32 });
        if (voices == nullptr || n <= 0)
            return;
        alignas (64) float gates[32];
        env.VoiceValues (kSHADSRGate, 0, n, gates);
        for (int v = 0; v < n; ++v)
            starts[v] = gates[v] >= 0.5f && ! voices[v].lastGate ? 1.0f : 0.0f;
    }

    static void voices1 (VAudioOut& node, const SongInfo* info)
    {
        if (auto* v = node.Voices())
            v[0].ProcessBuffer (info);
    }
};
} // namespace VDSP
