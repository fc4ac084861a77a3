#pragma once

// The sample worker of VOscVelmar2, written once over the gather record
// G = IOGather_VDSP<M, VOscVelmar2, RowLanes> and compiled per processor
// level: include only from a level translation unit (kavi_add_simd_levels).
//
// One lane per voice, groups of M::kLanes voices. Per group and block the
// worker prepares the voices (VOscVelmar2::Voice::PreProcessBuffer), then
// adds the main oscillator, the sub oscillator and the noise into the node's
// three work areas and mixes them through their tone shelves, the analogue
// noise and the DC blocker into "Out".
//
// Per-block quantities are computed lane by lane in plain single precision;
// the sample loops use the level's vectors. Only the output stage's tone
// shelves and DC blocker fuse their multiply-adds, at the FMA level (ten per
// vector and sample); everywhere else, and at the other levels everywhere,
// every product is rounded before it is added, so the SSE2, SSE4.1 and AVX
// builds give the same bits.
//
// Ramps: a value held in the voice moves toward its new target by
// (target - held) / nominal block length per sample, whatever the length of
// this (sub-)block, and the voice keeps the value reached; a block of the
// nominal length ends exactly on the target.

#include "dsp/framework/SongInfo.h"
#include "dsp/nodes/VOscVelmar2.h"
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
struct OscVelmarWorker
{
    using X = VOscVelmar2;
    using Voice = X::Voice;
    using M = typename G::Mathops;
    using V = SourceMath::Vec<M>;
    using vec = typename M::vec_float;
    using veci = typename M::vec_int;
    static constexpr int kLanes = G::kLanes;
    static constexpr int kRow = G::kRowLanes;
    static constexpr int kCopies = X::kUnisonCopies;

    static_assert (kRow % kLanes == 0, "a group's lanes lie within one row");

    using Lanes = float[kLanes];

    static KAVI_SIMD_INLINE vec c (float f) { return M::set1 (f); }
    static KAVI_SIMD_INLINE vec ld (const float* p) { return M::load (p); }
    static KAVI_SIMD_INLINE vec frac (const vec& x) { return M::sub (x, V::floor (x)); }
    static KAVI_SIMD_INLINE vec sel (const vec& mask, const vec& a, const vec& b) { return M::select (mask, a, b); }
    static KAVI_SIMD_INLINE vec sq (const vec& x) { return M::mul (x, x); }
    /** x |x|: the signed square of a step residual. */
    static KAVI_SIMD_INLINE vec ssq (const vec& x) { return M::mul (x, M::abs (x)); }
    static KAVI_SIMD_INLINE vec cube (const vec& x) { return M::mul (M::mul (x, x), x); }
    static KAVI_SIMD_INLINE vec maskOf (const vec& m, const vec& x) { return M::and_ (m, x); }

    static float frac1 (float x) { return x - std::floor (x); }
    static float clampf (float x, float lo, float hi) { return SourceMath::Clamp (x, lo, hi); }

    /** A ramp's per-sample step toward target from held. */
    static KAVI_SIMD_INLINE vec stepOf (const vec& target, const vec& held, const vec& r) { return M::mul (M::sub (target, held), r); }

    // Slots of the kept steps.
    static constexpr int kMainSlot = 0;
    static constexpr int kSubSlot = kMainSlot + 2 + 4 * X::kUnisonCopies;
    static constexpr int kNoiseSlot = kSubSlot + 4 + 9 * X::kUnisonCopies;
    static_assert (kNoiseSlot + 1 == X::kKeptSteps, "every ramp has its slot");

    /** Ramp `slot`'s step: `fresh` where a cell of the control grid begins,
        the step kept from then in a sub-block that continues the cell. */
    static KAVI_SIMD_INLINE vec keptStep (const SongInfo* info, Voice* vr, int slot, const vec& fresh)
    {
        alignas (64) Lanes s;
        if (info->m_cellContinues)
        {
            for (int k = 0; k < kLanes; ++k)
                s[k] = vr[k].keptSteps[slot];
            return ld (s);
        }
        M::store (s, fresh);
        for (int k = 0; k < kLanes; ++k)
            vr[k].keptSteps[slot] = s[k];
        return fresh;
    }

    /** Whether the sub-block ends a cell that began on the grid: there the
        ramps land on their targets, as after a block of the nominal length. */
    static bool endsWholeCell (const SongInfo* info, Voice* vr, int n)
    {
        const int rest = info->m_rampSpan;
        if (! info->m_cellContinues)
            vr[0].cellFromGrid = rest == info->m_wholeBlockLength;
        return vr[0].cellFromGrid && n == rest;
    }

    /** What a ramp holds after n samples of step: the target itself after a
        block of the nominal length. */
    static KAVI_SIMD_INLINE vec reached (const vec& held, const vec& step, const vec& target, int n, bool whole)
    {
        return whole ? target : M::add (held, M::mul (c (static_cast<float> (n)), step));
    }

    static KAVI_SIMD_INLINE vec voiceInput (const X& node, int input, int first)
    {
        alignas (64) float v[kLanes];
        for (int k = 0; k < kLanes; ++k)
            v[k] = node.VoiceValue (input, first + k);
        return M::load (v);
    }

