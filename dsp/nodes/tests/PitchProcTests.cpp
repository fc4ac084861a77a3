// The pitch processor: creation by name with its ports, the worked values of
// its formulas, voice slot 0's flags, which lanes each processor level's path
// writes, and every level, the voice-by-voice form and the mono form against
// a scalar model of the formulas, bit for bit, in both rounding modes.

#include "dsp/nodes/PitchProcLibrary.h"
#include "dsp/nodes/VControlPitchProc.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "dsp/voices/MathopsKernels.h"
#include "foundation/VCPUInfo.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace VDSP;
using VFoundation::VClass;
using VFoundation::VCPUInfo;
using P = VControlPitchProc;
using kavi::test::EngineFloatMode;

namespace
{
constexpr int kLanes = 32;
constexpr float kUntouched = -123.0f;

//==============================================================================
// The model, written from the formulas.

float clampf (float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

/** Quartic 2^x, x clamped to [-126, 126]. */
float e4 (float x)
{
    x = clampf (x, -126.0f, 126.0f);
    const float i = std::floor (x);
    const float f = x - i;
    const float p = 1.0000026f + f * (0.69300383f + f * (0.24144275f + f * (0.052011464f + f * 0.013534167f)));
    return p * std::ldexp (1.0f, static_cast<int> (i));
}

/** Polynomial log2 on the mantissa. */
float fastLog2 (float y)
{
    int exponent = 0;
    const float mantissa = 2.0f * std::frexp (y, &exponent); // [1, 2)
    const float x = mantissa;
    return (((0.15468106f * x - 1.038836f) * x + 3.0337446f) * x + static_cast<float> (exponent - 1)) - 2.1495895f;
}

struct Expected
{
    float pitch, scale, freq;
};

Expected model (const float (&in)[P::kInputCount], bool low, bool sync, bool cubic, float tuning, float bps)
{
    const float depth2 = in[P::kMod2Depth];
    const float d2 = cubic ? depth2 * depth2 * depth2 : depth2;
    const float pitch = in[P::kMod2] * d2
                        + (in[P::kMod1] * in[P::kMod1Depth]
                           + (in[P::kKey] * in[P::kKeyTrack] + (clampf (in[P::kCoarse], -12.0f, 12.0f) + in[P::kFine])));
    const float scale = (low ? 0.0f : 1.0f) * e4 (clampf (in[P::kScale], -126.0f, 126.0f));

    const float b = clampf (in[P::kBeat], -8.0f, 8.0f);
    const float sigma = b < 0.0f ? -1.0f : 1.0f;
    float beat = sigma * (e4 (clampf (sigma * b - 2.0f, -126.0f, 126.0f)) - 0.25f);
    if (sync)
    {
        const float m = std::fabs (2.0f * beat);
        const bool tiny = m < std::ldexp (1.0f, -10);
        const float L = fastLog2 (1.0f / (m + (tiny ? 1.0f : 0.0f)));
        const float W = std::floor (L + 0.5f);
        const float E = clampf (-W - std::floor (3.0f * (L - W) + 0.5f) * 0.4150375f, -126.0f, 126.0f);
        const float value = tiny ? 0.0f : (L >= 10.0f ? 1e-10f : (L <= -10.0f ? 1e10f : e4 (E) + 1e-10f));
        beat = 0.25f * sigma * bps * value;
    }
    return { pitch, scale, beat + tuning * scale * e4 (clampf (pitch, -126.0f, 126.0f)) };
}

//==============================================================================
/** A node made by class name, its inputs connected to the rig's own
    per-voice arrays. */
struct Rig
{
    explicit Rig (int maxVoices = kLanes, VDSPNode::eNodeType type = VDSPNode::kNodePoly)
    {
        info.Initialize (0, maxVoices, 16, 48000.0f);
        info.m_referenceFrequency = 431.5f;
        info.m_quarterNotesPerSecond = 2.25f;
        VClass* cls = VClass::ClassForClassName ("VControlPitchProc");
        if (cls == nullptr)
            return;
        node.adopt (static_cast<P*> (cls->NewInstance()));
        node->InitializeSongInfo (&info, type);
        for (int i = 0; i < P::kInputCount; ++i)
            node->SetControlInConnection (i, mod[i]);
        clearOutputs();
    }

    int held() const { return node->AllocatedVoiceCount(); }
    float out (int o, int v) { return node->ControlOutValues (o)[v]; }
    void clearOutputs()
    {
        for (int o = 0; o < P::kOutputCount; ++o)
            for (int v = 0; v < held(); ++v)
                node->ControlOutValues (o)[v] = kUntouched;
    }

    /** One block of `voices` voices at a forced processor level (0: the processor's own). */
    void run (int voices, int level = 0, bool engineRounding = true)
    {
        VCPUInfo::SetSIMDSupportOverride (level);
        info.m_voicesToProcess = voices;
        {
            EngineFloatMode rounding (engineRounding);
            node->ProcessBuffer (&info);
        }
        VCPUInfo::SetSIMDSupportOverride (0);
    }

    /** Inputs at their port values with one voice's offsets. */
    void set (int input, float value, int voice = -1)
    {
        node->ControlIn (input)->SetValue (0.0f);
        for (int v = 0; v < kLanes; ++v)
            if (voice < 0 || v == voice)
                mod[input][v] = value;
    }

    Expected expected (int voice, bool engineRounding = true) const
    {
        // The inputs are sums as well: formed in the block's rounding mode.
        EngineFloatMode rounding (engineRounding);
        float in[P::kInputCount];
        for (int i = 0; i < P::kInputCount; ++i)
            in[i] = node->m_in[i].GetValue() + mod[i][voice];
        const auto flag = [this] (int i) { return node->m_in[i].GetValue() + mod[i][0] >= 0.5f; };
        return model (in, flag (P::kLow), flag (P::kSync), flag (P::kMod2Cubic), info.m_referenceFrequency,
                      info.m_quarterNotesPerSecond);
    }

    /** Port values and per-voice values that differ per input and voice and
        reach past every clamp. */
    void fillInputs (std::uint32_t seed)
    {
        static const float spans[P::kInputCount] = { 1.6f, 0.1f, 11.0f, 0.0f, 1.2f, 1.2f, 1.2f, 7.0f, 1.2f, 7.0f, 0.0f, 9.0f, 0.0f };
        for (int i = 0; i < P::kInputCount; ++i)
        {
            node->ControlIn (i)->SetValue (0.01f * static_cast<float> (i) - 0.05f);
            for (int v = 0; v < kLanes; ++v)
            {
                seed = seed * 1664525u + 1013904223u;
                const float r = static_cast<float> (seed >> 8) / 16777216.0f * 2.0f - 1.0f; // [-1, 1)
                mod[i][v] = r * spans[i];
            }
        }
    }

    /** Every output of voices 0 .. count - 1 equals the model's bits. */
    void expectModel (int count, bool engineRounding, const char* what)
    {
        for (int v = 0; v < count; ++v)
        {
            const Expected e = expected (v, engineRounding);
            EXPECT_EQ (out (P::kPitchOut, v), e.pitch) << what << ", voice " << v;
            EXPECT_EQ (out (P::kScaleOut, v), e.scale) << what << ", voice " << v;
            EXPECT_EQ (out (P::kFreqOut, v), e.freq) << what << ", voice " << v;
        }
    }

    SongInfo info;
    VFoundation::VObjectRef<P> node;
    alignas (64) float mod[P::kInputCount][kLanes + 8] = {};
};

class PitchProcTest : public kavi::test::DSPLibrarySuite
{
protected:
    static void SetUpTestSuite()
    {
        kavi::test::StartDSPLibrary();
        AddPitchProcClasses();
        VCPUInfo::InitializeClass();
    }

    void TearDown() override { VCPUInfo::SetSIMDSupportOverride (0); }
};
} // namespace

//==============================================================================
TEST_F (PitchProcTest, CreatedByNameWithItsPortsAndDefaults)
{
    Rig rig;
    ASSERT_TRUE (rig.node);
    P& node = *rig.node;
    EXPECT_STREQ (node.GetDescriptorString(), "Morvantix/Func/C-PitchProc");
    EXPECT_EQ (node.AudioInCount(), 0);
    EXPECT_EQ (node.AudioOutCount(), 0);
    ASSERT_EQ (node.ControlInCount(), 13);
    ASSERT_EQ (node.ControlOutCount(), 3);
    const char* const inputs[] = { "Coarse", "Fine", "Scale", "Low", "Key", "KeyTrack", "Mod1",
                                   "Mod1Depth", "Mod2", "Mod2Depth", "Sync", "Beat", "Mod2Cubic" };
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ (node.ControlInIndex (inputs[i]), i) << inputs[i];
    const char* const outputs[] = { "Pitch", "Scale", "Freq" };
    for (int o = 0; o < 3; ++o)
        EXPECT_EQ (node.ControlOutIndex (outputs[o]), o) << outputs[o];
    EXPECT_EQ (node.ControlInIndex ("beat"), -1);
    EXPECT_EQ (node.ControlOutNamed ("Out"), nullptr);

    const auto value = [&node] (int i) { return node.m_in[i].GetValue(); };
    EXPECT_EQ (value (P::kCoarse), 0.0f);
    EXPECT_FLOAT_EQ (node.m_in[P::kCoarse].GetMin(), -6.0f);
    EXPECT_FLOAT_EQ (node.m_in[P::kCoarse].GetMax(), 6.0f);
    EXPECT_EQ (value (P::kFine), 0.0f);
    EXPECT_NEAR (node.m_in[P::kFine].GetMax(), 1.0f / 12.0f, 1e-6f);
    EXPECT_EQ (value (P::kScale), 0.0f); // "1 hm"
    EXPECT_FLOAT_EQ (node.m_in[P::kScale].GetMin(), -6.0f);
    EXPECT_FLOAT_EQ (node.m_in[P::kScale].GetMax(), 6.0f);
    EXPECT_EQ (value (P::kLow), 0.0f);
    EXPECT_EQ (value (P::kKeyTrack), 1.0f);
    EXPECT_FLOAT_EQ (node.m_in[P::kKeyTrack].GetMin(), -1.0f);
    EXPECT_EQ (value (P::kSync), 0.0f);
    EXPECT_EQ (node.m_in[P::kSync].EnumCount(), 2);
    EXPECT_EQ (value (P::kBeat), 0.0f); // "0 Hz"
    EXPECT_NEAR (node.m_in[P::kBeat].GetMax(), std::log2 (2000.25f) + 2.0f, 1e-3f);
    EXPECT_NEAR (node.m_in[P::kBeat].GetMin(), -(std::log2 (2000.25f) + 2.0f), 1e-3f);
    EXPECT_EQ (node.m_in[P::kBeat].GetModePtr(), &node.m_in[P::kSync]);
    EXPECT_EQ (value (P::kMod2Cubic), 0.0f);

    // A copy has the same settings and its own beat converter, read in the
    // mode of its own "Sync".
    node.m_in[P::kCoarse].SetValue (0.5f);
    VFoundation::VObjectRef<P> copy;
    copy.adopt (static_cast<P*> (node.Copy()));
    EXPECT_EQ (copy->m_in[P::kCoarse].GetValue(), 0.5f);
    EXPECT_NE (copy->m_in[P::kBeat].GetConvert(), node.m_in[P::kBeat].GetConvert());
    EXPECT_EQ (copy->m_in[P::kBeat].GetModePtr(), &copy->m_in[P::kSync]);
}

TEST_F (PitchProcTest, WorkedValuesOfTheFormulas)
{
    const auto one = [] (auto&& setUp) {
        Rig rig;
        rig.info.m_referenceFrequency = 440.0f;
        setUp (rig);
        rig.run (1);
        return Expected { rig.out (P::kPitchOut, 0), rig.out (P::kScaleOut, 0), rig.out (P::kFreqOut, 0) };
    };
    // Relative error of the quartic 2^x (2^0 is 1.0000026); "Freq" carries
    // two of them, "Scale" and 2^Pitch.
    const float tol = 3e-6f;

    const Expected defaults = one ([] (Rig&) {});
    EXPECT_EQ (defaults.pitch, 0.0f);
    EXPECT_NEAR (defaults.scale, 1.0f, tol);
    EXPECT_NEAR (defaults.freq, 440.0f, 440.0f * 2.0f * tol);

    // +12 st and key 0.5 at 100 % key tracking.
    const Expected tracked = one ([] (Rig& r) {
        r.node->m_in[P::kCoarse].SetValue (1.0f);
        r.node->m_in[P::kKey].SetValue (0.5f);
    });
    EXPECT_EQ (tracked.pitch, 1.5f);
    EXPECT_NEAR (tracked.freq, 440.0f * std::exp2 (1.5f), 440.0f * 2.83f * 2.0f * tol);

    // Coarse beyond an octave is limited to +-12 octaves.
    EXPECT_EQ (one ([] (Rig& r) { r.node->m_in[P::kCoarse].SetValue (20.0f); }).pitch, 12.0f);

    // Low: no scaled frequency, the beat offset alone (3 - 0.25 Hz at Beat 2 + log2 3).
    const Expected low = one ([] (Rig& r) {
        r.node->m_in[P::kLow].SetValue (1.0f);
        r.node->m_in[P::kBeat].SetValue (2.0f + std::log2 (3.0f));
    });
    EXPECT_EQ (low.scale, 0.0f);
    EXPECT_NEAR (low.freq, 2.75f, 3.0f * tol);

    // Mod2Depth half an octave at Mod2 1: cubed 0.125, else 0.5.
    const auto mod2 = [&one] (bool cubic) {
        return one ([cubic] (Rig& r) {
                   r.node->m_in[P::kMod2].SetValue (1.0f);
                   r.node->m_in[P::kMod2Depth].SetValue (0.5f);
                   r.node->m_in[P::kMod2Cubic].SetValue (cubic ? 1.0f : 0.0f);
               })
            .pitch;
    };
    EXPECT_EQ (mod2 (true), 0.125f);
    EXPECT_EQ (mod2 (false), 0.5f);

    // Beat 0 in frequency mode: no offset (0 Hz, within the 2^x error), the
    // scaled frequency alone.
    EXPECT_NEAR (one ([] (Rig& r) { r.node->m_in[P::kLow].SetValue (1.0f); }).freq, 0.0f, 1e-6f);
    // A "Beat" text in hertz decodes to that offset.
    const Expected tenHz = one ([] (Rig& r) {
        r.node->m_in[P::kLow].SetValue (1.0f);
        r.node->m_in[P::kBeat].SetValue (r.node->m_in[P::kBeat].ConvertFromText ("-10 Hz"));
    });
    EXPECT_NEAR (tenHz.freq, -10.0f, 10.0f * tol);
    // The largest offset is 2^6 - 0.25 Hz, odd in Beat.
    EXPECT_NEAR (one ([] (Rig& r) {
                     r.node->m_in[P::kLow].SetValue (1.0f);
                     r.node->m_in[P::kBeat].SetValue (-12.0f);
                 }).freq,
                 -63.75f, 64.0f * tol);
}

TEST_F (PitchProcTest, BeatsModeSnapsTheRateToPowersOfTwoAndTheirTripletAndDottedSteps)
{
    // A free offset o gives the rate 2 o, snapped to 2^k, 3/4 2^k or 4/3 2^k;
    // the synced offset is a quarter of the snapped rate times the beats per
    // second.
    const struct
    {
        float rate;    ///< 2 x the free offset
        float snapped; ///< the rate it snaps to
    } cases[] = {
        { 0.125f, 0.125f },
        { 0.13f, 0.125f },
        { 0.09375f, 0.09375f },  // 3/4 of 1/8
        { 0.095f, 0.09375f },
        { 0.1666667f, 0.1666667f }, // 4/3 of 1/8
        { 2.0f, 2.0f },
        { 100.0f, 96.0f },       // 3/4 of 128
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate);
        Rig rig;
        rig.node->m_in[P::kLow].SetValue (1.0f);
        rig.node->m_in[P::kSync].SetValue (1.0f);
        // Beat b gives the free offset 2^(b - 2) - 0.25.
        rig.node->m_in[P::kBeat].SetValue (2.0f + std::log2 (0.5f * c.rate + 0.25f));
        rig.run (1);
        const float expected = 0.25f * rig.info.m_quarterNotesPerSecond * c.snapped;
        EXPECT_NEAR (rig.out (P::kFreqOut, 0), expected, expected * 1e-5f);
        // Negative Beat: the same offset, negative.
        rig.node->m_in[P::kBeat].SetValue (-rig.node->m_in[P::kBeat].GetValue());
        rig.run (1);
        EXPECT_NEAR (rig.out (P::kFreqOut, 0), -expected, expected * 1e-5f);
    }

