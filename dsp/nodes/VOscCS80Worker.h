#pragma once

// The vector worker of VOscCS80, written once over the gather record
// G = IOGather_VDSP<M, VOscCS80, RowLanes> and compiled per processor level:
// include only from a level translation unit (kavi_add_simd_levels).
//
// One lane per voice, groups of M::kLanes voices, audio rows RowLanes floats
// wide (32 in a dynamic graph). Per group: the voices' block set-up, then the
// main, sub and noise stages into the node's work areas (a stage that is
// switched off leaves its area silent) and the post stage that filters,
// mixes and writes "Out" and "SubOut". Columns no group renders are zeroed.
//
// The code lives in the level's namespace and calls no inline function of
// the level-neutral classes that could be shared between levels. Only M::madd
// fuses (at the FMA level), in the post stage's filter sums and tracker.

#include "dsp/nodes/VOscCS80.h"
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
struct OscCS80Worker
{
    using Voice = VOscCS80::Voice;
    using M = typename G::Mathops;
    using V = SourceMath::Vec<M>;
    using vec = typename M::vec_float;
    using veci = typename M::vec_int;
    static constexpr int kLanes = G::kLanes;
    static constexpr int kRow = G::kRowLanes;
    static constexpr std::ptrdiff_t kVoiceBytes = static_cast<std::ptrdiff_t> (sizeof (Voice));

    static KAVI_SIMD_INLINE vec c (float f) { return M::set1 (f); }

    static KAVI_SIMD_INLINE vec voiceValues (const VOscCS80& node, int input, int first)
    {
        alignas (64) float values[kLanes];
        node.VoiceValues (input, first, kLanes, values);
        return M::load (values);
    }

    static KAVI_SIMD_INLINE vec gather (const float* fieldOfFirst) { return M::gather (fieldOfFirst, kVoiceBytes); }
    static KAVI_SIMD_INLINE void scatter (const vec& v, float* fieldOfFirst) { M::scatter (v, fieldOfFirst, kVoiceBytes); }

    static KAVI_SIMD_INLINE vec cube (const vec& x) { return M::mul (M::mul (x, x), x); }
    static KAVI_SIMD_INLINE vec unit (const vec& x) { return M::max (M::min (x, c (1.0f)), c (0.0f)); }
    /** 1 where the switch value is above 0, else 0. */
    static KAVI_SIMD_INLINE vec on (const vec& x) { return M::and_ (M::cmp_lt (M::zero(), x), c (1.0f)); }

    /** The oscillator frequency of each lane, octave lanes down, as a phase
        increment: "Cents" fine tune in the exponent, "Freq" fine tune as a
        cubic offset in hertz scaled by the octave, limited to 1..7000 Hz. */
    static KAVI_SIMD_INLINE vec increment (const SongInfo* info, const vec& pitch, const vec& fine, const vec& octave, bool cents)
    {
        const vec tune = c (info->m_referenceFrequency);
        const vec exponent = M::sub (pitch, octave);
        vec f;
        if (cents)
            f = M::mul (tune, V::exp2Quartic (M::add (exponent, M::mul (c (0.00083333335f), fine))));
        else
        {
            const vec offset = M::mul (c (100.0f), cube (M::mul (c (0.01f), fine)));
            f = M::add (M::mul (tune, V::exp2Quartic (exponent)), M::mul (offset, V::pow2Int (M::neg (octave))));
        }
        f = M::max (M::min (f, c (7000.0f)), c (1.0f));
        return M::mul (f, c (info->m_inverseInternalSampleRate));
    }

