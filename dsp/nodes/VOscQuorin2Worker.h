#pragma once

// The sample worker of VOscQuorin2, written once over the gather record
// G = IOGather_VDSP<M, VOscQuorin2, RowLanes> and compiled per processor
// level: include only from a level translation unit.
//
// Per group of M::kLanes voices: the group's power, pink and sine switches
// from its first voice, each voice's block set-up, then the voice's block,
// sample by sample. Each oscillator's naive waveform is written five rows
// ahead into its scratch line and every discontinuity (wrap, segment change,
// sync) adds band-limited step and slope corrections into the eight rows
// after the sample; nine rows carry over to the next block. The voices of a
// group run side by side on the policy's vectors (the phases, the events
// and the block's set-up and end lane by lane; see runGroup), or one after
// another where the buffers are not on the policy's alignment, with the same
// operations in both forms and at every level (nothing is fused, phases and
// crossing times in double precision), so every level gives the same bits.
// A block longer than the scratch line is run in pieces, the carried rows
// passed from piece to piece.

#include "dsp/framework/SongInfo.h"
#include "dsp/nodes/VOscQuorin2.h"
#include "dsp/nodes/VSourceMath.h"
#include "dsp/support/VBLStep.h"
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
struct QuorinOscWorker
{
    using X = VOscQuorin2;
    using Voice = X::Voice;
    using M = typename G::Mathops;
    static constexpr int kLanes = G::kLanes;
    static constexpr int kRow = G::kRowLanes;
    static constexpr int K = X::kOscillators;
    static constexpr int kAhead = 5;
    static constexpr int kCarried = 9;
    /** Rows of one oscillator's scratch line for one voice. */
    static constexpr int kScratchRows = X::kOscScratchLength;
    static constexpr int kPieceMax = kScratchRows - kCarried;

    static float clampf (float x, float lo, float hi) { return SourceMath::Clamp (x, lo, hi); }
    static int next (int k) { return k == K - 1 ? 0 : k + 1; }

    /** The moving part's shaping at events: y, or its parabola 2 (y - y |y|). */
    static float shapeEvent (float y, bool sine) { return sine ? 2.0f * (y - y * std::fabs (y)) : y; }

    /** The waveform mean of shape value w. */
    static float shapeMean (float w)
    {
        const float r = 1.0f - 1.0f / std::max (1.0f, w);
        return w * (r * r - r + 0.5f) - std::min (0.0f, w - 1.0f);
    }

    struct Flags
    {
        bool power[K];
        bool pink[K];
        bool sine[K];
    };

    /** Per-voice block constants. */
    struct Block
    {
        int n = 0;
        float P[K], levelStep[K], Wc[K], Wh[K], Wn[K];
        float plain1[K], ring1[K], plain2[K], ring2[K];
        float dc[K], lp[K];
        double incStep[K];
        float F12 = 0, F13 = 0, F23 = 0, keep2 = 0, keep3 = 0;
        float w1 = 0, w2 = 0, u3 = 0, h3 = 0;
        float driftScale = 0, analog = 0, active = 0;
        const float* noiseA = nullptr;
        const float* noiseB = nullptr;
    };

    /** Running state of one voice over the block. */
    struct State
    {
        double phase[K], base[K], inc[K];
        float level[K], offset[K], A[K], B[K], dc[K], lp[K], wPrev[K], wNow[K];
        std::uint32_t seed[K];
        float pink[K][3];
    };

    static void ProcessBufferLoop (X* node, const SongInfo* info) { Run (node, info, true); }

    /** The block; each group on the policy's vectors when `vectors` is set
        and its buffers allow it, voice by voice otherwise. Both give the same
        samples. */
    static void Run (X* node, const SongInfo* info, bool vectors)
    {
        Voice* voices = node->Voices();
        const int n = info->m_voicesToProcess;
        if (voices == nullptr || n <= 0 || node->AllocatedVoiceCount() < kRow || info->m_voiceLevels.Count() < kRow
            || node->VoiceScratchCount() < X::kVoiceScratchRows * kRow)
            return;
        if (n == 1 && std::fabs (info->m_voiceLevels[0]) < 1e-6f)
        {
            silence (node, info, 0);
            return;
        }
        for (int g = 0; g < n && g + kLanes <= kRow; g += kLanes)
        {
            for (int v = g; v < g + kLanes; ++v)
                voices[v].PreProcessBuffer (info);
            ProcessBufferN (info, node, g, vectors && groupFits (node));
        }
    }

    static float* output (X* node, int o) { return node->m_outs[o].m_buffer; }

    static void silence (X* node, const SongInfo* info, int first)
    {
        const int n = info->m_blockLength;
        if (n < 1 || n > info->m_blockLengthMax)
            return;
        for (int o = 0; o < X::kAudioOutputs; ++o)
            if (float* out = output (node, o))
                for (int t = 0; t < n; ++t)
                    std::fill_n (out + static_cast<long> (t) * kRow + first, kLanes, 0.0f);
    }

