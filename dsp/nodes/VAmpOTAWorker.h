#pragma once

// The vector workers of the OTA amplifiers VAmpOTAD and VAmpOTADS, written once
// over the gather record G = IOGather_VDSP<M, X, RowLanes> and compiled per
// processor level: include only from a level translation unit.
//
// One lane per voice; audio rows hold RowLanes floats (sample k of voice v at
// k * RowLanes + v): 32 in the dynamic graph, 4 in the drum voice graph. Each
// product and sum rounds on its own, except the ramps s + k d inside the sample
// loops, which are M::madd (fused at the FMA level only).

#include "dsp/nodes/VAmp.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/voices/VDSPNodeDispatchTmpl.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
template <class G>
struct AmpOTAWorker
{
    using X = typename G::Node;
    using Voice = typename X::Voice;
    using M = typename G::Mathops;
    using V = SourceMath::Vec<M>;
    using vec = typename M::vec_float;
    static constexpr int kLanes = G::kLanes;
    static constexpr int kRow = G::kRowLanes;
    static constexpr bool kStereoNode = std::is_same<X, VAmpOTADS>::value;
    static constexpr std::ptrdiff_t kVoiceBytes = static_cast<std::ptrdiff_t> (sizeof (Voice));

    static_assert (kRow % kLanes == 0, "a group's lanes lie within one row");

    static KAVI_SIMD_INLINE vec c (float f) { return M::set1 (f); }

    static KAVI_SIMD_INLINE vec voiceValues (const X& node, int input, int first)
    {
        alignas (64) float values[kLanes];
        node.VoiceValues (input, first, kLanes, values);
        return M::load (values);
    }

    static KAVI_SIMD_INLINE vec load (const float* p, int k) { return M::load (p + static_cast<std::ptrdiff_t> (k) * kRow); }
    static KAVI_SIMD_INLINE void store (float* p, int k, const vec& v) { M::store (p + static_cast<std::ptrdiff_t> (k) * kRow, v); }

    /** The sample loops walk a block either a sample at a time with the
        group's voices as the lanes (Rows), or, for a graph's lone voice 0,
        kLanes samples at a time with the samples as the lanes (Samples).
        Each lane computes the same values either way. */
    struct Rows
    {
        int k = 0, samples = 0;
        bool more() const { return k < samples; }
        void next() { ++k; }
        KAVI_SIMD_INLINE vec in (const float* p) const { return load (p, k); }
        KAVI_SIMD_INLINE void put (float* p, const vec& v) const { store (p, k, v); }
        /** The sample's index within the block. */
        KAVI_SIMD_INLINE vec index() const { return c (static_cast<float> (k)); }
        /** A value per sample shared by the voices. */
        KAVI_SIMD_INLINE vec each (const float* p) const { return c (p[k]); }
        /** A field of the group's voice records, and back. */
        static KAVI_SIMD_INLINE vec record (const float* field) { return M::gather (field, kVoiceBytes); }
        static KAVI_SIMD_INLINE void keep (const vec& v, float* field) { M::scatter (v, field, kVoiceBytes); }
        /** Per-voice values of the group. */
        static KAVI_SIMD_INLINE vec voices (const vec& v) { return v; }
        static KAVI_SIMD_INLINE vec perVoice (const float* p) { return M::load (p); }
    };