    //==============================================================================
    __attribute__ ((noinline)) static void ProcessBufferLoop (VOscCS80* node, const SongInfo* info)
    {
        Voice* voices = node->Voices();
        if (voices == nullptr)
            return;
        const int voiceCount = info->m_voicesToProcess;
        const int n = info->m_blockLength;
        if (voiceCount < 1 || (voiceCount == 1 && info->m_voiceLevels.Count() > 0 && std::fabs (info->m_voiceLevels[0]) < 1e-6f))
        {
            // Nothing sounds: no voice changes, but no stale audio remains.
            node->SilenceOutputs (info, kRow, 0, kRow);
            return;
        }
        if (node->AllocatedVoiceCount() < kRow || n < 0 || n > info->m_blockLengthMax || node->WorkAreaCount() < n * kRow
            || info->m_analogNoiseAmount.Count() < kRow || info->m_analogNoise1.Count() < n || info->m_analogNoise2.Count() < n)
        {
            node->SilenceOutputs (info, kRow, 0, kRow);
            return;
        }

        float power[2];
        node->VoiceValues (VOscCS80::kOscPowerInput, 0, 1, &power[0]);
        node->VoiceValues (VOscCS80::kSubPowerInput, 0, 1, &power[1]);
        const bool mainOn = power[0] >= 0.5f;
        const bool subOn = power[1] >= 0.5f;
        const std::size_t partBytes = sizeof (float) * static_cast<std::size_t> (n * kLanes);

        int g = 0;
        for (; g < voiceCount && g + kLanes <= kRow; g += kLanes)
        {
            for (int k = 0; k < kLanes; ++k)
                voices[g + k].PreProcessBuffer (info);
            G io (node, g);
            if (io.m_out[0] == nullptr || io.m_out[1] == nullptr)
            {
                node->SilenceOutputs (info, kRow, 0, kRow);
                return;
            }
            float* oscPart = node->OscPart() + n * g;
            float* subPart = node->SubPart() + n * g;
            float* noisePart = node->NoisePart() + n * g;
            if (mainOn)
                ProcessBufferMain (info, io, oscPart);
            else
                std::memset (oscPart, 0, partBytes);
            if (subOn)
                ProcessBufferSub (info, io, subPart);
            else
                std::memset (subPart, 0, partBytes);
            ProcessBufferNoise (info, io, noisePart);
            ProcessBufferPost (info, io, oscPart, subPart, noisePart);
        }
        if (g < kRow)
            node->SilenceOutputs (info, kRow, g, kRow - g);
    }

    /** Whether the group's first voice has "FineTuneMode" on "Cents". */
    static KAVI_SIMD_INLINE bool centsMode (const VOscCS80& node, int first)
    {
        float mode;
        node.VoiceValues (VOscCS80::kFineTuneModeInput, first, 1, &mode);
        return mode >= 0.5f;
    }

    //==============================================================================
    /** Saw plus pulse of the group into oscPart (n vectors). */
    __attribute__ ((noinline)) static void ProcessBufferMain (const SongInfo* info, G& io, float* oscPart)
    {
        const VOscCS80& node = *io.m_node;
        const int first = io.m_group;
        Voice* vr = io.m_voice;
        const int n = info->m_blockLength;
        const vec invN = c (info->m_inverseBlockLength);
        const vec samples = c (static_cast<float> (n));

        const vec pitch = voiceValues (node, VOscCS80::kPitchInput, first);
        const vec d = increment (info, pitch, voiceValues (node, VOscCS80::kFineTuneInput, first), M::zero(),
                                 centsMode (node, first));
        const vec minWidth = M::max (M::min (M::mul (c (0.02f), pitch), c (0.1f)), c (0.01f));
        const vec widthTarget =
            M::max (M::min (voiceValues (node, VOscCS80::kPwmInput, first), M::sub (c (1.0f), minWidth)), minWidth);
        const vec power = on (voiceValues (node, VOscCS80::kOscPowerInput, first));
        const vec sawTarget = M::mul (power, cube (unit (voiceValues (node, VOscCS80::kSawInput, first))));
        const vec sqrTarget = M::mul (power, cube (unit (voiceValues (node, VOscCS80::kSqrInput, first))));

        vec sawLevel = gather (&vr->sawLevel);
        vec sqrLevel = gather (&vr->sqrLevel);
        vec width = gather (&vr->pulseWidth);
        vec gain = gather (&vr->mainGain);
        const vec storedInc = gather (&vr->increment);
        const vec sawStep = M::mul (M::sub (sawTarget, sawLevel), invN);
        const vec sqrStep = M::mul (M::sub (sqrTarget, sqrLevel), invN);
        const vec widthStep = M::mul (M::sub (widthTarget, width), invN);
        const vec gainStep = M::mul (M::sub (gather (&vr->mainGainTarget), gain), invN);
        const vec incStep = M::mul (M::sub (d, storedInc), invN);

        const vec sawStart = sawLevel, sqrStart = sqrLevel, widthStart = width, gainStart = gain;
        vec p = gather (&vr->phase);
        vec inc = d;
        for (int k = 0; k < n; ++k)
        {
            p = M::add (p, inc);
            p = M::sub (p, V::floor (p));
            inc = M::add (inc, incStep);
            width = M::add (width, widthStep);
            sawLevel = M::add (sawLevel, sawStep);
            sqrLevel = M::add (sqrLevel, sqrStep);
            gain = M::add (gain, gainStep);
            const vec saw = V::waveSaw (p, d);
            const vec pulse = V::wavePulse (p, width, d);
            M::store (oscPart + k * kLanes, M::mul (gain, M::add (M::mul (sawLevel, saw), M::mul (sqrLevel, pulse))));
        }
        scatter (p, &vr->phase);
        scatter (M::add (sawStart, M::mul (samples, sawStep)), &vr->sawLevel);
        scatter (M::add (sqrStart, M::mul (samples, sqrStep)), &vr->sqrLevel);
        scatter (M::add (widthStart, M::mul (samples, widthStep)), &vr->pulseWidth);
        scatter (M::add (gainStart, M::mul (samples, gainStep)), &vr->mainGain);
        scatter (M::add (storedInc, M::mul (samples, incStep)), &vr->increment);
    }