    static void ProcessBufferN (const SongInfo* info, X* node, int first, bool vectors = false)
    {
        const Voice& lead = node->Voices()[first];
        Flags flags;
        for (int k = 0; k < K; ++k)
        {
            const int v = lead.m_voiceIndex;
            flags.power[k] = node->VoiceValue (X::Input (k, X::kPower), v) >= 0.5f;
            flags.pink[k] = node->VoiceValue (X::Input (k, X::kPink), v) >= 0.5f;
            flags.sine[k] = node->VoiceValue (X::Input (k, X::kSin), v) >= 0.5f;
        }
        if (vectors)
        {
            // Wider groups run as groups of eight lanes: the lines and lane
            // records of 16 or 32 lanes no longer stay in the first-level cache.
            if constexpr (kLanes > kGroupLanesMax)
            {
                using Narrow = QuorinOscWorker<IOGather_VDSP<GroupMathops, X, kRow>>;
                typename Narrow::Flags narrow;
                for (int k = 0; k < K; ++k)
                {
                    narrow.power[k] = flags.power[k];
                    narrow.pink[k] = flags.pink[k];
                    narrow.sine[k] = flags.sine[k];
                }
                for (int sub = 0; sub < kLanes; sub += kGroupLanesMax)
                    Narrow::runGroup (info, node, first + sub, narrow);
            }
            else
                runGroup (info, node, first, flags);
        }
        else
            for (int v = first; v < first + kLanes; ++v)
                runVoice (info, node, node->Voices()[v], flags);
    }

    static void runVoice (const SongInfo* info, X* node, Voice& voice, const Flags& flags)
    {
        Block b;
        State s;
        if (! prepare (info, node, voice, flags, b, s))
            return;
        const int v = voice.m_voiceIndex;
        const int N = info->m_blockLength;

        // The carried rows, then the block in pieces that fit the scratch lines.
        float* line[K];
        float* carried[K];
        const int carriedStride = node->VoiceScratchCount() / X::kVoiceScratchRows;
        for (int k = 0; k < K; ++k)
        {
            line[k] = node->OscScratch (k);
            carried[k] = node->VoiceScratch (k);
            for (int r = 0; r < kCarried; ++r)
                line[k][r] = carried[k][r * carriedStride + v];
        }
        float* outs[X::kAudioOutputs];
        for (int o = 0; o < X::kAudioOutputs; ++o)
            outs[o] = output (node, o);
        float head[K][3] = {};
        for (int start = 0; start < N; start += kPieceMax)
        {
            const int len = std::min (kPieceMax, N - start);
            for (int k = 0; k < K; ++k)
                std::fill (line[k] + kCarried, line[k] + len + kCarried, 0.0f);
            for (int i = 0; i < len; ++i)
                sample (b, s, flags, line, i, start + i, outs, v);
            if (start == 0)
                for (int k = 0; k < K; ++k)
                    for (int r = 0; r < 3; ++r)
                        head[k][r] = line[k][r];
            for (int k = 0; k < K; ++k)
                std::memmove (line[k], line[k] + len, sizeof (float) * kCarried);
        }
        for (int k = 0; k < K; ++k)
            for (int r = 0; r < kCarried; ++r)
                carried[k][r * carriedStride + v] = line[k][r];
        finish (node, voice, b, s, head);
    }

