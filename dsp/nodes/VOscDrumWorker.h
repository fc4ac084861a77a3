#pragma once

// The vector worker of VOscDrum, written once over the gather record
// G = IOGather_VDSP<M, VOscDrum, RowLanes> and compiled per processor level:
// include only from a level translation unit (kavi_add_simd_levels).
//
// One lane per voice; a group is M::kLanes consecutive voices. Audio rows are
// RowLanes floats wide (sample k of voice v at k * RowLanes + v): 4 in the
// drum voice graph, 32 in a dynamic graph. Groups run while their first voice
// is below the voices to process and the group lies within a row; columns of
// a row that no group renders are written with zeros. A one-voice block runs
// voice 0 alone with its own unison slots; a pad batch runs voice 0 of up to
// M::kLanes nodes (pads), lane k for pad k, over rows it gathers from lane 0
// of each pad's rows (see "One voice" below for what the graph calls). The
// rendering is one core (Render) over the lane set (GroupLanes, PadLanes)
// that says where the lanes' records, control values and rows are.
//
// The code lives in the level's namespace; it calls no inline function of the
// level-neutral classes that could be shared between levels (port values come
// from the node's out-of-line VoiceValues, the voice set-up is out of line).
// Products and sums are rounded one by one at every level; only M::madd
// fuses, at the FMA level, in the noise filter's two sums.

#include "dsp/nodes/VOscDrum.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/voices/VDSPNodeDispatchTmpl.h"
#include "dsp/voices/VoiceLaneBatch.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
template <class G>
struct OscDrumWorker
{
    using Voice = VOscDrum::Voice;
    using M = typename G::Mathops;
    using V = SourceMath::Vec<M>;
    using vec = typename M::vec_float;
    using veci = typename M::vec_int;
    static constexpr int kLanes = G::kLanes;
    static constexpr int kRow = G::kRowLanes;
    static constexpr std::ptrdiff_t kVoiceBytes = static_cast<std::ptrdiff_t> (sizeof (Voice));

    static KAVI_SIMD_INLINE vec c (float f) { return M::set1 (f); }

    /** Lane k = control input value of voice first + k (value plus modulation). */
    static KAVI_SIMD_INLINE vec voiceValues (const VOscDrum& node, int input, int first)
    {
        alignas (64) float values[kLanes];
        node.VoiceValues (input, first, kLanes, values);
        return M::load (values);
    }

    /** The square of both oscillators: +1 from the middle of the cycle on, -1
        before it, with the band-limiting corrections at both edges (each edge
        passes through 0). */
    static KAVI_SIMD_INLINE vec square (const vec& p, const vec& d)
    {
        const vec tau = M::select (M::cmp_lt (p, c (0.5f)), c (-1.0f), c (1.0f));
        const vec d2 = M::mul (c (2.0f), d);
        const vec q = M::abs (M::sub (p, c (0.5f)));
        const vec at = V::square (M::div (M::min (M::sub (q, d2), M::zero()), d2));
        return M::sub (tau, M::mul (tau, M::add (at, V::residualB (p, d2))));
    }

    /** The generator `steps` steps on: where no lane plays noise, its state
        jumps over a stretch at once (the same integers as stepping). */
    static KAVI_SIMD_INLINE veci noiseSkip (const veci& s, int steps)
    {
        std::uint32_t mul = 1u, add = 0u;
        for (int k = 0; k < steps; ++k)
        {
            mul *= SourceMath::kNoiseMultiplier;
            add = add * SourceMath::kNoiseMultiplier + SourceMath::kNoiseIncrement;
        }
        return M::add_int (M::mul_int (s, M::set1_int (static_cast<std::int32_t> (mul))),
                           M::set1_int (static_cast<std::int32_t> (add)));
    }

    /** A choice value as a whole number; values outside -1..5 and NaN become -1 or 5 (no shape). */
    static KAVI_SIMD_INLINE vec choice (const vec& x) { return V::floor (M::min (M::max (x, c (-1.0f)), c (5.0f))); }

    /** ceil(largest), clamped to 1..4: the unison slots a block runs. */
    static KAVI_SIMD_INLINE int UnisonCount (float largest)
    {
        int count = static_cast<int> (largest);
        count += static_cast<float> (count) < largest ? 1 : 0;
        return count < 1 ? 1 : (count > 4 ? 4 : count);
    }

