// The synth graphs' pitch-processor and voice-summing workers at the widths
// their voice buckets run: every level's sums against a model of that
// level's lane order, the activity levels of the lanes a width covers, the
// one-voice form, and the pitch processor at every width and level against
// the four-lane form at SSE4.1, bit for bit.

#include "dsp/engines/tests/QuorinWorkersTestSupport.h"
#include "dsp/voices/MathopsKernels.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include <xmmintrin.h>

using namespace VDSP;

namespace
{
constexpr int kRow = 32;
constexpr int kBlock = 24;

using SumRun = void (*) (VAudioPolyToMono*, const SongInfo*, int);
using PitchRun = bool (*) (VControlPitchProc*, const SongInfo*, int);
const SumRun kSums[4] = { &kavi::test::RunQuorinVoiceSum_SSE2, &kavi::test::RunQuorinVoiceSum_SSE4,
                          &kavi::test::RunQuorinVoiceSum_AVX, &kavi::test::RunQuorinVoiceSum_FMA };
const PitchRun kPitches[4] = { &kavi::test::RunQuorinPitchProc_SSE2, &kavi::test::RunQuorinPitchProc_SSE4,
                               &kavi::test::RunQuorinPitchProc_AVX, &kavi::test::RunQuorinPitchProc_FMA };
const char* const kLevelNames[4] = { "SSE2", "SSE4.1", "AVX", "AVX+FMA" };

class EngineMode
{
public:
    EngineMode() : m_csr (_mm_getcsr()), m_round (std::fegetround())
    {
        std::fesetround (FE_DOWNWARD);
        _mm_setcsr (_mm_getcsr() | 0x8040u);
    }
    ~EngineMode()
    {
        _mm_setcsr (m_csr);
        std::fesetround (m_round);
    }

private:
    unsigned m_csr;
    int m_round;
};

bool levelRuns (int level)
{
    if (ProcessorRunsMathopsLevel (level))
        return true;
    std::printf ("[ SKIPPED  ] the processor has no %s; its workers are not run\n", kLevelNames[level - 1]);
    return false;
}

/** The mono sum of one sample as a level adds it: the register-wide product
    vectors added in lane order, then the register's horizontal sum. */
float modelSum (const float* p, int lanes, int level)
{
    const int reg = (level >= 3 && lanes >= 8) ? 8 : 4;
    float t[8] = {};
    for (int k = 0; k < reg; ++k)
        t[k] = p[k];
    for (int j = 1; j < lanes / reg; ++j)
        for (int k = 0; k < reg; ++k)
            t[k] = t[k] + p[j * reg + k];
    if (reg == 8)
        return ((t[0] + t[4]) + (t[2] + t[6])) + ((t[1] + t[5]) + (t[3] + t[7]));
    if (level == 1)
        return ((t[0] + t[1]) + t[2]) + t[3];
    return (t[0] + t[1]) + (t[2] + t[3]);
}

struct SumRig
{
    SumRig()
    {
        info.Initialize (0, kRow, 64, 96000.0f);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (kBlock, true);
        info.SetVoiceCount (20);
        node.VDSPNode::InitializeSongInfo (&info, VDSPNode::kNodePoly);
        node.SetAudioInP (0, input);
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        for (int k = 0; k < kBlock; ++k)
            for (int v = 0; v < kRow; ++v)
                input[static_cast<size_t> (k * kRow + v)] = u (rng) * std::ldexp (1.0f, (v * 7) % 23 - 11);
        for (int v = 0; v < kRow; ++v)
        {
            info.m_voiceActivity[v] = v == 3 ? 0.0f : 0.5f + 0.25f * u (rng);
            info.m_voiceLevels[v] = 0.5f;
        }
    }

