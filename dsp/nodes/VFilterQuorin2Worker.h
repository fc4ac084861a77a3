#pragma once

// The sample worker of VFilterQuorin2, written once over the gather record
// G = IOGather_VDSP<M, VFilterQuorin2, RowLanes> and compiled per processor
// level: include only from a level translation unit.
//
// Per block: the block-wide choices from the first voice (types, routing,
// modes, shapers, powers, drive positions), a reset of every voice when a
// slot's type changed, then per group of M::kLanes voices each voice's
// set-up and the group's block. A mono node (one voice, rows of one sample)
// runs its one voice the same way as a group of one lane. The group's block
// copies each voice's lanes of "In1" and "In2" into its lane's lines (a
// routing that feeds one slot into the other adds into those lines, never
// into the upstream buffers), runs the two slots (drive stage and filter
// model each) in the routing's order, and the output stage mixes, removes
// DC and spreads the slots over "Out1".."Out4".
//
// The output stage, every model and the shaper (every curve) run the whole
// group on the policy's vectors (the comb's delay-line reads lane by lane);
// the voice-by-voice forms serve the mono node and the tests. Lane for lane both forms do the same operations in the
// same order, and every level does the same except in the shaper's filter
// sections: their sums of products fuse where the level's policy fuses
// multiply-adds (the FMA level), so that level differs there in the last
// bits. Limits are computed on at run time, never folded at build time.
//
// Models: "Svf", "Mgf" and "MgX", "Fat", "Jpt" and "Comb". Kept sound where
// a law could run away: the Fat model's integrator gain is held to [0, 1]
// (FM cannot make it negative or overshoot), the Jpt output shaper's input is
// held to [-2, 2] (it never folds back), and the comb's delay is held to
// [2, 16381] samples (never a cell about to be written, never a wrapped read
// of newer audio).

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
    using M = typename G::Mathops;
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
        /** Lanes per sample row of the audio buffers and comb memories:
            kRow for a polyphonic node, 1 for a mono node. */
        int row;
        // Per group: the Fat initialize requests and the comb write positions
        // of the group's first voice.
        bool initialize[2];
        std::int32_t combStart[2];
    };

    /** x limited to [lo, hi], computed on at run time: a limit that became a
        constant is never folded into what follows in round-to-nearest (the
        block runs in its own rounding mode, as the vector forms do). */
    static float clampf (float x, float lo, float hi) { return SourceMath::RuntimeValue (SourceMath::Clamp (x, lo, hi)); }
    static int nearest (float x, int count) { return SourceMath::RoundToInt (clampf (x, 0.0f, static_cast<float> (count - 1))); }

    /** The soft clip h(z): z' - z' |z'| / 4 with z' = clamp(z, -2, 2). */
    static float h (float z)
    {
        const float c = clampf (z, -2.0f, 2.0f);
        return c - c * std::fabs (c) * 0.25f;
    }

    /** a * b + c: one rounding where the policy fuses multiply-adds, a
        rounded product and a rounded sum elsewhere. */
    static float madd (float a, float b, float c)
    {
        if constexpr (M::kFusesMultiplyAdd)
            return std::fma (a, b, c);
        else
            return a * b + c;
    }

    static void ProcessBufferLoop (X* node, const SongInfo* info) { Run (node, info, true); }

    /** The block; the output stage runs on the policy's vectors, a group at a
        time, when `vectorOutput` is set and the node's rows allow it (a
        polyphonic node, output rows on the policy's alignment), voice by voice
        otherwise. Both give the same samples. */
    static void Run (X* node, const SongInfo* info, bool vectorOutput)
    {
        Voice* voices = node->Voices();
        // A mono node has one voice whose rows hold one sample each.
        const bool mono = ! node->IsPoly();
        const int rowVoices = mono ? 1 : kRow;
        if (voices == nullptr || node->AllocatedVoiceCount() < rowVoices)
            return;
        const int n = mono ? 1 : info->m_voicesToProcess;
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
        a.row = rowVoices;

        for (int s = 0; s < 2; ++s)
            if (a.type[s] != voices[0].lastType[s])
            {
                for (int v = 0; v < rowVoices; ++v)
                    voices[v].Reset();
                voices[0].lastType[s] = a.type[s];
            }
        if (n < 1 || N < 1 || N > info->m_blockLengthMax)
            return;

        float* outs[4];
        for (int o = 0; o < 4; ++o)
        {
            outs[o] = node->m_out[o].m_buffer;
            if (outs[o] == nullptr)
                return;
        }
        // Silence for a lone decayed voice, and for a block the node's lines
        // were not prepared for (never last block's samples). A mono node's
        // voice carries every voice of the part: no voice's level silences it.
        if ((! mono && n == 1 && std::fabs (info->m_voiceLevels[0]) < 1e-6f) || node->LineLength() < N)
        {
            for (float* out : outs)
                std::fill_n (out, static_cast<long> (N) * rowVoices, 0.0f);
            return;
        }
        const int groupLanes = mono ? 1 : kLanes;
        bool vectors = vectorOutput && ! mono;
        for (const float* out : outs)
            vectors = vectors && reinterpret_cast<std::uintptr_t> (out) % M::kAlignment == 0;
        for (int g = 0; g < n && g + groupLanes <= rowVoices; g += groupLanes)
        {
            for (int v = g; v < g + groupLanes; ++v)
                voices[v].PreProcessBuffer (info);
            for (int s = 0; s < 2; ++s)
            {
                a.initialize[s] = voices[g].fat[s].initialised != 0;
                voices[g].fat[s].initialised = 0;
                a.combStart[s] = voices[g].comb[s].writePos;
            }
            runGroup (info, node, voices, g, groupLanes, a, vectorOutput && ! mono);
            if (vectors)
                outputGroup (info, node, voices, g, outs);
            else
                for (int v = g; v < g + groupLanes; ++v)
                    outputStage (info, node, voices[v], v - g, outs, a.row);
        }
    }

    /** The voices of group g (`lanes` of them): their inputs into the lanes'
        lines, then the two slots in the routing's order, each slot's shaper
        and its model lane by lane, or on the policy's vectors
        for the whole group (the comb only with its delay memory) where
        `vectors` is set. Lanes are independent: their order changes nothing. */
    static void runGroup (const SongInfo* info, X* node, Voice* voices, int g, int lanes, const Args& a, bool vectors)
    {
        const int N = info->m_blockLength;
        const float* src1 = node->m_in[0].m_input;
        const float* src2 = node->m_in[1].m_input;
        const float* fm = node->m_in[2].m_input;
        const int row = a.row;
        for (int j = 0; j < lanes; ++j)
        {
            const int v = voices[g + j].m_voiceIndex;
            float* in1 = node->Line (0, j);
            float* in2 = node->Line (1, j);
            for (int t = 0; t < N; ++t)
            {
                const long at = static_cast<long> (t) * row + v;
                in1[t] = src1 != nullptr ? src1[at] : 0.0f;
                in2[t] = src2 != nullptr ? src2[at] : 0.0f;
            }
        }

        const auto shape = [&] (int s, int in, int out) {
            const int type = a.shaper[s];
            if (vectors && lanes == kLanes && a.driveOn[s])
                ProcessBuffer_DrvVars (node, voices, g, s, type, in, out, N);
            else
                for (int j = 0; j < lanes; ++j)
                    drive (voices[g + j].shaper[s], a.driveOn[s], type, node->Line (in, j), node->Line (out, j), N);
        };
        const auto slot = [&] (int s, int in, int out, float gain) {
            if (! a.post[s])
                shape (s, in, out);
            const int from = a.post[s] ? in : out;
            const bool group = vectors && lanes == kLanes && a.filterOn[s];
            if (group && a.type[s] == 0)
                ProcessBuffer_SvfVars (info, node, voices, g, s, a.mode[s], from, out, fm, gain, row);
            else if (group && (a.type[s] == 1 || a.type[s] == 2))
                ProcessBuffer_MgfVars (info, node, voices, g, s, a.type[s] == 2, from, out, fm, gain, row);
            else if (group && a.type[s] == 3)
                ProcessBuffer_FatVars (info, node, voices, g, s, a.mode[s], a.initialize[s], from, out, fm, gain, row);
            else if (group && a.type[s] == 4)
                ProcessBuffer_JptVars (info, node, voices, g, s, a.mode[s], from, out, fm, gain, row);
            else if (group && a.type[s] == 5 && node->DelayMemory (s) != nullptr
                     && node->DelayMemoryCount (s) >= X::kCombLineLength * row)
                ProcessBuffer_CombVars (info, node, voices, g, s, a.combStart[s], from, out, fm, gain, row);
            else
                for (int j = 0; j < lanes; ++j)
                {
                    Voice& voice = voices[g + j];
                    const int v = voice.m_voiceIndex;
                    model (info, node, voice, s, a, node->Line (from, j), node->Line (out, j), fm != nullptr ? fm + v : nullptr,
                           gain, N, v, row);
                }
            if (a.post[s])
                shape (s, out, out);
        };
        const auto add = [&] (int to, int from) {
            for (int j = 0; j < lanes; ++j)
            {
                float* x = node->Line (to, j);
                const float* y = node->Line (from, j);
                for (int t = 0; t < N; ++t)
                    x[t] = x[t] + y[t];
            }
        };
        if (a.routing != kTwoToOne)
        {
            slot (0, 0, 2, 1.0f);
            if (a.routing == kOneToTwo)
                add (1, 2);
        }
        slot (1, 1, 3, a.routing == kDifference ? -1.0f : 1.0f);
        if (a.routing == kTwoToOne)
        {
            add (0, 3);
            slot (0, 0, 2, 1.0f);
        }
    }

    //==============================================================================
    // Drive stage

    /** A band's feed-forward coefficients for one block, times the band's
        output scale for the shelf after the curves (formed once per block). */
    struct Feed
    {
        float c0, c1, c2;
    };
    static Feed feed (const VFilterEQCommonSingle& band, bool withGain)
    {
        if (! withGain)
            return { band.b0, band.b1, band.b2 };
        return { band.comp * band.b0, band.comp * band.b1, band.comp * band.b2 };
    }

    /** One step of a band: (c0 x + c1 x1 + c2 x2) - (a1 y1 + a2 y2), each
        sum one product followed by multiply-adds in that order (fused where
        the policy fuses), the two sums subtracted last. */
    static float bandStep (VFilterEQCommonSingle& band, const Feed& f, float x)
    {
        const float fwd = madd (f.c2, band.x2L, madd (f.c1, band.x1L, f.c0 * x));
        const float back = madd (band.a2, band.y2L, band.a1 * band.y1L);
        const float y = fwd - back;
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

    static void drive (Voice::DrvVars& sh, bool on, int type, const float* in, float* out, int N)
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
        const Feed shelf = feed (sh.highShelf, true);
        const Feed split = feed (sh.lowPass, false);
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
                case 4: y = bandStep (sh.highShelf, shelf, diode (e * x)); break;
                case 5: y = bandStep (sh.highShelf, shelf, opAmp (e * x, true)); break;
                case 6:
                case 7:
                {
                    const float l = bandStep (sh.lowPass, split, x);
                    const float el = e * l;
                    const float w = el - 4.0f * (std::floor ((el - 2.0f) * 0.25f) + 1.0f);
                    const float folded = w - 2.0f * (std::max (0.0f, w - 1.0f) + std::min (0.0f, w + 1.0f));
                    float f = folded;
                    if (type == 7)
                    {
                        const float q = 0.58f * folded;
                        f = 2.6f * (q - q * q * q);
                    }
                    y = bandStep (sh.highShelf, shelf, (x - l) + f);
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

    static void model (const SongInfo* info, X* node, Voice& voice, int s, const Args& a, const float* in, float* out,
                       const float* fm, float gain, int N, int v, int row)
    {
        if (! a.filterOn[s])
        {
            bypass (in, out, gain, N);
            return;
        }
        switch (a.type[s])
        {
            case 0: svf (info, voice.svf[s], a.mode[s], in, out, fm, gain, N, v, row); break;
            case 1:
            case 2: ladder (info, voice.ladder[s], a.type[s] == 2, in, out, fm, gain, N, v, row); break;
            case 3: fat (info, voice.fat[s], a.mode[s], a.initialize[s], in, out, fm, gain, N, v, row); break;
            case 4: jpt (info, voice.jpt[s], a.mode[s], in, out, fm, gain, N, v, row); break;
            default:
                comb (info, voice.comb[s], node->DelayMemory (s), node->DelayMemoryCount (s), a.combStart[s], in, out, fm,
                      gain, N, v, row);
                break;
        }
    }

    static float noiseAmount (const SongInfo* info, int v)
    {
        return v < info->m_analogNoiseAmount.Count() ? info->m_analogNoiseAmount[v] : 0.0f;
    }
    static float noiseAt (const VFoundation::VArray1<float>& sequence, int t, int N)
    {
        return sequence.Count() >= N ? sequence[t] : 0.0f;
    }
    static float fmAt (const float* fm, int t, int row) { return fm != nullptr ? fm[static_cast<long> (t) * row] : 0.0f; }

    /** 1 - exp(-2 pi g) through the quartic power of two (the "Mgf" ladders). */
    static float onePole (float g) { return 1.0f - SourceMath::Exp2Quartic (-9.06472f * g); }
    /** 1 - exp(-2 pi g) through the coarser cubic power of two (the "Jpt" ladder). */
    static float onePoleCubic (float g) { return 1.0f - SourceMath::Exp2Cubic (-9.06472f * g); }

    //------------------------------------------------------------------------------
    // "Mgf" and "MgX"

    static float S8 (float x)
    {
        const float c = clampf (x, -8.0f, 8.0f);
        const float c3 = c * c * c;
        return (c - c3 * 0.015625f) + c3 * std::fabs (c) * 0.0009765625f;
    }
    static float A8 (float x, float c) { return x - c * (x * x) * 0.125f; }

    static void ladder (const SongInfo* info, Voice::MgfVars& m, bool mgx, const float* in, float* out, const float* fm,
                        float gain, int N, int v, int row)
    {
        const float a = noiseAmount (info, v);
        const float inScale = mgx ? 0.25f : 1.0f;
        const float outScale = mgx ? 4.0f : 0.9f;
        const float dcCoef = 8.0f * info->m_smoothing[0];
        float w[5];
        for (int j = 0; j < 5; ++j)
            w[j] = gain * m.taps[j];
        float* y = m.drift;
        float& d = m.driftSum[0];
        float* p = m.previous;
        for (int t = 0; t < N; ++t)
        {
            const float nA = a * noiseAt (info->m_analogNoise1, t, N);
            const float nB = a * noiseAt (info->m_analogNoise2, t, N);
            m.gain = m.gain + m.gainStep;
            m.normFreq = m.normFreq + m.normFreqStep;
            const float g = clampf (m.normFreq + m.k44 * m.fmScale * fmAt (fm, t, row), 0.0f, 0.2f);
            const float g0 = onePole (g);
            const float G1 = g0 * (0.991549f + g0 * (0.111105f + g0 * (-0.131474f + 0.393442f * g0)));
            const float Kc = 1.00175f + g0 * (-0.0635353f + g0 * (-0.0408209f - 0.22f * g0));
            const float u = m.gain * inScale * in[t];
            const float x = u - d;
            d = d + dcCoef * x;
            float f = p[4];
            if (mgx)
            {
                const float q = p[4] + 0.1f;
                const float z = 10.0f * q + (q < 0.0f ? -1.0f : 1.0f);
                f = 0.1f * (0.65f * (z - 1.0f / (z * z * z)) - 0.1f);
            }
            float st[5];
            st[0] = A8 (S8 (x - m.feedback * Kc * f), 0.05f);
            const float noise[4] = { nB, nA, nB, nA };
            const float even[4] = { 0.23f, 0.33f, 0.19f, 0.38f };
            for (int k = 0; k < 4; ++k)
            {
                y[k] = (y[k] + G1 * ((0.74f * st[k] + 0.26f * p[k]) - p[k + 1])) + G1 * noise[k];
                st[k + 1] = A8 (S8 (y[k]), even[k]);
            }
            for (int k = 0; k < 5; ++k)
                p[k] = st[k];
            out[t] = outScale * ((((w[0] * st[0] + w[1] * st[1]) + w[2] * st[2]) + w[3] * st[3]) + w[4] * st[4]);
        }
    }

    //------------------------------------------------------------------------------
    // "Fat"

    static float satQ (float y) { return y - y * std::fabs (y) * 0.25f; }
    static float clipA (float y) { return satQ (clampf (y, -1.2f, 1.2f)); }
    static float shapeB (float z)
    {
        const float c = clampf (16.0f * z, -6.6666665f, 6.6666665f);
        return c * (1.0f + (c * c) * (0.0016875f * std::fabs (c) - 0.0225f)) * 0.0625f;
    }
    static float stepE (float e) { return 8.0f * satQ (clampf (0.125f * e, -2.0f, 2.0f)); }

    static void fat (const SongInfo* info, Voice::FatVars& m, int mode, bool initialize, const float* in, float* out,
                     const float* fm, float gain, int N, int v, int row)
    {
        static const float prc[8][6] = {
            { 1, 0, 0, 1, 1, 0 },  { 1, 0, 0, 1, 0, 1 }, { 0, -1, 1, 1, 1, 0 }, { 0, -1, 1, 1, 0, 1 },
            { 1, -1, 0, 1, 1, 0 }, { 1, -1, 0, 1, 0, 1 }, { 1, 0, 1, 1, 0, 1 },  { 1, -1, 1, 1, 0, 1 },
        };
        const float* mix = prc[std::min (7, std::max (0, mode))];
        const float inA = mix[0], inB = mix[1], mixIn = mix[2], mixOut = mix[3], outA = mix[4], outB = mix[5];
        const float c = m.coef;
        const float target = std::min (1.0f, c + (c * c) * (0.5f + c * (0.333f + 0.25f * c)));
        if (! info->m_cellContinues)
            m.loopGainStep = (target - m.loopGainLimit) * info->m_inverseWholeBlockLength;
        const float gcStep = m.loopGainStep;
        const float k = m.resonance;
        const float wNow = std::min (1.0f, k * 0.25f), wPrev = 1.0f - wNow;
        const float analog2 = 2.0f * noiseAmount (info, v);
        if (initialize && N > 0)
        {
            const float x0 = 0.15f * m.drive * in[0];
            m.A1 = m.B1 = m.R1 = m.A2 = m.B2 = m.R2 = x0;
        }
        for (int t = 0; t < N; ++t)
        {
            m.drive = m.drive + m.driveStep;
            const float x = 0.15f * m.drive * in[t];
            const float r1 = clipA (m.B1), r2 = clipA (m.B2);
            const float a = shapeB (mixIn * x + mixOut * r1);
            const float b = shapeB (mixOut * r2 + mixIn * a);
            const float y = (outA * a + outB * b) - m.dc;
            out[t] = (6.5f * gain) * y;
            m.loopGainLimit = m.loopGainLimit + gcStep;
            const float gi = clampf (m.loopGainLimit + (m.fmScale * fmAt (fm, t, row) + analog2 * noiseAt (info->m_analogNoise1, t, N)) * m.k44,
                                     0.0f, 1.0f);
            m.A1 = m.A1 + gi * stepE ((inA * x - k * (wNow * r1 + wPrev * m.R1)) - m.A1);
            m.B1 = m.B1 + gi * stepE (((k * r1 + inB * x) + m.A1) - m.B1);
            m.A2 = m.A2 + gi * stepE ((inA * a - k * (wNow * r2 + wPrev * m.R2)) - m.A2);
            m.B2 = m.B2 + gi * stepE (((k * r2 + inB * a) + m.A2) - m.B2);
            m.dc = m.dc + 0.0001f * y;
            m.R1 = r1;
            m.R2 = r2;
        }
    }

    //------------------------------------------------------------------------------
    // "Jpt"

    static float sat12 (float v)
    {
        const float w = clampf (v, -12.0f, 12.0f);
        return w + (w * w * w) * (0.00028935185f * std::fabs (w) - 0.0069444445f);
    }
    static float soft (float z)
    {
        const float q = 0.4f * z;
        return z - q * q * q;
    }

    static void jpt (const SongInfo* info, Voice::JptVars& m, int mode, const float* in, float* out, const float* fm, float gain,
                     int N, int v, int row)
    {
        const float ramp = info->m_inverseWholeBlockLength;
        if (! info->m_cellContinues)
        {
            m.FStep = (m.normFreq - m.F) * ramp;
            m.GrStep = (clampf (4.03f * m.resonance, 0.0f, 32.0f) - m.Gr) * ramp;
            for (int j = 0; j < 5; ++j)
                m.TStep[j] = (2.0f * X::ladder_tap_mix_coeffs[std::min (7, std::max (0, mode))][j] - m.T[j]) * 0.1f * ramp;
        }
        const float dF = m.FStep;
        const float dG = m.GrStep;
        float dT[5];
        for (int j = 0; j < 5; ++j)
            dT[j] = m.TStep[j];
        const float a = noiseAmount (info, v);
        const float rate = 44100.0f * info->m_inverseInternalSampleRate;
        const float X2 = info->m_smoothing[0];
        const float q[4] = { 0.041666668f, 0.039166667f, 0.041666668f, 0.040833335f };
        for (int t = 0; t < N; ++t)
        {
            m.F = m.F + dF;
            m.Gr = m.Gr + dG;
            m.drive = m.drive + m.driveStep;
            const float nA = a * noiseAt (info->m_analogNoise1, t, N);
            const float nB = a * noiseAt (info->m_analogNoise2, t, N);
            const float fc = clampf ((m.F + 0.25f * rate * nB) + m.fmScale * rate * fmAt (fm, t, row), 0.0f, 0.2f);
            const float g0 = onePoleCubic (fc);
            const float g = g0 * (0.991549f + g0 * (0.111105f + g0 * (-0.131474f + g0 * 0.393442f)));
            const float comp = 1.00175f + g0 * (-0.0635353f + g0 * (-0.0408209f - 0.22f * g0));
            const float x = 0.25f * m.drive * (in[t] + nB) - m.M;
            const float fb = soft (soft (clampf (m.S[3] * m.Gr * comp, -2.281f, 2.281f)));
            const float Jn = x - fb;
            float Sn[4];
            const float noise[4] = { nA, nB, nA, nB };
            float before = m.J, now = Jn;
            for (int k = 0; k < 4; ++k)
            {
                const float sv = sat12 (((noise[k] + 0.26f * before) + 0.74f * now) - m.S[k]);
                Sn[k] = m.S[k] + g * (sv - q[k] * (sv * sv));
                before = m.S[k];
                now = Sn[k];
            }
            const float y = ((((m.T[0] * Jn + m.T[1] * Sn[0]) + m.T[2] * Sn[1]) + m.T[3] * Sn[2]) + m.T[4] * Sn[3]) - m.P;
            m.O = 0.999f * m.O;
            m.O = m.O + (std::max (std::fabs (1.1f * y), m.O) - m.O) * 0.001f;
            const float z = clampf (0.5f * y / std::max (1.0f, m.O), -2.0f, 2.0f);
            const float w = 2.0f * satQ (z);
            out[t] = (3.0f * gain) * (w - m.E);
            m.P = m.P + X2 * y;
            m.M = m.M + X2 * x;
            m.E = m.E + X2 * (w - m.E);
            for (int j = 0; j < 5; ++j)
                m.T[j] = m.T[j] + dT[j];
            m.J = Jn;
            for (int k = 0; k < 4; ++k)
                m.S[k] = Sn[k];
        }
    }

    //------------------------------------------------------------------------------
    // "Comb"

    static float clip (float z) { return soft (soft (clampf (z, -2.281f, 2.281f))); }

    static void comb (const SongInfo* info, Voice::CombVars& m, float* memory, int memoryCount, std::int32_t start, const float* in,
                      float* out, const float* fm, float gain, int N, int v, int row)
    {
        constexpr int kLength = X::kCombLineLength;
        if (memory == nullptr || memoryCount < kLength * row)
        {
            bypass (in, out, gain, N);
            return;
        }
        const float Pinv = 1.0f / std::max (m.delay, 0.00001f);
        const float cDC = std::min (0.25f * Pinv, 0.7f), cD = std::min (32.0f * Pinv, 0.7f);
        const float cL = std::min (16.0f * Pinv, 0.7f), cH = std::min (4.0f * Pinv, 0.7f);
        const float analog2 = 2.0f * noiseAmount (info, v);
        const auto cell = [memory, v, row] (int position) -> float& {
            return memory[static_cast<long> (position & (kLength - 1)) * row + v];
        };
        int w = start;
        for (int t = 0; t < N; ++t)
        {
            m.delay = m.delay + m.delayStep;
            m.feedback = m.feedback + m.feedbackStep;
            m.gainA = m.gainA + m.gainAStep;
            m.gainB = m.gainB + m.gainBStep;
            const float xin = clip (m.drive * in[t]);
            w = (w + 1) & (kLength - 1);
            const float delay = clampf (m.delay, 2.0f, static_cast<float> (kLength - 3));
            const int d = SourceMath::FloorToInt (delay);
            const float f = 1.0f - (delay - static_cast<float> (d));
            float* tap = m.tap;
            tap[0] = cell (w - d - 2);
            tap[1] = cell (w - d - 1);
            tap[2] = cell (w - d);
            tap[3] = cell (w - d + 1);
            m.readOffset = d + 1;
            const float tm = tap[0], tD = tap[1], tW = tap[2], tV = tap[3];
            const float ag = (tD
                              + f * (((tW - tm * 0.33333334f) - tD * 0.5f) - tV * 0.16666667f
                                     + f * (((tm + tW) * 0.5f - tD) + f * ((tD - tW) * 0.5f + (tV - tm) * 0.16666667f))))
                             - m.dcL;
            m.dcL = m.dcL + cDC * ag;
            m.lowF = (1.0f - cD) * m.lowF + cD * ag;
            m.lowH = (1.0f - cD) * m.lowH + cD * m.lowF;
            const float ah = (1.0f - m.odd) * ag + m.odd * m.lowH;
            m.K = m.K + cL * ((m.gainA * m.E[2] + m.gainB * ah) - m.K);
            m.I = m.I + cL * (m.K - m.I);
            const float ae = (1.0f - m.low) * ah + m.low * m.I;
            m.J = m.J + cH * (ae - m.J);
            m.L = m.L + cH * ((ae - m.J) - m.L);
            out[t] = ((1.0f - m.high) * ae + m.high * ((ae - m.J) - m.L)) * gain;
            const float e = clip ((xin + analog2 * noiseAt (info->m_analogNoise1, t, N))
                                  + ((m.feedback + m.fmTerm * fmAt (fm, t, row)) + analog2 * noiseAt (info->m_analogNoise2, t, N)) * ah);
            cell (w) = e;
            m.E[2] = m.E[1];
            m.E[1] = m.E[0];
            m.E[0] = e;
        }
        m.writePos = w;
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

    static void svf (const SongInfo* info, Voice::SvfVars& m, int mode, const float* in, float* out, const float* fm, float gain,
                     int N, int v, int row)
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
            const float fmIn = fmAt (fm, t, row);
            const float g = SourceMath::RuntimeValue (std::min (0.2f, std::fabs (m.normFreq + m.k44 * (m.fmScale * fmIn + 0.01f * nB))));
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

    //------------------------------------------------------------------------------
    // Vector forms on the policy's vectors, for a whole group: lane j computes
    // what the per-voice code computes for voice g + j, operation for
    // operation (clamps as a maximum then a minimum, nothing fused).

    using vec = typename M::vec_float;
    static vec cv (float x) { return M::set1 (x); }
    static vec clampv (const vec& x, float lo, float hi) { return M::min (M::max (x, cv (lo)), cv (hi)); }
    static vec hv (const vec& z)
    {
        const vec c = clampv (z, -2.0f, 2.0f);
        return M::sub (c, M::mul (M::mul (c, M::abs (c)), cv (0.25f)));
    }
    static vec Pv (const vec& x)
    {
        const vec c = clampv (x, -12.0f, 12.0f);
        const vec c3 = M::mul (M::mul (c, c), c);
        return M::add (M::sub (c, M::mul (c3, cv (0.0069444445f))), M::mul (M::mul (c3, M::abs (c)), cv (0.00028935185f)));
    }
    static vec Qv (const vec& x, float c) { return M::sub (x, M::mul (M::mul (cv (c), M::mul (x, x)), cv (0.083333336f))); }
    static vec selectv (int mode, const vec& l, const vec& hp, const vec& b)
    {
        switch (mode)
        {
            case 0:
            case 1: return l;
            case 2:
            case 3: return hp;
            case 4:
            case 5: return b;
            case 6: return M::sub (l, hp);
            default: return M::add (l, hp);
        }
    }

    //------------------------------------------------------------------------------
    // The shaper's curves with a one-pole low-pass ("Diode" to "HalfRect")
    // and "SoftK" (drive's forms).

    static vec diodeV (const vec& u)
    {
        const vec v = clampv (u, -1.2f, 1.2f);
        const vec m = M::sub (M::abs (v), M::mul (cv (0.25f), M::mul (v, v)));
        return M::select (M::cmp_lt (M::zero(), v), m, M::neg (m));
    }

    static vec opAmpV (const vec& u, bool halfRect)
    {
        const vec L = M::mul (cv (20.1f), u);
        const vec high = M::mul (M::add (cv (19.0f), hv (M::sub (L, cv (19.0f)))), cv (0.049751244f));
        const float knee = halfRect ? 1.0f : 19.0f;
        const vec low = M::mul (M::add (cv (-knee), hv (M::add (L, cv (knee)))), cv (0.049751244f));
        const vec d = M::select (M::cmp_lt (cv (19.0f), L), high, M::select (M::cmp_lt (L, cv (-knee)), low, u));
        return halfRect ? d : clampv (d, -26.0f, 26.0f);
    }

    /** The drive stage of a group, every shaper curve (drive's forms). */
    static void ProcessBuffer_DrvVars (X* node, Voice* voices, int g, int s, int type, int inLine, int outLine, int N)
    {
        if (type >= 4 && type <= 7)
        {
            sectionsGroup (node, voices, g, s, type, inLine, outLine, N);
            return;
        }
        constexpr std::ptrdiff_t kVoiceBytes = sizeof (Voice);
        const std::ptrdiff_t laneBytes = static_cast<std::ptrdiff_t> (node->LineLength()) * static_cast<std::ptrdiff_t> (sizeof (float));
        Voice::DrvVars& sh = voices[g].shaper[s];
        const auto load = [] (float& f) { return M::gather (&f, kVoiceBytes); };
        const auto keep = [] (const vec& x, float& f) { M::scatter (x, &f, kVoiceBytes); };
        vec e = load (sh.drive), c = load (sh.lpCoef), st = load (sh.drift);
        const vec eStep = load (sh.driveStep), cStep = load (sh.lpCoefStep);
        const vec c0 = c;
        const vec k = M::div (cv (1.0f), M::add (e, cv (0.016367754f)));
        vec softLow = load (sh.softLow), softHigh = load (sh.softHigh);
        const float* in = node->Line (inLine);
        float* out = node->Line (outLine);
        for (int t = 0; t < N; ++t)
        {
            e = M::add (e, eStep);
            c = M::add (c, cStep);
            const vec x = M::gather (in + t, laneBytes);
            vec y;
            if (type == 8)
            {
                const vec z = M::mul (M::add (e, cv (0.016367754f)), x);
                const vec p = hv (z);
                softLow = M::add (softLow, M::mul (c0, M::sub (M::sub (z, p), softLow)));
                const vec q = M::add (p, softLow);
                const vec o = hv (q);
                softHigh = M::add (softHigh, M::mul (c0, M::sub (M::sub (q, o), softHigh)));
                y = M::mul (M::add (o, softHigh), k);
            }
            else
            {
                vec d;
                if (type == 0)
                    d = diodeV (M::mul (e, x));
                else if (type == 1)
                {
                    const vec u = M::mul (M::mul (cv (16.0f), e), x);
                    const vec v = M::mul (M::sub (M::abs (M::add (u, cv (6.6666665f))), M::abs (M::sub (u, cv (6.6666665f)))), cv (0.5f));
                    d = M::mul (M::mul (cv (0.0625f), v),
                                M::add (cv (1.0f), M::mul (M::mul (v, v), M::sub (M::mul (cv (0.0016875f), M::abs (v)), cv (0.0225f)))));
                }
                else
                    d = opAmpV (M::mul (e, x), type == 3);
                st = M::add (st, M::mul (c, M::sub (d, st)));
                y = st;
            }
            M::scatter (y, out + t, laneBytes);
        }
        keep (e, sh.drive);
        keep (c, sh.lpCoef);
        keep (st, sh.drift);
        keep (softLow, sh.softLow);
        keep (softHigh, sh.softHigh);
    }

    /** The "Svf" model (svf's form). */
    static void ProcessBuffer_SvfVars (const SongInfo* info, X* node, Voice* voices, int g, int s, int mode, int inLine, int outLine,
                          const float* fm, float gain, int row)
    {
        const int N = info->m_blockLength;
        constexpr std::ptrdiff_t kVoiceBytes = sizeof (Voice);
        const std::ptrdiff_t laneBytes = static_cast<std::ptrdiff_t> (node->LineLength()) * static_cast<std::ptrdiff_t> (sizeof (float));
        Voice::SvfVars& m = voices[g].svf[s];
        const auto load = [] (float& f) { return M::gather (&f, kVoiceBytes); };
        const auto keep = [] (const vec& x, float& f) { M::scatter (x, &f, kVoiceBytes); };
        alignas (64) float amounts[kLanes];
        for (int j = 0; j < kLanes; ++j)
            amounts[j] = 2.0f * noiseAmount (info, voices[g + j].m_voiceIndex);
        const vec amount = M::load (amounts);
        const vec k = cv (0.04f * (8.0f * info->m_smoothing[0]));
        const float* nzA = info->m_analogNoise1.Count() >= N ? info->m_analogNoise1.Data() : nullptr;
        const float* nzB = info->m_analogNoise2.Count() >= N ? info->m_analogNoise2.Data() : nullptr;
        const bool fourPole = ! (mode == 0 || mode == 2 || mode == 4);
        vec lA = load (m.drift[0]), lB = load (m.drift[1]), sA = load (m.drift[2]), sB = load (m.drift[3]);
        vec dA = load (m.driftSum[0]), dB = load (m.driftSum[1]);
        vec drive = load (m.drive), normFreq = load (m.normFreq);
        const vec driveStep = load (m.driveStep), normFreqStep = load (m.normFreqStep);
        const vec k44 = load (m.k44), fmScale = load (m.fmScale);
        const vec RA = load (m.damping), RB = load (m.dampingTerm);
        vec bandA = load (m.band[0]), bandB = load (m.band[1]), highA = load (m.high[0]), highB = load (m.high[1]);
        vec prevA = load (m.previous[0]), prevB = load (m.previous[1]), smoothed = load (m.smoothed);
        const vec outGain = cv (2.5f * gain);
        const float* in = node->Line (inLine);
        float* out = node->Line (outLine);
        const float* fmRow = fm != nullptr ? fm + g : nullptr;
        for (int t = 0; t < N; ++t)
        {
            const vec nA = nzA != nullptr ? M::mul (amount, cv (nzA[t])) : M::zero();
            const vec nB = nzB != nullptr ? M::mul (amount, cv (nzB[t])) : M::zero();
            drive = M::add (drive, driveStep);
            normFreq = M::add (normFreq, normFreqStep);
            const vec fmIn = fmRow != nullptr ? M::gather (fmRow + static_cast<long> (t) * row, sizeof (float)) : M::zero();
            const vec gv = M::min (M::abs (M::add (normFreq, M::mul (k44, M::add (M::mul (fmScale, fmIn), M::mul (cv (0.01f), nB))))),
                                   cv (0.2f));
            const vec F = M::mul (gv, M::sub (cv (6.2831855f), M::mul (cv (10.335426f), M::mul (gv, gv))));
            const vec E = M::mul (M::mul (F, F), cv (0.16666667f));

            vec x = M::sub (M::add (M::mul (M::mul (cv (0.4f), drive), M::gather (in + t, laneBytes)), nB), dA);
            dA = M::add (dA, M::mul (k, x));
            const vec FA = M::sub (F, M::mul (RA, E));
            lA = M::add (lA, M::mul (FA, bandA));
            highA = M::sub (M::sub (M::sub (x, lA), M::mul (M::sub (RA, M::mul (RA, E)), bandA)),
                            M::add (M::sub (sA, hv (M::add (sA, cv (0.05f)))), cv (0.05f)));
            sA = M::add (sA, M::mul (FA, Qv (Pv (M::add (highA, nB)), 0.5f)));
            bandA = Qv (Pv (M::add (sA, nA)), 0.48f);
            const vec yA = selectv (mode, lA, highA, sA);
            const vec zA = M::add (yA, M::mul (M::mul (cv (0.25f), FA), M::sub (prevA, yA)));
            prevA = yA;

            x = M::sub (M::add (smoothed, nA), dB);
            dB = M::add (dB, M::mul (k, x));
            const vec FB = M::sub (F, M::mul (RB, E));
            lB = M::add (lB, M::mul (FB, bandB));
            highB = M::sub (M::sub (M::sub (x, lB), M::mul (M::sub (RB, M::mul (RB, E)), bandB)),
                            M::add (M::sub (sB, hv (M::add (sB, cv (0.05f)))), cv (0.05f)));
            sB = M::add (sB, M::mul (FB, Qv (Pv (M::add (highB, nA)), 0.49f)));
            bandB = Qv (Pv (M::add (sB, nB)), 0.47f);
            const vec yB = selectv (mode, lB, highB, sB);
            const vec zB = M::add (yB, M::mul (M::mul (cv (0.25f), FB), M::sub (prevB, yB)));
            prevB = yB;
            smoothed = zA;

            M::scatter (M::mul (outGain, fourPole ? zB : zA), out + t, laneBytes);
        }
        keep (lA, m.drift[0]);
        keep (lB, m.drift[1]);
        keep (sA, m.drift[2]);
        keep (sB, m.drift[3]);
        keep (dA, m.driftSum[0]);
        keep (dB, m.driftSum[1]);
        keep (drive, m.drive);
        keep (normFreq, m.normFreq);
        keep (bandA, m.band[0]);
        keep (bandB, m.band[1]);
        keep (highA, m.high[0]);
        keep (highB, m.high[1]);
        keep (prevA, m.previous[0]);
        keep (prevB, m.previous[1]);
        keep (smoothed, m.smoothed);
    }

    //------------------------------------------------------------------------------
    // The other models and the shaper's filter sections on the policy's
    // vectors, for a whole group (same rule: lane j computes what the per-voice
    // code computes for voice g + j, operation for operation; products and
    // sums in the same order, minima and maxima with the operands in the
    // order that picks the same value, floors independent of the rounding
    // mode). The per-block set-up of each lane runs first, voice by voice.

    /** floor(x) whatever the rounding mode: the converted integer, one less
        where it lies above x; x itself from 2^23 on (already whole). */
    static vec floorv (const vec& x)
    {
        const vec t = M::to_float (M::to_int (x));
        const vec f = M::select (M::cmp_lt (x, t), M::sub (t, cv (1.0f)), t);
        return M::select (M::cmp_lt (M::abs (x), cv (8388608.0f)), f, x);
    }

    /** Exp2Cubic on every lane. */
    static vec exp2CubicV (const vec& in)
    {
        const vec x = clampv (in, -126.0f, 126.0f);
        const vec n = floorv (x);
        const vec f = M::sub (x, n);
        const vec p = M::add (M::mul (M::add (M::mul (M::add (M::mul (cv (0.079440236f), f), cv (0.22449434f)), f), cv (0.69606566f)), f),
                              cv (1.0f));
        return M::mul (p, M::as_float (M::template shl<23> (M::add_int (M::to_int (n), M::set1_int (127)))));
    }
    /** Exp2Quartic on every lane. */
    static vec exp2QuarticV (const vec& in)
    {
        const vec x = clampv (in, -126.0f, 126.0f);
        const vec n = floorv (x);
        const vec f = M::sub (x, n);
        const vec p = M::add (
            M::mul (M::add (M::mul (M::add (M::mul (M::add (M::mul (cv (0.013534167f), f), cv (0.052011464f)), f), cv (0.24144275f)), f),
                            cv (0.69300383f)),
                    f),
            cv (1.0000026f));
        return M::mul (p, M::as_float (M::template shl<23> (M::add_int (M::to_int (n), M::set1_int (127)))));
    }
    static vec onePoleV (const vec& g) { return M::sub (cv (1.0f), exp2QuarticV (M::mul (cv (-9.06472f), g))); }
    static vec onePoleCubicV (const vec& g) { return M::sub (cv (1.0f), exp2CubicV (M::mul (cv (-9.06472f), g))); }
    /** The ladder's gain and compensation polynomials of g0. */
    static vec ladderGain (const vec& g0)
    {
        return M::mul (g0, M::add (cv (0.991549f), M::mul (g0, M::add (cv (0.111105f), M::mul (g0, M::add (cv (-0.131474f), M::mul (cv (0.393442f), g0)))))));
    }
    static vec ladderComp (const vec& g0)
    {
        return M::add (cv (1.00175f), M::mul (g0, M::add (cv (-0.0635353f), M::mul (g0, M::sub (cv (-0.0408209f), M::mul (cv (0.22f), g0))))));
    }

    /** The lanes' analog-noise amounts, times `scale`. */
    static vec amountsV (const SongInfo* info, const Voice* voices, int g, float scale)
    {
        alignas (64) float amounts[kLanes];
        for (int j = 0; j < kLanes; ++j)
            amounts[j] = scale * noiseAmount (info, voices[g + j].m_voiceIndex);
        return M::load (amounts);
    }
    /** Noise sample t of a sequence, times the lanes' amounts (0 times them without the sequence). */
    static vec noiseV (const vec& amount, const VFoundation::VArray1<float>& sequence, int t, int N)
    {
        return M::mul (amount, cv (noiseAt (sequence, t, N)));
    }
    static vec fmV (const float* fmRow, int t, int row)
    {
        return fmRow != nullptr ? M::gather (fmRow + static_cast<long> (t) * row, sizeof (float)) : cv (0.0f);
    }
    static std::ptrdiff_t laneBytesOf (X* node)
    {
        return static_cast<std::ptrdiff_t> (node->LineLength()) * static_cast<std::ptrdiff_t> (sizeof (float));
    }
    static vec loadv (const float& f) { return M::gather (&f, sizeof (Voice)); }
    static void keepv (const vec& x, float& f) { M::scatter (x, &f, sizeof (Voice)); }

    static vec S8v (const vec& x)
    {
        const vec c = clampv (x, -8.0f, 8.0f);
        const vec c3 = M::mul (M::mul (c, c), c);
        return M::add (M::sub (c, M::mul (c3, cv (0.015625f))), M::mul (M::mul (c3, M::abs (c)), cv (0.0009765625f)));
    }
    static vec A8v (const vec& x, float c) { return M::sub (x, M::mul (M::mul (cv (c), M::mul (x, x)), cv (0.125f))); }

    /** "Mgf" and "MgX" (ladder's form). */
    static void ProcessBuffer_MgfVars (const SongInfo* info, X* node, Voice* voices, int g, int s, bool mgx, int inLine, int outLine,
                             const float* fm, float gain, int row)
    {
        const int N = info->m_blockLength;
        const std::ptrdiff_t laneBytes = laneBytesOf (node);
        Voice::MgfVars& m = voices[g].ladder[s];
        const vec a = amountsV (info, voices, g, 1.0f);
        const vec inScale = cv (mgx ? 0.25f : 1.0f), outScale = cv (mgx ? 4.0f : 0.9f);
        const vec dcCoef = cv (8.0f * info->m_smoothing[0]);
        vec w[5], y[4], p[5];
        for (int j = 0; j < 5; ++j)
        {
            w[j] = M::mul (cv (gain), loadv (m.taps[j]));
            p[j] = loadv (m.previous[j]);
        }
        for (int k = 0; k < 4; ++k)
            y[k] = loadv (m.drift[k]);
        vec d = loadv (m.driftSum[0]), gainV = loadv (m.gain), normFreq = loadv (m.normFreq);
        const vec gainStep = loadv (m.gainStep), normFreqStep = loadv (m.normFreqStep);
        const vec fmGain = M::mul (loadv (m.k44), loadv (m.fmScale)), feedback = loadv (m.feedback);
        const float even[4] = { 0.23f, 0.33f, 0.19f, 0.38f };
        const float* in = node->Line (inLine);
        float* out = node->Line (outLine);
        const float* fmRow = fm != nullptr ? fm + g : nullptr;
        for (int t = 0; t < N; ++t)
        {
            const vec nA = noiseV (a, info->m_analogNoise1, t, N);
            const vec nB = noiseV (a, info->m_analogNoise2, t, N);
            gainV = M::add (gainV, gainStep);
            normFreq = M::add (normFreq, normFreqStep);
            const vec g0 = onePoleV (clampv (M::add (normFreq, M::mul (fmGain, fmV (fmRow, t, row))), 0.0f, 0.2f));
            const vec G1 = ladderGain (g0);
            const vec Kc = ladderComp (g0);
            const vec x = M::sub (M::mul (M::mul (gainV, inScale), M::gather (in + t, laneBytes)), d);
            d = M::add (d, M::mul (dcCoef, x));
            vec f = p[4];
            if (mgx)
            {
                const vec q = M::add (p[4], cv (0.1f));
                const vec z = M::add (M::mul (cv (10.0f), q), M::select (M::cmp_lt (q, cv (0.0f)), cv (-1.0f), cv (1.0f)));
                f = M::mul (cv (0.1f), M::sub (M::mul (cv (0.65f), M::sub (z, M::div (cv (1.0f), M::mul (M::mul (z, z), z)))), cv (0.1f)));
            }
            vec st[5];
            st[0] = A8v (S8v (M::sub (x, M::mul (M::mul (feedback, Kc), f))), 0.05f);
            const vec noise[4] = { nB, nA, nB, nA };
            for (int k = 0; k < 4; ++k)
            {
                y[k] = M::add (M::add (y[k], M::mul (G1, M::sub (M::add (M::mul (cv (0.74f), st[k]), M::mul (cv (0.26f), p[k])), p[k + 1]))),
                               M::mul (G1, noise[k]));
                st[k + 1] = A8v (S8v (y[k]), even[k]);
            }
            for (int k = 0; k < 5; ++k)
                p[k] = st[k];
            const vec mix = M::add (M::add (M::add (M::add (M::mul (w[0], st[0]), M::mul (w[1], st[1])), M::mul (w[2], st[2])), M::mul (w[3], st[3])),
                                    M::mul (w[4], st[4]));
            M::scatter (M::mul (outScale, mix), out + t, laneBytes);
        }
        for (int k = 0; k < 4; ++k)
            keepv (y[k], m.drift[k]);
        for (int k = 0; k < 5; ++k)
            keepv (p[k], m.previous[k]);
        keepv (d, m.driftSum[0]);
        keepv (gainV, m.gain);
        keepv (normFreq, m.normFreq);
    }

    static vec satQv (const vec& y) { return M::sub (y, M::mul (M::mul (y, M::abs (y)), cv (0.25f))); }
    static vec clipAv (const vec& y) { return satQv (clampv (y, -1.2f, 1.2f)); }
    static vec shapeBv (const vec& z)
    {
        const vec c = clampv (M::mul (cv (16.0f), z), -6.6666665f, 6.6666665f);
        return M::mul (M::mul (c, M::add (cv (1.0f), M::mul (M::mul (c, c), M::sub (M::mul (cv (0.0016875f), M::abs (c)), cv (0.0225f))))),
                       cv (0.0625f));
    }
    static vec stepEv (const vec& e) { return M::mul (cv (8.0f), satQv (clampv (M::mul (cv (0.125f), e), -2.0f, 2.0f))); }

    /** "Fat" (fat's form; its per-block set-up and first-sample start lane by lane). */
    static void ProcessBuffer_FatVars (const SongInfo* info, X* node, Voice* voices, int g, int s, int mode, bool initialize, int inLine,
                          int outLine, const float* fm, float gain, int row)
    {
        static const float prc[8][6] = {
            { 1, 0, 0, 1, 1, 0 },  { 1, 0, 0, 1, 0, 1 }, { 0, -1, 1, 1, 1, 0 }, { 0, -1, 1, 1, 0, 1 },
            { 1, -1, 0, 1, 1, 0 }, { 1, -1, 0, 1, 0, 1 }, { 1, 0, 1, 1, 0, 1 },  { 1, -1, 1, 1, 0, 1 },
        };
        const int N = info->m_blockLength;
        const std::ptrdiff_t laneBytes = laneBytesOf (node);
        for (int j = 0; j < kLanes; ++j)
        {
            Voice::FatVars& f = voices[g + j].fat[s];
            const float c = f.coef;
            const float target = std::min (1.0f, c + (c * c) * (0.5f + c * (0.333f + 0.25f * c)));
            if (! info->m_cellContinues)
                f.loopGainStep = (target - f.loopGainLimit) * info->m_inverseWholeBlockLength;
            if (initialize && N > 0)
            {
                const float x0 = 0.15f * f.drive * node->Line (inLine, j)[0];
                f.A1 = f.B1 = f.R1 = f.A2 = f.B2 = f.R2 = x0;
            }
        }
        const float* mix = prc[std::min (7, std::max (0, mode))];
        const vec inA = cv (mix[0]), inB = cv (mix[1]), mixIn = cv (mix[2]), mixOut = cv (mix[3]), outA = cv (mix[4]), outB = cv (mix[5]);
        Voice::FatVars& m = voices[g].fat[s];
        const vec gcStep = loadv (m.loopGainStep), k = loadv (m.resonance);
        const vec wNow = M::min (M::mul (k, cv (0.25f)), cv (1.0f)), wPrev = M::sub (cv (1.0f), wNow);
        const vec analog2 = amountsV (info, voices, g, 2.0f);
        const vec fmScale = loadv (m.fmScale), k44 = loadv (m.k44), driveStep = loadv (m.driveStep);
        vec drive = loadv (m.drive), limit = loadv (m.loopGainLimit), dc = loadv (m.dc);
        vec A1 = loadv (m.A1), B1 = loadv (m.B1), R1 = loadv (m.R1), A2 = loadv (m.A2), B2 = loadv (m.B2), R2 = loadv (m.R2);
        const vec outGain = cv (6.5f * gain);
        const float* in = node->Line (inLine);
        float* out = node->Line (outLine);
        const float* fmRow = fm != nullptr ? fm + g : nullptr;
        for (int t = 0; t < N; ++t)
        {
            drive = M::add (drive, driveStep);
            const vec x = M::mul (M::mul (cv (0.15f), drive), M::gather (in + t, laneBytes));
            const vec r1 = clipAv (B1), r2 = clipAv (B2);
            const vec a = shapeBv (M::add (M::mul (mixIn, x), M::mul (mixOut, r1)));
            const vec b = shapeBv (M::add (M::mul (mixOut, r2), M::mul (mixIn, a)));
            const vec y = M::sub (M::add (M::mul (outA, a), M::mul (outB, b)), dc);
            M::scatter (M::mul (outGain, y), out + t, laneBytes);
            limit = M::add (limit, gcStep);
            const vec gi = clampv (M::add (limit, M::mul (M::add (M::mul (fmScale, fmV (fmRow, t, row)), noiseV (analog2, info->m_analogNoise1, t, N)), k44)),
                                   0.0f, 1.0f);
            A1 = M::add (A1, M::mul (gi, stepEv (M::sub (M::sub (M::mul (inA, x), M::mul (k, M::add (M::mul (wNow, r1), M::mul (wPrev, R1)))), A1))));
            B1 = M::add (B1, M::mul (gi, stepEv (M::sub (M::add (M::add (M::mul (k, r1), M::mul (inB, x)), A1), B1))));
            A2 = M::add (A2, M::mul (gi, stepEv (M::sub (M::sub (M::mul (inA, a), M::mul (k, M::add (M::mul (wNow, r2), M::mul (wPrev, R2)))), A2))));
            B2 = M::add (B2, M::mul (gi, stepEv (M::sub (M::add (M::add (M::mul (k, r2), M::mul (inB, a)), A2), B2))));
            dc = M::add (dc, M::mul (cv (0.0001f), y));
            R1 = r1;
            R2 = r2;
        }
        keepv (drive, m.drive);
        keepv (limit, m.loopGainLimit);
        keepv (dc, m.dc);
        keepv (A1, m.A1);
        keepv (B1, m.B1);
        keepv (R1, m.R1);
        keepv (A2, m.A2);
        keepv (B2, m.B2);
        keepv (R2, m.R2);
    }

    static vec sat12v (const vec& v)
    {
        const vec w = clampv (v, -12.0f, 12.0f);
        return M::add (w, M::mul (M::mul (M::mul (w, w), w), M::sub (M::mul (cv (0.00028935185f), M::abs (w)), cv (0.0069444445f))));
    }
    static vec softv (const vec& z)
    {
        const vec q = M::mul (cv (0.4f), z);
        return M::sub (z, M::mul (M::mul (q, q), q));
    }

    /** "Jpt" (jpt's form; the cell's steps lane by lane first). */
    static void ProcessBuffer_JptVars (const SongInfo* info, X* node, Voice* voices, int g, int s, int mode, int inLine, int outLine,
                          const float* fm, float gain, int row)
    {
        const int N = info->m_blockLength;
        const std::ptrdiff_t laneBytes = laneBytesOf (node);
        const float ramp = info->m_inverseWholeBlockLength;
        if (! info->m_cellContinues)
            for (int j = 0; j < kLanes; ++j)
            {
                Voice::JptVars& f = voices[g + j].jpt[s];
                f.FStep = (f.normFreq - f.F) * ramp;
                f.GrStep = (clampf (4.03f * f.resonance, 0.0f, 32.0f) - f.Gr) * ramp;
                for (int i = 0; i < 5; ++i)
                    f.TStep[i] = (2.0f * X::ladder_tap_mix_coeffs[std::min (7, std::max (0, mode))][i] - f.T[i]) * 0.1f * ramp;
            }
        Voice::JptVars& m = voices[g].jpt[s];
        const vec dF = loadv (m.FStep), dG = loadv (m.GrStep), driveStep = loadv (m.driveStep);
        vec dT[5], T[5], S[4];
        for (int i = 0; i < 5; ++i)
        {
            dT[i] = loadv (m.TStep[i]);
            T[i] = loadv (m.T[i]);
        }
        for (int i = 0; i < 4; ++i)
            S[i] = loadv (m.S[i]);
        vec F = loadv (m.F), Gr = loadv (m.Gr), drive = loadv (m.drive);
        vec J = loadv (m.J), Mv = loadv (m.M), P = loadv (m.P), O = loadv (m.O), E = loadv (m.E);
        const vec a = amountsV (info, voices, g, 1.0f);
        const float rate = 44100.0f * info->m_inverseInternalSampleRate;
        const vec noiseRate = cv (0.25f * rate);
        const vec fmRate = M::mul (loadv (m.fmScale), cv (rate));
        const vec X2 = cv (info->m_smoothing[0]);
        const vec outGain = cv (3.0f * gain);
        const float q[4] = { 0.041666668f, 0.039166667f, 0.041666668f, 0.040833335f };
        const float* in = node->Line (inLine);
        float* out = node->Line (outLine);
        const float* fmRow = fm != nullptr ? fm + g : nullptr;
        for (int t = 0; t < N; ++t)
        {
            F = M::add (F, dF);
            Gr = M::add (Gr, dG);
            drive = M::add (drive, driveStep);
            const vec nA = noiseV (a, info->m_analogNoise1, t, N);
            const vec nB = noiseV (a, info->m_analogNoise2, t, N);
            const vec fc = clampv (M::add (M::add (F, M::mul (noiseRate, nB)), M::mul (fmRate, fmV (fmRow, t, row))), 0.0f, 0.2f);
            const vec g0 = onePoleCubicV (fc);
            const vec gg = ladderGain (g0);
            const vec comp = ladderComp (g0);
            const vec x = M::sub (M::mul (M::mul (cv (0.25f), drive), M::add (M::gather (in + t, laneBytes), nB)), Mv);
            const vec fb = softv (softv (clampv (M::mul (M::mul (S[3], Gr), comp), -2.281f, 2.281f)));
            const vec Jn = M::sub (x, fb);
            vec Sn[4];
            const vec noise[4] = { nA, nB, nA, nB };
            vec before = J, now = Jn;
            for (int k = 0; k < 4; ++k)
            {
                const vec sv = sat12v (M::sub (M::add (M::add (noise[k], M::mul (cv (0.26f), before)), M::mul (cv (0.74f), now)), S[k]));
                Sn[k] = M::add (S[k], M::mul (gg, M::sub (sv, M::mul (cv (q[k]), M::mul (sv, sv)))));
                before = S[k];
                now = Sn[k];
            }
            const vec y = M::sub (M::add (M::add (M::add (M::add (M::mul (T[0], Jn), M::mul (T[1], Sn[0])), M::mul (T[2], Sn[1])), M::mul (T[3], Sn[2])),
                                          M::mul (T[4], Sn[3])),
                                  P);
            O = M::mul (cv (0.999f), O);
            O = M::add (O, M::mul (M::sub (M::max (O, M::abs (M::mul (cv (1.1f), y))), O), cv (0.001f)));
            const vec z = clampv (M::div (M::mul (cv (0.5f), y), M::max (O, cv (1.0f))), -2.0f, 2.0f);
            const vec w = M::mul (cv (2.0f), satQv (z));
            M::scatter (M::mul (outGain, M::sub (w, E)), out + t, laneBytes);
            P = M::add (P, M::mul (X2, y));
            Mv = M::add (Mv, M::mul (X2, x));
            E = M::add (E, M::mul (X2, M::sub (w, E)));
            for (int i = 0; i < 5; ++i)
                T[i] = M::add (T[i], dT[i]);
            J = Jn;
            for (int k = 0; k < 4; ++k)
                S[k] = Sn[k];
        }
        for (int i = 0; i < 5; ++i)
            keepv (T[i], m.T[i]);
        for (int i = 0; i < 4; ++i)
            keepv (S[i], m.S[i]);
        keepv (F, m.F);
        keepv (Gr, m.Gr);
        keepv (drive, m.drive);
        keepv (J, m.J);
        keepv (Mv, m.M);
        keepv (P, m.P);
        keepv (O, m.O);
        keepv (E, m.E);
    }

    static vec clipv (const vec& z) { return softv (softv (clampv (z, -2.281f, 2.281f))); }

    /** "Comb" (comb's form): the delay line's four taps are read lane by
        lane (each lane's own delay), everything else on the vectors; the
        group writes at its first voice's position, as the voices do. */
    static void ProcessBuffer_CombVars (const SongInfo* info, X* node, Voice* voices, int g, int s, std::int32_t start, int inLine, int outLine,
                           const float* fm, float gain, int row)
    {
        constexpr int kLength = X::kCombLineLength;
        const int N = info->m_blockLength;
        const std::ptrdiff_t laneBytes = laneBytesOf (node);
        float* memory = node->DelayMemory (s);
        Voice::CombVars& m = voices[g].comb[s];
        vec delay = loadv (m.delay), feedback = loadv (m.feedback), gainA = loadv (m.gainA), gainB = loadv (m.gainB);
        const vec delayStep = loadv (m.delayStep), feedbackStep = loadv (m.feedbackStep);
        const vec gainAStep = loadv (m.gainAStep), gainBStep = loadv (m.gainBStep);
        const vec Pinv = M::div (cv (1.0f), M::max (cv (0.00001f), delay));
        const vec cDC = M::min (cv (0.7f), M::mul (cv (0.25f), Pinv)), cD = M::min (cv (0.7f), M::mul (cv (32.0f), Pinv));
        const vec cL = M::min (cv (0.7f), M::mul (cv (16.0f), Pinv)), cH = M::min (cv (0.7f), M::mul (cv (4.0f), Pinv));
        const vec cDk = M::sub (cv (1.0f), cD);
        const vec analog2 = amountsV (info, voices, g, 2.0f);
        const vec drive = loadv (m.drive), fmTerm = loadv (m.fmTerm);
        const vec odd = loadv (m.odd), low = loadv (m.low), high = loadv (m.high);
        const vec oddK = M::sub (cv (1.0f), odd), lowK = M::sub (cv (1.0f), low), highK = M::sub (cv (1.0f), high);
        vec dcL = loadv (m.dcL), lowF = loadv (m.lowF), lowH = loadv (m.lowH), K = loadv (m.K), I = loadv (m.I);
        vec J = loadv (m.J), L = loadv (m.L), E0 = loadv (m.E[0]), E1 = loadv (m.E[1]), E2 = loadv (m.E[2]);
        const vec outGain = cv (gain);
        const float* in = node->Line (inLine);
        float* out = node->Line (outLine);
        const float* fmRow = fm != nullptr ? fm + g : nullptr;
        alignas (64) std::int32_t whole[kLanes];
        alignas (64) float taps[4][kLanes];
        int w = start;
        for (int t = 0; t < N; ++t)
        {
            delay = M::add (delay, delayStep);
            feedback = M::add (feedback, feedbackStep);
            gainA = M::add (gainA, gainAStep);
            gainB = M::add (gainB, gainBStep);
            const vec xin = clipv (M::mul (drive, M::gather (in + t, laneBytes)));
            w = (w + 1) & (kLength - 1);
            const vec held = clampv (delay, 2.0f, static_cast<float> (kLength - 3));
            const vec n = floorv (held);
            const vec f = M::sub (cv (1.0f), M::sub (held, n));
            M::store_int (whole, M::to_int (n));
            for (int j = 0; j < kLanes; ++j)
            {
                const float* lane = memory + g + j;
                const int at = w - whole[j];
                for (int k = 0; k < 4; ++k)
                    taps[k][j] = lane[static_cast<long> ((at - 2 + k) & (kLength - 1)) * row];
            }
            const vec tm = M::load (taps[0]), tD = M::load (taps[1]), tW = M::load (taps[2]), tV = M::load (taps[3]);
            const vec inner = M::add (M::sub (M::mul (cv (0.5f), M::add (tm, tW)), tD),
                                      M::mul (f, M::add (M::mul (M::sub (tD, tW), cv (0.5f)), M::mul (M::sub (tV, tm), cv (0.16666667f)))));
            const vec ag = M::sub (M::add (tD, M::mul (f, M::add (M::sub (M::sub (M::sub (tW, M::mul (tm, cv (0.33333334f))), M::mul (tD, cv (0.5f))),
                                                                          M::mul (tV, cv (0.16666667f))),
                                                                   M::mul (f, inner)))),
                                   dcL);
            dcL = M::add (dcL, M::mul (cDC, ag));
            lowF = M::add (M::mul (cDk, lowF), M::mul (cD, ag));
            lowH = M::add (M::mul (cDk, lowH), M::mul (cD, lowF));
            const vec ah = M::add (M::mul (oddK, ag), M::mul (odd, lowH));
            K = M::add (K, M::mul (cL, M::sub (M::add (M::mul (gainA, E2), M::mul (gainB, ah)), K)));
            I = M::add (I, M::mul (cL, M::sub (K, I)));
            const vec ae = M::add (M::mul (lowK, ah), M::mul (low, I));
            J = M::add (J, M::mul (cH, M::sub (ae, J)));
            L = M::add (L, M::mul (cH, M::sub (M::sub (ae, J), L)));
            M::scatter (M::mul (M::add (M::mul (highK, ae), M::mul (high, M::sub (M::sub (ae, J), L))), outGain), out + t, laneBytes);
            const vec e = clipv (M::add (M::add (xin, noiseV (analog2, info->m_analogNoise1, t, N)),
                                         M::mul (M::add (M::add (feedback, M::mul (fmTerm, fmV (fmRow, t, row))), noiseV (analog2, info->m_analogNoise2, t, N)),
                                                 ah)));
            M::scatter (e, memory + static_cast<long> (w) * row + g, sizeof (float));
            E2 = E1;
            E1 = E0;
            E0 = e;
        }
        for (int j = 0; N > 0 && j < kLanes; ++j)
        {
            Voice::CombVars& c = voices[g + j].comb[s];
            for (int k = 0; k < 4; ++k)
                c.tap[k] = taps[k][j];
            c.readOffset = whole[j] + 1;
        }
        for (int j = 0; j < kLanes; ++j)
            voices[g + j].comb[s].writePos = w;
        keepv (delay, m.delay);
        keepv (feedback, m.feedback);
        keepv (gainA, m.gainA);
        keepv (gainB, m.gainB);
        keepv (dcL, m.dcL);
        keepv (lowF, m.lowF);
        keepv (lowH, m.lowH);
        keepv (K, m.K);
        keepv (I, m.I);
        keepv (J, m.J);
        keepv (L, m.L);
        keepv (E0, m.E[0]);
        keepv (E1, m.E[1]);
        keepv (E2, m.E[2]);
    }

    /** A filter section of the shaper on the policy's vectors (bandStep's
        form: the same sums, fused where the policy fuses). */
    struct BandV
    {
        BandV (VFilterEQCommonSingle& band, bool withGain)
            : c0 (withGain ? M::mul (loadv (band.comp), loadv (band.b0)) : loadv (band.b0)),
              c1 (withGain ? M::mul (loadv (band.comp), loadv (band.b1)) : loadv (band.b1)),
              c2 (withGain ? M::mul (loadv (band.comp), loadv (band.b2)) : loadv (band.b2)),
              a1 (loadv (band.a1)), a2 (loadv (band.a2)), x1 (loadv (band.x1L)), x2 (loadv (band.x2L)), y1 (loadv (band.y1L)),
              y2 (loadv (band.y2L))
        {
        }
        vec step (const vec& x)
        {
            const vec fwd = M::madd (c2, x2, M::madd (c1, x1, M::mul (c0, x)));
            const vec back = M::madd (a2, y2, M::mul (a1, y1));
            const vec y = M::sub (fwd, back);
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
        void keep (VFilterEQCommonSingle& band) const
        {
            keepv (x1, band.x1L);
            keepv (x2, band.x2L);
            keepv (y1, band.y1L);
            keepv (y2, band.y2L);
        }
        vec c0, c1, c2, a1, a2, x1, x2, y1, y2;
    };

    /** The shaper's curves with filter sections ("DiodK" to "FoldSK"; drive's forms). */
    static void sectionsGroup (X* node, Voice* voices, int g, int s, int type, int inLine, int outLine, int N)
    {
        const std::ptrdiff_t laneBytes = laneBytesOf (node);
        Voice::DrvVars& sh = voices[g].shaper[s];
        vec e = loadv (sh.drive), c = loadv (sh.lpCoef);
        const vec eStep = loadv (sh.driveStep), cStep = loadv (sh.lpCoefStep);
        BandV shelf (sh.highShelf, true), split (sh.lowPass, false);
        const float* in = node->Line (inLine);
        float* out = node->Line (outLine);
        for (int t = 0; t < N; ++t)
        {
            e = M::add (e, eStep);
            c = M::add (c, cStep);
            const vec x = M::gather (in + t, laneBytes);
            vec y;
            if (type == 4)
                y = shelf.step (diodeV (M::mul (e, x)));
            else if (type == 5)
                y = shelf.step (opAmpV (M::mul (e, x), true));
            else
            {
                const vec l = split.step (x);
                const vec el = M::mul (e, l);
                const vec w = M::sub (el, M::mul (cv (4.0f), M::add (floorv (M::mul (M::sub (el, cv (2.0f)), cv (0.25f))), cv (1.0f))));
                const vec folded = M::sub (w, M::mul (cv (2.0f), M::add (M::max (M::sub (w, cv (1.0f)), cv (0.0f)), M::min (M::add (w, cv (1.0f)), cv (0.0f)))));
                vec f = folded;
                if (type == 7)
                {
                    const vec q = M::mul (cv (0.58f), folded);
                    f = M::mul (cv (2.6f), M::sub (q, M::mul (M::mul (q, q), q)));
                }
                y = shelf.step (M::add (M::sub (x, l), f));
            }
            M::scatter (y, out + t, laneBytes);
        }
        keepv (e, sh.drive);
        keepv (c, sh.lpCoef);
        shelf.keep (sh.highShelf);
        split.keep (sh.lowPass);
    }

    //==============================================================================
    // Output stage

    /** The eight gains' targets of voice v: slot 1 to outputs 1 to 4, then slot 2. */
    static void outputTargets (X* node, int v, float* target)
    {
        const auto value = [node, v] (int input) { return node->VoiceValue (input, v); };
        const float s = clampf (value (X::kSpread), -1.0f, 1.0f) * 0.5f + 0.5f;
        const float r1 = value (X::kM1Route), r2 = value (X::kM2Route);
        const float t[8] = { s * (1.0f - r1), (1.0f - s) * (1.0f - r1), s * r1, (1.0f - s) * r1,
                             (1.0f - s) * (1.0f - r2), s * (1.0f - r2), (1.0f - s) * r2, s * r2 };
        std::copy_n (t, 8, target);
    }

    /** The output stage of a group on the policy's vectors: lane j computes
        what outputStage computes for voice g + j, operation for operation. */
    static void outputGroup (const SongInfo* info, X* node, Voice* voices, int g, float* const* outs)
    {
        using vec = typename M::vec_float;
        const int N = info->m_blockLength;
        const float ramp = info->m_inverseWholeBlockLength;
        alignas (64) float lane[12][kLanes];
        for (int j = 0; j < kLanes; ++j)
        {
            const int v = voices[g + j].m_voiceIndex;
            float target[8];
            outputTargets (node, v, target);
            for (int i = 0; i < 8; ++i)
            {
                if (! info->m_cellContinues)
                    voices[g + j].outputStep[i] = (target[i] - voices[g + j].outputGain[i]) * ramp;
                lane[i][j] = voices[g + j].outputStep[i];
            }
            lane[8][j] = node->VoiceValue (X::kM1Dry, v);
            lane[9][j] = node->VoiceValue (X::kM1Wet, v);
            lane[10][j] = node->VoiceValue (X::kM2Dry, v);
            lane[11][j] = node->VoiceValue (X::kM2Wet, v);
        }
        constexpr std::ptrdiff_t kVoiceBytes = sizeof (Voice);
        vec step[8], gain[8];
        for (int i = 0; i < 8; ++i)
        {
            step[i] = M::load (lane[i]);
            gain[i] = M::gather (&voices[g].outputGain[i], kVoiceBytes);
        }
        const vec dry1 = M::load (lane[8]), wet1 = M::load (lane[9]);
        const vec dry2 = M::load (lane[10]), wet2 = M::load (lane[11]);
        const vec c = M::set1 (info->m_smoothing[0]);
        vec D1 = M::gather (&voices[g].outputDC[0], kVoiceBytes);
        vec D2 = M::gather (&voices[g].outputDC[1], kVoiceBytes);
        const std::ptrdiff_t laneBytes = static_cast<std::ptrdiff_t> (node->LineLength()) * static_cast<std::ptrdiff_t> (sizeof (float));
        const float* in1 = node->Line (0);
        const float* in2 = node->Line (1);
        const float* out1 = node->Line (2);
        const float* out2 = node->Line (3);
        for (int t = 0; t < N; ++t)
        {
            for (int i = 0; i < 8; ++i)
                gain[i] = M::add (gain[i], step[i]);
            const vec a = M::sub (M::add (M::mul (dry1, M::gather (in1 + t, laneBytes)), M::mul (wet1, M::gather (out1 + t, laneBytes))), D1);
            D1 = M::add (D1, M::mul (c, a));
            const vec b = M::sub (M::add (M::mul (dry2, M::gather (in2 + t, laneBytes)), M::mul (wet2, M::gather (out2 + t, laneBytes))), D2);
            D2 = M::add (D2, M::mul (c, b));
            const long at = static_cast<long> (t) * kRow + g;
            for (int o = 0; o < 4; ++o)
                M::store (outs[o] + at, M::add (M::mul (gain[o], a), M::mul (gain[o + 4], b)));
        }
        for (int i = 0; i < 8; ++i)
            M::scatter (gain[i], &voices[g].outputGain[i], kVoiceBytes);
        M::scatter (D1, &voices[g].outputDC[0], kVoiceBytes);
        M::scatter (D2, &voices[g].outputDC[1], kVoiceBytes);
    }

    /** The output stage of one voice, lane `lane` of its group's lines. */
    static void outputStage (const SongInfo* info, X* node, Voice& voice, int lane, float* const* outs, int row)
    {
        const int v = voice.m_voiceIndex;
        const int N = info->m_blockLength;
        const float* in1 = node->Line (0, lane);
        const float* in2 = node->Line (1, lane);
        const float* out1 = node->Line (2, lane);
        const float* out2 = node->Line (3, lane);
        const auto value = [node, v] (int input) { return node->VoiceValue (input, v); };
        const float wet1 = value (X::kM1Wet), dry1 = value (X::kM1Dry);
        const float wet2 = value (X::kM2Wet), dry2 = value (X::kM2Dry);
        float target[8];
        outputTargets (node, v, target);
        const float ramp = info->m_inverseWholeBlockLength;
        float step[8];
        float* gains = voice.outputGain;
        for (int i = 0; i < 8; ++i)
        {
            if (! info->m_cellContinues)
                voice.outputStep[i] = (target[i] - gains[i]) * ramp;
            step[i] = voice.outputStep[i];
        }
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
            const long at = static_cast<long> (t) * row + v;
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