    // Beat 0 is a rate of 0 in beats mode as well: no offset.
    Rig zero;
    zero.node->m_in[P::kLow].SetValue (1.0f);
    zero.node->m_in[P::kSync].SetValue (1.0f);
    zero.run (1);
    EXPECT_EQ (zero.out (P::kFreqOut, 0), 0.0f);
}

TEST_F (PitchProcTest, VoiceSlotZeroChoosesTheFlagsOfEveryVoice)
{
    const struct
    {
        int input;
        float voice0, others;
        bool on;
    } cases[] = {
        { P::kSync, 1.0f, 0.0f, true },
        { P::kSync, 0.0f, 1.0f, false },
        { P::kSync, 0.5f, 0.0f, true }, // from 0.5
        { P::kSync, 0.49f, 1.0f, false },
        { P::kSync, std::numeric_limits<float>::quiet_NaN(), 1.0f, false },
        { P::kLow, 1.0f, 0.0f, true },
        { P::kMod2Cubic, 1.0f, 0.0f, true },
        { P::kMod2Cubic, 0.0f, 1.0f, false },
    };
    for (const auto& c : cases)
        for (const int voices : { 3, 12 })
        {
            SCOPED_TRACE (testing::Message() << "input " << c.input << ", voice 0 " << c.voice0 << ", voices " << voices);
            Rig rig;
            rig.fillInputs (7u);
            for (const int flag : { P::kLow, P::kSync, P::kMod2Cubic })
                rig.set (flag, 0.0f);
            rig.set (c.input, c.others);
            rig.mod[c.input][0] = c.voice0;
            rig.run (voices);
            // Every voice against the model with the flag forced as voice 0 has it.
            for (int v = 1; v < voices; ++v)
            {
                EngineFloatMode rounding (true);
                float in[P::kInputCount];
                for (int i = 0; i < P::kInputCount; ++i)
                    in[i] = rig.node->m_in[i].GetValue() + rig.mod[i][v];
                const Expected e = model (in, c.input == P::kLow && c.on, c.input == P::kSync && c.on,
                                          c.input == P::kMod2Cubic && c.on, rig.info.m_referenceFrequency,
                                          rig.info.m_quarterNotesPerSecond);
                EXPECT_EQ (rig.out (P::kPitchOut, v), e.pitch) << "voice " << v;
                EXPECT_EQ (rig.out (P::kFreqOut, v), e.freq) << "voice " << v;
            }
        }
}