    /** The voice's block set-up into b and s; false (the voice's outputs
        silenced) when it cannot run. */
    static bool prepare (const SongInfo* info, X* node, Voice& voice, const Flags& flags, Block& b, State& s)
    {
        const int v = voice.m_voiceIndex;
        const int N = info->m_blockLength;
        const float fs = info->m_internalSampleRate;
        const float T = info->m_inverseInternalSampleRate;
        const auto in = [node, v] (int k, int p) { return node->VoiceValue (X::Input (k, p), v); };

        // Every ramp moves at the nominal block's rate per sample, whatever
        // this sub-block's length: a shorter block covers its share of the
        // way and the next goes on from there. The phase offset keeps the
        // part of a move it has applied.
        const float rN = info->m_inverseWholeBlockLength;
        if (N < 1 || N > info->m_blockLengthMax)
            return false;
        if (info->m_analogNoise1.Count() < N || info->m_analogNoise2.Count() < N || ! (rN > 0.0f))
        {
            // A voice that cannot run writes silence, never last block's samples.
            for (int o = 0; o < X::kAudioOutputs; ++o)
                if (float* out = output (node, o))
                    for (int t = 0; t < N; ++t)
                        out[static_cast<long> (t) * kRow + v] = 0.0f;
            return false;
        }
        // A block at least as long as the nominal one reaches the targets on its last sample.
        // A sub-block that continues a cell of the control grid keeps the
        // steps set where the cell began.
        const float r = rN * static_cast<float> (N) >= 1.0f ? 1.0f / static_cast<float> (N) : rN;
        const bool continues = info->m_cellContinues;
        float dPh[K];
        for (int k = 0; k < K; ++k)
        {
            const float ph = clampf (in (k, X::kPhase), 0.0f, 1.0f);
            dPh[k] = continues ? voice.phaseStep[k] : (ph - voice.lastPhaseIn[k]) * r;
            voice.phaseStep[k] = dPh[k];
            voice.lastPhaseIn[k] = r == rN ? voice.lastPhaseIn[k] + dPh[k] * static_cast<float> (N) : ph;
        }

        b.n = N;
        b.active = voice.active;
        const float top = std::min (0.5f * fs, 20000.0f);
        for (int k = 0; k < K; ++k)
        {
            b.P[k] = flags.power[k] ? 1.0f : 0.0f;
            const float inc = b.P[k] * T * b.active * clampf (in (k, X::kFreq), 0.0f, top);
            const double target = static_cast<double> (inc) + static_cast<double> (dPh[k]);
            if (continues)
            {
                b.incStep[k] = voice.incStep[k];
                b.levelStep[k] = voice.levelStep[k];
            }
            else
            {
                b.incStep[k] = voice.incStep[k] = (target - static_cast<double> (voice.increment[k])) * static_cast<double> (r);
                b.levelStep[k] = voice.levelStep[k] = (clampf (in (k, X::kLevel), 0.0f, 1.0f) - voice.level[k]) * r;
            }
            const float blend = 2.0f * clampf (in (k, X::kBlend), 0.0f, 1.0f);
            b.Wc[k] = b.P[k] * (1.0f - std::fabs (1.0f - blend));
            b.Wh[k] = b.P[k] * std::max (0.0f, 1.0f - blend);
            b.Wn[k] = b.P[k] * std::max (0.0f, blend - 1.0f);
            const float m = clampf (in (k, X::kMix), 0.0f, 1.0f);
            const float R = in (k, X::kRing);
            b.plain1[k] = b.P[k] * ((1.0f - m) * (1.0f - R));
            b.ring1[k] = b.P[k] * ((1.0f - m) * (R * 2.6f));
            b.plain2[k] = b.P[k] * (m * (1.0f - R));
            b.ring2[k] = b.P[k] * (m * (R * 2.6f));
            const float corner = std::min (0.125f * std::fabs (inc), 2.0f * T);
            b.dc[k] = std::max (1e-5f, 0.08f * (1.0f - SourceMath::Exp2Quartic (corner * -6.28318548f * 1.44269502f)));
            b.lp[k] = std::min (std::fabs (inc), 0.5f);
        }
        const auto fm = [fs] (float d) {
            const float c = clampf (d, 0.0f, 1.0f);
            return (48000.0f / fs) * (SourceMath::Exp2Quartic (8.0f * (c * c) - 8.0f) - 0.00390625f);
        };
        b.F12 = fm (in (0, X::kModDepthA));
        b.F13 = fm (in (0, X::kModDepthB));
        b.F23 = fm (in (1, X::kModDepthB));
        b.keep2 = clampf (1.0f - in (1, X::kModDepthA), 0.0f, 1.0f);
        b.keep3 = clampf (1.0f - in (2, X::kModDepthA), 0.0f, 1.0f);
        b.w1 = 2.0f - 2.0f * clampf (in (0, X::kWave), 0.0f, 1.0f);
        b.w2 = 2.0f - 2.0f * clampf (in (1, X::kWave), 0.0f, 1.0f);
        b.u3 = clampf (in (2, X::kWave), 0.0f, 1.0f);
        b.h3 = clampf (in (2, X::kModDepthB), 0.0f, 1.0f);
        b.driftScale = 0.04f * (44100.0f * T);
        b.analog = 2.0f * (v < info->m_analogNoiseAmount.Count() ? info->m_analogNoiseAmount[v] : 0.0f);
        b.noiseA = info->m_analogNoise1.Data();
        b.noiseB = info->m_analogNoise2.Data();

        for (int k = 0; k < K; ++k)
        {
            s.phase[k] = voice.oscPhase[k];
            s.base[k] = static_cast<double> (voice.increment[k]);
            s.inc[k] = 0.0;
            s.level[k] = voice.level[k];
            s.offset[k] = voice.offset[k];
            s.A[k] = voice.pastKnee[k];
            s.B[k] = voice.pastSlope[k];
            s.dc[k] = voice.shapeOffset[k];
            s.lp[k] = voice.shapeOffsetSquared[k];
            s.wPrev[k] = s.wNow[k] = voice.slope[k];
            s.seed[k] = voice.seeds[k];
            for (int j = 0; j < 3; ++j)
                s.pink[k][j] = voice.pink[k][j];
        }
        s.wNow[0] = b.w1;
        s.wNow[1] = b.w2;
        return true;
    }

    /** The voice's control outputs and stored state after its block (head:
        the first three rows of each oscillator's line). */
    static void finish (X* node, Voice& voice, const Block& b, const State& s, const float (&head)[K][3])
    {
        const int v = voice.m_voiceIndex;
        // Control outputs: the raw rows of the block and the pairwise beats.
        if (node->ControlOutValueArray().Count() >= X::kOutputCount * node->AllocatedVoiceCount())
        {
            node->ControlOutValues (0)[v] = head[0][0];
            node->ControlOutValues (1)[v] = head[1][1];
            node->ControlOutValues (2)[v] = head[2][2];
            const float w[K] = { b.w1, b.w2, 2.0f - 2.0f * b.u3 };
            const int pairs[6][2] = { { 0, 1 }, { 1, 0 }, { 1, 2 }, { 2, 1 }, { 2, 0 }, { 0, 2 } };
            for (int o = 0; o < 6; ++o)
            {
                const int a = pairs[o][0];
                const double d = s.phase[a] - s.phase[pairs[o][1]];
                const float q = static_cast<float> (d - std::floor (d));
                const float shape = (q > w[a] ? 1.0f : 0.0f) + w[a] * (w[a] * q > 1.0f ? 1.0f - q : q);
                node->ControlOutValues (3 + o)[v] = shape - shapeMean (w[a]);
            }
        }

        for (int k = 0; k < K; ++k)
        {
            voice.level[k] = s.level[k];
            voice.increment[k] = static_cast<float> (s.base[k]);
            voice.oscPhase[k] = voice.oscPhase2[k] = s.phase[k];
            voice.offset[k] = s.offset[k] * b.P[k];
            voice.pastKnee[k] = s.A[k];
            voice.pastSlope[k] = s.B[k];
            voice.shapeOffset[k] = s.dc[k] * b.P[k];
            voice.shapeOffsetSquared[k] = s.lp[k] * b.P[k];
            voice.slope[k] = s.wNow[k];
            voice.seeds[k] = s.seed[k];
            for (int j = 0; j < 3; ++j)
                voice.pink[k][j] = s.pink[k][j];
        }
    }