    //==============================================================================
    /** The whole node for the block. */
    __attribute__ ((noinline)) static void ProcessBufferLoop (X* node, const SongInfo* info)
    {
        const int live = info->m_voicesToProcess;
        if (live == 1 && info->m_voiceLevels.Count() > 0 && std::fabs (info->m_voiceLevels[0]) < 1e-6f)
            return;
        node->BeginBlock();
        if (live < 1)
            return;
        const int n = info->m_blockLength;
        Voice* voices = node->Voices();
        if (voices == nullptr || node->AllocatedVoiceCount() < kRow || n <= 0 || n > info->m_blockLengthMax
            || node->m_out.m_buffer == nullptr || node->ScratchCount() < n * kRow
            || info->m_analogNoiseAmount.Count() < kRow || info->m_analogNoise1.Count() < n
            || info->m_analogNoise2.Count() < n)
            return;

        const bool oscOn = node->VoiceValue (X::kOscPower, 0) >= 0.5f;
        const bool subOn = node->VoiceValue (X::kSubPower, 0) >= 0.5f;
        const bool subLink = node->VoiceValue (X::kSubLink, 0) >= 0.5f;

        for (int g = 0; g < live && g + kLanes <= kRow; g += kLanes)
        {
            node->maxUnison = 0.0f;
            node->maxSyncPitch = 0.0f;
            for (int v = g; v < g + kLanes && v < live; ++v)
                voices[v].PreProcessBuffer (info);
            G io (node, g);
            const float u = node->maxUnison;
            int unison = static_cast<int> (std::ceil (u));
            unison = unison < 1 ? 1 : (unison > kCopies ? kCopies : unison);
            const bool sync = node->maxSyncPitch > 1e-4f;

            float* mainBuf = node->MainScratch() + g * n;
            float* subBuf = node->SubScratch() + g * n;
            float* noiseBuf = node->NoiseScratch() + g * n;
            if (oscOn)
                ProcessBufferMain (info, io, mainBuf, sync, unison);
            if (subOn)
                ProcessBufferSub (info, io, subBuf, sync && subLink, subLink ? unison : 1, node->subModesEqual);
            ProcessBufferNoise (info, io, noiseBuf);
            ProcessBufferPost (info, io, mainBuf, subBuf, noiseBuf);
        }
    }

    //==============================================================================
    /** Per-lane frequency set-up shared by the main and sub oscillators. */
    struct Tuning
    {
        bool cents;
        float f[kLanes]; ///< fine tune: cents (/1200 octaves) or Hz offset
    };

    static Tuning tuning (const X& node, int first)
    {
        Tuning t {};
        t.cents = node.VoiceValue (X::kFineTuneMode, first) >= 0.5f;
        for (int k = 0; k < kLanes; ++k)
        {
            const float phi = node.VoiceValue (X::kFineTune, first + k);
            if (t.cents)
                t.f[k] = phi * 0.000833333354f;
            else
            {
                const float x = phi * 0.01f;
                t.f[k] = 100.0f * ((x * x) * x);
            }
        }
        return t;
    }

    static float E (float x) { return SourceMath::Exp2Quartic (clampf (x, -126.0f, 126.0f)); }

    //==============================================================================
    /** One sample of a hard-synced saw and pulse (the slave runs at ds, the
        master at dm; r is the ratio of their targets, B the smoothing width,
        w the pulse width). State: s, m, e (run since the slave's own wrap),
        a (run since the last reset), h (the slave phase a reset cut off), q
        (1 when the pulse was high at that reset). highRaw: the pulse's
        high-at-reset compares the phase at the reset before it wraps. */
    struct SyncState
    {
        vec s, m, e, a, h, q;
    };

    static KAVI_SIMD_INLINE void syncStep (SyncState& st, const vec& ds, const vec& dm, const vec& r, const vec& B,
                                           const vec& w, vec& saw, vec& pulse, bool highRaw)
    {
        const vec one = c (1.0f);
        const vec zero = M::zero();
        const vec rem = M::mul (r, M::sub (one, st.m));
        const vec SW = M::cmp_lt (M::sub (one, st.s), rem);
        const vec EDGE = M::cmp_lt (M::sub (w, st.s), rem);
        const vec atReset = M::add (st.s, rem);
        const vec P = highRaw ? atReset : frac (atReset);
        const vec HIGH = maskOf (M::cmp_lt (w, P), one);

        const vec t = M::add (st.s, ds);
        const vec s1 = sel (SW, M::sub (t, V::floor (t)), t);
        const vec wrapped = M::cmp_lt (s1, t); // the subtraction changed it
        st.e = sel (wrapped, s1, M::add (st.e, ds));

        const vec mm = M::add (st.m, dm);
        const vec MW = M::cmp_le (one, mm);
        const vec m1 = frac (mm);
        const vec s2 = sel (MW, M::mul (r, m1), s1);
        st.q = sel (MW, HIGH, st.q);

        const vec Gt = M::add (s1, M::mul (r, M::sub (one, mm)));
        const vec Gv = sel (SW, M::sub (Gt, V::floor (Gt)), Gt);
        st.h = sel (MW, Gv, st.h);
        st.a = sel (MW, s2, M::add (st.a, ds));

        const vec eB = M::min (zero, M::sub (st.e, B));
        const vec D = M::div (M::add (eB, maskOf (SW, M::max (zero, M::sub (M::add (s1, B), one)))), B);
        const vec Kb = M::div (M::max (zero, M::sub (B, M::mul (r, M::sub (one, m1)))), B);
        const vec Ka = M::div (M::min (zero, M::sub (st.a, B)), B);
        saw = M::sub (M::sub (M::sub (M::add (s2, s2), one), ssq (D)), M::sub (M::mul (sq (Kb), Gv), M::mul (sq (Ka), st.h)));

        const vec Kp = M::div (M::add (eB, maskOf (SW, M::max (zero, M::sub (M::add (B, maskOf (EDGE, s1)), one)))), B);
        vec Ew = M::div (maskOf (EDGE, M::min (zero, M::sub (M::abs (M::sub (s2, w)), B))), B);
        Ew = sel (M::cmp_lt (s2, w), M::neg (Ew), Ew);
        const vec highMask = M::cmp_lt (zero, HIGH);
        const vec R = maskOf (highMask, M::add (M::mul (Ka, st.q), M::andnot (SW, Kb)));
        pulse = M::sub (V::sign (M::cmp_lt (w, s2)), M::sub (M::add (ssq (R), ssq (Kp)), ssq (Ew)));

        st.s = s2;
        st.m = m1;
    }