    struct Samples
    {
        int k = 0, samples = 0;
        bool more() const { return k < samples; }
        void next() { k += kLanes; }
        int count() const { return samples - k < kLanes ? samples - k : kLanes; }
        /** Lane 0 of rows k .. k + kLanes - 1 (0 past the block's end). */
        KAVI_SIMD_INLINE vec in (const float* p) const
        {
            if (count() == kLanes)
                return M::gather (p + static_cast<std::ptrdiff_t> (k) * kRow,
                                  static_cast<std::ptrdiff_t> (sizeof (float)) * kRow);
            alignas (64) float t[kLanes] = {};
            for (int i = 0; i < count(); ++i)
                t[i] = p[static_cast<std::ptrdiff_t> (k + i) * kRow];
            return M::load (t);
        }
        /** Lane i into lane 0 of row k + i, the row's other lanes 0. */
        KAVI_SIMD_INLINE void put (float* p, const vec& v) const
        {
            alignas (64) float t[kLanes];
            M::store (t, v);
            for (int i = 0; i < count(); ++i)
            {
                float* row = p + static_cast<std::ptrdiff_t> (k + i) * kRow;
                row[0] = t[i];
                for (int j = 1; j < kRow; ++j)
                    row[j] = 0.0f;
            }
        }
        KAVI_SIMD_INLINE vec index() const
        {
            alignas (64) float t[kLanes];
            for (int i = 0; i < kLanes; ++i)
                t[i] = static_cast<float> (k + i);
            return M::load (t);
        }
        KAVI_SIMD_INLINE vec each (const float* p) const
        {
            alignas (64) float t[kLanes] = {};
            for (int i = 0; i < count(); ++i)
                t[i] = p[k + i];
            return M::load (t);
        }
        /** Voice 0's field in every lane, and lane 0 back. */
        static KAVI_SIMD_INLINE vec record (const float* field) { return c (*field); }
        static KAVI_SIMD_INLINE void keep (const vec& v, float* field)
        {
            alignas (64) float t[kLanes];
            M::store (t, v);
            *field = t[0];
        }
        /** Voice 0's value (lane 0) in every lane. */
        static KAVI_SIMD_INLINE vec voices (const vec& v)
        {
            alignas (64) float t[kLanes];
            M::store (t, v);
            return c (t[0]);
        }
        static KAVI_SIMD_INLINE vec perVoice (const float* p) { return c (*p); }
    };

    /** The group's lanes of `out` for N samples to zero. */
    static KAVI_SIMD_INLINE void zeroLanes (float* out, int samples)
    {
        if (out == nullptr)
            return;
        for (int k = 0; k < samples; ++k)
            store (out, k, M::zero());
    }

    /** The whole block of the node's voices, group by group. */
    __attribute__ ((noinline)) static void ProcessBufferLoop (X* node, const SongInfo* info) { run<Rows> (node, info); }

    /** The block of voice 0 alone, in a graph that processes one voice (the
        drum graph's one-voice bucket): what ProcessBufferLoop gives voice 0
        when voice 0's own gains decide whether the block ramps, computed
        kLanes samples at a time. Lanes 1 and up of the outputs are 0 and
        the other voices keep their records. */
    __attribute__ ((noinline)) static void ProcessOneVoice (X* node, const SongInfo* info)
    {
        if (info->m_voicesToProcess == 1)
            run<Samples> (node, info);
        else
            run<Rows> (node, info);
    }