    /** Whether the rows, voice records and work areas hold what a block of
        this context addresses (rows of kRow voices). */
    static KAVI_SIMD_INLINE bool BlockFits (VOscDrum* node, const SongInfo* info)
    {
        const int n = info->m_blockLength;
        return node->Voices() != nullptr && node->AllocatedVoiceCount() >= kRow && n >= 0 && n <= info->m_blockLengthMax
               && node->WorkAreaCount() >= n * kRow && info->m_silentBuffer.Count() >= n * kRow;
    }

    static KAVI_SIMD_INLINE bool RowsPresent (const G& io)
    {
        return io.m_in[0] != nullptr && io.m_in[1] != nullptr && io.m_out[0] != nullptr && io.m_out[1] != nullptr;
    }

    //==============================================================================
    /** The block: voice set-up and rendering group by group. */
    __attribute__ ((noinline)) static void ProcessBufferLoop (VOscDrum* node, const SongInfo* info)
    {
        Voice* voices = node->Voices();
        if (voices == nullptr)
            return;
        const int voiceCount = info->m_voicesToProcess;
        const int n = info->m_blockLength;
        if (voiceCount == 1 && info->m_voiceLevels.Count() > 0 && std::fabs (info->m_voiceLevels[0]) < 1e-6f)
        {
            // A silent single voice: nothing is computed and no voice changes,
            // but no stale audio may remain in the outputs.
            node->SilenceOutputs (info, kRow, 0, kRow);
            return;
        }
        // Rows, voice records and work areas must hold the rows addressed here.
        if (! BlockFits (node, info))
        {
            node->SilenceOutputs (info, kRow, 0, kRow);
            return;
        }

        float* mix = node->MixBuffer();
        float* fm = node->FMBuffer();

        int g = 0;
        for (; g < voiceCount && g + kLanes <= kRow; g += kLanes)
        {
            node->unisonMax = 0.0f;
            for (int k = 0; k < kLanes; ++k)
                voices[g + k].PreProcessBuffer (info);

            G io (node, g);
            if (! RowsPresent (io))
            {
                node->SilenceOutputs (info, kRow, 0, kRow);
                return;
            }
            ProcessBufferMain (info, io, mix + n * g, fm + n * g, UnisonCount (node->unisonMax));
        }
        if (g < kRow)
            node->SilenceOutputs (info, kRow, g, kRow - g);
    }

    /** One group: the FM oscillator into fmPart, the unison copies summed into
        mixPart (n vectors each, one per sample), then both copied to the
        group's columns of "Out" and "OutFM". */
    __attribute__ ((noinline)) static void ProcessBufferMain (const SongInfo* info, G& io, float* mixPart, float* fmPart,
                                                              int unisonCount)
    {
        GroupLanes<false> lanes { io, io.m_voice };
        Render (info, lanes, M::set1 (static_cast<float> (unisonCount)), unisonCount, mixPart, fmPart, info->m_blockLength);
    }

    //==============================================================================
    // One voice (bucket 1). With Osc = VOscDrum::Worker<IOGather_VDSP<P,
    // VOscDrum, 4>> (P the graph's four-lane policy) and W the policy its
    // batches run at, the graph's block calls, in this order:
    //
    //   if (! oneVoice)                                  (bucket 4)
    //       Osc::ProcessBufferLoop (node, info);
    //   else if (no batch)
    //       Osc::ProcessOneVoice (node, info);
    //   else if (Osc::ProcessOneVoiceOrDefer (node, info))    (voice 0's set-up)
    //   {
    //       if (batch->Add (node, info, &OscDrumLanes<W>, &OscDrumAlone<P>,
    //                       &VOscDrum::VoiceLanesMatch, W::kLanes))
    //           return;  // and resume after the oscillator once the batch has run
    //       Osc::ProcessDeferredAlone (node, info);
    //   }
    //   ... the nodes after the oscillator (they read "Out" and "OutFM")
    //
    // ProcessOneVoice, ProcessOneVoiceOrDefer followed by a batch, and
    // ProcessOneVoiceOrDefer followed by ProcessDeferredAlone write the same
    // values: voice 0's record and lane 0 of "Out" and "OutFM"; lanes 1 to 3
    // of both are 0 and voices 1 to 3 keep their records. Voice 0 runs the
    // unison slots its own unison asks for. W may be wider than P (eight
    // AVX lanes for the SSE4.1 graph): the AVX level computes lane for lane
    // what SSE4.1 computes; only the FMA level fuses (M::madd).

    /** Voice 0's block: its set-up, then its rendering with its own unison
        slots. */
    __attribute__ ((noinline)) static void ProcessOneVoice (VOscDrum* node, const SongInfo* info)
    {
        if (ProcessOneVoiceOrDefer (node, info))
            ProcessDeferredAlone (node, info);
    }