    /** Sample `at` of the block, row i of the scratch lines. */
    static void sample (const Block& b, State& s, const Flags& flags, float* const* line, int i, int at, float* const* outs, int v)
    {
        float x[K], d[K], noise[K];
        for (int k = 0; k < K; ++k)
        {
            x[k] = line[k][i] - s.dc[k];
            s.dc[k] = s.dc[k] + b.dc[k] * x[k];
            d[k] = x[k] - s.lp[k];
            s.lp[k] = s.lp[k] + b.lp[k] * d[k];
            s.level[k] = s.level[k] + b.levelStep[k];
            s.base[k] = s.base[k] + b.incStep[k];
        }
        const float a = b.analog * b.noiseA[at];
        const float bb = b.analog * b.noiseB[at];

        float white[K];
        for (int k = 0; k < K; ++k)
        {
            s.seed[k] = SourceMath::NoiseNext (s.seed[k]);
            white[k] = SourceMath::NoiseValue (s.seed[k]);
            float* p = s.pink[k];
            p[0] = 0.99765f * p[0] + 0.099046f * white[k];
            p[1] = 0.963f * p[1] + 0.2965164f * white[k];
            p[2] = 0.57f * p[2] + 1.0526913f * white[k];
            const float pink = ((p[0] + p[1]) + p[2]) + 0.1848f * white[k];
            noise[k] = flags.pink[k] ? 0.125f * pink : white[0];
        }

        float S[K];
        S[0] = (x[0] + 2.5f * a) + 2.5f * bb * noise[2];
        S[1] = (((x[1] + 2.5f * a * noise[0]) + 2.5f * bb) + 2.5f * bb * noise[1]) + 2.5f * bb;
        S[2] = x[2];

        float o1 = 0.0f, o2 = 0.0f;
        for (int k = 0; k < K; ++k)
        {
            const float ls = s.level[k] * S[k];
            const float sn = S[next (k)];
            o1 = o1 + ls * (b.plain1[k] + b.ring1[k] * sn);
            o2 = o2 + ls * (b.plain2[k] + b.ring2[k] * sn);
        }
        const long row = static_cast<long> (at) * kRow + v;
        if (outs[0] != nullptr)
            outs[0][row] = o1;
        if (outs[1] != nullptr)
            outs[1][row] = o2;
        if (outs[2] != nullptr)
            outs[2][row] = S[2];

        const double drift = static_cast<double> (b.driftScale * a);
        s.inc[0] = ((s.base[0] + static_cast<double> (b.F12 * d[1])) + static_cast<double> (b.F13 * d[2])) + drift;
        s.inc[1] = (s.base[1] + static_cast<double> (b.F23 * d[2])) + drift;
        s.inc[2] = s.base[2] + drift;
        for (int k = 0; k < K; ++k)
            s.phase[k] = s.phase[k] + s.inc[k] * static_cast<double> (b.active);
        s.wNow[2] = 2.0f - 2.0f * (b.u3 + b.h3 * S[1]);

        events (b, s, flags, line, i);

        for (int k = 0; k < K; ++k)
        {
            const float w = clampf (s.wNow[k], 0.0f, 2.0f);
            const float p = static_cast<float> (s.phase[k]);
            const float y = w * (s.A[k] != 0.0f ? 1.0f - p : p) - 0.5f;
            const float shaped = flags.sine[k] ? 1.48f * (y - 1.29f * (y * y * y)) : y;
            line[k][i + kAhead] += (b.Wc[k] * shaped + s.offset[k]) + b.Wn[k] * noise[k];
            s.wPrev[k] = s.wNow[k];
        }
    }

    //==============================================================================
    // The group on the policy's vectors: lane j runs what runVoice runs for
    // voice first + j, operation for operation. The block set-up, the phases
    // (double precision), the discontinuity events and the block's end run
    // lane by lane; the rest of each sample runs on the vectors. The scratch
    // lines hold the group's lanes side by side, row by row.

    using vec = typename M::vec_float;
    using ivec = typename M::vec_int;
    /** The widest group run on the vectors, and its policy at this level. */
    static constexpr int kGroupLanesMax = 8;
#if KAVI_SIMD_LEVEL >= 3
    using GroupMathops = Mathops_AVXxN<KAVI_SIMD_LEVEL, 1>;
#else
    using GroupMathops = Mathops_SSExN<KAVI_SIMD_LEVEL, 2>;
#endif
    static vec cv (float x) { return M::set1 (x); }