    template <class W>
    static KAVI_SIMD_INLINE void run (X* node, const SongInfo* info)
    {
        // Samples as lanes: voice 0 only, every lane of a row written.
        constexpr bool kOne = std::is_same<W, Samples>::value;
        Voice* voices = node->Voices();
        const int n = info->m_voicesToProcess;
        if (voices == nullptr || n <= 0)
            return;
        // Rows, voice records and per-voice arrays must cover every lane of a row.
        if (node->AllocatedVoiceCount() < kRow || info->m_voiceLevels.Count() < kRow
            || info->m_analogNoiseAmount.Count() < kRow)
            return;
        const int samples = info->m_blockLength;
        if (samples <= 0 || samples > info->m_blockLengthMax || info->m_analogNoise1.Count() < samples
            || info->m_analogNoise2.Count() < samples)
            return;

        const float* in[X::kDispatchInputs];
        float* out[X::kDispatchOutputs];
        for (int i = 0; i < X::kDispatchInputs; ++i)
            in[i] = node->DispatchInput (i);
        for (int o = 0; o < X::kDispatchOutputs; ++o)
            out[o] = node->DispatchOutput (o);
        const float* silent = info->m_silentBuffer.Data();

        for (int g = 0; g < (kOne ? 1 : n) && g < kRow; g += kLanes)
        {
            const float* gin[X::kDispatchInputs];
            float* gout[X::kDispatchOutputs];
            for (int i = 0; i < X::kDispatchInputs; ++i)
                gin[i] = in[i] != nullptr ? in[i] + g : nullptr;
            for (int o = 0; o < X::kDispatchOutputs; ++o)
                gout[o] = out[o] != nullptr ? out[o] + g : nullptr;

            bool four = false;
            if constexpr (kStereoNode)
                four = gin[VAmpOTADS::kIn3] != nullptr;
            const int written = kStereoNode ? (four ? 4 : 2) : 2;

            // A lone voice that has decayed: silence, states kept.
            if (info->m_voicesToProcess == 1 && std::fabs (info->m_voiceLevels[0]) < 1e-6f)
            {
                for (int o = 0; o < written; ++o)
                    zeroLanes (gout[o], samples);
                Voice* held = voices + g;
                for (int k = 0; k < (kOne ? 1 : kLanes) && g + k < kRow; ++k)
                    held[k].stepA = held[k].stepB = held[k].stepPost = 0.0f;
                continue;
            }
            for (int o = 0; o < written; ++o)
                if (gout[o] == nullptr)
                    return;

            Voice* first = voices + g;
            vec sL = W::record (&first->gainA);
            vec sR = W::record (&first->gainB);
            vec sP = W::record (&first->post);

            vec tL, tR, tP;
            targets (*node, g, tL, tR, tP);
            tL = W::voices (tL);
            tR = W::voices (tR);
            tP = W::voices (tP);
            // The gains reach their targets one nominal block after a cell
            // begins; a sub-block that continues the cell keeps its steps.
            vec dL, dR, dP;
            if (info->m_cellContinues)
            {
                dL = W::record (&first->stepA);
                dR = W::record (&first->stepB);
                dP = W::record (&first->stepPost);
            }
            else
            {
                const vec r = c (info->m_inverseWholeBlockLength);
                dL = M::mul (r, M::sub (tL, sL));
                dR = M::mul (r, M::sub (tR, sR));
                dP = M::mul (r, M::sub (tP, sP));
                W::keep (dL, &first->stepA);
                W::keep (dR, &first->stepB);
                W::keep (dP, &first->stepPost);
            }
            const vec eps = c (1e-6f);
            const bool ramping = M::any (M::or_ (M::or_ (M::cmp_lt (eps, M::abs (dL)), M::cmp_lt (eps, M::abs (dR))),
                                                 M::cmp_lt (eps, M::abs (dP))));

            if constexpr (kStereoNode)
            {
                const float* x1 = gin[VAmpOTADS::kIn1] != nullptr ? gin[VAmpOTADS::kIn1] : silent + g;
                const float* x2 = gin[VAmpOTADS::kIn2] != nullptr ? gin[VAmpOTADS::kIn2] : silent + g;
                if (four)
                {
                    const float* x3 = gin[VAmpOTADS::kIn3];
                    const float* x4 = gin[VAmpOTADS::kIn4] != nullptr ? gin[VAmpOTADS::kIn4] : silent + g;
                    if (ramping)
                        rampFour<W> (x1, x2, x3, x4, gout, sL, sR, sP, dL, dR, dP, samples);
                    else
                        steadyFour<W> (x1, x2, x3, x4, gout, sL, sR, sP, W::perVoice (info->m_analogNoiseAmount.Data() + g),
                                    info->m_analogNoise1.Data(), info->m_analogNoise2.Data(), samples);
                }
                else
                    rampTwo<W> (x1, x2, gin[VAmpOTADS::kInAmp], gout, sL, sR, sP, dL, dR, dP, samples);
            }
            else
            {
                const float* x = gin[0] != nullptr ? gin[0] : silent + g;
                if (ramping)
                    rampMono<W> (x, gout, sL, sR, sP, dL, dR, dP, samples);
                else
                    steadyMono<W> (x, gout, sL, sR, sP, samples);
            }

            const vec nv = c (static_cast<float> (samples));
            sL = M::add (sL, M::mul (nv, dL));
            sR = M::add (sR, M::mul (nv, dR));
            sP = M::add (sP, M::mul (nv, dP));
            W::keep (sL, &first->gainA);
            W::keep (sR, &first->gainB);
            W::keep (sP, &first->post);
        }
    }