    /** Voice 0's set-up (retrigger, unison gains and detune, noise filter,
        stream clock), and true: its rendering is then left to a batch
        (ProcessPadLanes) or to ProcessDeferredAlone, which must run before
        the graph reads "Out" or "OutFM" or runs this node again. False when
        the block is done already: a silent single voice, or a block that
        does not fit the node, whose outputs are then silent. */
    __attribute__ ((noinline)) static bool ProcessOneVoiceOrDefer (VOscDrum* node, const SongInfo* info)
    {
        Voice* voices = node->Voices();
        if (voices == nullptr)
            return false;
        const int voiceCount = info->m_voicesToProcess;
        if ((voiceCount == 1 && info->m_voiceLevels.Count() > 0 && std::fabs (info->m_voiceLevels[0]) < 1e-6f)
            || voiceCount < 1 || ! BlockFits (node, info))
        {
            node->SilenceOutputs (info, kRow, 0, kRow);
            return false;
        }
        node->unisonMax = 0.0f;
        voices[0].PreProcessBuffer (info);
        G io (node, 0);
        if (! RowsPresent (io))
        {
            node->SilenceOutputs (info, kRow, 0, kRow);
            return false;
        }
        return true;
    }

    /** The rendering of voice 0 of a pad whose set-up ProcessOneVoiceOrDefer
        did, on the node's own rows: what a batch of one would write. */
    __attribute__ ((noinline)) static void ProcessDeferredAlone (VOscDrum* node, const SongInfo* info)
    {
        if (node == nullptr || info == nullptr || ! BlockFits (node, info))
            return;
        G io (node, 0);
        if (! RowsPresent (io))
            return;
        if constexpr (kGroupsFitRows)
        {
            const int count = UnisonCount (node->unisonMax);
            GroupLanes<true> lanes { io, io.m_voice };
            Render (info, lanes, M::set1 (static_cast<float> (count)), count, node->MixBuffer(), node->FMBuffer(),
                    info->m_blockLength);
        }
        else
        {
            // Wider than the pad's rows: the pad as the only lane of a batch.
            VOscDrum* const pads[1] = { node };
            RunPadBatch (pads, info, 1);
        }
    }

    /** Voice 0 of `count` pads (entries[k].node a VOscDrum*, entries[k].info
        its context), set up by ProcessOneVoiceOrDefer, rendered as the lanes
        of one vector: each pad gets exactly what ProcessDeferredAlone would
        write. Pads whose contexts do not match the first's
        (VOscDrum::VoiceLanesMatch) run in a batch of their own, and so do
        pads beyond the first kLanes; an entry without node or context, or
        whose block does not fit its node, is left alone. */
    __attribute__ ((noinline)) static void ProcessPadLanes (const VoiceLaneBatch::Entry* entries, int count)
    {
        if (entries == nullptr || count < 1)
            return;
        for (; count > kLanes; count -= kLanes, entries += kLanes)
            ProcessPadLanes (entries, kLanes);
        // Pads still to run, in order; each pass runs the first and every
        // later pad that matches it.
        const VoiceLaneBatch::Entry* pending[kLanes];
        int left = 0;
        for (int k = 0; k < count; ++k)
        {
            auto* node = static_cast<VOscDrum*> (entries[k].node);
            if (node == nullptr || entries[k].info == nullptr || ! BlockFits (node, entries[k].info))
                continue;
            G io (node, 0);
            if (RowsPresent (io))
                pending[left++] = &entries[k];
        }
        while (left > 0)
        {
            VOscDrum* batch[kLanes];
            const SongInfo* info = pending[0]->info;
            int size = 0;
            int kept = 0;
            for (int k = 0; k < left; ++k)
            {
                auto* node = static_cast<VOscDrum*> (pending[k]->node);
                bool joins = size == 0 || VOscDrum::VoiceLanesMatch (*info, *pending[k]->info);
                for (int j = 0; j < size && joins; ++j)
                    joins = batch[j] != node; // a node runs once per batch
                if (joins)
                    batch[size++] = node;
                else
                    pending[kept++] = pending[k];
            }
            left = kept;
            RunPadBatch (batch, info, size);
        }
    }

    //==============================================================================
    // How the rendering reaches its lanes. A lane set gives the lanes' voice
    // fields as a vector (get, getInt) and takes them back for the lanes a
    // mask names (put, putInt), gives the lanes' control values, their
    // "ExtFM1" / "ExtFM2" rows (kStride floats per sample) a stretch of
    // samples at a time, and writes the stretch's sums to their outputs.

