#pragma once

// The vector worker of VFilterVelmar2, written once over the gather record
// G = IOGather_VDSP<M, VFilterVelmar2, RowLanes> and compiled per processor
// level: include only from a level translation unit (kavi_add_simd_levels).
//
// The ladder is the drum filter's: its stage law and tap mixing come from
// FilterOmbrelithWorker's building blocks. Around it the Velmar filter has
// its own stages: the analogue noise also moves the cutoff, the feedback
// carries a small offset, and the mix passes a make-up gain (the inverse of
// the drive gain, at most 8), a level follower that turns the level down
// above 1, a soft clipper and a DC blocker. "Bleed" adds Bleed^3 of the dry
// input; "ModIn" is not read (the Velmar graph feeds it silence). Only
// M::madd fuses (the FMA build).

#include "dsp/nodes/VFilterOmbrelithWorker.h"
#include "dsp/nodes/VFilterVelmar2.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/voices/VDSPNodeDispatchTmpl.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
template <class G>
struct FilterVelmarWorker
{
    using Voice = VFilterVelmar2::Voice;
    using M = typename G::Mathops;
    using V = SourceMath::Vec<M>;
    using vec = typename M::vec_float;
    /** The drum filter's ladder pieces at this level and row width. */
    using Ladder = FilterOmbrelithWorker<IOGather_VDSP<M, VFilterOmbrelith, G::kRowLanes>>;
    static constexpr int kLanes = G::kLanes;
    static constexpr int kRow = G::kRowLanes;
    static constexpr std::ptrdiff_t kVoiceBytes = static_cast<std::ptrdiff_t> (sizeof (Voice));

    static_assert (kRow % kLanes == 0, "a group's lanes lie within one row");

    /** Per-call options of the ladder; none are used. */
    struct ProcessAttributes
    {
    };

    static KAVI_SIMD_INLINE vec c (float f) { return M::set1 (f); }

    static KAVI_SIMD_INLINE vec voiceValues (const VFilterVelmar2& node, int input, int first)
    {
        alignas (64) float values[kLanes];
        node.VoiceValues (input, first, kLanes, values);
        return M::load (values);
    }

    static KAVI_SIMD_INLINE vec gatherField (const Voice* first, const float Voice::*field)
    {
        return M::gather (&(first->*field), kVoiceBytes);
    }

    static KAVI_SIMD_INLINE void scatterField (const vec& v, Voice* first, float Voice::*field)
    {
        M::scatter (v, &(first->*field), kVoiceBytes);
    }

    //==============================================================================
    /** The block: a silent single voice is skipped; with voice slot 0's
        "Power" off the input is copied to the output; otherwise the ladder
        runs for each group of lanes while the group starts below the voices
        to process. */
    __attribute__ ((noinline)) static void ProcessBufferLoop (VFilterVelmar2* node, const SongInfo* info)
    {
        const int n = info->m_voicesToProcess;
        if (n == 1 && node->FirstVoiceSilent (info))
            return;
        if (! node->PowerOn())
        {
            node->Bypass (info);
            return;
        }
        if (n < 1)
            return;
        for (int g = 0; g < n && g + kLanes <= kRow; g += kLanes)
        {
            G io (node, g);
            ProcessBufferN (info, io, ProcessAttributes {});
        }
        // Every group ran the same noise from voice 0's generator; it moves
        // on by the block.
        if (Voice* v0 = node->Voices())
            for (int i = 0; i < info->m_blockLength; ++i)
                SourceMath::NoiseStepValue (v0->noise);
    }