    //==============================================================================
    /** The sine sub-oscillator of the group into subPart. */
    __attribute__ ((noinline)) static void ProcessBufferSub (const SongInfo* info, G& io, float* subPart)
    {
        const VOscCS80& node = *io.m_node;
        const int first = io.m_group;
        Voice* vr = io.m_voice;
        const int n = info->m_blockLength;
        const vec invN = c (info->m_inverseBlockLength);
        const vec samples = c (static_cast<float> (n));

        const vec octave = V::floor (M::max (M::min (voiceValues (node, VOscCS80::kSSinModeInput, first), c (3.0f)), c (0.0f)));
        const vec d = increment (info, voiceValues (node, VOscCS80::kPitchInput, first),
                                 voiceValues (node, VOscCS80::kFineTuneInput, first), octave, centsMode (node, first));
        const vec target = M::mul (on (voiceValues (node, VOscCS80::kSubPowerInput, first)),
                                   cube (unit (voiceValues (node, VOscCS80::kSSinInput, first))));

        const vec level = gather (&vr->subLevel);
        const vec gain = gather (&vr->subGain);
        const vec storedInc = gather (&vr->subIncrement);
        const vec levelStep = M::mul (M::sub (target, level), invN);
        const vec gainStep = M::mul (M::sub (gather (&vr->subGainTarget), gain), invN);
        const vec incStep = M::mul (M::sub (d, storedInc), invN);

        vec p = gather (&vr->subPhase);
        vec kv = M::zero();
        for (int k = 0; k < n; ++k)
        {
            const vec tri = V::fold (p);
            const vec x = M::mul (M::sub (M::mul (c (2.0f), tri), c (0.5f)), c (1.16f));
            const vec s = M::mul (c (-2.6f), M::sub (x, cube (x)));
            M::store (subPart + k * kLanes,
                      M::mul (M::add (gain, M::mul (kv, gainStep)), M::mul (M::add (level, M::mul (kv, levelStep)), s)));
            p = M::add (p, M::add (storedInc, M::mul (kv, incStep)));
            p = M::sub (p, V::floor (p));
            kv = M::add (kv, c (1.0f));
        }
        scatter (p, &vr->subPhase);
        scatter (M::add (level, M::mul (samples, levelStep)), &vr->subLevel);
        scatter (M::add (gain, M::mul (samples, gainStep)), &vr->subGain);
        scatter (M::add (storedInc, M::mul (samples, incStep)), &vr->subIncrement);
    }