    static constexpr bool kGroupsFitRows = kRow % kLanes == 0;
    static constexpr std::uint32_t kAllLanes = static_cast<std::uint32_t> ((std::uint64_t (1) << kLanes) - 1);
    /** The samples a batch renders at a time (its rows live on the stack). */
    static constexpr int kChunk = 64;

    /** Lane 0 all ones, the others 0. */
    static KAVI_SIMD_INLINE vec firstLaneMask()
    {
        alignas (64) float index[kLanes];
        for (int k = 0; k < kLanes; ++k)
            index[k] = static_cast<float> (k);
        return M::cmp_eq (M::load (index), M::zero());
    }

    /** The group of kLanes voices of one node that io describes, in the
        node's rows. OneVoice: only the first voice's record is written, and
        the group's other lanes of the outputs are 0. */
    template <bool OneVoice>
    struct GroupLanes
    {
        static constexpr int kStride = kRow;

        G& io;
        Voice* vr;

        template <class F>
        KAVI_SIMD_INLINE vec get (F field) const
        {
            return M::gather (&field (*vr), kVoiceBytes);
        }
        template <class F>
        KAVI_SIMD_INLINE veci getInt (F field) const
        {
            return M::gather_int (&field (*vr), kVoiceBytes);
        }
        template <class F>
        KAVI_SIMD_INLINE void put (const vec& v, F field, std::uint32_t lanes) const
        {
            alignas (64) float values[kLanes];
            if constexpr (OneVoice)
            {
                if ((lanes & 1u) != 0)
                {
                    M::store (values, v);
                    field (*vr) = values[0];
                }
            }
            else if (lanes == kAllLanes)
                M::scatter (v, &field (*vr), kVoiceBytes);
            else
            {
                M::store (values, v);
                for (int k = 0; k < kLanes; ++k)
                    if ((lanes >> k & 1u) != 0)
                        field (vr[k]) = values[k];
            }
        }
        template <class F>
        KAVI_SIMD_INLINE void putInt (const veci& v, F field) const
        {
            if constexpr (OneVoice)
            {
                alignas (64) std::int32_t values[kLanes];
                M::store_int (values, v);
                field (*vr) = static_cast<std::uint32_t> (values[0]);
            }
            else
                M::scatter_int (v, &field (*vr), kVoiceBytes);
        }
        KAVI_SIMD_INLINE vec values (int input) const { return voiceValues (*io.m_node, input, io.m_group); }
        KAVI_SIMD_INLINE const float* ext (int i, int first, int /*samples*/) const { return io.m_inGroup[i] + first * kRow; }
        KAVI_SIMD_INLINE void write (int first, int samples, const float* mix, const float* fm) const
        {
            float* out = io.m_outGroup[0] + first * kRow;
            float* outFM = io.m_outGroup[1] + first * kRow;
            if constexpr (OneVoice)
            {
                const vec lane0 = firstLaneMask();
                for (int k = 0; k < samples; ++k)
                {
                    M::store (out + k * kRow, M::and_ (lane0, M::load (mix + k * kLanes)));
                    M::store (outFM + k * kRow, M::and_ (lane0, M::load (fm + k * kLanes)));
                }
            }
            else
                for (int k = 0; k < samples; ++k)
                {
                    M::store (out + k * kRow, M::load (mix + k * kLanes));
                    M::store (outFM + k * kRow, M::load (fm + k * kLanes));
                }
        }
    };

    /** Voice 0 of up to kLanes pads, lane k for pad k, in rows of kLanes
        floats gathered from lane 0 of each pad's rows; lanes without a pad
        run on zeros and write nothing. */
    struct PadLanes
    {
        static constexpr int kStride = kLanes;

        Voice* voice[kLanes] = {};
        const VOscDrum* node[kLanes] = {};
        const float* in[kLanes][2] = {};
        float* out[kLanes][2] = {};
        int count = 0;
        float* rows[2] = {}; ///< kChunk * kLanes floats each