TEST_F (PitchProcTest, PathByVoiceCountAndLevelWritesWholeGroups)
{
    const struct
    {
        int voices, level, written;
    } cases[] = {
        { 4, 4, 4 }, // four voices: one SSE2 vector even with FMA
        { 1, 3, 4 },
        { 5, 4, 8 }, // five with FMA: one group of 8 lanes
        { 5, 3, 8 },
        { 5, 1, 8 }, // five at the SSE levels: two groups of 4
        { 9, 2, 12 },
        { 9, 1, 12 },
        { 9, 4, 16 },
        { 32, 3, 32 },
        { 32, 2, 32 },
        { 5, 999, 0 }, // no usable level: the block's voices read 0
        { 0, 3, 0 },   // no voices: nothing
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.voices << " voices, level " << c.level);
        if (c.level <= 4 && ! ProcessorRunsMathopsLevel (c.level))
            continue;
        Rig rig;
        rig.fillInputs (11u);
        rig.run (c.voices, c.level);
        rig.expectModel (c.written, true, "written");
        for (int o = 0; o < P::kOutputCount; ++o)
            for (int v = c.written; v < kLanes; ++v)
                EXPECT_EQ (rig.out (o, v), c.level == 999 && v < c.voices ? 0.0f : kUntouched) << "output " << o << ", lane " << v;
    }
}