    /** The group's lanes of its per-lane block constants and running state. */
    struct Lanes
    {
        alignas (64) float levelStep[K][kLanes], Wc[K][kLanes], Wn[K][kLanes];
        alignas (64) float plain1[K][kLanes], ring1[K][kLanes], plain2[K][kLanes], ring2[K][kLanes], dcCoef[K][kLanes], lpCoef[K][kLanes];
        alignas (64) float u3[kLanes], h3[kLanes], analog[kLanes];
        alignas (64) float level[K][kLanes], offset[K][kLanes], A[K][kLanes], dc[K][kLanes], lp[K][kLanes], wPrev[K][kLanes], wNow[K][kLanes];
        alignas (64) float pink[K][3][kLanes], p[K][kLanes], d[K][kLanes], a[kLanes];
        alignas (64) std::int32_t seed[K][kLanes];
    };

    /** Lane j's vector-held state into its State for the event pass (its
        phases and B are kept there), and what the events change back. */
    static void toLane (const Lanes& l, State& s, int j)
    {
        for (int k = 0; k < K; ++k)
        {
            s.offset[k] = l.offset[k][j];
            s.A[k] = l.A[k][j];
            s.wPrev[k] = l.wPrev[k][j];
            s.wNow[k] = l.wNow[k][j];
        }
    }
    static void fromLane (Lanes& l, const State& s, int j)
    {
        for (int k = 0; k < K; ++k)
        {
            l.offset[k][j] = s.offset[k];
            l.A[k][j] = s.A[k];
        }
    }

    /** The group path's buffers sit on the policy's alignment (its rows of
        lanes then do too). */
    static bool groupFits (X* node)
    {
        const auto aligned = [] (const void* p) { return reinterpret_cast<std::uintptr_t> (p) % M::kAlignment == 0; };
        bool fits = kLanes * static_cast<int> (sizeof (float)) % static_cast<int> (M::kAlignment) == 0;
        for (int k = 0; k < K; ++k)
            fits = fits && aligned (node->OscScratch (k));
        for (int o = 0; o < X::kAudioOutputs; ++o)
            fits = fits && (output (node, o) == nullptr || aligned (output (node, o)));
        return fits;
    }

    static void runGroup (const SongInfo* info, X* node, int first, const Flags& flags)
    {
        Voice* voices = node->Voices() + first;
        const int N = info->m_blockLength;
        Block blocks[kLanes];
        State states[kLanes];
        for (int j = 0; j < kLanes; ++j)
            if (! prepare (info, node, voices[j], flags, blocks[j], states[j]))
            {
                // The block-wide conditions fail for every lane alike.
                for (int r = j + 1; r < kLanes; ++r)
                    prepare (info, node, voices[r], flags, blocks[r], states[r]);
                return;
            }
        Lanes l;
        for (int j = 0; j < kLanes; ++j)
        {
            const Block& b = blocks[j];
            const State& s = states[j];
            for (int k = 0; k < K; ++k)
            {
                l.levelStep[k][j] = b.levelStep[k];
                l.Wc[k][j] = b.Wc[k];
                l.Wn[k][j] = b.Wn[k];
                l.plain1[k][j] = b.plain1[k];
                l.ring1[k][j] = b.ring1[k];
                l.plain2[k][j] = b.plain2[k];
                l.ring2[k][j] = b.ring2[k];
                l.dcCoef[k][j] = b.dc[k];
                l.lpCoef[k][j] = b.lp[k];
                l.level[k][j] = s.level[k];
                l.offset[k][j] = s.offset[k];
                l.A[k][j] = s.A[k];
                l.dc[k][j] = s.dc[k];
                l.lp[k][j] = s.lp[k];
                l.wPrev[k][j] = s.wPrev[k];
                l.wNow[k][j] = s.wNow[k];
                l.seed[k][j] = static_cast<std::int32_t> (s.seed[k]);
                for (int r = 0; r < 3; ++r)
                    l.pink[k][r][j] = s.pink[k][r];
            }
            l.u3[j] = b.u3;
            l.h3[j] = b.h3;
            l.analog[j] = b.analog;
        }

        float* line[K];
        float* carried[K];
        const int carriedStride = node->VoiceScratchCount() / X::kVoiceScratchRows;
        for (int k = 0; k < K; ++k)
        {
            line[k] = node->OscScratch (k);
            carried[k] = node->VoiceScratch (k);
            for (int r = 0; r < kCarried; ++r)
                for (int j = 0; j < kLanes; ++j)
                    line[k][r * kLanes + j] = carried[k][r * carriedStride + first + j];
        }
        float* outs[X::kAudioOutputs];
        for (int o = 0; o < X::kAudioOutputs; ++o)
            outs[o] = output (node, o);
        float head[kLanes][K][3] = {};
        constexpr int kGroupPiece = kScratchRows / kLanes - kCarried;
        for (int start = 0; start < N; start += kGroupPiece)
        {
            const int len = std::min (kGroupPiece, N - start);
            for (int k = 0; k < K; ++k)
                std::fill (line[k] + kCarried * kLanes, line[k] + (len + kCarried) * kLanes, 0.0f);
            for (int i = 0; i < len; ++i)
                groupSample (blocks, states, l, flags, line, i, start + i, outs, first, info);
            if (start == 0)
                for (int j = 0; j < kLanes; ++j)
                    for (int k = 0; k < K; ++k)
                        for (int r = 0; r < 3; ++r)
                            head[j][k][r] = line[k][r * kLanes + j];
            for (int k = 0; k < K; ++k)
                std::memmove (line[k], line[k] + len * kLanes, sizeof (float) * kCarried * kLanes);
        }
        for (int k = 0; k < K; ++k)
            for (int r = 0; r < kCarried; ++r)
                for (int j = 0; j < kLanes; ++j)
                    carried[k][r * carriedStride + first + j] = line[k][r * kLanes + j];

        for (int j = 0; j < kLanes; ++j)
        {
            State& s = states[j];
            for (int k = 0; k < K; ++k)
            {
                s.level[k] = l.level[k][j];
                s.offset[k] = l.offset[k][j];
                s.A[k] = l.A[k][j];
                s.dc[k] = l.dc[k][j];
                s.lp[k] = l.lp[k][j];
                s.wPrev[k] = l.wPrev[k][j];
                s.wNow[k] = l.wNow[k][j];
                s.seed[k] = static_cast<std::uint32_t> (l.seed[k][j]);
                for (int r = 0; r < 3; ++r)
                    s.pink[k][r] = l.pink[k][r][j];
            }
            finish (node, voices[j], blocks[j], s, head[j]);
        }
    }