    /** The gains the voices of group g ramp to: left, right and post. */
    static KAVI_SIMD_INLINE void targets (const X& node, int g, vec& tL, vec& tR, vec& tP)
    {
        const vec amp = voiceValues (node, VAmpOTACommon::kAmpInput, g);
        const vec ampLin = voiceValues (node, VAmpOTACommon::kAmpLinInput, g);
        const vec pan = voiceValues (node, VAmpOTACommon::kPanInput, g);
        const vec post = voiceValues (node, VAmpOTACommon::kPostInput, g);
        const vec gain = M::mul (M::max (M::zero(), ampLin), V::ampLogGain (amp));
        tL = M::mul (gain, V::panLeft (pan));
        tR = M::mul (gain, V::panRight (pan));
        tP = V::ampLogGain (post);
    }

    /** Voices whose `starts` lane is at least 0.5 begin a note in this block:
        their kept gains jump to the block's targets, so a hit plays at its own
        level (its velocity's) from its first sample instead of ramping from
        the level of the voice's previous note. Run before ProcessBufferLoop. */
    __attribute__ ((noinline)) static void StartVoices (X* node, const float* starts, const SongInfo* info)
    {
        Voice* voices = node->Voices();
        const int n = info->m_voicesToProcess;
        if (voices == nullptr || starts == nullptr || n <= 0 || node->AllocatedVoiceCount() < kRow)
            return;
        for (int g = 0; g < n && g < kRow; g += kLanes)
        {
            alignas (64) float lanes[kLanes];
            for (int v = 0; v < kLanes; ++v)
                lanes[v] = starts[g + v];
            const vec start = M::cmp_le (c (0.5f), M::load (lanes));
            if (! M::any (start))
                continue;
            Voice* first = voices + g;
            vec tL, tR, tP;
            targets (*node, g, tL, tR, tP);
            M::scatter (M::select (start, tL, M::gather (&first->gainA, kVoiceBytes)), &first->gainA, kVoiceBytes);
            M::scatter (M::select (start, tR, M::gather (&first->gainB, kVoiceBytes)), &first->gainB, kVoiceBytes);
            M::scatter (M::select (start, tP, M::gather (&first->post, kVoiceBytes)), &first->post, kVoiceBytes);
            // ... and hold them for the rest of a cell the note began in.
            M::scatter (M::select (start, M::zero(), M::gather (&first->stepA, kVoiceBytes)), &first->stepA, kVoiceBytes);
            M::scatter (M::select (start, M::zero(), M::gather (&first->stepB, kVoiceBytes)), &first->stepB, kVoiceBytes);
            M::scatter (M::select (start, M::zero(), M::gather (&first->stepPost, kVoiceBytes)), &first->stepPost, kVoiceBytes);
        }
    }

    /** 2 (p S(y)) formed as the sum of the product with itself. */
    static KAVI_SIMD_INLINE vec twice (const vec& p, const vec& y)
    {
        const vec t = M::mul (p, V::otaSaturate (y));
        return M::add (t, t);
    }

    template <class W>
    static KAVI_SIMD_INLINE void rampFour (const float* x1, const float* x2, const float* x3, const float* x4,
                                           float* const* out, const vec& sL, const vec& sR, const vec& sP,
                                           const vec& dL, const vec& dR, const vec& dP, int samples)
    {
        for (W at { 0, samples }; at.more(); at.next())
        {
            const vec kv = at.index();
            const vec gl = M::mul (M::madd (kv, dL, sL), c (0.2f));
            const vec gr = M::mul (M::madd (kv, dR, sR), c (0.2f));
            const vec p = M::madd (kv, dP, sP);
            at.put (out[0], twice (p, M::mul (gl, at.in (x1))));
            at.put (out[2], twice (p, M::mul (gl, at.in (x3))));
            at.put (out[1], twice (p, M::mul (gr, at.in (x2))));
            at.put (out[3], twice (p, M::mul (gr, at.in (x4))));
        }
    }

