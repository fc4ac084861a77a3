#pragma once

// The sample worker of VFilterQuorin2, written once over the gather record
// G = IOGather_VDSP<M, VFilterQuorin2, RowLanes> and compiled per processor
// level: include only from a level translation unit.
//
// Per block: the block-wide choices from the first voice (types, routing,
// modes, shapers, powers, drive positions), a reset of every voice when a
// slot's type changed, then per group of M::kLanes voices each voice's
// set-up and its block. A voice's block copies its lanes of "In1" and "In2"
// into the node's own lines (a routing that feeds one slot into the other
// adds into those lines, never into the upstream buffers), runs the two
// slots (drive stage and filter model each) in the routing's order, and the
// output stage mixes, removes DC and spreads the slots over "Out1".."Out4".
// The voices of a group run one after another with the same operations at
// every level (nothing is fused), so every level gives the same bits.
//
// Models: "Svf" is built here. "Mgf", "MgX", "Fat", "Jpt" and "Comb" are not
// built yet: a slot of those types passes its input through, as a slot whose
// filter is switched off does.

#include "dsp/framework/SongInfo.h"
#include "dsp/nodes/VFilterQuorin2.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/voices/VDSPNodeDispatchTmpl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace VDSP
{
namespace KAVI_SIMD_NS
{
template <class G>
struct QuorinFilterWorker
{
    using X = VFilterQuorin2;
    using Voice = X::Voice;
    static constexpr int kLanes = G::kLanes;
    static constexpr int kRow = G::kRowLanes;

    enum Routing
    {
        kOneToTwo = 0,
        kTwoToOne,
        kParallel,
        kDifference
    };

    struct Args
    {
        bool post[2], filterOn[2], driveOn[2];
        int type[2], mode[2], shaper[2];
        int routing;
    };

    static float clampf (float x, float lo, float hi) { return SourceMath::Clamp (x, lo, hi); }
    static int nearest (float x, int count) { return SourceMath::RoundToInt (clampf (x, 0.0f, static_cast<float> (count - 1))); }

    /** The soft clip h(z): z' - z' |z'| / 4 with z' = clamp(z, -2, 2). */
    static float h (float z)
    {
        const float c = clampf (z, -2.0f, 2.0f);
        return c - c * std::fabs (c) * 0.25f;
    }

    static void ProcessBufferLoop (X* node, const SongInfo* info)
    {
        Voice* voices = node->Voices();
        if (voices == nullptr || node->AllocatedVoiceCount() < kRow)
            return;
        const int n = info->m_voicesToProcess;
        const int N = info->m_blockLength;
        const int lead = voices[0].m_voiceIndex;
        const auto value = [node, lead] (int input) { return node->VoiceValue (input, lead); };

        Args a;
        for (int s = 0; s < 2; ++s)
        {
            const int o = s * X::kSlotStride;
            a.post[s] = value (X::kS1Post + o) >= 0.5f;
            a.type[s] = nearest (value (X::k1Type + o), X::kFilterTypeCount);
            a.mode[s] = nearest (value (X::k1Mode + o), X::kModeCount);
            a.shaper[s] = nearest (value (X::kS1Type + o), X::kShaperTypeCount);
            a.filterOn[s] = value (X::k1Power + o) >= 0.5f;
            a.driveOn[s] = value (X::kS1Power + o) >= 0.5f;
        }
        a.routing = nearest (value (X::kRouting), 4);

        for (int s = 0; s < 2; ++s)
            if (a.type[s] != voices[0].lastType[s])
            {
                for (int v = 0; v < kRow; ++v)
                    voices[v].Reset();
                voices[0].lastType[s] = a.type[s];
            }
        if (n < 1 || N < 1 || N > info->m_blockLengthMax || node->LineLength() < N)
            return;

        float* outs[4];
        for (int o = 0; o < 4; ++o)
        {
            outs[o] = node->m_out[o].m_buffer;
            if (outs[o] == nullptr)
                return;
        }
        if (n == 1 && std::fabs (info->m_voiceLevels[0]) < 1e-6f)
        {
            for (float* out : outs)
                std::fill_n (out, static_cast<long> (N) * kRow, 0.0f);
            return;
        }
        for (int g = 0; g < n && g + kLanes <= kRow; g += kLanes)
            for (int v = g; v < g + kLanes; ++v)
            {
                voices[v].PreProcessBuffer (info);
                runVoice (info, node, voices[v], a, outs);
            }
    }

    static void runVoice (const SongInfo* info, X* node, Voice& voice, const Args& a, float* const* outs)
    {
        const int v = voice.m_voiceIndex;
        const int N = info->m_blockLength;
        float* in1 = node->Line (0);
        float* in2 = node->Line (1);
        float* out1 = node->Line (2);
        float* out2 = node->Line (3);
        const float* src1 = node->m_in[0].m_input;
        const float* src2 = node->m_in[1].m_input;
        const float* fm = node->m_in[2].m_input;
        for (int t = 0; t < N; ++t)
        {
            const long at = static_cast<long> (t) * kRow + v;
            in1[t] = src1 != nullptr ? src1[at] : 0.0f;
            in2[t] = src2 != nullptr ? src2[at] : 0.0f;
        }
        const float* fmLane = fm != nullptr ? fm + v : nullptr;

        const auto slot = [&] (int s, float* in, float* out, float gain) {
            if (! a.post[s])
                drive (voice.shaper[s], a.driveOn[s], a.shaper[s], in, out, N);
            model (info, voice, s, a, a.post[s] ? in : out, out, fmLane, gain, N, v);
            if (a.post[s])
                drive (voice.shaper[s], a.driveOn[s], a.shaper[s], out, out, N);
        };
        if (a.routing != kTwoToOne)
        {
            slot (0, in1, out1, 1.0f);
            if (a.routing == kOneToTwo)
                for (int t = 0; t < N; ++t)
                    in2[t] = in2[t] + out1[t];
        }
        slot (1, in2, out2, a.routing == kDifference ? -1.0f : 1.0f);
        if (a.routing == kTwoToOne)
        {
            for (int t = 0; t < N; ++t)
                in1[t] = in1[t] + out2[t];
            slot (0, in1, out1, 1.0f);
        }
        outputStage (info, node, voice, in1, in2, out1, out2, outs, N, v);
    }

    //==============================================================================
    // Drive stage

    /** One step of a band: g (b0 v + b1 w1 + b2 w2) - a1 y1 - a2 y2. */
    static float bandStep (VFilterEQCommonSingle& band, float x, bool withGain)
    {
        const float fwd = (band.b0 * x + band.b1 * band.x1L) + band.b2 * band.x2L;
        const float y = ((withGain ? band.comp * fwd : fwd) - band.a1 * band.y1L) - band.a2 * band.y2L;
        band.x2L = band.x1L;
        band.x1L = x;
        band.y2L = band.y1L;
        band.y1L = y;
        return y;
    }

    static float diode (float u)
    {
        const float v = clampf (u, -1.2f, 1.2f);
        const float m = std::fabs (v) - 0.25f * (v * v);
        return v > 0.0f ? m : -m;
    }

    static float opAmp (float u, bool halfRect)
    {
        const float L = 20.1f * u;
        float d = u;
        if (L > 19.0f)
            d = (19.0f + h (L - 19.0f)) * 0.049751244f;
        else if (! halfRect && L < -19.0f)
            d = (-19.0f + h (L + 19.0f)) * 0.049751244f;
        else if (halfRect && L < -1.0f)
            d = (-1.0f + h (L + 1.0f)) * 0.049751244f;
        return halfRect ? d : clampf (d, -26.0f, 26.0f);
    }

    static void drive (Voice::Shaper& sh, bool on, int type, const float* in, float* out, int N)
    {
        if (! on)
        {
            if (in != out)
                std::copy_n (in, N, out);
            return;
        }
        float e = sh.drive, c = sh.lpCoef, s = sh.drift;
        const float c0 = c;
        const float k = 1.0f / (e + 0.016367754f);
        for (int t = 0; t < N; ++t)
        {
            e = e + sh.driveStep;
            c = c + sh.lpCoefStep;
            const float x = in[t];
            float y = 0.0f;
            switch (type)
            {
                case 0: s = s + c * (diode (e * x) - s); y = s; break;
                case 1:
                {
                    const float u = 16.0f * e * x;
                    const float v = (std::fabs (u + 6.6666665f) - std::fabs (u - 6.6666665f)) * 0.5f;
                    const float d = 0.0625f * v * (1.0f + (v * v) * (0.0016875f * std::fabs (v) - 0.0225f));
                    s = s + c * (d - s);
                    y = s;
                    break;
                }
                case 2: s = s + c * (opAmp (e * x, false) - s); y = s; break;
                case 3: s = s + c * (opAmp (e * x, true) - s); y = s; break;
                case 4: y = bandStep (sh.highShelf, diode (e * x), true); break;
                case 5: y = bandStep (sh.highShelf, opAmp (e * x, true), true); break;
                case 6:
                case 7:
                {
                    const float l = bandStep (sh.lowPass, x, false);
                    const float el = e * l;
                    const float w = el - 4.0f * (std::floor ((el - 2.0f) * 0.25f) + 1.0f);
                    const float folded = w - 2.0f * (std::max (0.0f, w - 1.0f) + std::min (0.0f, w + 1.0f));
                    float f = folded;
                    if (type == 7)
                    {
                        const float q = 0.58f * folded;
                        f = 2.6f * (q - q * q * q);
                    }
                    y = bandStep (sh.highShelf, (x - l) + f, true);
                    break;
                }
                default:
                {
                    const float z = (e + 0.016367754f) * x;
                    const float p = h (z);
                    sh.softLow = sh.softLow + c0 * ((z - p) - sh.softLow);
                    const float q = p + sh.softLow;
                    const float o = h (q);
                    sh.softHigh = sh.softHigh + c0 * ((q - o) - sh.softHigh);
                    y = (o + sh.softHigh) * k;
                    break;
                }
            }
            out[t] = y;
        }
        sh.drive = e;
        sh.lpCoef = c;
        sh.drift = s;
    }

    //==============================================================================
    // Models

    static void bypass (const float* in, float* out, float gain, int N)
    {
        if (in == out && gain == 1.0f)
            return;
        for (int t = 0; t < N; ++t)
            out[t] = gain * in[t];
    }

    static void model (const SongInfo* info, Voice& voice, int s, const Args& a, const float* in, float* out, const float* fm,
                       float gain, int N, int v)
    {
        if (! a.filterOn[s] || a.type[s] != 0)
        {
            bypass (in, out, gain, N);
            return;
        }
        svf (info, voice.svf[s], a.mode[s], in, out, fm, gain, N, v);
    }

    /** P(v): v' - v'^3 / 144 + v'^3 |v'| / 3456, v' = clamp(v, -12, 12). */
    static float P (float x)
    {
        const float c = clampf (x, -12.0f, 12.0f);
        const float c3 = c * c * c;
        return (c - c3 * 0.0069444445f) + c3 * std::fabs (c) * 0.00028935185f;
    }

    static float Q (float x, float c) { return x - c * (x * x) * 0.083333336f; }

    static float select (int mode, float l, float hp, float b)
    {
        switch (mode)
        {
            case 0:
            case 1: return l;
            case 2:
            case 3: return hp;
            case 4:
            case 5: return b;
            case 6: return l - hp;
            default: return l + hp;
        }
    }

    static void svf (const SongInfo* info, Voice::Svf& m, int mode, const float* in, float* out, const float* fm, float gain,
                     int N, int v)
    {
        const float k = 0.04f * (8.0f * info->m_smoothing[0]);
        const float amount = 2.0f * (v < info->m_analogNoiseAmount.Count() ? info->m_analogNoiseAmount[v] : 0.0f);
        const float* nzA = info->m_analogNoise1.Count() >= N ? info->m_analogNoise1.Data() : nullptr;
        const float* nzB = info->m_analogNoise2.Count() >= N ? info->m_analogNoise2.Data() : nullptr;
        const bool fourPole = ! (mode == 0 || mode == 2 || mode == 4);
        float& lA = m.drift[0];
        float& lB = m.drift[1];
        float& sA = m.drift[2];
        float& sB = m.drift[3];
        float& dA = m.driftSum[0];
        float& dB = m.driftSum[1];
        const float RA = m.damping, RB = m.dampingTerm;
        for (int t = 0; t < N; ++t)
        {
            const float nA = nzA != nullptr ? amount * nzA[t] : 0.0f;
            const float nB = nzB != nullptr ? amount * nzB[t] : 0.0f;
            m.drive = m.drive + m.driveStep;
            m.normFreq = m.normFreq + m.normFreqStep;
            const float fmIn = fm != nullptr ? fm[static_cast<long> (t) * kRow] : 0.0f;
            const float g = std::min (0.2f, std::fabs (m.normFreq + m.k44 * (m.fmScale * fmIn + 0.01f * nB)));
            const float F = g * (6.2831855f - 10.335426f * (g * g));
            const float E = (F * F) * 0.16666667f;

            float x = ((0.4f * m.drive) * in[t] + nB) - dA;
            dA = dA + k * x;
            const float FA = F - RA * E;
            lA = lA + FA * m.band[0];
            m.high[0] = ((x - lA) - (RA - RA * E) * m.band[0]) - ((sA - h (sA + 0.05f)) + 0.05f);
            sA = sA + FA * Q (P (m.high[0] + nB), 0.5f);
            m.band[0] = Q (P (sA + nA), 0.48f);
            const float yA = select (mode, lA, m.high[0], sA);
            const float zA = yA + 0.25f * FA * (m.previous[0] - yA);
            m.previous[0] = yA;

            x = (m.smoothed + nA) - dB;
            dB = dB + k * x;
            const float FB = F - RB * E;
            lB = lB + FB * m.band[1];
            m.high[1] = ((x - lB) - (RB - RB * E) * m.band[1]) - ((sB - h (sB + 0.05f)) + 0.05f);
            sB = sB + FB * Q (P (m.high[1] + nA), 0.49f);
            m.band[1] = Q (P (sB + nB), 0.47f);
            const float yB = select (mode, lB, m.high[1], sB);
            const float zB = yB + 0.25f * FB * (m.previous[1] - yB);
            m.previous[1] = yB;
            m.smoothed = zA;

            out[t] = (2.5f * gain) * (fourPole ? zB : zA);
        }
    }

    //==============================================================================
    // Output stage

    static void outputStage (const SongInfo* info, X* node, Voice& voice, const float* in1, const float* in2, const float* out1,
                             const float* out2, float* const* outs, int N, int v)
    {
        const auto value = [node, v] (int input) { return node->VoiceValue (input, v); };
        const float s = clampf (value (X::kSpread), -1.0f, 1.0f) * 0.5f + 0.5f;
        const float r1 = value (X::kM1Route), r2 = value (X::kM2Route);
        const float wet1 = value (X::kM1Wet), dry1 = value (X::kM1Dry);
        const float wet2 = value (X::kM2Wet), dry2 = value (X::kM2Dry);
        const float target[8] = { s * (1.0f - r1), (1.0f - s) * (1.0f - r1), s * r1, (1.0f - s) * r1,
                                  (1.0f - s) * (1.0f - r2), s * (1.0f - r2), (1.0f - s) * r2, s * r2 };
        const float ramp = info->m_inverseWholeBlockLength;
        float step[8];
        float* gains = voice.outputGain;
        for (int i = 0; i < 8; ++i)
            step[i] = (target[i] - gains[i]) * ramp;
        const float c = info->m_smoothing[0];
        float& D1 = voice.outputDC[0];
        float& D2 = voice.outputDC[1];
        for (int t = 0; t < N; ++t)
        {
            for (int i = 0; i < 8; ++i)
                gains[i] = gains[i] + step[i];
            const float a = ((dry1 * in1[t] + wet1 * out1[t]) - D1);
            D1 = D1 + c * a;
            const float b = ((dry2 * in2[t] + wet2 * out2[t]) - D2);
            D2 = D2 + c * b;
            const long at = static_cast<long> (t) * kRow + v;
            outs[0][at] = gains[0] * a + gains[4] * b;
            outs[1][at] = gains[1] * a + gains[5] * b;
            outs[2][at] = gains[2] * a + gains[6] * b;
            outs[3][at] = gains[3] * a + gains[7] * b;
        }
    }
};
} // namespace KAVI_SIMD_NS

/** The worker of this level: ProcessBufferLoop of QuorinFilterWorker<G>. */
template <class G>
struct VFilterQuorin2::Worker : KAVI_SIMD_NS::QuorinFilterWorker<G>
{
};
} // namespace VDSP