    static void groupSample (const Block* blocks, State* states, Lanes& l, const Flags& flags, float* const* line, int i, int at,
                             float* const* outs, int first, const SongInfo* info)
    {
        vec x[K], noise[K];
        for (int k = 0; k < K; ++k)
        {
            x[k] = M::sub (M::load (line[k] + i * kLanes), M::load (l.dc[k]));
            M::store (l.dc[k], M::add (M::load (l.dc[k]), M::mul (M::load (l.dcCoef[k]), x[k])));
            const vec d = M::sub (x[k], M::load (l.lp[k]));
            M::store (l.d[k], d);
            M::store (l.lp[k], M::add (M::load (l.lp[k]), M::mul (M::load (l.lpCoef[k]), d)));
            M::store (l.level[k], M::add (M::load (l.level[k]), M::load (l.levelStep[k])));
        }
        const vec analog = M::load (l.analog);
        const vec a = M::mul (analog, cv (info->m_analogNoise1[at]));
        const vec bb = M::mul (analog, cv (info->m_analogNoise2[at]));
        M::store (l.a, a);

        vec white0 = cv (0.0f);
        for (int k = 0; k < K; ++k)
        {
            const ivec seed = M::add_int (M::mul_int (M::load_int (l.seed[k]), M::set1_int (static_cast<std::int32_t> (SourceMath::kNoiseMultiplier))),
                                          M::set1_int (static_cast<std::int32_t> (SourceMath::kNoiseIncrement)));
            M::store_int (l.seed[k], seed);
            const vec white = M::sub (M::as_float (M::or_int (M::template shr<9> (seed), M::set1_int (0x40000000))), cv (3.0f));
            if (k == 0)
                white0 = white;
            const vec p0 = M::add (M::mul (cv (0.99765f), M::load (l.pink[k][0])), M::mul (cv (0.099046f), white));
            const vec p1 = M::add (M::mul (cv (0.963f), M::load (l.pink[k][1])), M::mul (cv (0.2965164f), white));
            const vec p2 = M::add (M::mul (cv (0.57f), M::load (l.pink[k][2])), M::mul (cv (1.0526913f), white));
            M::store (l.pink[k][0], p0);
            M::store (l.pink[k][1], p1);
            M::store (l.pink[k][2], p2);
            const vec pink = M::add (M::add (M::add (p0, p1), p2), M::mul (cv (0.1848f), white));
            noise[k] = flags.pink[k] ? M::mul (cv (0.125f), pink) : white0;
        }

        vec S[K];
        const vec a25 = M::mul (cv (2.5f), a), b25 = M::mul (cv (2.5f), bb);
        S[0] = M::add (M::add (x[0], a25), M::mul (b25, noise[2]));
        S[1] = M::add (M::add (M::add (M::add (x[1], M::mul (a25, noise[0])), b25), M::mul (b25, noise[1])), b25);
        S[2] = x[2];

        vec o1 = cv (0.0f), o2 = cv (0.0f);
        for (int k = 0; k < K; ++k)
        {
            const vec ls = M::mul (M::load (l.level[k]), S[k]);
            const vec sn = S[next (k)];
            o1 = M::add (o1, M::mul (ls, M::add (M::load (l.plain1[k]), M::mul (M::load (l.ring1[k]), sn))));
            o2 = M::add (o2, M::mul (ls, M::add (M::load (l.plain2[k]), M::mul (M::load (l.ring2[k]), sn))));
        }
        const long row = static_cast<long> (at) * kRow + first;
        if (outs[0] != nullptr)
            M::store (outs[0] + row, o1);
        if (outs[1] != nullptr)
            M::store (outs[1] + row, o2);
        if (outs[2] != nullptr)
            M::store (outs[2] + row, S[2]);
        M::store (l.wNow[2], M::sub (cv (2.0f), M::mul (cv (2.0f), M::add (M::load (l.u3), M::mul (M::load (l.h3), S[1])))));

        // Phases lane by lane, in double precision; then each lane's events.
        for (int j = 0; j < kLanes; ++j)
        {
            const Block& b = blocks[j];
            State& s = states[j];
            for (int k = 0; k < K; ++k)
                s.base[k] = s.base[k] + b.incStep[k];
            const double drift = static_cast<double> (b.driftScale * l.a[j]);
            s.inc[0] = ((s.base[0] + static_cast<double> (b.F12 * l.d[1][j])) + static_cast<double> (b.F13 * l.d[2][j])) + drift;
            s.inc[1] = (s.base[1] + static_cast<double> (b.F23 * l.d[2][j])) + drift;
            s.inc[2] = s.base[2] + drift;
            for (int k = 0; k < K; ++k)
                s.phase[k] = s.phase[k] + s.inc[k] * static_cast<double> (b.active);
            if (b.active != 0.0f)
            {
                float sum = 0.0f;
                for (int k = 0; k < K; ++k)
                {
                    const float p = static_cast<float> (s.phase[k]);
                    const float w = l.wNow[k][j];
                    sum = sum
                          + ((std::min (0.0f, 1.0f - p) + std::min (0.0f, p))
                             + (std::min (0.0f, (1.0f - w * p) * (1.0f - 2.0f * l.A[k][j])) + std::min (0.0f, (w - p) * (1.0f - 2.0f * s.B[k]))));
                }
                if (sum != 0.0f)
                {
                    toLane (l, s, j);
                    float* laneLine[K];
                    for (int k = 0; k < K; ++k)
                        laneLine[k] = line[k] + j;
                    events (b, s, flags, laneLine, i, kLanes);
                    fromLane (l, s, j);
                }
            }
            for (int k = 0; k < K; ++k)
                l.p[k][j] = static_cast<float> (s.phase[k]);
        }

        for (int k = 0; k < K; ++k)
        {
            const vec w = M::min (M::max (M::load (l.wNow[k]), cv (0.0f)), cv (2.0f));
            const vec p = M::load (l.p[k]);
            const vec y = M::sub (M::mul (w, M::select (M::cmp_neq (M::load (l.A[k]), cv (0.0f)), M::sub (cv (1.0f), p), p)), cv (0.5f));
            const vec shaped = flags.sine[k] ? M::mul (cv (1.48f), M::sub (y, M::mul (cv (1.29f), M::mul (M::mul (y, y), y)))) : y;
            float* cell = line[k] + (i + kAhead) * kLanes;
            M::store (cell, M::add (M::load (cell), M::add (M::add (M::mul (M::load (l.Wc[k]), shaped), M::load (l.offset[k])),
                                                             M::mul (M::load (l.Wn[k]), noise[k]))));
            M::store (l.wPrev[k], M::load (l.wNow[k]));
        }
    }

