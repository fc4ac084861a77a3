#pragma once

// The vector worker of VOscDrum, written once over the gather record
// G = IOGather_VDSP<M, VOscDrum, RowLanes> and compiled per processor level:
// include only from a level translation unit (kavi_add_simd_levels).
//
// One lane per voice; a group is M::kLanes consecutive voices. Audio rows are
// RowLanes floats wide (sample k of voice v at k * RowLanes + v): 4 in the
// drum voice graph, 32 in a dynamic graph. Groups run while their first voice
// is below the voices to process and the group lies within a row; columns of
// a row that no group renders are written with zeros.
//
// The code lives in the level's namespace; it calls no inline function of the
// level-neutral classes that could be shared between levels (port values come
// from the node's out-of-line VoiceValues, the voice set-up is out of line).
// Products and sums are rounded one by one at every level; only M::madd
// fuses, at the FMA level, in the noise filter's two sums.

#include "dsp/nodes/VOscDrum.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/voices/VDSPNodeDispatchTmpl.h"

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

    static KAVI_SIMD_INLINE vec gather (const float* fieldOfFirst) { return M::gather (fieldOfFirst, kVoiceBytes); }
    static KAVI_SIMD_INLINE void scatter (const vec& v, float* fieldOfFirst) { M::scatter (v, fieldOfFirst, kVoiceBytes); }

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

    /** A choice value as a whole number; values outside -1..5 and NaN become -1 or 5 (no shape). */
    static KAVI_SIMD_INLINE vec choice (const vec& x) { return V::floor (M::min (M::max (x, c (-1.0f)), c (5.0f))); }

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
        if (node->AllocatedVoiceCount() < kRow || n < 0 || n > info->m_blockLengthMax || node->WorkAreaCount() < n * kRow
            || info->m_silentBuffer.Count() < n * kRow)
        {
            node->SilenceOutputs (info, kRow, 0, kRow);
            return;
        }

        float* mix = node->MixBuffer();
        float* fm = node->FMBuffer();
        std::memset (mix, 0, sizeof (float) * static_cast<std::size_t> (n * kRow));

        int g = 0;
        for (; g < voiceCount && g + kLanes <= kRow; g += kLanes)
        {
            node->unisonMax = 0.0f;
            for (int k = 0; k < kLanes; ++k)
                voices[g + k].PreProcessBuffer (info);

            G io (node, g);
            if (io.m_in[0] == nullptr || io.m_in[1] == nullptr || io.m_out[0] == nullptr || io.m_out[1] == nullptr)
            {
                node->SilenceOutputs (info, kRow, 0, kRow);
                return;
            }

            // ceil(unisonMax), clamped to 1..4.
            const float largest = node->unisonMax;
            int unisonCount = static_cast<int> (largest);
            unisonCount += static_cast<float> (unisonCount) < largest ? 1 : 0;
            unisonCount = unisonCount < 1 ? 1 : (unisonCount > 4 ? 4 : unisonCount);

            ProcessBufferMain (info, io, mix + n * g, fm + n * g, unisonCount);
        }
        if (g < kRow)
            node->SilenceOutputs (info, kRow, g, kRow - g);
    }

    //==============================================================================
    /** One group: the FM oscillator into fmPart, the unison copies summed into
        mixPart (n vectors each, one per sample), then both copied to the
        group's columns of "Out" and "OutFM". */
    __attribute__ ((noinline)) static void ProcessBufferMain (const SongInfo* info, G& io, float* mixPart, float* fmPart,
                                                              int unisonCount)
    {
        const VOscDrum& node = *io.m_node;
        const int first = io.m_group;
        Voice* vr = io.m_voice;
        const int n = info->m_blockLength;
        const float T = info->m_inverseInternalSampleRate;
        const float F = info->m_referenceFrequency;
        const vec ramp = c (info->m_inverseWholeBlockLength);

        const vec pitch = voiceValues (node, VOscDrum::kPitchInput, first);
        const vec shapeValue = voiceValues (node, VOscDrum::kWaveShapeInput, first);
        const vec fmPitch = voiceValues (node, VOscDrum::kFMPitchInput, first);
        const vec fmDepth = voiceValues (node, VOscDrum::kFMDepthInput, first);
        const vec fmMode = voiceValues (node, VOscDrum::kFMModeInput, first);
        const vec rmDepth = voiceValues (node, VOscDrum::kRMDepthInput, first);
        const vec fmRamp = voiceValues (node, VOscDrum::kFMOscRamp1Input, first);
        const vec fmEnv = voiceValues (node, VOscDrum::kFMOscEnv1Input, first);
        const vec waveRamp = voiceValues (node, VOscDrum::kWaveOscRamp1Input, first);
        const vec waveEnv = voiceValues (node, VOscDrum::kWaveOscEnv1Input, first);

        const float* ext1 = io.m_inGroup[0];
        const float* ext2 = io.m_inGroup[1];

        //------------------------------------------------------------------------------
        // FM oscillator
        {
            const vec delta = M::mul (M::max (M::min (M::mul (c (F), V::exp2Quartic (fmPitch)), c (4000.0f)), c (1.0f)), c (T));
            const vec a = M::mul (fmRamp, delta);
            const vec b = M::mul (fmEnv, delta);
            const vec mode = choice (fmMode);
            const vec isSquare = M::cmp_eq (mode, c (0.0f));
            const vec isTriangle = M::cmp_eq (mode, c (1.0f));
            const vec isSine = M::cmp_eq (mode, c (2.0f));
            const vec isNoise = M::cmp_eq (mode, c (3.0f));
            const bool anySquare = M::any (isSquare), anyTriangle = M::any (isTriangle), anySine = M::any (isSine),
                       anyNoise = M::any (isNoise);

            VFilterEQCommonSingle& band = vr->noiseFilter;
            const vec b0 = gather (&band.b0);
            const vec b1 = gather (&band.b1);
            const vec b2 = gather (&band.b2);
            const vec a1 = gather (&band.a1);
            const vec a2 = gather (&band.a2);
            vec u1 = gather (&band.x1L);
            vec u2 = gather (&band.x2L);
            vec y1 = gather (&band.y1L);
            vec y2 = gather (&band.y2L);
            vec p = gather (&vr->fmPhase);
            veci s = M::gather_int (&vr->noiseState, kVoiceBytes);

            for (int k = 0; k < n; ++k)
            {
                s = V::noiseNext (s);
                const vec x1 = M::load (ext1 + k * kRow);
                const vec x2 = M::load (ext2 + k * kRow);
                p = M::add (p, M::add (M::add (M::mul (x1, a), delta), M::mul (x2, b)));
                p = M::sub (p, V::floor (p));

                // A shape that no lane plays leaves the selection as it is.
                vec shape = M::zero();
                if (anySine)
                    shape = M::select (isSine, M::mul (c (2.0f), V::waveSine (p)), shape);
                if (anyTriangle)
                    shape = M::select (isTriangle, V::waveTriangle (p, delta), shape);
                if (anySquare)
                    shape = M::select (isSquare, square (p, delta), shape);
                const vec u = anyNoise ? M::and_ (isNoise, V::noiseValue (s)) : M::zero();
                const vec ff = M::madd (b2, u2, M::madd (b1, u1, M::mul (b0, u)));
                const vec fb = M::madd (a2, y2, M::mul (a1, y1));
                const vec y = M::sub (ff, fb);
                u2 = u1;
                u1 = u;
                y2 = y1;
                y1 = y;
                M::store (fmPart + k * kLanes, M::add (shape, y));
            }

            scatter (u1, &band.x1L);
            scatter (u2, &band.x2L);
            scatter (y1, &band.y1L);
            scatter (y2, &band.y2L);
            scatter (p, &vr->fmPhase);
            M::scatter_int (s, &vr->noiseState, kVoiceBytes);
        }

        //------------------------------------------------------------------------------
        // Wave oscillator
        {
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

            for (int j = 0; j < unisonCount; ++j)
            {
                VOscDrum::UnisonVoice& slot = vr->unison[j];
                const vec lambda = M::mul (M::add (gather (&slot.ratio), c (1.0f)), tf);
                const vec increment = gather (&slot.increment);
                const vec gain = gather (&slot.gain);
                if (n <= 0)
                    continue;
                // A sub-block that continues a cell of the control grid keeps
                // the cell's steps and its running increment.
                const bool continues = info->m_cellContinues;
                const vec incStep = continues ? gather (&slot.incrementStep) : M::mul (M::sub (lambda, increment), ramp);
                const vec gainStep = continues ? gather (&slot.gainStep) : M::mul (M::sub (gather (&slot.gainTarget), gain), ramp);

                const vec O = M::mul (rampDepth, lambda);
                const vec Q = M::mul (envDepth, lambda);
                vec inc = continues ? gather (&slot.running) : lambda;
                vec h = gain;
                vec phi = gather (&slot.phase);
                for (int k = 0; k < n; ++k)
                {
                    const vec fmk = M::load (fmPart + k * kLanes);
                    const vec x1 = M::load (ext1 + k * kRow);
                    const vec x2 = M::load (ext2 + k * kRow);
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
                    const vec mixed = M::add (M::add (M::mul (y, dry), M::mul (M::mul (rho, y), fmk)), M::load (mixPart + k * kLanes));
                    M::store (mixPart + k * kLanes, mixed);
                    inc = M::add (inc, incStep);
                }
                scatter (phi, &slot.phase);
                scatter (M::add (increment, M::mul (incStep, samples)), &slot.increment);
                scatter (M::add (gain, M::mul (gainStep, samples)), &slot.gain);
                scatter (incStep, &slot.incrementStep);
                scatter (gainStep, &slot.gainStep);
                scatter (inc, &slot.running);
            }
        }

        //------------------------------------------------------------------------------
        // Copy out
        float* out = io.m_outGroup[0];
        float* outFM = io.m_outGroup[1];
        for (int k = 0; k < n; ++k)
        {
            M::store (out + k * kRow, M::load (mixPart + k * kLanes));
            M::store (outFM + k * kRow, M::load (fmPart + k * kLanes));
        }
        io.m_out[0] = out + n * kRow;
        io.m_out[1] = outFM + n * kRow;
    }
};
} // namespace KAVI_SIMD_NS

/** The worker of this level: ProcessBufferLoop and ProcessBufferMain of OscDrumWorker<G>. */
template <class G>
struct VOscDrum::Worker : KAVI_SIMD_NS::OscDrumWorker<G>
{
};
} // namespace VDSP