    //==============================================================================
    /** The ladder for the group that io describes. */
    __attribute__ ((noinline)) static void ProcessBufferN (const SongInfo* info, G& io, const ProcessAttributes& = {})
    {
        const int first = io.m_group;
        Voice* vr = io.m_voice;
        const VFilterVelmar2& node = *io.m_node;
        if (io.m_in[0] == nullptr || io.m_out[0] == nullptr)
            return;

        // Every group runs, silent or not: a skipped group would leave last
        // block's audio in its lanes, and which lanes share a group depends
        // on the vector width.

        const vec rampFactor = c (info->m_inverseWholeBlockLength);
        const float T = info->m_inverseInternalSampleRate;
        // A sub-block that continues a cell of the control grid keeps the
        // steps set where the cell began.
        const bool continues = info->m_cellContinues;
        const auto keep = [vr, continues] (float Voice::*field, const vec& fresh) {
            const vec step = continues ? gatherField (vr, field) : fresh;
            M::scatter (step, &(vr->*field), kVoiceBytes);
            return step;
        };

        // Tap weights: a tenth of the way to twice the table per nominal block.
        vec w[5], wStep[5];
        {
            const vec modes = V::floor (V::clamp (voiceValues (node, VFilterVelmar2::kModeInput, first), 0.0f,
                                                  static_cast<float> (VFilterVelmar2::kModeCount - 1)));
            alignas (64) std::int32_t row[kLanes];
            M::store_int (row, M::to_int (modes));
            alignas (64) float target[5][kLanes];
            for (int k = 0; k < kLanes; ++k)
            {
                const int r = row[k] < 0 ? 0 : (row[k] >= VFilterVelmar2::kModeCount ? VFilterVelmar2::kModeCount - 1 : row[k]);
                for (int j = 0; j < 5; ++j)
                    target[j][k] = 2.0f * VFilterVelmar2::filter_tap_mix_coeffs[r][j];
            }
            for (int j = 0; j < 5; ++j)
            {
                w[j] = M::gather (&vr->mix[j], kVoiceBytes);
                wStep[j] = continues ? M::gather (&vr->mixStep[j], kVoiceBytes)
                                     : M::mul (M::mul (M::sub (M::load (target[j]), w[j]), c (0.1f)), rampFactor);
                M::scatter (wStep[j], &vr->mixStep[j], kVoiceBytes);
            }
        }

        vec cutoff = gatherField (vr, &Voice::cutoff);
        vec drive = gatherField (vr, &Voice::drive);
        vec res = gatherField (vr, &Voice::res);

        const vec cutoffTarget =
            V::clamp (M::mul (V::exp2Quartic (V::clamp (voiceValues (node, VFilterVelmar2::kPitchInput, first), -12.0f, 12.0f)),
                              c (info->m_referenceFrequency * T)),
                      0.0f, 1.0f);
        const vec cutoffStep = keep (&Voice::cutoffStep, M::mul (M::sub (cutoffTarget, cutoff), rampFactor));

        const vec driveValue = M::min (voiceValues (node, VFilterVelmar2::kDriveInput, first), c (10.0f));
        const vec driveTarget = M::mul (M::max (M::sub (V::exp2Cubic (driveValue), c (0.016367754f)), M::zero()), c (0.5f));
        const vec driveStep = keep (&Voice::driveStep, M::mul (M::sub (driveTarget, drive), rampFactor));

        const vec resTarget =
            M::max (M::min (M::mul (c (4.03f), voiceValues (node, VFilterVelmar2::kResInput, first)), c (32.0f)), M::zero());
        const vec resStep = keep (&Voice::resStep, M::mul (M::sub (resTarget, res), rampFactor));

        // Make-up gain: the inverse of the drive gain, at most 8.
        vec makeup = gatherField (vr, &Voice::makeup);
        const vec makeupStep =
            keep (&Voice::makeupStep, M::mul (M::sub (M::min (M::div (c (1.0f), driveTarget), c (8.0f)), makeup), rampFactor));
        vec level = gatherField (vr, &Voice::level);

        // Bleed: Bleed^3 of the dry input joins the output (added only when
        // some lane has any, so a filter without bleed is the ladder alone).
        vec bleed = voiceValues (node, VFilterVelmar2::kBleedInput, first);
        bleed = M::mul (M::mul (bleed, bleed), bleed);
        const bool bleeds = std::fabs (Ladder::laneSum (M::abs (bleed))) > 0.0f;

        const float noiseScale = 0.03f * info->m_rateScale;
        const float analogAmount = info->m_analogNoiseAmount[0];
        const float noiseLevel = 0.25f * analogAmount;
        const float cutoffNoise = 0.01f * analogAmount + 1e-6f;
        const float* analogNoise = info->m_analogNoise1.Data();
        const vec k = c (info->m_smoothing[0]);

        // Stored state, +0 clears denormals under denormals-are-zero.
        vec xPrev = M::add (gatherField (vr, &Voice::xPrev), M::zero());
        vec y1 = M::add (gatherField (vr, &Voice::s1), M::zero());
        vec y2 = M::add (gatherField (vr, &Voice::s2), M::zero());
        vec y3 = M::add (gatherField (vr, &Voice::s3), M::zero());
        vec y4 = M::add (gatherField (vr, &Voice::s4), M::zero());
        vec dcIn = M::add (gatherField (vr, &Voice::dcIn), M::zero());
        vec dcMix = M::add (gatherField (vr, &Voice::dcMix), M::zero());
        vec dcOut = gatherField (vr, &Voice::dcOut);

        const float* in = io.m_in[0];
        float* out = io.m_out[0];

        // The noise is voice 0's generator, the same for every group whatever
        // the width, and it runs on from block to block (the block loop moves
        // it on), so the sound does not depend on where blocks start; a voice
        // reset seeds it again.
        std::uint32_t seed = (vr - first)->noise;
        const int samples = info->m_blockLength;
        for (int i = 0; i < samples; ++i)
        {
            cutoff = M::add (cutoff, cutoffStep);
            drive = M::add (drive, driveStep);
            res = M::add (res, resStep);
            makeup = M::add (makeup, makeupStep);

            const float r = SourceMath::NoiseStepValue (seed);
            const float e = (2.0f * analogNoise[i] + r * noiseScale) * noiseLevel;
            const vec noise = c (e);

            // The noise moves the cutoff too.
            // r x jitter onto the moved cutoff: a multiply-add, fused at the
            // FMA level.
            const vec fc = V::clamp (M::madd (c (r), c (cutoffNoise), M::add (cutoff, c (0.025f * info->m_rateRatio * e))), 0.0f, 0.2f);
            const vec g = M::sub (c (1.0f), V::exp2Quartic (M::mul (c (-9.06472f), fc)));
            vec a = M::madd (c (0.393442f), g, c (-0.131474f));
            a = M::madd (a, g, c (0.111105f));
            a = M::madd (a, g, c (0.991549f));
            a = M::mul (a, g);
            vec comp = M::madd (c (-0.22f), g, c (-0.0408209f));
            comp = M::madd (comp, g, c (-0.0635353f));
            comp = M::madd (comp, g, c (1.00175f));

            const vec fb = V::clamp (M::add (M::mul (M::mul (M::mul (comp, res), y4), c (0.4f)), c (0.01f)), -2.0f, 2.0f);
            const vec z = M::sub (M::mul (M::add (M::load (in), noise), drive), dcIn);
            dcIn = M::madd (k, z, dcIn);
            const vec u = M::sub (z, M::mul (c (2.5f), M::sub (fb, M::mul (M::mul (M::abs (fb), fb), c (0.25f)))));

            const vec n1 = Ladder::stage (u, xPrev, y1, noise, a, 1);
            const vec n2 = Ladder::stage (n1, y1, y2, noise, a, 2);
            const vec n3 = Ladder::stage (n2, y2, y3, noise, a, 3);
            const vec n4 = Ladder::stage (n3, y3, y4, noise, a, 4);
            y1 = n1;
            y2 = n2;
            y3 = n3;
            y4 = n4;

            const vec mix = M::add (M::sub (M::mul (w[4], y4), dcMix),
                                    M::add (M::add (M::mul (w[3], y3), M::mul (w[2], y2)),
                                            M::add (M::mul (w[1], y1), M::mul (w[0], u))));
            dcMix = M::add (dcMix, M::mul (k, mix));

            // Level follower: down 0.1 % a sample, up by 0.1 % of the excess.
            const vec made = M::mul (makeup, mix);
            level = M::mul (c (0.999f), level);
            level = M::add (level, M::mul (c (0.001f), M::sub (M::max (M::abs (M::mul (c (1.1f), made)), level), level)));
            const vec scaled = M::mul (M::mul (made, M::rcp (M::max (c (1.0f), level))), c (0.125f));
            vec o = M::sub (M::mul (c (8.0f), M::sub (scaled, M::mul (M::mul (c (0.25f), scaled), M::abs (scaled)))), dcOut);
            dcOut = M::add (dcOut, M::mul (k, o));

            if (bleeds)
                o = M::add (o, M::mul (M::load (in), bleed));
            M::store (out, o);
            xPrev = u;
            for (int j = 0; j < 5; ++j)
                w[j] = M::add (w[j], wStep[j]);

            in += kRow;
            out += kRow;
        }
        io.m_in[0] = in;
        io.m_out[0] = out;

        scatterField (cutoff, vr, &Voice::cutoff);
        scatterField (res, vr, &Voice::res);
        scatterField (drive, vr, &Voice::drive);
        scatterField (makeup, vr, &Voice::makeup);
        scatterField (level, vr, &Voice::level);
        scatterField (xPrev, vr, &Voice::xPrev);
        scatterField (y1, vr, &Voice::s1);
        scatterField (y2, vr, &Voice::s2);
        scatterField (y3, vr, &Voice::s3);
        scatterField (y4, vr, &Voice::s4);
        scatterField (dcIn, vr, &Voice::dcIn);
        scatterField (dcMix, vr, &Voice::dcMix);
        scatterField (dcOut, vr, &Voice::dcOut);
        for (int j = 0; j < 5; ++j)
            M::scatter (w[j], &vr->mix[j], kVoiceBytes);
    }
};
} // namespace KAVI_SIMD_NS

/** The worker of this level: ProcessBufferLoop and ProcessBufferN of FilterVelmarWorker<G>. */
template <class G>
struct VFilterVelmar2::Worker : KAVI_SIMD_NS::FilterVelmarWorker<G>
{
};
} // namespace VDSP
