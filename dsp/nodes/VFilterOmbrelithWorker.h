#pragma once

// The vector worker of VFilterOmbrelith, written once over the gather record
// G = IOGather_VDSP<M, VFilterOmbrelith, RowLanes> and compiled per processor
// level: include only from a level translation unit (kavi_add_simd_levels).
//
// One lane per voice. Audio rows are RowLanes floats wide (sample n of voice v
// at n * RowLanes + v); the dynamic graph uses rows of 32, the drum voice graph
// rows of 4. A one-voice block runs voice 0 only; a ladder batch runs voice 0
// of up to kLanes pads (nodes), lane k for pad k, over rows it gathers from
// lane 0 of each pad's rows. The ladder is one core (Ladder) over the lane
// set (GroupLanes, PadLanes) that says where the lanes' records, control
// values, rows and noise are. The code lives in the level's namespace (FilterOmbrelithWorker);
// VFilterOmbrelith::Worker<G> takes its functions from there. It calls no
// inline function of the level-neutral classes (a copy of one compiled for
// another level could be shared): port values come from the node's own
// out-of-line VoiceValues.
//
// Products and sums are rounded one by one at every level; only M::madd fuses,
// and it is used exactly where the FMA build is meant to fuse (the two cubics
// in g of the ladder and the input tracker's update).

#include "dsp/nodes/VFilterOmbrelith.h"
#include "dsp/voices/VDSPNodeDispatchTmpl.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
template <class G>
struct FilterOmbrelithWorker
{
    using Voice = VFilterOmbrelith::Voice;
    static constexpr int kCombLineLength = VFilterOmbrelith::kCombLineLength;
    static constexpr int kFirstCombMode = VFilterOmbrelith::kFirstCombMode;
    static constexpr int kMaxBatchSamples = VFilterOmbrelith::kMaxBatchSamples;
    enum
    {
        kDrive = VFilterOmbrelith::kDriveInput,
        kMode = VFilterOmbrelith::kModeInput,
        kPitch = VFilterOmbrelith::kPitchInput,
        kRes = VFilterOmbrelith::kResInput,
        kFmDepth1 = VFilterOmbrelith::kFmDepth1Input,
        kGate = VFilterOmbrelith::kGateInput
    };
    using M = typename G::Mathops;
    using vec = typename M::vec_float;
    using veci = typename M::vec_int;
    static constexpr int kLanes = G::kLanes;
    static constexpr int kRow = G::kRowLanes;
    static constexpr std::ptrdiff_t kVoiceBytes = static_cast<std::ptrdiff_t> (sizeof (Voice));
    static constexpr int kLineMask = kCombLineLength - 1;

    // The blocks of a node's own groups need kRow % kLanes == 0 (a group's
    // lanes lie within one row); the ladder batch takes one lane of each
    // pad's rows, so a level may run it wider than the rows.
    static constexpr bool kGroupsFitRows = kRow % kLanes == 0;

    /** Per-call options of the ladder; none are used. */
    struct ProcessAttributes
    {
    };

    //==============================================================================
    static KAVI_SIMD_INLINE vec c (float f) { return M::set1 (f); }

    static KAVI_SIMD_INLINE vec clamp (const vec& x, float lo, float hi) { return M::min (M::max (x, c (lo)), c (hi)); }

    /** 2^n for whole-number lanes n in [-126, 126], built in the exponent field. */
    static KAVI_SIMD_INLINE vec pow2i (const vec& n)
    {
        return M::as_float (M::template shl<23> (M::add_int (M::to_int (n), M::set1_int (127))));
    }

    /** 2^x with the cubic polynomial (block set-ups, gain laws). */
    static KAVI_SIMD_INLINE vec exp2Cubic (vec x)
    {
        x = clamp (x, -126.0f, 126.0f);
        const vec n = M::floor (x);
        const vec f = M::sub (x, n);
        vec p = M::add (M::mul (c (0.079440236f), f), c (0.22449434f));
        p = M::add (M::mul (p, f), c (0.69606566f));
        p = M::add (M::mul (p, f), c (1.0f));
        return M::mul (p, pow2i (n));
    }

    /** 2^x with the quartic polynomial. */
    static KAVI_SIMD_INLINE vec exp2Quartic (vec x)
    {
        x = clamp (x, -126.0f, 126.0f);
        const vec n = M::floor (x);
        const vec f = M::sub (x, n);
        vec p = M::add (M::mul (c (0.013534167f), f), c (0.052011464f));
        p = M::add (M::mul (p, f), c (0.24144275f));
        p = M::add (M::mul (p, f), c (0.69300383f));
        p = M::add (M::mul (p, f), c (1.0000026f));
        return M::mul (p, pow2i (n));
    }

    /** x - (0.4 x)^3, the saturator stage. */
    static KAVI_SIMD_INLINE vec soft (const vec& x)
    {
        const vec q = M::mul (c (0.4f), x);
        return M::sub (x, M::mul (M::mul (q, q), q));
    }