    //==============================================================================
    /** Adds the main oscillator of the group into buf (kLanes floats per sample). */
    __attribute__ ((noinline)) static void ProcessBufferMain (const SongInfo* info, G& io, float* buf, bool sync, int unison)
    {
        const X& node = *io.m_node;
        Voice* vr = io.m_voice;
        const int first = io.m_group;
        const int n = info->m_blockLength;
        const bool whole = endsWholeCell (info, vr, n);
        const float invFs = info->m_inverseInternalSampleRate;
        const float fRef = info->m_referenceFrequency;
        const vec r = c (info->m_inverseWholeBlockLength);
        const Tuning tune = tuning (node, first);

        alignas (64) Lanes fm, fsl, ratioQ, sawT, plsT, wT, sawH, plsH;
        for (int k = 0; k < kLanes; ++k)
        {
            const int v = first + k;
            const float p = node.VoiceValue (X::kPitch, v);
            const float y = node.VoiceValue (X::kSyncPitch, v);
            float Fm, Fs, Q;
            if (tune.cents)
            {
                Fm = fRef * E (p + tune.f[k]);
                Fs = fRef * E (p + tune.f[k] + y);
                Q = Fs / Fm;
            }
            else
            {
                Q = E (p + y) / E (p);
                Fm = fRef * E (p) + tune.f[k];
                Fs = fRef * E (p + y) + tune.f[k] * Q;
            }
            fm[k] = clampf (Fm, 1.0f, 7000.0f);
            fsl[k] = clampf (Fs, 1.0f, 7000.0f);
            ratioQ[k] = Q;
            const float power = node.VoiceValue (X::kOscPower, v) > 0.0f ? 1.0f : 0.0f;
            const float sw = clampf (node.VoiceValue (X::kSaw, v), 0.0f, 1.0f);
            const float sq_ = clampf (node.VoiceValue (X::kSqr, v), 0.0f, 1.0f);
            sawT[k] = power * ((sw * sw) * sw);
            plsT[k] = power * ((sq_ * sq_) * sq_);
            const float lim = clampf (0.02f * (p + y), 0.01f, 0.1f);
            const float pwm = node.VoiceValue (X::kPwm, v);
            const float hiW = 1.0f - lim;
            wT[k] = lim > (pwm < hiW ? pwm : hiW) ? lim : (pwm < hiW ? pwm : hiW);
            sawH[k] = vr[k].sawLevel;
            plsH[k] = vr[k].pulseLevel;
        }
        const vec sawHeld = ld (sawH), plsHeld = ld (plsH);
        const vec sawStep = keptStep (info, vr, kMainSlot, stepOf (ld (sawT), sawHeld, r));
        const vec plsStep = keptStep (info, vr, kMainSlot + 1, stepOf (ld (plsT), plsHeld, r));

        for (int u = 0; u < unison; ++u)
        {
            alignas (64) Lanes dmT, dsT, ratio, incM, incS, w0, g0, gT, s0, m0, e0, a0, h0, q0;
            for (int k = 0; k < kLanes; ++k)
            {
                const X::MainCopy& mc = vr[k].mainCopies[u];
                const float rho = mc.detune;
                if (tune.cents)
                {
                    dmT[k] = fm[k] * rho * invFs;
                    dsT[k] = fsl[k] * rho * invFs;
                }
                else
                {
                    dmT[k] = fm[k] * invFs + 16.0f * (rho - 1.0f) * invFs;
                    dsT[k] = fsl[k] * invFs + 16.0f * (rho - 1.0f) * ratioQ[k] * invFs;
                }
                ratio[k] = dsT[k] / dmT[k];
                // A copy that never ran starts at its frequency, not at 0 Hz.
                incM[k] = mc.incMaster > 0.0f ? mc.incMaster : dmT[k];
                incS[k] = mc.incSlave > 0.0f ? mc.incSlave : dsT[k];
                w0[k] = mc.width;
                g0[k] = mc.gainNow;
                gT[k] = mc.gain;
                s0[k] = mc.phase;
                m0[k] = mc.phase2;
                e0[k] = mc.sinceWrap;
                a0[k] = mc.sinceReset;
                h0[k] = mc.phaseAtReset;
                q0[k] = mc.highAtReset;
            }
            const vec dsTarget = ld (dsT), dmTarget = ld (dmT);
            const vec incMHeld = ld (incM), incSHeld = ld (incS), wHeld = ld (w0), gHeld = ld (g0);
            const int slot = kMainSlot + 2 + 4 * u;
            const vec incMStep = keptStep (info, vr, slot, stepOf (dmTarget, incMHeld, r));
            const vec incSStep = keptStep (info, vr, slot + 1, stepOf (dsTarget, incSHeld, r));
            const vec wStep = keptStep (info, vr, slot + 2, stepOf (ld (wT), wHeld, r));
            const vec gStep = keptStep (info, vr, slot + 3, stepOf (ld (gT), gHeld, r));
            const vec B = M::add (dsTarget, dsTarget);
            const vec rv = ld (ratio);

            SyncState st { ld (s0), ld (m0), ld (e0), ld (a0), ld (h0), ld (q0) };
            vec kf = M::zero();
            float* out = buf;
            for (int i = 0; i < n; ++i, out += kLanes)
            {
                kf = M::add (kf, c (1.0f));
                const vec ds = M::add (incSHeld, M::mul (kf, incSStep));
                const vec w = M::add (wHeld, M::mul (kf, wStep));
                const vec gain = M::add (gHeld, M::mul (kf, gStep));
                const vec sawL = M::add (sawHeld, M::mul (kf, sawStep));
                const vec plsL = M::add (plsHeld, M::mul (kf, plsStep));
                vec saw, pulse;
                if (! sync)
                {
                    st.s = frac (M::add (st.s, ds));
                    st.m = frac (M::add (st.m, ds));
                    saw = V::waveSaw (st.s, dsTarget);
                    pulse = V::wavePulse (st.s, w, dsTarget);
                }
                else
                {
                    const vec dm = M::add (incMHeld, M::mul (kf, incMStep));
                    syncStep (st, ds, dm, rv, B, w, saw, pulse, false);
                }
                const vec mix = M::add (M::mul (sawL, saw), M::mul (plsL, pulse));
                M::store (out, M::add (ld (out), M::mul (gain, mix)));
            }

            alignas (64) Lanes o[10];
            M::store (o[0], reached (incMHeld, incMStep, dmTarget, n, whole));
            M::store (o[1], reached (incSHeld, incSStep, dsTarget, n, whole));
            M::store (o[2], reached (wHeld, wStep, ld (wT), n, whole));
            M::store (o[3], reached (gHeld, gStep, ld (gT), n, whole));
            M::store (o[4], st.s);
            M::store (o[5], st.m);
            M::store (o[6], st.e);
            M::store (o[7], st.a);
            M::store (o[8], st.h);
            M::store (o[9], st.q);
            for (int k = 0; k < kLanes; ++k)
            {
                X::MainCopy& mc = vr[k].mainCopies[u];
                mc.incMaster = o[0][k];
                mc.incSlave = o[1][k];
                mc.width = o[2][k];
                mc.gainNow = o[3][k];
                mc.phase = o[4][k];
                mc.phase2 = o[5][k];
                mc.sinceWrap = o[6][k];
                mc.sinceReset = o[7][k];
                mc.phaseAtReset = o[8][k];
                mc.highAtReset = o[9][k];
            }
        }

        alignas (64) Lanes sawE, plsE;
        M::store (sawE, reached (sawHeld, sawStep, ld (sawT), n, whole));
        M::store (plsE, reached (plsHeld, plsStep, ld (plsT), n, whole));
        for (int k = 0; k < kLanes; ++k)
        {
            vr[k].sawLevel = sawE[k];
            vr[k].pulseLevel = plsE[k];
        }
    }