        template <class F>
        KAVI_SIMD_INLINE vec get (F field) const
        {
            alignas (64) float values[kLanes];
            for (int k = 0; k < kLanes; ++k)
                values[k] = k < count ? field (*voice[k]) : 0.0f;
            return M::load (values);
        }
        template <class F>
        KAVI_SIMD_INLINE veci getInt (F field) const
        {
            alignas (64) std::int32_t values[kLanes];
            for (int k = 0; k < kLanes; ++k)
                values[k] = k < count ? static_cast<std::int32_t> (field (*voice[k])) : 0;
            return M::load_int (values);
        }
        template <class F>
        KAVI_SIMD_INLINE void put (const vec& v, F field, std::uint32_t lanes) const
        {
            alignas (64) float values[kLanes];
            M::store (values, v);
            for (int k = 0; k < count; ++k)
                if ((lanes >> k & 1u) != 0)
                    field (*voice[k]) = values[k];
        }
        template <class F>
        KAVI_SIMD_INLINE void putInt (const veci& v, F field) const
        {
            alignas (64) std::int32_t values[kLanes];
            M::store_int (values, v);
            for (int k = 0; k < count; ++k)
                field (*voice[k]) = static_cast<std::uint32_t> (values[k]);
        }
        KAVI_SIMD_INLINE vec values (int input) const
        {
            alignas (64) float values[kLanes] = {};
            for (int k = 0; k < count; ++k)
                values[k] = node[k]->ControlPort (input).GetVoiceValue (0);
            return M::load (values);
        }
        /** Lanes without a pad read zeros (written once, by clearRows). */
        KAVI_SIMD_INLINE const float* ext (int i, int first, int samples) const
        {
            float* row = rows[i];
            for (int k = 0; k < count; ++k)
            {
                const float* from = in[k][i] + first * kRow;
                for (int s = 0; s < samples; ++s)
                    row[s * kLanes + k] = from[s * kRow];
            }
            return row;
        }
        /** Lanes without a pad read zeros (the whole rows cleared at once:
            cheaper than a store per sample and lane). */
        KAVI_SIMD_INLINE void clearRows() const
        {
            if (count < kLanes)
                for (float* row : rows)
                    std::memset (row, 0, sizeof (float) * static_cast<std::size_t> (kChunk * kLanes));
        }
        /** Lane 0 of each pad's rows, the pad's other lanes 0: one store
            per row where rows are four lanes wide. */
        KAVI_SIMD_INLINE void write (int first, int samples, const float* mix, const float* fm) const
        {
            if constexpr (kRow == 4)
            {
                using R = Mathops_SSExN<M::kLevel, 1>;
                alignas (16) float index[4] = { 0.0f, 1.0f, 2.0f, 3.0f };
                const auto lane0 = R::cmp_eq (R::load (index), R::zero());
                for (int k = 0; k < count; ++k)
                    for (int o = 0; o < 2; ++o)
                    {
                        const float* from = (o == 0 ? mix : fm) + k;
                        float* to = out[k][o] + first * kRow;
                        for (int s = 0; s < samples; ++s)
                            R::store (to + s * kRow, R::and_ (lane0, R::broadcast (from + s * kLanes)));
                    }
            }
            else
                for (int k = 0; k < count; ++k)
                    for (int o = 0; o < 2; ++o)
                    {
                        const float* from = (o == 0 ? mix : fm) + k;
                        float* to = out[k][o] + first * kRow;
                        for (int s = 0; s < samples; ++s)
                        {
                            to[s * kRow] = from[s * kLanes];
                            for (int j = 1; j < kRow; ++j)
                                to[s * kRow + j] = 0.0f;
                        }
                    }
        }
    };

    /** Voice 0 of `count` pads (1 to kLanes) whose contexts match and whose
        blocks fit, as one batch; info is the first pad's context. */
    __attribute__ ((noinline)) static void RunPadBatch (VOscDrum* const* pads, const SongInfo* info, int count)
    {
        alignas (64) float rows[2][kChunk * kLanes];
        alignas (64) float mix[kChunk * kLanes];
        alignas (64) float fm[kChunk * kLanes];
        PadLanes lanes;
        lanes.count = count;
        lanes.rows[0] = rows[0];
        lanes.rows[1] = rows[1];
        alignas (64) float counts[kLanes];
        int largest = 1;
        for (int k = 0; k < count; ++k)
        {
            G io (pads[k], 0);
            lanes.voice[k] = io.m_voice;
            lanes.node[k] = pads[k];
            for (int i = 0; i < 2; ++i)
            {
                lanes.in[k][i] = io.m_in[i];
                lanes.out[k][i] = io.m_out[i];
            }
            const int own = UnisonCount (pads[k]->unisonMax);
            counts[k] = static_cast<float> (own);
            largest = own > largest ? own : largest;
        }
        // Lanes without a pad count as running every slot: no slot is
        // masked for them.
        for (int k = count; k < kLanes; ++k)
            counts[k] = static_cast<float> (largest);
        lanes.clearRows();
        Render (info, lanes, M::load (counts), largest, mix, fm, kChunk);
    }