    enum Kind
    {
        kNone,
        kUpWrap,
        kDownWrap,
        kSegmentA,
        kSegmentB,
        kSync
    };

    static double crossing (double num, double den)
    {
        const double t = num / den;
        return t > 0.0 ? (t < 1.0 ? t : 1.0) : 0.0; // a NaN gives 0
    }

    /** Every wrap, segment change and sync of the sample, earliest first per
        oscillator, pass after pass until none is left. */
    static void events (const Block& b, State& s, const Flags& flags, float* const* line, int i, int stride = 1)
    {
        if (b.active == 0.0f)
            return;
        for (int pass = 0; pass < 16; ++pass)
        {
            float U[K], D[K], SA[K], SB[K];
            float sum = 0.0f;
            for (int k = 0; k < K; ++k)
            {
                const float p = static_cast<float> (s.phase[k]);
                const float w = s.wNow[k];
                U[k] = std::min (0.0f, 1.0f - p);
                D[k] = std::min (0.0f, p);
                SA[k] = std::min (0.0f, (1.0f - w * p) * (1.0f - 2.0f * s.A[k]));
                SB[k] = std::min (0.0f, (w - p) * (1.0f - 2.0f * s.B[k]));
                sum = sum + ((U[k] + D[k]) + (SA[k] + SB[k]));
            }
            if (! (sum != 0.0f))
                return;

            double pOld[K];
            for (int k = 0; k < K; ++k)
                pOld[k] = s.phase[k] - s.inc[k];
            Kind kind[K] = { kNone, kNone, kNone };
            double best[K] = { 4.0, 4.0, 4.0 };

            const auto time = [&] (int k, Kind e) {
                const double pn = s.phase[k];
                const double po = pOld[k];
                const double wp = s.wPrev[k];
                const double wn = s.wNow[k];
                switch (e)
                {
                    case kUpWrap: return crossing (po - 1.0, (po - 1.0) - (pn - 1.0));
                    case kDownWrap: return crossing (po, po - pn);
                    case kSegmentA: return crossing (wp * po - 1.0, (wp * po - 1.0) - (wn * pn - 1.0));
                    case kSegmentB: return crossing (po - wp, (po - wp) - (pn - wn));
                    default: return 4.0;
                }
            };
            const auto consider = [&] (int k, Kind e, float term) {
                if (term == 0.0f)
                    return;
                const double t = time (k, e);
                if (t < best[k])
                {
                    best[k] = t;
                    kind[k] = e;
                }
            };

            bool syncs = U[0] < 0.0f;
            for (int k = 1; k < K && syncs; ++k)
                syncs = U[0] < U[k] && U[0] < SA[k] && U[0] < SB[k];
            if (syncs)
            {
                const double t1 = time (0, kUpWrap);
                for (int k = 0; k < K; ++k)
                {
                    best[k] = t1;
                    kind[k] = k == 0 ? kUpWrap : kSync;
                }
            }
            consider (0, kDownWrap, D[0]);
            for (int k = 1; k < K; ++k)
            {
                consider (k, kUpWrap, U[k]);
                consider (k, kDownWrap, D[k]);
            }
            for (int k = 0; k < K; ++k)
                consider (k, kSegmentA, SA[k]);
            for (int k = 0; k < K; ++k)
                consider (k, kSegmentB, SB[k]);

            bool any = false;
            for (int k = 0; k < K; ++k)
                if (kind[k] != kNone)
                {
                    apply (b, s, flags, line, i, k, kind[k], best[k], pOld, stride);
                    any = true;
                }
            if (! any)
                return;
        }
    }