    //==============================================================================
    /** The triangle's corner smoothing of a value t, width Y = 4 d. */
    static KAVI_SIMD_INLINE vec triCorners (const vec& t, const vec& Y)
    {
        const vec one = c (1.0f);
        const vec half = M::mul (c (0.5f), Y);
        const vec up = M::div (M::max (M::zero(), M::sub (M::add (t, Y), one)), Y);
        const vec dn = M::div (M::min (M::zero(), M::add (M::sub (t, Y), one)), Y);
        return M::add (M::sub (t, M::mul (half, sq (up))), M::mul (half, sq (dn)));
    }

    static KAVI_SIMD_INLINE vec triRaw (const vec& p) { return M::sub (M::mul (c (4.0f), V::fold (p)), c (1.0f)); }

    /** sat(x) = x - x |x| / 4, unbounded (it folds back beyond |x| = 2). */
    static KAVI_SIMD_INLINE vec fold4 (const vec& x) { return M::sub (x, M::mul (c (0.25f), ssq (x))); }

    /** Adds the sub oscillator of the group into buf. */
    __attribute__ ((noinline)) static void ProcessBufferSub (const SongInfo* info, G& io, float* buf, bool sync, int unison,
                                                              int equalOctaves)
    {
        const X& node = *io.m_node;
        Voice* vr = io.m_voice;
        const int first = io.m_group;
        const int n = info->m_blockLength;
        const bool whole = endsWholeCell (info, vr, n);
        const float invFs = info->m_inverseInternalSampleRate;
        const float fRef = info->m_referenceFrequency;
        const vec r = c (info->m_inverseWholeBlockLength);
        const Tuning tune = tuning (node, first);
        static constexpr int kModes[4] = { X::kSSinMode, X::kSTriMode, X::kSSawMode, X::kSSqrMode };
        static constexpr int kLevelsIn[4] = { X::kSSin, X::kSTri, X::kSSaw, X::kSSqr };
        // The phase slot of each wave in that order.
        static constexpr int kSlotOf[4] = { X::kSubSine, X::kSubTri, X::kSubSaw, X::kSubPulse };

        alignas (64) Lanes freq[5], levelT[4], levelH[4], wT, dmax;
        for (int k = 0; k < kLanes; ++k)
        {
            const int v = first + k;
            const float pitch = node.VoiceValue (X::kPitch, v);
            const float pw = pitch + (sync ? node.VoiceValue (X::kSyncPitch, v) : 0.0f);
            float oct[4];
            float omax = 0.0f;
            for (int w = 0; w < 4; ++w)
            {
                oct[w] = std::floor (clampf (node.VoiceValue (kModes[w], v), 0.0f, 3.0f));
                omax = oct[w] > omax ? oct[w] : omax;
            }
            for (int w = 0; w < 4; ++w)
            {
                const float F = tune.cents ? fRef * E (pw + tune.f[k] - oct[w]) : fRef * E (pw - oct[w]) + tune.f[k] * E (-oct[w]);
                freq[kSlotOf[w]][k] = clampf (F, 1.0f, 7000.0f);
            }
            const float Fb = tune.cents ? fRef * E (pitch + tune.f[k] - omax) : fRef * E (pitch - omax) + tune.f[k] * E (-omax);
            freq[0][k] = clampf (Fb, 1.0f, 7000.0f);
            const float power = node.VoiceValue (X::kSubPower, v) > 0.0f ? 1.0f : 0.0f;
            for (int w = 0; w < 4; ++w)
            {
                const float l = clampf (node.VoiceValue (kLevelsIn[w], v), 0.0f, 1.0f);
                levelT[w][k] = power * ((l * l) * l);
                levelH[w][k] = vr[k].subLevels[w];
            }
            const float lim = clampf (0.02f * pw, 0.01f, 0.1f);
            const float spwm = node.VoiceValue (X::kSPwm, v);
            const float hiW = 1.0f - lim;
            const float inner = spwm < hiW ? spwm : hiW;
            wT[k] = lim > inner ? lim : inner;
            const float fm = node.VoiceValue (X::kSubFM, v);
            dmax[k] = 0.25f + (6.0f * fm > 0.0f ? 6.0f * fm : 0.0f);
        }
        vec lvHeld[4], lvStep[4];
        for (int w = 0; w < 4; ++w)
        {
            lvHeld[w] = ld (levelH[w]);
            lvStep[w] = keptStep (info, vr, kSubSlot + w, stepOf (ld (levelT[w]), lvHeld[w], r));
        }

        // The drive and make-up gain ramp from the voice's values to each
        // unison copy's targets in turn.
        alignas (64) Lanes driveH, makeupH;
        for (int k = 0; k < kLanes; ++k)
        {
            driveH[k] = vr[k].subDrive;
            makeupH[k] = vr[k].subMakeup;
        }

        for (int u = 0; u < unison; ++u)
        {
            alignas (64) Lanes incT[5], incH[5], ph[5], w0, g0, gT, driveT, makeupT;
            alignas (64) Lanes eSaw, ePls, aSaw, aPls, aTri, aSin, hSaw, qPls, triR, sinR;
            for (int k = 0; k < kLanes; ++k)
            {
                const X::SubCopy& sc = vr[k].subCopies[u];
                const float rho = sc.detune;
                float widest = 0.0f;
                for (int j = 0; j < 5; ++j)
                {
                    incT[j][k] = tune.cents ? freq[j][k] * rho * invFs : freq[j][k] * invFs + 16.0f * (rho - 1.0f) * invFs;
                    incH[j][k] = sc.inc[j] > 0.0f ? sc.inc[j] : incT[j][k];
                    ph[j][k] = sc.phases[j];
                }
                for (int j = 1; j < 5; ++j)
                    widest = incT[j][k] > widest ? incT[j][k] : widest;
                const float floorDrive = 6.0f - 60.0f * widest;
                const float wd = floorDrive > 0.25f ? floorDrive : 0.25f;
                driveT[k] = dmax[k] < wd ? dmax[k] : wd;
                makeupT[k] = 1.0f / (driveT[k] < 1.0f ? driveT[k] : 1.0f);
                w0[k] = sc.width;
                g0[k] = sc.gainNow;
                gT[k] = sc.gain;
                eSaw[k] = sc.sawSinceWrap;
                ePls[k] = sc.pulseSinceWrap;
                aSaw[k] = sc.sawSinceReset;
                aPls[k] = sc.pulseSinceReset;
                aTri[k] = sc.triSinceReset;
                aSin[k] = sc.workerWords[0];
                hSaw[k] = sc.sawPhaseAtReset;
                qPls[k] = sc.pulseHighAtReset;
                triR[k] = sc.triAtReset;
                sinR[k] = sc.sineAtReset;
            }
            vec incHeld[5], incStep[5], incTarget[5];
            for (int j = 0; j < 5; ++j)
            {
                incHeld[j] = ld (incH[j]);
                incTarget[j] = ld (incT[j]);
                incStep[j] = keptStep (info, vr, kSubSlot + 4 + 9 * u + j, stepOf (incTarget[j], incHeld[j], r));
            }
            const int slot = kSubSlot + 4 + 9 * u + 5;
            const vec wHeld = ld (w0), wStep = keptStep (info, vr, slot, stepOf (ld (wT), wHeld, r));
            const vec gHeld = ld (g0), gStep = keptStep (info, vr, slot + 1, stepOf (ld (gT), gHeld, r));
            const vec dHeld = ld (driveH), dStep = keptStep (info, vr, slot + 2, stepOf (ld (driveT), dHeld, r));
            const vec xHeld = ld (makeupH), xStep = keptStep (info, vr, slot + 3, stepOf (ld (makeupT), xHeld, r));

            vec phase[5];
            for (int j = 0; j < 5; ++j)
                phase[j] = ld (ph[j]);
            vec sinceSine = ld (aSin);
            vec sinceTri = ld (aTri);
            vec triAt = ld (triR), sinAt = ld (sinR);
            SyncState sawSt { phase[X::kSubSaw], phase[X::kSubBase], ld (eSaw), ld (aSaw), ld (hSaw), M::zero() };
            SyncState plsSt { phase[X::kSubPulse], phase[X::kSubBase], ld (ePls), ld (aPls), M::zero(), ld (qPls) };

            const vec Bsaw = M::add (incTarget[X::kSubSaw], incTarget[X::kSubSaw]);
            const vec Bpls = M::add (incTarget[X::kSubPulse], incTarget[X::kSubPulse]);
            const vec Ytri = M::mul (c (4.0f), incTarget[X::kSubTri]);
            const vec Zsin = M::mul (c (4.0f), incTarget[X::kSubSine]);
            vec rho[5];
            for (int j = 1; j < 5; ++j)
                rho[j] = M::div (incTarget[j], incTarget[X::kSubBase]);

            if (sync && aSin[0] == -1.0f)
            {
                // The last block ran unsynced: every wave takes the base's phase.
                for (int j = 1; j < 5; ++j)
                    phase[j] = frac (M::mul (phase[X::kSubBase], rho[j]));
                sawSt.s = phase[X::kSubSaw];
                plsSt.s = phase[X::kSubPulse];
                sinceSine = c (1.0f);
            }

            vec kf = M::zero();
            float* out = buf;
            for (int i = 0; i < n; ++i, out += kLanes)
            {
                kf = M::add (kf, c (1.0f));
                vec inc[5];
                for (int j = 0; j < 5; ++j)
                    inc[j] = M::add (incHeld[j], M::mul (kf, incStep[j]));
                const vec w = M::add (wHeld, M::mul (kf, wStep));
                vec wave[4]; // sine, triangle, saw, pulse
                if (! sync)
                {
                    const int sawSlot = equalOctaves ? X::kSubSine : X::kSubSaw;
                    const int plsSlot = equalOctaves ? X::kSubSine : X::kSubPulse;
                    const int triSlot = equalOctaves ? X::kSubSine : X::kSubTri;
                    const vec triPhase = phase[triSlot];
                    const vec sinPhase = phase[X::kSubSine];
                    wave[1] = V::waveTriangle (triPhase, incTarget[X::kSubTri]);
                    wave[0] = V::waveSine (sinPhase);
                    if (equalOctaves)
                        phase[X::kSubSine] = frac (M::add (phase[X::kSubSine], inc[X::kSubSine]));
                    else
                    {
                        phase[X::kSubSaw] = frac (M::add (phase[X::kSubSaw], inc[X::kSubSaw]));
                        phase[X::kSubPulse] = frac (M::add (phase[X::kSubPulse], inc[X::kSubPulse]));
                        phase[X::kSubTri] = frac (M::add (phase[X::kSubTri], inc[X::kSubTri]));
                        phase[X::kSubSine] = frac (M::add (phase[X::kSubSine], inc[X::kSubSine]));
                    }
                    wave[2] = V::waveSaw (phase[sawSlot], incTarget[X::kSubSaw]);
                    wave[3] = V::wavePulse (phase[plsSlot], w, incTarget[X::kSubPulse]);
                    phase[X::kSubBase] = frac (M::add (phase[X::kSubBase], inc[X::kSubBase]));
                }
                else
                {
                    const vec one = c (1.0f);
                    const vec J = phase[X::kSubBase];
                    const vec dJ = inc[X::kSubBase];
                    const vec J1 = M::add (J, dJ);
                    const vec MW = M::cmp_le (one, J1);
                    const vec Jf = frac (J1);
                    const vec toReset = M::sub (one, J);

                    // Saw and pulse: the main oscillator's synced step with the base as master.
                    vec sawOut, unused;
                    syncStep (sawSt, inc[X::kSubSaw], dJ, rho[X::kSubSaw], Bsaw, w, sawOut, unused, false);
                    vec plsOut;
                    syncStep (plsSt, inc[X::kSubPulse], dJ, rho[X::kSubPulse], Bpls, w, unused, plsOut, true);
                    wave[2] = sawOut;
                    wave[3] = plsOut;

                    // Triangle.
                    const vec pt = phase[X::kSubTri];
                    const vec Tnow = triRaw (pt);
                    const vec Pt = frac (M::add (pt, M::mul (rho[X::kSubTri], toReset)));
                    const vec KaT = M::div (M::min (M::zero(), M::sub (sinceTri, Ytri)), Ytri);
                    const vec KbT = M::div (M::max (M::zero(), M::sub (Ytri, M::mul (rho[X::kSubTri], toReset))), Ytri);
                    const vec T1 = M::add (Tnow, M::mul (M::mul (M::add (triRaw (Pt), one), M::sub (cube (M::abs (KaT)), cube (KbT))),
                                                         c (0.5f)));
                    wave[1] = triCorners (T1, Ytri);

                    // Sine.
                    const vec ps = phase[X::kSubSine];
                    const vec Snow = V::waveSine (ps);
                    const vec KbS = M::div (M::max (M::zero(), M::sub (Zsin, M::mul (rho[X::kSubSine], toReset))), Zsin);
                    const vec KaS = M::div (M::min (M::zero(), M::sub (sinceSine, Zsin)), Zsin);
                    wave[0] = M::sub (Snow, M::mul (M::mul (sinAt, M::sub (cube (KbS), cube (M::abs (KaS)))), c (0.5f)));

                    // Updates.
                    const vec newTri = M::mul (rho[X::kSubTri], Jf);
                    const vec newSin = M::mul (rho[X::kSubSine], Jf);
                    triAt = sel (MW, M::add (Tnow, one), triAt);
                    sinAt = sel (MW, M::add (Snow, one), sinAt);
                    phase[X::kSubTri] = sel (MW, newTri, frac (M::add (pt, inc[X::kSubTri])));
                    phase[X::kSubSine] = sel (MW, newSin, frac (M::add (ps, inc[X::kSubSine])));
                    sinceTri = sel (MW, newTri, M::add (sinceTri, inc[X::kSubTri]));
                    sinceSine = sel (MW, newSin, M::add (sinceSine, inc[X::kSubSine]));
                    phase[X::kSubBase] = Jf;
                    sawSt.m = Jf;
                    plsSt.m = Jf;
                }

                vec mix = M::zero();
                for (int lw = 0; lw < 4; ++lw)
                    mix = M::add (mix, M::mul (M::add (lvHeld[lw], M::mul (kf, lvStep[lw])), wave[lw]));
                const vec drive = M::add (dHeld, M::mul (kf, dStep));
                const vec makeup = M::add (xHeld, M::mul (kf, xStep));
                const vec gain = M::add (gHeld, M::mul (kf, gStep));
                M::store (out, M::add (ld (out), M::mul (M::mul (gain, makeup), fold4 (M::mul (drive, mix)))));
            }
            if (sync)
            {
                phase[X::kSubSaw] = sawSt.s;
                phase[X::kSubPulse] = plsSt.s;
            }
            else
                sinceSine = c (-1.0f);

            alignas (64) Lanes ph1[5], incE[5], wE, gE, dE, xE, eS, eP, aS, aP, aT, aSn, hS, qP, tR, sR;
            for (int j = 0; j < 5; ++j)
            {
                M::store (ph1[j], phase[j]);
                M::store (incE[j], reached (incHeld[j], incStep[j], incTarget[j], n, whole));
            }
            M::store (wE, reached (wHeld, wStep, ld (wT), n, whole));
            M::store (gE, reached (gHeld, gStep, ld (gT), n, whole));
            M::store (dE, reached (dHeld, dStep, ld (driveT), n, whole));
            M::store (xE, reached (xHeld, xStep, ld (makeupT), n, whole));
            M::store (eS, sawSt.e);
            M::store (eP, plsSt.e);
            M::store (aS, sawSt.a);
            M::store (aP, plsSt.a);
            M::store (aT, sinceTri);
            M::store (aSn, sinceSine);
            M::store (hS, sawSt.h);
            M::store (qP, plsSt.q);
            M::store (tR, triAt);
            M::store (sR, sinAt);
            for (int k = 0; k < kLanes; ++k)
            {
                X::SubCopy& sc = vr[k].subCopies[u];
                for (int j = 0; j < 5; ++j)
                {
                    sc.phases[j] = ph1[j][k];
                    sc.inc[j] = incE[j][k];
                }
                sc.width = wE[k];
                sc.gainNow = gE[k];
                sc.sawSinceWrap = eS[k];
                sc.pulseSinceWrap = eP[k];
                sc.sawSinceReset = aS[k];
                sc.pulseSinceReset = aP[k];
                sc.triSinceReset = aT[k];
                sc.workerWords[0] = aSn[k];
                sc.sawPhaseAtReset = hS[k];
                sc.pulseHighAtReset = qP[k];
                sc.triAtReset = tR[k];
                sc.sineAtReset = sR[k];
                driveH[k] = dE[k];
                makeupH[k] = xE[k];
            }
        }

        alignas (64) Lanes lvE[4];
        for (int w = 0; w < 4; ++w)
            M::store (lvE[w], reached (lvHeld[w], lvStep[w], ld (levelT[w]), n, whole));
        for (int k = 0; k < kLanes; ++k)
        {
            for (int w = 0; w < 4; ++w)
                vr[k].subLevels[w] = lvE[w][k];
            vr[k].subDrive = driveH[k];
            vr[k].subMakeup = makeupH[k];
        }
    }