    //==============================================================================
    /** The rendering over a lane set (GroupLanes, PadLanes): the FM
        oscillator into fmPart, the unison copies summed into mixPart (one
        vector per sample), `chunk` samples at a time, each stretch written
        to the outputs. Lane k runs unison slots 0 to counts[k] - 1 (whole
        numbers, at most `slots`): a slot a lane does not run leaves its sum
        and the slot's record as they are. Everything but the lanes' records,
        controls and rows is taken from info as one value for all lanes. */
    template <class A>
    static KAVI_SIMD_INLINE void Render (const SongInfo* info, A& lanes, const vec& counts, int slots, float* mixPart,
                                         float* fmPart, int chunk)
    {
        const int n = info->m_blockLength;
        if (n <= 0)
            return;
        const float T = info->m_inverseInternalSampleRate;
        const float F = info->m_referenceFrequency;
        const vec ramp = c (info->m_inverseWholeBlockLength);
        // A sub-block that continues a cell of the control grid keeps the
        // cell's steps and its running increment.
        const bool continues = info->m_cellContinues;
        constexpr int kStride = A::kStride;

        const vec pitch = lanes.values (VOscDrum::kPitchInput);
        const vec shapeValue = lanes.values (VOscDrum::kWaveShapeInput);
        const vec fmPitch = lanes.values (VOscDrum::kFMPitchInput);
        const vec fmDepth = lanes.values (VOscDrum::kFMDepthInput);
        const vec fmMode = lanes.values (VOscDrum::kFMModeInput);
        const vec rmDepth = lanes.values (VOscDrum::kRMDepthInput);
        const vec fmRamp = lanes.values (VOscDrum::kFMOscRamp1Input);
        const vec fmEnv = lanes.values (VOscDrum::kFMOscEnv1Input);
        const vec waveRamp = lanes.values (VOscDrum::kWaveOscRamp1Input);
        const vec waveEnv = lanes.values (VOscDrum::kWaveOscEnv1Input);

        //------------------------------------------------------------------------------
        // FM oscillator set-up
        const vec delta = M::mul (M::max (M::min (M::mul (c (F), V::exp2Quartic (fmPitch)), c (4000.0f)), c (1.0f)), c (T));
        const vec a = M::mul (fmRamp, delta);
        const vec b = M::mul (fmEnv, delta);
        const vec fmShape = choice (fmMode);
        const vec fmIsSquare = M::cmp_eq (fmShape, c (0.0f));
        const vec fmIsTriangle = M::cmp_eq (fmShape, c (1.0f));
        const vec fmIsSine = M::cmp_eq (fmShape, c (2.0f));
        const vec isNoise = M::cmp_eq (fmShape, c (3.0f));
        const bool fmAnySquare = M::any (fmIsSquare), fmAnyTriangle = M::any (fmIsTriangle), fmAnySine = M::any (fmIsSine),
                   anyNoise = M::any (isNoise);

        const vec b0 = lanes.get ([] (Voice& v) -> float& { return v.noiseFilter.b0; });
        const vec b1 = lanes.get ([] (Voice& v) -> float& { return v.noiseFilter.b1; });
        const vec b2 = lanes.get ([] (Voice& v) -> float& { return v.noiseFilter.b2; });
        const vec a1 = lanes.get ([] (Voice& v) -> float& { return v.noiseFilter.a1; });
        const vec a2 = lanes.get ([] (Voice& v) -> float& { return v.noiseFilter.a2; });
        vec u1 = lanes.get ([] (Voice& v) -> float& { return v.noiseFilter.x1L; });
        vec u2 = lanes.get ([] (Voice& v) -> float& { return v.noiseFilter.x2L; });
        vec y1 = lanes.get ([] (Voice& v) -> float& { return v.noiseFilter.y1L; });
        vec y2 = lanes.get ([] (Voice& v) -> float& { return v.noiseFilter.y2L; });
        vec p = lanes.get ([] (Voice& v) -> float& { return v.fmPhase; });
        veci s = lanes.getInt ([] (Voice& v) -> std::uint32_t& { return v.noiseState; });

        //------------------------------------------------------------------------------
        // Wave oscillator set-up
        const vec rho = M::max (M::min (rmDepth, c (1.0f)), c (0.0f));
        const vec dry = M::sub (c (1.0f), rho);
        const vec shape = choice (shapeValue);
        const vec isSaw = M::cmp_eq (shape, c (0.0f));
        const vec isSquare = M::cmp_eq (shape, c (1.0f));
        const vec isTriangle = M::cmp_eq (shape, c (2.0f));
        const vec isSine = M::cmp_eq (shape, c (3.0f));
        const bool anySaw = M::any (isSaw), anySquare = M::any (isSquare), anyTriangle = M::any (isTriangle),
                   anySine = M::any (isSine);
        const vec f = M::max (M::min (M::mul (c (F), V::exp2Quartic (pitch)), c (7000.0f)), c (1.0f));
        const vec fmAmount = M::mul (M::mul (c (T), M::mul (fmDepth, fmDepth)), c (800.0f));
        const vec tf = M::mul (c (T), f);
        const vec rampDepth = M::sub (V::exp2Quartic (waveRamp), c (1.0f));
        const vec envDepth = M::sub (V::exp2Quartic (waveEnv), c (1.0f));
        const vec samples = c (static_cast<float> (n));

        // Each unison slot's cell: its steps, and where its phase, increment
        // and gain stand.
        struct Slot
        {
            vec lambda, increment, gain, incStep, gainStep, O, Q, inc, h, phi, active;
            std::uint32_t lanes;
        };
        Slot slot[VOscDrum::kUnisonSlots];
        slots = slots < 0 ? 0 : (slots > VOscDrum::kUnisonSlots ? VOscDrum::kUnisonSlots : slots);
        for (int j = 0; j < slots; ++j)
        {
            Slot& u = slot[j];
            u.lambda = M::mul (M::add (lanes.get ([j] (Voice& v) -> float& { return v.unison[j].ratio; }), c (1.0f)), tf);
            u.increment = lanes.get ([j] (Voice& v) -> float& { return v.unison[j].increment; });
            u.gain = lanes.get ([j] (Voice& v) -> float& { return v.unison[j].gain; });
            u.incStep = continues ? lanes.get ([j] (Voice& v) -> float& { return v.unison[j].incrementStep; })
                                  : M::mul (M::sub (u.lambda, u.increment), ramp);
            u.gainStep = continues ? lanes.get ([j] (Voice& v) -> float& { return v.unison[j].gainStep; })
                                   : M::mul (M::sub (lanes.get ([j] (Voice& v) -> float& { return v.unison[j].gainTarget; }), u.gain), ramp);
            u.O = M::mul (rampDepth, u.lambda);
            u.Q = M::mul (envDepth, u.lambda);
            u.inc = continues ? lanes.get ([j] (Voice& v) -> float& { return v.unison[j].running; }) : u.lambda;
            u.h = u.gain;
            u.phi = lanes.get ([j] (Voice& v) -> float& { return v.unison[j].phase; });
            u.active = M::cmp_lt (c (static_cast<float> (j)), counts);
            u.lanes = M::mask_bits (u.active);
        }

        for (int first = 0; first < n; first += chunk)
        {
            const int stretch = n - first < chunk ? n - first : chunk;
            const float* ext1 = lanes.ext (0, first, stretch);
            const float* ext2 = lanes.ext (1, first, stretch);

            //------------------------------------------------------------------------------
            // FM oscillator
            if (! anyNoise)
                s = noiseSkip (s, stretch);
            for (int k = 0; k < stretch; ++k)
            {
                if (anyNoise)
                    s = V::noiseNext (s);
                const vec x1 = M::load (ext1 + k * kStride);
                const vec x2 = M::load (ext2 + k * kStride);
                p = M::add (p, M::add (M::add (M::mul (x1, a), delta), M::mul (x2, b)));
                p = M::sub (p, V::floor (p));

                // A shape that no lane plays leaves the selection as it is.
                vec fmWave = M::zero();
                if (fmAnySine)
                    fmWave = M::select (fmIsSine, M::mul (c (2.0f), V::waveSine (p)), fmWave);
                if (fmAnyTriangle)
                    fmWave = M::select (fmIsTriangle, V::waveTriangle (p, delta), fmWave);
                if (fmAnySquare)
                    fmWave = M::select (fmIsSquare, square (p, delta), fmWave);
                const vec u = anyNoise ? M::and_ (isNoise, V::noiseValue (s)) : M::zero();
                const vec ff = M::madd (b2, u2, M::madd (b1, u1, M::mul (b0, u)));
                const vec fb = M::madd (a2, y2, M::mul (a1, y1));
                const vec y = M::sub (ff, fb);
                u2 = u1;
                u1 = u;
                y2 = y1;
                y1 = y;
                M::store (fmPart + k * kLanes, M::add (fmWave, y));
            }

            //------------------------------------------------------------------------------
            // Wave oscillator
            for (int k = 0; k < stretch; ++k)
                M::store (mixPart + k * kLanes, M::zero());
            for (int j = 0; j < slots; ++j)
            {
                Slot& u = slot[j];
                const bool masked = u.lanes != kAllLanes;
                const vec lambda = u.lambda, incStep = u.incStep, gainStep = u.gainStep, O = u.O, Q = u.Q;
                vec inc = u.inc, h = u.h, phi = u.phi;
                for (int k = 0; k < stretch; ++k)
                {
                    const vec fmk = M::load (fmPart + k * kLanes);
                    const vec x1 = M::load (ext1 + k * kStride);
                    const vec x2 = M::load (ext2 + k * kStride);
                    h = M::add (h, gainStep);
                    phi = M::add (phi, M::add (M::add (M::add (M::mul (fmAmount, fmk), inc), M::mul (x1, O)), M::mul (x2, Q)));
                    phi = M::sub (phi, V::floor (phi));

                    vec y = M::zero();
                    if (anySine)
                        y = M::select (isSine, V::waveSine (phi), y);
                    if (anyTriangle)
                        y = M::select (isTriangle, V::waveTriangle (phi, lambda), y);
                    if (anySquare)
                        y = M::select (isSquare, M::mul (c (0.75f), square (phi, lambda)), y);
                    if (anySaw)
                        y = M::select (isSaw, V::waveSaw (phi, lambda), y);
                    y = M::mul (y, h);
                    const vec sum = M::load (mixPart + k * kLanes);
                    const vec mixed = M::add (M::add (M::mul (y, dry), M::mul (M::mul (rho, y), fmk)), sum);
                    M::store (mixPart + k * kLanes, masked ? M::select (u.active, mixed, sum) : mixed);
                    inc = M::add (inc, incStep);
                }
                u.inc = inc;
                u.h = h;
                u.phi = phi;
            }
            lanes.write (first, stretch, mixPart, fmPart);
        }

        lanes.put (u1, [] (Voice& v) -> float& { return v.noiseFilter.x1L; }, kAllLanes);
        lanes.put (u2, [] (Voice& v) -> float& { return v.noiseFilter.x2L; }, kAllLanes);
        lanes.put (y1, [] (Voice& v) -> float& { return v.noiseFilter.y1L; }, kAllLanes);
        lanes.put (y2, [] (Voice& v) -> float& { return v.noiseFilter.y2L; }, kAllLanes);
        lanes.put (p, [] (Voice& v) -> float& { return v.fmPhase; }, kAllLanes);
        lanes.putInt (s, [] (Voice& v) -> std::uint32_t& { return v.noiseState; });
        for (int j = 0; j < slots; ++j)
        {
            const Slot& u = slot[j];
            lanes.put (u.phi, [j] (Voice& v) -> float& { return v.unison[j].phase; }, u.lanes);
            lanes.put (M::add (u.increment, M::mul (u.incStep, samples)), [j] (Voice& v) -> float& { return v.unison[j].increment; }, u.lanes);
            lanes.put (M::add (u.gain, M::mul (u.gainStep, samples)), [j] (Voice& v) -> float& { return v.unison[j].gain; }, u.lanes);
            lanes.put (u.incStep, [j] (Voice& v) -> float& { return v.unison[j].incrementStep; }, u.lanes);
            lanes.put (u.gainStep, [j] (Voice& v) -> float& { return v.unison[j].gainStep; }, u.lanes);
            lanes.put (u.inc, [j] (Voice& v) -> float& { return v.unison[j].running; }, u.lanes);
        }
    }
};