    /** Scalar cubic 2^x of the gate latch. The exponent is the conversion of
        x - 0.5 k, k the conversion of 0.6: floor(x) while rounding down. */
    static KAVI_SIMD_INLINE float exp2CubicScalar (float x)
    {
        x = x > 126.0f ? 126.0f : (x >= -126.0f ? x : -126.0f);
        const std::int32_t k = M::to_int_s (0.6f);
        const std::int32_t n = M::to_int_s (x + static_cast<float> (k) * -0.5f);
        const float f = x - static_cast<float> (n);
        const float p = ((0.079440236f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f;
        const std::uint32_t bits = static_cast<std::uint32_t> (n + 127) << 23;
        float scale;
        std::memcpy (&scale, &bits, sizeof (scale));
        return p * scale;
    }

    /** Lane k = control input value for voice first + k (value plus modulation). */
    static KAVI_SIMD_INLINE vec voiceValues (const VFilterOmbrelith& node, int input, int first)
    {
        alignas (64) float values[kLanes];
        node.VoiceValues (input, first, kLanes, values);
        return M::load (values);
    }

    /** Sum of the lanes in the level's order. */
    static KAVI_SIMD_INLINE float laneSum (const vec& v)
    {
        float sum = M::hsum (v, 0);
        for (int k = 1; k < M::kWidth; ++k)
            sum += M::hsum (v, k);
        return sum;
    }

    static KAVI_SIMD_INLINE vec gatherField (const Voice* first, const float Voice::*field)
    {
        return M::gather (&(first->*field), kVoiceBytes);
    }

    /** Lanes of v into one float of the group's voices, the first voice's at
        `first`; OneVoice: lane 0 into the first voice's only. */
    template <bool OneVoice>
    static KAVI_SIMD_INLINE void scatterAt (const vec& v, float* first)
    {
        if constexpr (OneVoice)
        {
            alignas (64) float lane[kLanes];
            M::store (lane, v);
            *first = lane[0];
        }
        else
            M::scatter (v, first, kVoiceBytes);
    }

    /** Lanes of v into the field of the group's voices; OneVoice: lane 0
        into the first voice's only. */
    template <bool OneVoice = false>
    static KAVI_SIMD_INLINE void scatterField (const vec& v, Voice* first, float Voice::*field)
    {
        scatterAt<OneVoice> (v, &(first->*field));
    }

    //==============================================================================
    /** Which voices a block runs: every group up to the voices to process;
        voice 0 alone (its group's other voices keep their records, the
        group's other lanes of "Out" are 0); or voice 0 alone with its ladder
        left to a batch. */
    enum class BlockVoices
    {
        all,
        oneVoice,
        oneVoiceOrDefer
    };

    /** The block: gate handling per voice, then the ladder or the comb for
        each group of lanes, chosen by voice 0's mode. */
    __attribute__ ((noinline)) static void ProcessBufferLoop (VFilterOmbrelith* node, const SongInfo* info)
    {
        RunBlock<BlockVoices::all> (node, info);
    }

    /** The block as above; with oneVoice only voice 0's ladder or comb runs
        (the gate handling is the same): the other voices' records stay as
        they are and lanes 1 to kLanes - 1 of "Out" are 0 for the block. */
    __attribute__ ((noinline)) static void ProcessBufferLoop (VFilterOmbrelith* node, const SongInfo* info, bool oneVoice)
    {
        if (oneVoice)
            RunBlock<BlockVoices::oneVoice> (node, info);
        else
            ProcessBufferLoop (node, info);
    }

    /** The one-voice block, except that when voice 0's ladder is to run
        (ladder mode, a sounding group, a block of at most kMaxBatchSamples)
        only the gate handling is done and the answer is true: the caller
        then hands the node to ProcessLadderLanes. Otherwise the whole
        one-voice block runs and the answer is false. */
    __attribute__ ((noinline)) static bool ProcessOneVoiceOrDefer (VFilterOmbrelith* node, const SongInfo* info)
    {
        return RunBlock<BlockVoices::oneVoiceOrDefer> (node, info);
    }

    /** Voice 0's ladders of `count` pads (1 to kLanes) as the lanes of one
        vector, lane k for lanes[k]: each pad gets exactly what its one-voice
        block would have written (voice 0's ladder state, lane 0 of "Out",
        lanes 1 to kLanes - 1 of "Out" 0). For pads whose one-voice block was
        deferred. A lane without node or context, or one whose block does not
        fit the node, is left alone; pads whose contexts do not match the
        first pad's (LadderLanesMatch) run in a batch of their own, and so do
        pads beyond the first kLanes. */
    __attribute__ ((noinline)) static void ProcessLadderLanes (const VFilterOmbrelithLadderLane* lanes, int count)
    {
        if (lanes == nullptr || count < 1)
            return;
        for (; count > kLanes; count -= kLanes, lanes += kLanes)
            ProcessLadderLanes (lanes, kLanes);
        // Pads still to run, in order; each pass runs the first and every
        // later pad that matches it.
        const VFilterOmbrelithLadderLane* pending[kLanes];
        int left = 0;
        for (int k = 0; k < count; ++k)
        {
            const VFilterOmbrelithLadderLane& lane = lanes[k];
            if (lane.node == nullptr || lane.info == nullptr || ! BlockFits (lane.node, lane.info)
                || lane.info->m_blockLength > kMaxBatchSamples)
                continue;
            G io (lane.node, 0);
            if (! RowsPresent (io))
                continue;
            pending[left++] = &lane;
        }
        while (left > 0)
        {
            const VFilterOmbrelithLadderLane* batch[kLanes];
            int size = 0;
            int kept = 0;
            for (int k = 0; k < left; ++k)
            {
                const VFilterOmbrelithLadderLane* lane = pending[k];
                bool joins = size == 0 || VFilterOmbrelith::LadderLanesMatch (*batch[0]->info, *lane->info);
                for (int j = 0; j < size && joins; ++j)
                    joins = batch[j]->node != lane->node; // a node runs once per batch
                if (joins)
                    batch[size++] = lane;
                else
                    pending[kept++] = lane;
            }
            left = kept;
            RunLadderBatch (batch, size);
        }
    }

    //==============================================================================
    /** Whether the block context and the node's buffers suit the worker: the
        rows the worker addresses, the per-voice arrays and the voice records
        exist, and the port buffers and the analog-noise streams hold the block. */
    static KAVI_SIMD_INLINE bool BlockFits (VFilterOmbrelith* node, const SongInfo* info)
    {
        // Buffers hold rows of the node's voice count: the rows the worker
        // addresses, the per-voice arrays and the voice records must all exist.
        const int held = node->AllocatedVoiceCount();
        if (node->Voices() == nullptr || held < kRow || info->m_voiceLevels.Count() < kRow
            || info->m_analogNoiseAmount.Count() < kRow)
            return false;
        // Port buffers and the analog-noise streams hold the maximum block.
        return info->m_blockLength <= info->m_blockLengthMax && info->m_analogNoise1.Count() >= info->m_blockLength
               && info->m_analogNoise2.Count() >= info->m_blockLength;
    }

    static KAVI_SIMD_INLINE bool RowsPresent (const G& io)
    {
        return io.m_out[0] != nullptr && io.m_in[0] != nullptr && io.m_in[1] != nullptr && io.m_in[2] != nullptr
               && io.m_in[3] != nullptr;
    }

    /** Whether the ladder runs for the group of voices first .. first +
        kLanes - 1: the sum of their levels is not nil. */
    static KAVI_SIMD_INLINE bool GroupSounds (const SongInfo* info, int first)
    {
        alignas (64) float levels[kLanes];
        for (int k = 0; k < kLanes; ++k)
            levels[k] = info->m_voiceLevels[first + k];
        return std::fabs (laneSum (M::load (levels))) >= 1e-6f;
    }

    /** Lanes 1 to kLanes - 1 of the group's "Out" rows (from the group's
        first lane) are 0 for the block. */
    static void ClearOtherLanes (float* out, const SongInfo* info)
    {
        const int samples = info->m_blockLength;
        for (int n = 0; n < samples; ++n)
            for (int k = 1; k < kLanes; ++k)
                out[n * kRow + k] = 0.0f;
    }

    template <BlockVoices Mode>
    static KAVI_SIMD_INLINE bool RunBlock (VFilterOmbrelith* node, const SongInfo* info)
    {
        static_assert (kGroupsFitRows, "a group's lanes lie within one row");
        constexpr bool kOneVoice = Mode != BlockVoices::all;
        Voice* voices = node->Voices();
        const int n = info->m_voicesToProcess;
        if (voices == nullptr || n < 1 || info->m_voiceLevels.Count() < 1)
            return false;
        if (n == 1 && std::fabs (info->m_voiceLevels[0]) < 1e-6f)
            return false;
        if (! BlockFits (node, info))
            return false;

        float m0;
        node->VoiceValues (kMode, 0, 1, &m0);
        const bool comb = M::to_int_s (m0 + 0.5f) >= kFirstCombMode;
        int combIndex = 0;
        if (comb)
        {
            const float last = static_cast<float> (VFilterOmbrelith::ModeItemCount() - 1);
            const float m = m0 > last ? last : (m0 >= 0.0f ? m0 : 0.0f);
            combIndex = M::to_int_s (m + 0.5f) - kFirstCombMode;
            combIndex = combIndex < 0 ? 0 : (combIndex > 7 ? 7 : combIndex);
        }

        const float refT = info->m_referenceFrequency * info->m_inverseInternalSampleRate;
        // One voice: the first group only.
        const int groupsEnd = kOneVoice ? 1 : n;
        for (int b = 0; b < groupsEnd && b + kLanes <= kRow; b += kLanes)
        {
            G io (node, b);
            if (! RowsPresent (io))
                return false;

            float gates[kLanes], pitches[kLanes];
            node->VoiceValues (kGate, b, kLanes, gates);
            node->VoiceValues (kPitch, b, kLanes, pitches);
            for (int k = 0; k < kLanes; ++k)
            {
                Voice& v = voices[b + k];
                float gate = gates[k];
                gate = gate > 1.0f ? 1.0f : (gate >= -1.0f ? gate : -1.0f);
                if (gate > v.lastGate)
                {
                    v.dcIn = v.dcMix = v.xPrev = 0.0f;
                    v.s1 = v.s2 = v.s3 = v.s4 = 0.0f;
                    std::memset (v.cleared, 0, sizeof (v.cleared));
                    const float cut = exp2CubicScalar (pitches[k]) * refT;
                    v.cutoff = cut > 1.0f ? 1.0f : (cut >= 0.0f ? cut : 0.0f);
                }
                v.lastGate = gate;
            }

            if (! comb)
            {
                if constexpr (Mode == BlockVoices::all)
                    ProcessBufferN (info, io, ProcessAttributes {});
                else
                {
                    if (Mode == BlockVoices::oneVoiceOrDefer && info->m_blockLength <= kMaxBatchSamples
                        && GroupSounds (info, b))
                        return true;
                    ProcessOneVoiceN (info, io);
                }
                continue;
            }

            // The comb addresses rows of kRow floats of the delay memory and
            // reads the silent buffer as its second input.
            const int samples = info->m_blockLength;
            if (node->DelayMemoryCount() < kCombLineLength * kRow
                || info->m_silentBuffer.Count() < (samples > 0 ? samples : 0) * kRow)
                return false;
            float res[kLanes];
            node->VoiceValues (kRes, b, kLanes, res);
            if (! info->m_cellContinues)
                for (int k = 0; k < (kOneVoice ? 1 : kLanes); ++k)
                    PrepareComb (voices[b + k], pitches[k], res[k], combIndex, info);
            ProcessBuffer_CombVars<kOneVoice> (info, io, io.m_in[0], info->m_silentBuffer.Data() + b, io.m_out[0],
                                               io.m_in[1], 0.0f, 1.0f, 8.0f * info->m_smoothing[0], true, combIndex, b,
                                               node->DelayMemory());
            if constexpr (kOneVoice)
                ClearOtherLanes (io.m_outGroup[0], info);
        }
        return false;
    }

    //==============================================================================
    // How the ladder reaches its lanes. A lane set gives the lanes' voice
    // fields as a vector (get) and takes them back (put), names the voice
    // record of a lane that it writes (lane: nullptr for a lane whose record
    // stays as it is), gives the lanes' control values, the input and output
    // rows (kStride floats per sample) and the lanes' analog noise.

    static KAVI_SIMD_INLINE float& at (Voice& v, float Voice::*field) { return v.*field; }
    static KAVI_SIMD_INLINE float& at (Voice& v, float (Voice::*field)[5], int j) { return (v.*field)[j]; }

    /** The group of kLanes voices of one node that io describes, in the
        node's rows. OneVoice: only the first voice's record is written. */
    template <bool OneVoice>
    struct GroupLanes
    {
        static constexpr int kStride = kRow;

        G& io;
        Voice* vr;
        std::uint32_t seed = 0;
        float noiseScale = 0.0f, noiseLevel = 0.0f;
        const float* analogNoise = nullptr;

        template <class... F>
        KAVI_SIMD_INLINE vec get (F... field) const
        {
            return M::gather (&at (*vr, field...), kVoiceBytes);
        }
        template <class... F>
        KAVI_SIMD_INLINE void put (const vec& v, F... field) const
        {
            scatterAt<OneVoice> (v, &at (*vr, field...));
        }
        KAVI_SIMD_INLINE Voice* lane (int k) const { return OneVoice && k > 0 ? nullptr : vr + k; }
        KAVI_SIMD_INLINE vec values (int input) const { return voiceValues (*io.m_node, input, io.m_group); }
        KAVI_SIMD_INLINE const float* in (int i) const { return io.m_in[i]; }
        KAVI_SIMD_INLINE float* out() const { return io.m_out[0]; }
        KAVI_SIMD_INLINE void rowsEnd (const float* const rows[4], float* out) const
        {
            for (int i = 0; i < 4; ++i)
                io.m_in[i] = rows[i];
            io.m_out[0] = out;
        }
        KAVI_SIMD_INLINE void sampleBegins (int, int) const {}
        KAVI_SIMD_INLINE void samplesEnd (int) const {}

        /** One noise value for the whole group, from the first voice's
            generator and the first voice's analog-noise level. */
        KAVI_SIMD_INLINE void noiseBegin (const SongInfo* info, bool continues, int /*samples*/)
        {
            seed = continues ? vr->noiseSeed : 0xfeedfaceu;
            noiseScale = 0.03f * info->m_rateScale;
            noiseLevel = 0.25f * info->m_analogNoiseAmount[0];
            analogNoise = info->m_analogNoise1.Data();
        }
        KAVI_SIMD_INLINE vec noise (int i)
        {
            return c (NoiseValue (seed, noiseScale, analogNoise[i], noiseLevel));
        }
        KAVI_SIMD_INLINE void noiseEnd() const { vr->noiseSeed = seed; }
    };

    /** Voice 0 of up to kLanes nodes, lane k for node k, in rows of kLanes
        floats the caller gathers; lanes without a voice run on zeros. */
    struct PadLanes
    {
        static constexpr int kStride = kLanes;

        // Lanes from `count` on have no voice (and no node).
        int count = 0;
        Voice* voice[kLanes] = {};
        const VFilterOmbrelith* node[kLanes] = {};
        const SongInfo* info[kLanes] = {};
        float* rows[4] = {};
        float* outRow = nullptr;
        float* noiseRow = nullptr; ///< kLanes floats per sample
        std::uint32_t seeds[kLanes] = {};
        float noiseScales[kLanes] = {}, noiseLevels[kLanes] = {};
        const float* analogNoise[kLanes] = {};
        const float* src[kLanes][4] = {}; ///< each pad's own input rows
        float* dest[kLanes] = {};         ///< each pad's own output row

        template <class... F>
        KAVI_SIMD_INLINE vec get (F... field) const
        {
            alignas (64) float values[kLanes] = {};
            for (int k = 0; k < count; ++k)
                if (voice[k] != nullptr)
                    values[k] = at (*voice[k], field...);
            return M::load (values);
        }
        template <class... F>
        KAVI_SIMD_INLINE void put (const vec& v, F... field) const
        {
            alignas (64) float values[kLanes];
            M::store (values, v);
            for (int k = 0; k < count; ++k)
                if (voice[k] != nullptr)
                    at (*voice[k], field...) = values[k];
        }
        KAVI_SIMD_INLINE Voice* lane (int k) const { return voice[k]; }
        KAVI_SIMD_INLINE vec values (int input) const
        {
            alignas (64) float values[kLanes] = {};
            for (int k = 0; k < count; ++k)
                if (node[k] != nullptr)
                    values[k] = node[k]->ControlPort (input).GetVoiceValue (0);
            return M::load (values);
        }
        KAVI_SIMD_INLINE const float* in (int i) const { return rows[i]; }
        KAVI_SIMD_INLINE float* out() const { return outRow; }
        KAVI_SIMD_INLINE void rowsEnd (const float* const*, float*) const {}

        // The pads' rows are gathered, their noise made and their outputs
        // written inside the sample loop, which waits on its recursion and
        // has room for them: at sample i the inputs and noise of sample
        // i + 2 are made and the output of sample i - 1 is written (voice
        // 0's lane, the pad's other voices 0).
        KAVI_SIMD_INLINE void gather (int n) const
        {
            for (int i = 0; i < 4; ++i)
            {
                float* row = rows[i] + n * kLanes;
                for (int k = 0; k < count; ++k)
                    row[k] = src[k][i][n * kRow];
            }
        }
        KAVI_SIMD_INLINE void write (int n) const
        {
            for (int k = 0; k < count; ++k)
            {
                float frame[kRow] = {};
                frame[0] = outRow[n * kLanes + k];
                std::memcpy (dest[k] + n * kRow, frame, sizeof (frame));
            }
        }
        /** Before the loop: the rows' empty lanes and the first two samples. */
        KAVI_SIMD_INLINE void samplesBegin (int samples) const
        {
            if (count < kLanes)
                for (float* row : rows)
                    std::memset (row, 0, sizeof (float) * static_cast<std::size_t> (samples * kLanes));
            for (int n = 0; n < 2 && n < samples; ++n)
                gather (n);
        }
        KAVI_SIMD_INLINE void sampleBegins (int i, int samples)
        {
            if (i + 2 < samples)
            {
                gather (i + 2);
                noiseAt (i + 2);
            }
            if (i > 0)
                write (i - 1);
        }
        KAVI_SIMD_INLINE void samplesEnd (int samples) const
        {
            if (samples > 0)
                write (samples - 1);
        }

        /** Each pad's noise as its own block would make it: its voice 0's
            generator and its own analog-noise stream and level. Here the
            generators start; the values follow sample by sample (noiseAt),
            two samples ahead of the loop like the inputs. */
        KAVI_SIMD_INLINE void noiseBegin (const SongInfo*, bool continues, int samples)
        {
            if (count < kLanes)
                std::memset (noiseRow, 0, sizeof (float) * static_cast<std::size_t> (samples * kLanes));
            for (int k = 0; k < count; ++k)
            {
                if (voice[k] == nullptr)
                {
                    for (int i = 0; i < samples; ++i)
                        noiseRow[i * kLanes + k] = 0.0f;
                    continue;
                }
                seeds[k] = continues ? voice[k]->noiseSeed : 0xfeedfaceu;
                noiseScales[k] = 0.03f * info[k]->m_rateScale;
                noiseLevels[k] = 0.25f * info[k]->m_analogNoiseAmount[0];
                analogNoise[k] = info[k]->m_analogNoise1.Data();
            }
            for (int n = 0; n < 2 && n < samples; ++n)
                noiseAt (n);
        }
        KAVI_SIMD_INLINE void noiseAt (int n)
        {
            for (int k = 0; k < count; ++k)
                if (voice[k] != nullptr)
                    noiseRow[n * kLanes + k] = NoiseValue (seeds[k], noiseScales[k], analogNoise[k][n], noiseLevels[k]);
        }
        KAVI_SIMD_INLINE vec noise (int i) const { return M::load (noiseRow + i * kLanes); }
        KAVI_SIMD_INLINE void noiseEnd() const
        {
            for (int k = 0; k < count; ++k)
                if (voice[k] != nullptr)
                    voice[k]->noiseSeed = seeds[k];
        }
    };

    /** The ladder's noise for one sample: the generator steps, and its value
        joins the analog noise at the level. */
    static KAVI_SIMD_INLINE float NoiseValue (std::uint32_t& seed, float noiseScale, float analogNoise, float noiseLevel)
    {
        seed = seed * 196314163u + 907633515u;
        const std::uint32_t bits = 0x40000000u | (seed >> 9);
        float r;
        std::memcpy (&r, &bits, sizeof (r));
        r -= 3.0f;
        return (r * noiseScale + analogNoise) * noiseLevel;
    }

    //==============================================================================
    /** The ladder for the group that io describes. */
    __attribute__ ((noinline)) static void ProcessBufferN (const SongInfo* info, G& io, const ProcessAttributes& = {})
    {
        static_assert (kGroupsFitRows, "a group's lanes lie within one row");
        if (! GroupSounds (info, io.m_group))
            return;
        GroupLanes<false> lanes { io, io.m_voice };
        Ladder (info, lanes);
    }

    /** The ladder for the first voice of the group that io describes; the
        group's other lanes of "Out" are 0 for the block. */
    __attribute__ ((noinline)) static void ProcessOneVoiceN (const SongInfo* info, G& io)
    {
        if (! GroupSounds (info, io.m_group))
            return;
        GroupLanes<true> lanes { io, io.m_voice };
        Ladder (info, lanes);
        ClearOtherLanes (io.m_outGroup[0], info);
    }

    /** Voice 0's ladder of a pad whose one-voice block was deferred
        (ProcessOneVoiceOrDefer), run on the node's own rows: what a batch of
        one would write, without gathering the pad's rows into a batch's. */
    __attribute__ ((noinline)) static void ProcessDeferredAlone (VFilterOmbrelith* node, const SongInfo* info)
    {
        static_assert (kGroupsFitRows, "a group's lanes lie within one row");
        if (node == nullptr || info == nullptr || ! BlockFits (node, info))
            return;
        G io (node, 0);
        if (RowsPresent (io))
            ProcessOneVoiceN (info, io);
    }

    /** Voice 0's ladders of `count` pads whose contexts match and whose
        blocks fit (at most kMaxBatchSamples samples). */
    static void RunLadderBatch (const VFilterOmbrelithLadderLane* const* batch, int count)
    {
        const SongInfo* info = batch[0]->info;
        const int samples = info->m_blockLength > 0 ? info->m_blockLength : 0;
        alignas (64) float rows[4][kMaxBatchSamples * kLanes];
        alignas (64) float out[kMaxBatchSamples * kLanes];
        alignas (64) float noise[kMaxBatchSamples * kLanes];

        PadLanes lanes;
        lanes.count = count;
        for (int k = 0; k < count; ++k)
        {
            VFilterOmbrelith* node = batch[k]->node;
            G io (node, 0);
            lanes.voice[k] = io.m_voice;
            lanes.node[k] = node;
            lanes.info[k] = batch[k]->info;
            for (int i = 0; i < 4; ++i)
                lanes.src[k][i] = io.m_in[i];
            lanes.dest[k] = node->DispatchOutput (0);
        }
        // Voice 0 of each pad's rows runs in its lane (the lanes without a
        // pad on zeros); each pad's output is its lane in voice 0, the
        // pad's other voices 0. Both move inside the sample loop.
        for (int i = 0; i < 4; ++i)
            lanes.rows[i] = rows[i];
        lanes.outRow = out;
        lanes.noiseRow = noise;
        lanes.samplesBegin (samples);

        Ladder (info, lanes);
    }

    //==============================================================================
    /** The ladder over a lane set (see GroupLanes, PadLanes): everything but
        the noise and the lanes' records and rows is taken from info as one
        value for all lanes. */
    template <class A>
    static KAVI_SIMD_INLINE void Ladder (const SongInfo* info, A& lanes)
    {
        const vec rampFactor = c (info->m_inverseWholeBlockLength);
        const float T = info->m_inverseInternalSampleRate;
        // A sub-block that continues a cell of the control grid keeps the
        // steps and the noise sequence the cell began with.
        const bool continues = info->m_cellContinues;

        // Tap weights: a tenth of the way to twice the table per nominal block.
        vec w[5], wStep[5];
        if (continues)
        {
            for (int j = 0; j < 5; ++j)
            {
                w[j] = lanes.get (&Voice::mix, j);
                wStep[j] = lanes.get (&Voice::mixStep, j);
            }
        }
        else
        {
            const veci rows = M::to_int (clamp (lanes.values (kMode), 0.0f, 29.0f));
            alignas (64) std::int32_t row[kLanes];
            M::store_int (row, rows);
            alignas (64) float target[5][kLanes];
            for (int k = 0; k < kLanes; ++k)
            {
                const int r = row[k] < 0 ? 0 : (row[k] > 29 ? 29 : row[k]);
                for (int j = 0; j < 5; ++j)
                    target[j][k] = 2.0f * VFilterOmbrelith::filter_tap_mix_coeffs[r][j];
                // A voice's first block after a reset starts at its mode's
                // weights: gliding in from zero faded the first note of
                // every voice in over some ten cells, a time that shrank
                // with the processing rate. Later mode changes still glide.
                Voice* lane = lanes.lane (k);
                if (lane != nullptr && ! lane->mixSet)
                {
                    lane->mixSet = true;
                    for (int j = 0; j < 5; ++j)
                        lane->mix[j] = target[j][k];
                }
            }
            for (int j = 0; j < 5; ++j)
            {
                w[j] = lanes.get (&Voice::mix, j);
                wStep[j] = M::mul (M::mul (M::sub (M::load (target[j]), w[j]), c (0.1f)), rampFactor);
                lanes.put (wStep[j], &Voice::mixStep, j);
            }
        }

        vec cutoff = lanes.get (&Voice::cutoff);
        vec drive = lanes.get (&Voice::drive);
        vec res = lanes.get (&Voice::res);

        const vec cutoffTarget = clamp (M::mul (exp2Quartic (clamp (lanes.values (kPitch), -12.0f, 12.0f)),
                                                c (info->m_referenceFrequency * T)),
                                        0.0f, 1.0f);
        vec cutoffStep = M::mul (M::sub (cutoffTarget, cutoff), rampFactor);

        const vec driveValue = M::min (lanes.values (kDrive), c (10.0f));
        const vec driveTarget =
            M::mul (M::max (M::sub (exp2Cubic (driveValue), c (0.016367754f)), M::zero()), c (0.5f));
        vec driveStep = M::mul (M::sub (driveTarget, drive), rampFactor);

        const vec resTarget = M::max (M::min (M::mul (c (4.03f), lanes.values (kRes)), c (32.0f)), M::zero());
        vec resStep = M::mul (M::sub (resTarget, res), rampFactor);
        if (continues)
        {
            cutoffStep = lanes.get (&Voice::cutoffStep);
            driveStep = lanes.get (&Voice::driveStep);
            resStep = lanes.get (&Voice::resStep);
        }
        else
        {
            lanes.put (cutoffStep, &Voice::cutoffStep);
            lanes.put (driveStep, &Voice::driveStep);
            lanes.put (resStep, &Voice::resStep);
        }

        vec fmScale[3];
        for (int m = 0; m < 3; ++m)
        {
            const vec depth = lanes.values (kFmDepth1 + m);
            const vec e = exp2Quartic (M::sub (M::mul (c (8.0f), depth), c (8.0f)));
            fmScale[m] = M::mul (M::mul (M::mul (M::sub (e, c (0.00390625f)), c (T)), c (48000.0f)),
                                 c (info->m_rateRatio));
        }

        const int samples = info->m_blockLength;
        lanes.noiseBegin (info, continues, samples);
        const vec k = c (info->m_smoothing[0]);

        // Stored state, +0 clears denormals under denormals-are-zero.
        vec xPrev = M::add (lanes.get (&Voice::xPrev), M::zero());
        vec y1 = M::add (lanes.get (&Voice::s1), M::zero());
        vec y2 = M::add (lanes.get (&Voice::s2), M::zero());
        vec y3 = M::add (lanes.get (&Voice::s3), M::zero());
        vec y4 = M::add (lanes.get (&Voice::s4), M::zero());
        vec dcIn = M::add (lanes.get (&Voice::dcIn), M::zero());
        vec dcMix = M::add (lanes.get (&Voice::dcMix), M::zero());
        vec dcOut = lanes.get (&Voice::dcOut);

        constexpr int kStride = A::kStride;
        const float* in = lanes.in (0);
        const float* fm1 = lanes.in (1);
        const float* fm2 = lanes.in (2);
        const float* fm3 = lanes.in (3);
        float* out = lanes.out();

        for (int i = 0; i < samples; ++i)
        {
            lanes.sampleBegins (i, samples);
            cutoff = M::add (cutoff, cutoffStep);
            drive = M::add (drive, driveStep);
            res = M::add (res, resStep);

            const vec noise = lanes.noise (i);

            vec fc = M::add (M::mul (M::load (fm1), fmScale[0]), cutoff);
            fc = M::add (fc, M::mul (M::load (fm2), fmScale[1]));
            fc = M::add (fc, M::mul (M::load (fm3), fmScale[2]));
            fc = clamp (fc, 0.0f, 0.2f);

            const vec g = M::sub (c (1.0f), exp2Quartic (M::mul (c (-9.06472f), fc)));
            vec a = M::madd (c (0.393442f), g, c (-0.131474f));
            a = M::madd (a, g, c (0.111105f));
            a = M::madd (a, g, c (0.991549f));
            a = M::mul (a, g);
            vec comp = M::madd (c (-0.22f), g, c (-0.0408209f));
            comp = M::madd (comp, g, c (-0.0635353f));
            comp = M::madd (comp, g, c (1.00175f));

            const vec fb = clamp (M::mul (M::mul (M::mul (comp, res), y4), c (0.4f)), -2.0f, 2.0f);
            const vec z = M::sub (M::mul (M::add (M::load (in), noise), drive), dcIn);
            dcIn = M::madd (k, z, dcIn);
            const vec u = M::sub (z, M::mul (c (2.5f), M::sub (fb, M::mul (M::mul (M::abs (fb), fb), c (0.25f)))));

            const vec n1 = stage (u, xPrev, y1, noise, a, 1);
            const vec n2 = stage (n1, y1, y2, noise, a, 2);
            const vec n3 = stage (n2, y2, y3, noise, a, 3);
            const vec n4 = stage (n3, y3, y4, noise, a, 4);
            y1 = n1;
            y2 = n2;
            y3 = n3;
            y4 = n4;

            const vec mix = M::add (M::sub (M::mul (w[4], y4), dcMix),
                                    M::add (M::add (M::mul (w[3], y3), M::mul (w[2], y2)),
                                            M::add (M::mul (w[1], y1), M::mul (w[0], u))));
            dcMix = M::add (dcMix, M::mul (k, mix));

            vec o = clamp (mix, -2.281f, 2.281f);
            o = soft (o);
            o = M::sub (soft (o), dcOut);
            dcOut = M::add (dcOut, M::mul (k, o));

            M::store (out, o);
            xPrev = u;
            for (int j = 0; j < 5; ++j)
                w[j] = M::add (w[j], wStep[j]);

            in += kStride;
            fm1 += kStride;
            fm2 += kStride;
            fm3 += kStride;
            out += kStride;
        }
        const float* const ends[4] = { in, fm1, fm2, fm3 };
        lanes.rowsEnd (ends, out);
        lanes.samplesEnd (samples);

        lanes.noiseEnd();
        lanes.put (cutoff, &Voice::cutoff);
        lanes.put (res, &Voice::res);
        lanes.put (drive, &Voice::drive);
        lanes.put (xPrev, &Voice::xPrev);
        lanes.put (y1, &Voice::s1);
        lanes.put (y2, &Voice::s2);
        lanes.put (y3, &Voice::s3);
        lanes.put (y4, &Voice::s4);
        lanes.put (dcIn, &Voice::dcIn);
        lanes.put (dcMix, &Voice::dcMix);
        lanes.put (dcOut, &Voice::dcOut);
        for (int j = 0; j < 5; ++j)
            lanes.put (w[j], &Voice::mix, j);
    }

    /** One ladder stage: new output from the stage's new input x, its
        previous input p and its own output y. */
    static KAVI_SIMD_INLINE vec stage (const vec& x, const vec& p, const vec& y, const vec& noise, const vec& a, int index)
    {
        vec t = M::add (M::sub (M::add (M::mul (c (0.74f), x), M::mul (c (0.26f), p)), y), noise);
        t = clamp (t, -12.0f, 12.0f);
        const vec t2 = M::mul (t, t);
        t = M::add (t, M::mul (M::mul (t2, t), M::sub (M::mul (M::abs (t), c (0.00028935185f)), c (0.0069444445f))));
        const vec tt = M::mul (t, t);
        vec shaped;
        if (index == 1)
            shaped = M::add (t, M::mul (M::mul (tt, c (-0.5f)), c (0.083333336f)));
        else
        {
            const float e = index == 2 ? 0.039166667f : (index == 3 ? 0.041666668f : 0.040833335f);
            shaped = M::sub (t, M::mul (tt, c (e)));
        }
        return M::add (y, M::mul (a, shaped));
    }

    /** Offset of delay row p (taken modulo the line length) in the delay memory. */
    static KAVI_SIMD_INLINE std::size_t row (std::uint32_t p)
    {
        return static_cast<std::size_t> (p & static_cast<std::uint32_t> (kLineMask)) * kRow;
    }

    //==============================================================================
    /** The comb's per-block set-up of one voice. */
    static void PrepareComb (Voice& v, float pitch, float resValue, int combIndex, const SongInfo* info)
    {
        v.damped = (combIndex & 1) != 0 ? 1.0f : 0.0f;
        v.high = (combIndex | 4) == 7 ? 1.0f : 0.0f;
        v.low = (combIndex | 4) == 6 ? 1.0f : 0.0f;
        static const float kSign[2] = { 1.0f, -1.0f };
        v.polarity = kSign[combIndex > 3 ? 1 : 0];

        float f = info->m_referenceFrequency * std::exp2 (pitch);
        f = f > 1.0f ? f : 1.0f; // also replaces NaN
        if (v.damped != 0.0f)
            f *= 1.05f;
        if (v.polarity < 0.0f)
            f *= 2.0f;
        v.combFreq = f;

        float r = resValue - 1.0f;
        r = r > 1.0f ? 1.0f : (r >= -1.0f ? r : -1.0f);
        v.combFb = r * r * r + 1.0f;

        float h = v.combFb < 1.2f ? v.combFb : 1.2f;
        h = h * h * 1.025f;
        const float gainTarget = v.polarity * h;
        const float w = 1.0f / (h + 1.0f);
        const float histWeightTarget = 0.5f * w * w;
        const float loopWeightTarget = w * (0.5f * v.polarity);
        const float delayTarget = info->m_internalSampleRate / f;

        if (v.combReady != 1)
        {
            v.writePos = 1;
            v.delay = delayTarget;
            v.fb = gainTarget;
            v.combReady = 1;
        }

        const float u = info->m_inverseWholeBlockLength;
        v.delayStep = (delayTarget - v.delay) * u * 0.5f;
        v.fbStep = (gainTarget - v.fb) * u;
        v.gainCStep = (histWeightTarget - v.gainC) * u;
        v.gainDStep = (loopWeightTarget - v.gainD) * u;
        v.inGain = 1.0f;
    }

    /** The comb for one group of lanes. in, in2, out and fm point at the
        group's first lane of row 0; the delay memory holds 4096 rows of
        kRow floats (lane k of the group in column firstVoice + k). The FM
        input does not act in the comb. OneVoice: only the first lane's voice
        record and delay line are written. */
    template <bool OneVoice = false>
    __attribute__ ((noinline)) static void ProcessBuffer_CombVars (const SongInfo* info, G& io, const float* in, const float* in2, float* out,
                                        const float* fm, float in2Gain, float outGain, float /*smoothing8*/,
                                        bool /*flag*/, int /*combIndex*/, int firstVoice, float* delayMemory)
    {
        (void) fm;
        Voice* vr = io.m_voice;

        alignas (64) float noiseAmount[kLanes];
        for (int k = 0; k < kLanes; ++k)
            noiseAmount[k] = 2.0f * info->m_analogNoiseAmount[firstVoice + k];
        const vec s = M::load (noiseAmount);

        vec delay = gatherField (vr, &Voice::delay);
        const vec delayStep = gatherField (vr, &Voice::delayStep);
        vec gain = gatherField (vr, &Voice::fb);
        const vec gainStep = gatherField (vr, &Voice::fbStep);
        vec histWeight = gatherField (vr, &Voice::gainC);
        const vec histWeightStep = gatherField (vr, &Voice::gainCStep);
        vec loopWeight = gatherField (vr, &Voice::gainD);
        const vec loopWeightStep = gatherField (vr, &Voice::gainDStep);
        vec dc = gatherField (vr, &Voice::dcDelay);
        vec lp1 = gatherField (vr, &Voice::dampA);
        vec lp2 = gatherField (vr, &Voice::dampB);
        vec ol1 = gatherField (vr, &Voice::mixA);
        vec ol2 = gatherField (vr, &Voice::mixB);
        vec oh1 = gatherField (vr, &Voice::hpA);
        vec oh2 = gatherField (vr, &Voice::hpB);
        const vec damped = gatherField (vr, &Voice::damped);
        const vec low = gatherField (vr, &Voice::low);
        const vec high = gatherField (vr, &Voice::high);
        const vec inGain = gatherField (vr, &Voice::inGain);
        vec d0 = gatherField (vr, &Voice::tap0);
        vec d1 = gatherField (vr, &Voice::tap1);
        vec d2 = gatherField (vr, &Voice::tap2);
        vec d3 = gatherField (vr, &Voice::tap3);
        vec w1 = gatherField (vr, &Voice::hist1);
        vec w2 = gatherField (vr, &Voice::hist2);
        vec w3 = gatherField (vr, &Voice::hist3);
        veci readOffset = M::gather_int (&vr->readOffset, kVoiceBytes);

        const vec v = M::div (c (1.0f), M::max (delay, c (9.99999975e-06f)));
        const vec kL = M::min (M::mul (c (32.0f), v), c (0.7f));
        const vec kO = M::min (M::mul (c (16.0f), v), c (0.7f));
        const vec kH = M::min (M::mul (c (4.0f), v), c (0.7f));
        const vec kD = M::min (M::mul (c (0.25f), v), c (0.7f));
        const vec one = c (1.0f);
        const vec kLc = M::sub (one, kL);
        const vec dampedC = M::sub (one, damped);
        const vec lowC = M::sub (one, low);
        const vec highC = M::sub (one, high);
        const vec in2g = c (in2Gain);
        const vec outG = c (outGain);

        const float* noiseA = info->m_analogNoise1.Data();
        const float* noiseB = info->m_analogNoise2.Data();
        std::int32_t P = vr->writePos & kLineMask;
        float* column = delayMemory + firstVoice;

        alignas (64) std::int32_t whole[kLanes];
        alignas (64) float tap[4][kLanes];

        const int samples = info->m_blockLength;
        for (int n = 0; n < samples; ++n)
        {
            const vec nA = M::mul (s, c (noiseA[n]));
            const vec nB = M::mul (s, c (noiseB[n]));

            vec x = M::mul (M::add (M::mul (M::load (in2), in2g), M::load (in)), inGain);
            x = soft (soft (clamp (x, -2.2809999f, 2.2809999f)));

            P = (P + 1) & kLineMask;
            delay = M::add (delay, delayStep);
            gain = M::add (gain, gainStep);
            histWeight = M::add (histWeight, histWeightStep);
            loopWeight = M::add (loopWeight, loopWeightStep);

            const veci i = M::to_int (delay);
            const vec t = M::sub (one, M::sub (delay, M::to_float (i)));
            const veci next = M::add_int (i, M::set1_int (1));
            M::store_int (whole, i);
            if (! M::all (M::as_float (M::cmp_eq_int (next, readOffset))))
            {
                for (int k = 0; k < kLanes; ++k)
                {
                    const std::uint32_t base = static_cast<std::uint32_t> (P) - static_cast<std::uint32_t> (whole[k]);
                    tap[0][k] = column[row (base - 2u) + k];
                    tap[1][k] = column[row (base - 1u) + k];
                    tap[2][k] = column[row (base) + k];
                    tap[3][k] = column[row (base + 1u) + k];
                }
                d0 = M::load (tap[0]);
                d1 = M::load (tap[1]);
                d2 = M::load (tap[2]);
                d3 = M::load (tap[3]);
                readOffset = next;
            }
            else
            {
                for (int k = 0; k < kLanes; ++k)
                    tap[3][k] = column[row (static_cast<std::uint32_t> (P) - static_cast<std::uint32_t> (whole[k]) + 1u) + k];
                d0 = d1;
                d1 = d2;
                d2 = d3;
                d3 = M::load (tap[3]);
            }

            const vec third = c (0.333333343f);
            const vec sixth = c (0.166666672f);
            const vec c1 = M::sub (M::sub (M::sub (d2, M::mul (d0, third)), M::mul (d1, c (0.5f))), M::mul (d3, sixth));
            const vec c2 = M::sub (M::mul (M::add (d0, d2), c (0.5f)), d1);
            const vec c3 = M::add (M::mul (M::sub (d1, d2), c (0.5f)), M::mul (M::sub (d3, d0), sixth));
            const vec y = M::add (M::mul (M::add (M::mul (M::add (M::mul (c3, t), c2), t), c1), t), d1);

            const vec e = M::sub (y, dc);
            dc = M::add (M::mul (kD, e), dc);

            lp1 = M::add (M::mul (kL, e), M::mul (kLc, lp1));
            lp2 = M::add (M::mul (kL, lp1), M::mul (kLc, lp2));
            const vec q = M::add (M::mul (dampedC, e), M::mul (damped, lp2));

            ol1 = M::add (M::mul (M::sub (M::add (M::mul (loopWeight, q), M::mul (histWeight, w3)), ol1), kO), ol1);
            ol2 = M::add (M::mul (M::sub (ol1, ol2), kO), ol2);
            const vec a = M::add (M::mul (lowC, q), M::mul (low, ol2));

            oh1 = M::add (M::mul (M::sub (a, oh1), kH), oh1);
            const vec bb = M::sub (a, oh1);
            oh2 = M::add (M::mul (M::sub (bb, oh2), kH), oh2);
            const vec hp = M::sub (bb, oh2);

            M::store (out, M::mul (M::add (M::mul (high, hp), M::mul (highC, a)), outG));

            vec zf = M::add (M::add (nA, x), M::mul (M::add (gain, nB), q));
            zf = soft (soft (clamp (zf, -2.2809999f, 2.2809999f)));
            if constexpr (OneVoice)
            {
                alignas (64) float written[kLanes];
                M::store (written, zf);
                column[P * kRow] = written[0];
            }
            else
                M::store (column + P * kRow, zf);
            w3 = w2;
            w2 = w1;
            w1 = zf;

            in += kRow;
            in2 += kRow;
            out += kRow;
        }

        scatterField<OneVoice> (delay, vr, &Voice::delay);
        scatterField<OneVoice> (gain, vr, &Voice::fb);
        scatterField<OneVoice> (histWeight, vr, &Voice::gainC);
        scatterField<OneVoice> (loopWeight, vr, &Voice::gainD);
        scatterField<OneVoice> (dc, vr, &Voice::dcDelay);
        scatterField<OneVoice> (lp1, vr, &Voice::dampA);
        scatterField<OneVoice> (lp2, vr, &Voice::dampB);
        scatterField<OneVoice> (ol1, vr, &Voice::mixA);
        scatterField<OneVoice> (ol2, vr, &Voice::mixB);
        scatterField<OneVoice> (oh1, vr, &Voice::hpA);
        scatterField<OneVoice> (oh2, vr, &Voice::hpB);
        scatterField<OneVoice> (d0, vr, &Voice::tap0);
        scatterField<OneVoice> (d1, vr, &Voice::tap1);
        scatterField<OneVoice> (d2, vr, &Voice::tap2);
        scatterField<OneVoice> (d3, vr, &Voice::tap3);
        scatterField<OneVoice> (w1, vr, &Voice::hist1);
        scatterField<OneVoice> (w2, vr, &Voice::hist2);
        scatterField<OneVoice> (w3, vr, &Voice::hist3);
        if constexpr (OneVoice)
        {
            alignas (64) std::int32_t offsets[kLanes];
            M::store_int (offsets, readOffset);
            vr->readOffset = offsets[0];
        }
        else
            M::scatter_int (readOffset, &vr->readOffset, kVoiceBytes);
        for (int k = 0; k < (OneVoice ? 1 : kLanes); ++k)
            vr[k].writePos = P;
    }
};
} // namespace KAVI_SIMD_NS

/** The worker of this level: ProcessBufferLoop, ProcessOneVoiceOrDefer,
    ProcessLadderLanes, ProcessBufferN and ProcessBuffer_CombVars of
    FilterOmbrelithWorker<G>. */
template <class G>
struct VFilterOmbrelith::Worker : KAVI_SIMD_NS::FilterOmbrelithWorker<G>
{
};
} // namespace VDSP