    //==============================================================================
    /** Writes the group's white noise: its level ramps toward "Noise" cubed
        (0 with "NoisePower" off) above a floor of 1e-4. */
    __attribute__ ((noinline)) static void ProcessBufferNoise (const SongInfo* info, G& io, float* buf)
    {
        const X& node = *io.m_node;
        Voice* vr = io.m_voice;
        const int first = io.m_group;
        const int n = info->m_blockLength;
        const bool whole = endsWholeCell (info, vr, n);
        alignas (64) Lanes target, held;
        alignas (64) std::int32_t state[kLanes];
        for (int k = 0; k < kLanes; ++k)
        {
            const float on = node.VoiceValue (X::kNoisePower, first + k) > 0.0f ? 1.0f : 0.0f;
            const float l = clampf (node.VoiceValue (X::kNoise, first + k), 0.0f, 1.0f);
            target[k] = on * ((l * l) * l) + 1e-4f;
            held[k] = vr[k].noiseLevel + 1e-4f;
            state[k] = static_cast<std::int32_t> (vr[k].noiseSeed);
        }
        const vec H = ld (held);
        const vec T = ld (target);
        const vec step = keptStep (info, vr, kNoiseSlot, stepOf (T, H, c (info->m_inverseWholeBlockLength)));
        veci x = M::load_int (state);
        vec kf = M::zero();
        float* out = buf;
        for (int i = 0; i < n; ++i, out += kLanes)
        {
            x = V::noiseNext (x);
            M::store (out, M::mul (M::add (H, M::mul (kf, step)), V::noiseValue (x)));
            kf = M::add (kf, c (1.0f));
        }
        alignas (64) Lanes end;
        M::store (end, reached (H, step, T, n, whole));
        M::store_int (state, x);
        for (int k = 0; k < kLanes; ++k)
        {
            // Kept without the floor, so a steady level stays steady from block to block.
            vr[k].noiseLevel = end[k] - 1e-4f;
            vr[k].noiseSeed = static_cast<std::uint32_t> (state[k]);
        }
    }