/** Voice 0 of up to M::kLanes pads of the drum voice graph (rows of
    RowLanes voices) that a batch gathered, as the lanes of one vector of
    policy M; entries[k].node is the pad's VOscDrum. */
template <class M, int RowLanes = 4>
void OscDrumLanes (const VoiceLaneBatch::Entry* entries, int count)
{
    OscDrumWorker<IOGather_VDSP<M, VOscDrum, RowLanes>>::ProcessPadLanes (entries, count);
}

/** A deferred voice 0 rendered alone on its pad's rows, policy M. */
template <class M, int RowLanes = 4>
void OscDrumAlone (const VoiceLaneBatch::Entry& entry)
{
    OscDrumWorker<IOGather_VDSP<M, VOscDrum, RowLanes>>::ProcessDeferredAlone (static_cast<VOscDrum*> (entry.node), entry.info);
}
} // namespace KAVI_SIMD_NS

/** The worker of this level: ProcessBufferLoop, ProcessBufferMain, ProcessOneVoice,
    ProcessOneVoiceOrDefer, ProcessDeferredAlone and ProcessPadLanes of OscDrumWorker<G>. */
template <class G>
struct VOscDrum::Worker : KAVI_SIMD_NS::OscDrumWorker<G>
{
};
} // namespace VDSP