    SongInfo info;
    VAudioPolyToMono node;
    alignas (64) float input[64 * kRow] = {};
};

// Each width sums exactly the lanes it covers in its level's order; the lane
// magnitudes and the activity levels of those lanes follow, the rest stay.
TEST (QuorinWorkers, VoiceSumsFollowTheLevelsLaneOrderAtEveryWidth)
{
    for (int level = 1; level <= 4; ++level)
    {
        if (! levelRuns (level))
            continue;
        for (int lanes : { 4, 8, 16, 32 })
        {
            SumRig rig;
            kSums[level - 1](&rig.node, &rig.info, lanes);
            const float* out = rig.node.GetAudioOutPtr (0);
            std::vector<double> magnitude (kRow, 0.0);
            std::vector<float> sums (kRow, 0.0f);
            for (int k = 0; k < kBlock; ++k)
            {
                float p[kRow];
                for (int v = 0; v < lanes; ++v)
                {
                    p[v] = rig.input[static_cast<size_t> (k * kRow + v)] * rig.info.m_voiceActivity[v];
                    sums[v] += std::fabs (p[v]);
                }
                ASSERT_EQ (out[k], modelSum (p, lanes, level)) << kLevelNames[level - 1] << ", " << lanes << " lanes, sample " << k;
            }
            const float threshold = static_cast<float> (kBlock) * rig.info.m_killThreshold;
            for (int v = 0; v < kRow; ++v)
            {
                if (v >= lanes)
                {
                    EXPECT_EQ (rig.info.m_voiceLevels[v], 0.5f) << "lane " << v << " lies outside " << lanes << " lanes";
                    continue;
                }
                EXPECT_EQ (rig.node.Accumulator()[v], sums[v]);
                const bool active = sums[v] > threshold && v < 20;
                EXPECT_EQ (rig.info.m_voiceLevels[v], 0.5f * rig.info.m_levelDecay + (active ? rig.info.m_levelGain : 0.0f))
                    << kLevelNames[level - 1] << ", lane " << v;
            }
            EXPECT_EQ (rig.info.m_voiceLevels[3], 0.5f * rig.info.m_levelDecay) << "a lane of gain 0 is silent";
        }
    }
}

// The one-voice form sums the first four lanes but moves only voice 0's
// level; the Quorin graph's one-voice bucket does the same at every level
// but AVX, where it runs the four-lane summing and moves voices 1 to 3 as
// that does (voice 3, of gain 0, only decays). An empty block writes nothing
// and only decays.
TEST (QuorinWorkers, OneVoiceSumMovesOnlyVoiceZeroAndEmptyBlocksOnlyDecay)
{
    for (int level = 1; level <= 4; ++level)
    {
        if (! levelRuns (level))
            continue;
        SumRig four;
        kSums[level - 1](&four.node, &four.info, 4);
        for (const int form : { 1, -1 })
        {
            SumRig rig;
            kSums[level - 1](&rig.node, &rig.info, form);
            const float* out = rig.node.GetAudioOutPtr (0);
            float p[4];
            for (int v = 0; v < 4; ++v)
                p[v] = rig.input[static_cast<size_t> (v)] * rig.info.m_voiceActivity[v];
            EXPECT_EQ (out[0], modelSum (p, 4, level));
            EXPECT_EQ (rig.info.m_voiceLevels[0], 0.5f * rig.info.m_levelDecay + rig.info.m_levelGain);
            const bool fourLevels = form == -1 && level == 3;
            for (int v = 1; v < kRow; ++v)
                EXPECT_EQ (rig.info.m_voiceLevels[v], fourLevels && v < 4 ? four.info.m_voiceLevels[v] : 0.5f)
                    << kLevelNames[level - 1] << ", form " << form << ", voice " << v;
            if (fourLevels)
            {
                EXPECT_EQ (rig.info.m_voiceLevels[1], 0.5f * rig.info.m_levelDecay + rig.info.m_levelGain);
                EXPECT_EQ (rig.info.m_voiceLevels[3], 0.5f * rig.info.m_levelDecay);
            }
        }

        SumRig empty;
        float* mono = empty.node.GetAudioOutPtr (0);
        mono[0] = 42.0f;
        empty.info.SetBlockLength (0, false);
        kSums[level - 1](&empty.node, &empty.info, 8);
        EXPECT_EQ (mono[0], 42.0f);
        for (int v = 0; v < 8; ++v)
        {
            EXPECT_EQ (empty.node.Accumulator()[v], 0.0f);
            EXPECT_EQ (empty.info.m_voiceLevels[v], 0.5f * empty.info.m_levelDecay);
        }
    }
}

struct PitchRig
{
    explicit PitchRig (int voices)
    {
        info.Initialize (0, kRow, 16, 48000.0f);
        info.m_referenceFrequency = 261.625f;
        info.m_quarterNotesPerSecond = 2.0f;
        info.m_voicesToProcess = voices;
        node.VDSPNode::InitializeSongInfo (&info, VDSPNode::kNodePoly);
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> u (-1.0f, 1.0f);
        for (int i = 0; i < VControlPitchProc::kInputCount; ++i)
        {
            for (int v = 0; v < kRow; ++v)
                mod[i][v] = u (rng) * (i == VControlPitchProc::kBeat ? 8.0f : 2.0f);
            node.SetControlInConnection (i, mod[i]);
        }
        for (int v = 0; v < kRow; ++v)
            mod[VControlPitchProc::kLow][v] = mod[VControlPitchProc::kSync][v] = mod[VControlPitchProc::kMod2Cubic][v] = 0.0f;
        for (int o = 0; o < VControlPitchProc::kOutputCount; ++o)
            for (int v = 0; v < kRow; ++v)
                node.ControlOutValues (o)[v] = -123.0f;
    }

    std::vector<float> outputs()
    {
        std::vector<float> all;
        for (int o = 0; o < VControlPitchProc::kOutputCount; ++o)
            all.insert (all.end(), node.ControlOutValues (o), node.ControlOutValues (o) + kRow);
        return all;
    }