    /** The next oscillator's full value at time t of the sample. */
    static float heldValue (const State& s, const Flags& flags, int n, double t, const double* pOld)
    {
        double q = pOld[n] + t * s.inc[n];
        if (q > 1.0)
            q -= 1.0;
        else if (q < 0.0)
            q += 1.0;
        const float qf = static_cast<float> (q);
        const float w = s.wNow[n];
        const float wc = clampf (w, 0.0f, 2.0f);
        const bool A = w * qf > 1.0f;
        return (qf > w ? 1.0f : 0.0f) + shapeEvent (wc * (A ? 1.0f - qf : qf) - 0.5f, flags.sine[n]);
    }

    static void apply (const Block& b, State& s, const Flags& flags, float* const* line, int i, int k, Kind kind, double t,
                       const double* pOld, int stride)
    {
        const double inc = s.inc[k];
        const double q = pOld[k] + t * inc;
        const float w = s.wNow[k];
        double before = q, after = q, end = s.phase[k];
        float A1 = s.A[k], B1 = s.B[k];
        bool recompute = false;
        switch (kind)
        {
            case kUpWrap:
                before = k == 0 ? q : 1.0;
                after = 0.0;
                A1 = B1 = 0.0f;
                end = (1.0 - t) * inc;
                recompute = true;
                break;
            case kDownWrap:
                before = 0.0;
                after = 1.0;
                A1 = w > 1.0f ? 1.0f : 0.0f;
                B1 = w < 1.0f ? 1.0f : 0.0f;
                end = (1.0 - t) * inc + 1.0;
                recompute = true;
                break;
            case kSegmentA: A1 = 1.0f - s.A[k]; break;
            case kSegmentB: B1 = 1.0f - s.B[k]; break;
            case kSync:
            {
                const float keep = k == 1 ? b.keep2 : b.keep3;
                after = q * static_cast<double> (keep);
                const float qa = static_cast<float> (after);
                A1 = w * qa > 1.0f ? 1.0f : 0.0f;
                B1 = qa > w ? 1.0f : 0.0f;
                end = after + (1.0 - t) * inc;
                recompute = keep < 0.999999f;
                break;
            }
            default: return;
        }
        recompute = recompute || B1 != s.B[k];

        float offset = s.offset[k];
        if (recompute)
        {
            const int n = next (k);
            offset = b.Wc[k] * B1 + b.Wh[k] * (b.Wc[n] + b.Wh[n]) * heldValue (s, flags, n, t, pOld);
        }
        const float wc = clampf (w, 0.0f, 2.0f);
        const float fa = static_cast<float> (after);
        const float fb = static_cast<float> (before);
        const float dv = (offset - s.offset[k])
                         + b.Wc[k]
                               * (shapeEvent (wc * (A1 != 0.0f ? 1.0f - fa : fa) - 0.5f, flags.sine[k])
                                  - shapeEvent (wc * (s.A[k] != 0.0f ? 1.0f - fb : fb) - 0.5f, flags.sine[k]));
        const float fi = static_cast<float> (inc);
        const float ds = b.Wc[k] * (wc * fi * (1.0f - 2.0f * A1) - wc * fi * (1.0f - 2.0f * s.A[k]));

        s.phase[k] = end;
        s.A[k] = A1;
        s.B[k] = B1;
        s.offset[k] = offset;

        const double pos = 16.0 * t;
        const int r = std::min (16, std::max (0, static_cast<int> (pos)));
        const double frac = pos - r;
        const float* S0 = VBLStep::ms_step_split + r * VBLStep::kTaps;
        const float* R0 = VBLStep::ms_ramp_split + r * VBLStep::kTaps;
        for (int j = 0; j < VBLStep::kTaps; ++j)
        {
            const double step = (1.0 - frac) * S0[j] + frac * S0[j + VBLStep::kTaps];
            const double ramp = (1.0 - frac) * R0[j] + frac * R0[j + VBLStep::kTaps];
            float& cell = line[k][static_cast<long> (i + 1 + j) * stride];
            cell = static_cast<float> (cell + (static_cast<double> (dv) * step + static_cast<double> (ds) * ramp));
        }
    }
};
} // namespace KAVI_SIMD_NS

/** The worker of this level: ProcessBufferLoop and ProcessBufferN of QuorinOscWorker<G>. */
template <class G>
struct VOscQuorin2::Worker : KAVI_SIMD_NS::QuorinOscWorker<G>
{
};
} // namespace VDSP