    template <class W>
    static KAVI_SIMD_INLINE void steadyFour (const float* x1, const float* x2, const float* x3, const float* x4,
                                             float* const* out, const vec& sL, const vec& sR, const vec& sP,
                                             const vec& a, const float* noiseL, const float* noiseR, int samples)
    {
        const vec p2 = M::add (sP, sP);
        const vec gl = M::mul (sL, c (0.2f));
        const vec gr = M::mul (sR, c (0.2f));
        for (W at { 0, samples }; at.more(); at.next())
        {
            const vec eL = M::mul (a, at.each (noiseL));
            const vec eR = M::mul (a, at.each (noiseR));
            const vec fl = M::mul (M::add (eL, c (1.0f)), gl);
            const vec fr = M::mul (M::add (eR, c (1.0f)), gr);
            const vec ol = M::mul (eL, c (0.1f));
            const vec orr = M::mul (eR, c (0.1f));
            at.put (out[0], M::mul (p2, V::otaSaturate (M::add (M::mul (at.in (x1), fl), ol))));
            at.put (out[2], M::mul (p2, V::otaSaturate (M::add (M::mul (at.in (x3), fl), ol))));
            at.put (out[1], M::mul (p2, V::otaSaturate (M::add (M::mul (at.in (x2), fr), orr))));
            at.put (out[3], M::mul (p2, V::otaSaturate (M::add (M::mul (at.in (x4), fr), orr))));
        }
    }

    template <class W>
    static KAVI_SIMD_INLINE void rampTwo (const float* x1, const float* x2, const float* inAmp, float* const* out,
                                          const vec& sL, const vec& sR, const vec& sP, const vec& dL, const vec& dR,
                                          const vec& dP, int samples)
    {
        for (W at { 0, samples }; at.more(); at.next())
        {
            const vec kv = at.index();
            const vec p = M::madd (kv, dP, sP);
            vec yl = M::mul (M::mul (M::madd (kv, dL, sL), c (0.2f)), at.in (x1));
            vec yr = M::mul (M::mul (M::madd (kv, dR, sR), c (0.2f)), at.in (x2));
            if (inAmp != nullptr)
            {
                const vec m = at.in (inAmp);
                yl = M::mul (yl, m);
                yr = M::mul (yr, m);
            }
            at.put (out[0], twice (p, yl));
            at.put (out[1], twice (p, yr));
        }
    }

    template <class W>
    static KAVI_SIMD_INLINE void rampMono (const float* x, float* const* out, const vec& sL, const vec& sR,
                                           const vec& sP, const vec& dL, const vec& dR, const vec& dP, int samples)
    {
        for (W at { 0, samples }; at.more(); at.next())
        {
            const vec kv = at.index();
            const vec xv = at.in (x);
            const vec gl = M::madd (kv, dL, sL);
            const vec gr = M::madd (kv, dR, sR);
            const vec p = M::madd (kv, dP, sP);
            at.put (out[0], M::mul (M::mul (p, V::otaSaturate (M::mul (M::mul (xv, gl), c (0.2f)))), c (1.3333f)));
            at.put (out[1], M::mul (M::mul (p, V::otaSaturate (M::mul (M::mul (xv, gr), c (0.2f)))), c (1.3333f)));
        }
    }

    template <class W>
    static KAVI_SIMD_INLINE void steadyMono (const float* x, float* const* out, const vec& sL, const vec& sR,
                                             const vec& sP, int samples)
    {
        const vec p = M::mul (sP, c (1.3333f));
        const vec gl = M::mul (sL, c (0.2f));
        const vec gr = M::mul (sR, c (0.2f));
        for (W at { 0, samples }; at.more(); at.next())
        {
            const vec xv = at.in (x);
            at.put (out[0], M::mul (p, V::otaSaturate (M::mul (xv, gl))));
            at.put (out[1], M::mul (p, V::otaSaturate (M::mul (xv, gr))));
        }
    }
};
} // namespace KAVI_SIMD_NS

template <class G>
struct VAmpOTADS::Worker : KAVI_SIMD_NS::AmpOTAWorker<G>
{
};

template <class G>
struct VAmpOTAD::Worker : KAVI_SIMD_NS::AmpOTAWorker<G>
{
};
} // namespace VDSP