    //==============================================================================
    /** Filters the three signals through their tone shelves, adds them and
        the analogue noise, removes DC and writes "Out". */
    __attribute__ ((noinline)) static void ProcessBufferPost (const SongInfo* info, G& io, const float* mainBuf, const float* subBuf,
                                                              const float* noiseBuf)
    {
        Voice* vr = io.m_voice;
        const int first = io.m_group;
        const int n = info->m_blockLength;
        struct Band
        {
            vec b0, b1, b2, a1, a2, g, x1, x2, y1, y2;
        };
        // The band's output gain is folded into its feed-forward
        // coefficients, so the stored outputs are the scaled ones.
        auto loadBand = [vr] (X::ToneBand Voice::*member) {
            alignas (64) Lanes f[10];
            for (int k = 0; k < kLanes; ++k)
            {
                const VFilterEQCommonSingle& b = (vr[k].*member).band;
                const bool designed = b.type >= 0;
                const float g = designed ? b.comp : 1.0f;
                f[0][k] = designed ? g * b.b0 : 1.0f;
                f[1][k] = designed ? g * b.b1 : 0.0f;
                f[2][k] = designed ? g * b.b2 : 0.0f;
                f[3][k] = designed ? b.a1 : 0.0f;
                f[4][k] = designed ? b.a2 : 0.0f;
                f[5][k] = g;
                f[6][k] = b.x1L;
                f[7][k] = b.x2L;
                f[8][k] = b.y1L;
                f[9][k] = b.y2L;
            }
            return Band { ld (f[0]), ld (f[1]), ld (f[2]), ld (f[3]), ld (f[4]), ld (f[5]), ld (f[6]), ld (f[7]), ld (f[8]), ld (f[9]) };
        };
        auto storeBand = [vr] (X::ToneBand Voice::*member, const Band& band) {
            alignas (64) Lanes f[4];
            M::store (f[0], band.x1);
            M::store (f[1], band.x2);
            M::store (f[2], band.y1);
            M::store (f[3], band.y2);
            for (int k = 0; k < kLanes; ++k)
            {
                VFilterEQCommonSingle& b = (vr[k].*member).band;
                b.x1L = f[0][k];
                b.x2L = f[1][k];
                b.y1L = f[2][k];
                b.y2L = f[3][k];
            }
        };
        // y = ((B0 x + B1 x1) + B2 x2) - (a1 y1 + a2 y2): three multiply-adds,
        // fused at the FMA level only.
        auto run = [] (Band& b, const vec& x) {
            const vec ff = M::madd (b.b2, b.x2, M::madd (b.b1, b.x1, M::mul (b.b0, x)));
            const vec y = M::sub (ff, M::madd (b.a2, b.y2, M::mul (b.a1, b.y1)));
            b.x2 = b.x1;
            b.x1 = x;
            b.y2 = b.y1;
            b.y1 = y;
            return y;
        };

        Band mainB = loadBand (&Voice::oscTone);
        Band subB = loadBand (&Voice::subTone);
        Band noiseB = loadBand (&Voice::noiseTone);
        alignas (64) Lanes amount, dc, coeff;
        for (int k = 0; k < kLanes; ++k)
        {
            amount[k] = 0.5f * info->m_analogNoiseAmount[first + k];
            dc[k] = vr[k].dcState;
            coeff[k] = vr[k].dcCoeff;
        }
        const vec A = ld (amount);
        const vec cf = ld (coeff);
        vec d = ld (dc);
        const float* nA = info->m_analogNoise1.Data();
        const float* nB = info->m_analogNoise2.Data();
        float* out = io.m_out[0];
        for (int i = 0; i < n; ++i)
        {
            const int at = i * kLanes;
            vec z = M::add (M::add (run (mainB, ld (mainBuf + at)), run (subB, ld (subBuf + at))), run (noiseB, ld (noiseBuf + at)));
            z = M::add (z, M::mul (A, c (nA[i] + nB[i])));
            const vec o = M::sub (z, d);
            d = M::madd (cf, o, d);
            M::store (out + static_cast<std::ptrdiff_t> (i) * kRow, o);
        }
        storeBand (&Voice::oscTone, mainB);
        storeBand (&Voice::subTone, subB);
        storeBand (&Voice::noiseTone, noiseB);
        M::store (dc, d);
        for (int k = 0; k < kLanes; ++k)
            vr[k].dcState = dc[k];
    }
};
} // namespace KAVI_SIMD_NS

/** The worker of this level: the block loop and its four stages. */
template <class G>
struct VOscVelmar2::Worker : KAVI_SIMD_NS::OscVelmarWorker<G>
{
};
} // namespace VDSP