    SongInfo info;
    VControlPitchProc node;
    alignas (64) float mod[VControlPitchProc::kInputCount][kRow] = {};
};

// Every level and width computes what the four-lane SSE4.1 form computes,
// lane for lane and bit for bit, in both beat modes; a width writes whole
// groups from lane 0 while a group starts below the voices to process.
TEST (QuorinWorkers, PitchProcessorAgreesAtEveryWidthAndLevel)
{
    if (! ProcessorRunsMathopsLevel (2))
        GTEST_SKIP() << "the processor has no SSE4.1, the levels' reference";
    for (const bool sync : { false, true })
    {
        PitchRig reference (kRow);
        reference.mod[VControlPitchProc::kSync][0] = sync ? 1.0f : 0.0f;
        {
            EngineMode mode;
            ASSERT_TRUE (kPitches[1](&reference.node, &reference.info, 4));
        }
        const std::vector<float> expected = reference.outputs();
        for (int level = 1; level <= 4; ++level)
        {
            if (! levelRuns (level))
                continue;
            for (int lanes : { 4, 8, 16, 32 })
            {
                PitchRig rig (kRow);
                rig.mod[VControlPitchProc::kSync][0] = sync ? 1.0f : 0.0f;
                EngineMode mode;
                ASSERT_TRUE (kPitches[level - 1](&rig.node, &rig.info, lanes));
                const std::vector<float> got = rig.outputs();
                for (size_t i = 0; i < got.size(); ++i)
                    ASSERT_EQ (std::memcmp (&got[i], &expected[i], sizeof (float)), 0)
                        << kLevelNames[level - 1] << ", " << lanes << " lanes, output " << i / kRow << " lane " << i % kRow
                        << ": " << got[i] << " against " << expected[i];

                PitchRig few (5);
                ASSERT_TRUE (kPitches[level - 1](&few.node, &few.info, lanes));
                const int written = lanes < 8 ? 8 : lanes;
                for (int v = 0; v < kRow; ++v)
                    EXPECT_EQ (few.node.ControlOutValues (2)[v] == -123.0f, v >= written) << lanes << " lanes, lane " << v;

                PitchRig none (0);
                ASSERT_TRUE (kPitches[level - 1](&none.node, &none.info, lanes));
                EXPECT_EQ (none.node.ControlOutValues (0)[0], -123.0f);
            }
        }
    }
}

using EnvRun = bool (*) (VEnvMultiShape*, const SongInfo*, int);
const EnvRun kEnvelopes[4] = { &kavi::test::RunQuorinEnvelope_SSE2, &kavi::test::RunQuorinEnvelope_SSE4,
                               &kavi::test::RunQuorinEnvelope_AVX, &kavi::test::RunQuorinEnvelope_FMA };

// The envelope's stage times at every width and level: free codes 1, 0 and
// 10 give 1 s, 0.5 s and the instant 1e-10 s; at 120 beats per minute a sync
// code of 1 gives one second, and an attack below 3 ms becomes 0 while the
// release of the same length stays.
TEST (QuorinWorkers, EnvelopeTimesAtEveryWidthAndLevel)
{
    struct Case
    {
        bool sync;
        float atk, dec, rel;
        float expected[3];
        float tolerance;
    };
    const Case cases[] = {
        { false, 1.0f, 0.0f, 10.0f, { 1.0f, 0.5f, 1e-10f }, 1e-4f },
        { true, 1.0f, 0.0f, -9.0f, { 1.0f, 0.5f, 0.5f / 512.0f }, 1e-4f },
        { true, -9.0f, -9.0f, -9.0f, { 0.0f, 0.0f, 0.5f / 512.0f }, 1e-6f },
    };
    for (int level = 1; level <= 4; ++level)
    {
        if (! levelRuns (level))
            continue;
        for (const Case& c : cases)
            for (int lanes : { 4, 8, 16, 32 })
            {
                SongInfo info;
                info.Initialize (0, kRow, 16, 48000.0f);
                info.SetSampleRate (48000.0f);
                info.SetBlockLength (16, true);
                info.m_voicesToProcess = kRow;
                info.m_secondsPerQuarterNote = 0.5f;
                VEnvMultiShape node;
                node.VDSPNode::InitializeSongInfo (&info, VDSPNode::kNodePoly);
                node.ControlInNamed ("Sync")->SetValueExtendMinMax (c.sync ? 1.0f : 0.0f);
                node.ControlInNamed ("Atk")->SetValueExtendMinMax (c.atk);
                node.ControlInNamed ("Dec")->SetValueExtendMinMax (c.dec);
                node.ControlInNamed ("Rel")->SetValueExtendMinMax (c.rel);
                EngineMode mode;
                ASSERT_TRUE (kEnvelopes[level - 1](&node, &info, lanes));
                for (int v : { 0, kRow - 1 })
                    for (int s = 0; s < 3; ++s)
                        EXPECT_NEAR (node.Voices()[v].targetTime[s], c.expected[s], c.tolerance)
                            << kLevelNames[level - 1] << ", " << lanes << " lanes, voice " << v << ", stage " << s
                            << (c.sync ? ", sync" : "");
            }
    }
}
} // namespace