    //==============================================================================
    /** White noise of the group into noisePart; its level never falls below 0.0001. */
    __attribute__ ((noinline)) static void ProcessBufferNoise (const SongInfo* info, G& io, float* noisePart)
    {
        const VOscCS80& node = *io.m_node;
        const int first = io.m_group;
        Voice* vr = io.m_voice;
        const int n = info->m_blockLength;

        const vec target = M::add (M::mul (on (voiceValues (node, VOscCS80::kNoisePowerInput, first)),
                                           cube (unit (voiceValues (node, VOscCS80::kNoiseInput, first)))),
                                   c (0.0001f));
        const vec start = M::add (gather (&vr->noiseLevel), c (0.0001f));
        const vec step = M::mul (M::sub (target, start), c (info->m_inverseBlockLength));
        veci s = M::gather_int (&vr->noiseState, kVoiceBytes);
        vec kv = M::zero();
        for (int k = 0; k < n; ++k)
        {
            s = V::noiseNext (s);
            M::store (noisePart + k * kLanes, M::mul (M::add (start, M::mul (kv, step)), V::noiseValue (s)));
            kv = M::add (kv, c (1.0f));
        }
        scatter (M::add (start, M::mul (c (static_cast<float> (n)), step)), &vr->noiseLevel);
        M::scatter_int (s, &vr->noiseState, kVoiceBytes);
    }

    //==============================================================================
    /** One tone band of the group, gathered from the voices. */
    struct Band
    {
        vec b0, b1, b2, a1, a2, x1, x2, y1, y2;

        KAVI_SIMD_INLINE explicit Band (VFilterEQCommonSingle& band)
        {
            const vec comp = gather (&band.comp);
            b0 = M::mul (comp, gather (&band.b0));
            b1 = M::mul (comp, gather (&band.b1));
            b2 = M::mul (comp, gather (&band.b2));
            a1 = gather (&band.a1);
            a2 = gather (&band.a2);
            x1 = gather (&band.x1L);
            x2 = gather (&band.x2L);
            y1 = gather (&band.y1L);
            y2 = gather (&band.y2L);
        }

        KAVI_SIMD_INLINE vec run (const vec& x)
        {
            const vec y = M::sub (M::madd (b2, x2, M::madd (b1, x1, M::mul (b0, x))), M::madd (a2, y2, M::mul (a1, y1)));
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }

        KAVI_SIMD_INLINE void store (VFilterEQCommonSingle& band) const
        {
            scatter (x1, &band.x1L);
            scatter (x2, &band.x2L);
            scatter (y1, &band.y1L);
            scatter (y2, &band.y2L);
        }
    };

    /** Tone bands, analog noise and the tracker; writes both outputs. */
    __attribute__ ((noinline)) static void ProcessBufferPost (const SongInfo* info, G& io, const float* oscPart,
                                                              const float* subPart, const float* noisePart)
    {
        Voice* vr = io.m_voice;
        const int first = io.m_group;
        const int n = info->m_blockLength;

        Band main (vr->oscTone);
        Band sub (vr->subTone);
        Band noise (vr->noiseTone);
        const vec a = M::mul (c (0.5f), M::load (info->m_analogNoiseAmount.Data() + first));
        vec h = gather (&vr->dcOut);
        const vec ch = gather (&vr->dcCoeff);
        const float* noiseA = info->m_analogNoise1.Data();
        const float* noiseB = info->m_analogNoise2.Data();
        float* out = io.m_outGroup[0];
        float* subOut = io.m_outGroup[1];

        for (int k = 0; k < n; ++k)
        {
            const vec ym = main.run (M::load (oscPart + k * kLanes));
            const vec ys = sub.run (M::load (subPart + k * kLanes));
            const vec yn = noise.run (M::load (noisePart + k * kLanes));
            const vec aB = M::mul (a, c (noiseB[k]));
            const vec o = M::sub (M::add (M::add (M::add (ym, yn), M::mul (a, c (noiseA[k]))), aB), h);
            h = M::madd (ch, o, h);
            M::store (out + k * kRow, o);
            M::store (subOut + k * kRow, M::add (ys, aB));
        }
        io.m_out[0] = out + n * kRow;
        io.m_out[1] = subOut + n * kRow;
        main.store (vr->oscTone);
        sub.store (vr->subTone);
        noise.store (vr->noiseTone);
        scatter (h, &vr->dcOut);
    }
};
} // namespace KAVI_SIMD_NS

/** The worker of this level. */
template <class G>
struct VOscCS80::Worker : KAVI_SIMD_NS::OscCS80Worker<G>
{
};
} // namespace VDSP