TEST_F (PitchProcTest, EveryLevelAndEveryFormGiveTheModelsBitsInBothRoundingModes)
{
    for (const bool engineRounding : { true, false })
        for (std::uint32_t seed = 1; seed <= 6; ++seed)
            for (const int flags : { 0, 1, 2, 3, 4, 5, 6, 7 })
            {
                SCOPED_TRACE (testing::Message() << (engineRounding ? "round down" : "round to nearest") << ", seed "
                                                 << seed << ", flags " << flags);
                const auto prepare = [&] (Rig& rig) {
                    rig.fillInputs (seed);
                    rig.set (P::kLow, (flags & 1) != 0 ? 1.0f : 0.0f);
                    rig.set (P::kSync, (flags & 2) != 0 ? 1.0f : 0.0f);
                    rig.set (P::kMod2Cubic, (flags & 4) != 0 ? 1.0f : 0.0f);
                };
                for (int level = 1; level <= 4; ++level)
                {
                    if (! ProcessorRunsMathopsLevel (level))
                        continue;
                    Rig rig;
                    prepare (rig);
                    rig.run (kLanes, level, engineRounding);
                    rig.expectModel (kLanes, engineRounding, level == 1 ? "SSE2" : level == 2 ? "SSE4.1" : level == 3 ? "AVX" : "FMA");
                }

                // Per-voice arrays that are not vector-aligned: voice by voice.
                Rig unaligned;
                prepare (unaligned);
                float shifted[P::kInputCount][kLanes + 1];
                for (int i = 0; i < P::kInputCount; ++i)
                {
                    std::memcpy (&shifted[i][1], unaligned.mod[i], sizeof (float) * kLanes);
                    unaligned.node->SetControlInConnection (i, &shifted[i][1]);
                }
                unaligned.run (kLanes, 0, engineRounding);
                unaligned.expectModel (kLanes, engineRounding, "voice by voice");

                // A mono node computes voice 0 alone.
                Rig mono (kLanes, VDSPNode::kNodeMono);
                prepare (mono);
                ASSERT_EQ (mono.node->ControlOutValueArray().Count(), 3);
                mono.run (8, 0, engineRounding);
                mono.expectModel (1, engineRounding, "mono");
            }
}

TEST_F (PitchProcTest, SmallVoiceBuffersStayInsideTheirVoices)
{
    // Six voices: whole groups of 8 would reach past every per-voice array,
    // so the voices are computed one by one.
    for (int level = 1; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level))
            continue;
        SCOPED_TRACE (testing::Message() << "level " << level);
        Rig six (6);
        ASSERT_EQ (six.node->ControlOutValueArray().Count(), 18);
        six.fillInputs (3u);
        six.run (5, level);
        six.expectModel (5, true, "six voices");
        for (int o = 0; o < P::kOutputCount; ++o)
            EXPECT_EQ (six.out (o, 5), kUntouched) << "output " << o;
    }
}
