// The Quorin filter node: ports and choice lists, the composite mode
// converter, the delay memories and the voices' per-block set-up.

#include "dsp/nodes/FilterQuorinLibrary.h"
#include "dsp/nodes/VFilterQuorin2.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/tests/NodeTestSupport.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace VDSP;
using VFoundation::VClass;
using Q = VFilterQuorin2;

namespace
{
/** A node with `voices` voices at 48 kHz, blocks of 32 samples. */
struct Rig
{
    explicit Rig (int voices = 4)
    {
        info.Initialize (0, voices, 64, 192000.0f);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (32, true);
        info.m_voicesToProcess = voices;
        VClass* cls = VClass::ClassForClassName ("VFilterQuorin2");
        if (cls == nullptr)
            return;
        node.adopt (static_cast<Q*> (cls->NewInstance()));
        node->InitializeSongInfo (&info, VDSPNode::kNodePoly);
    }

    void set (int input, float value) { node->m_control[input].SetValue (value); }
    Q::Voice& voice (int v = 0) { return node->Voices()[v]; }
    /** One block's set-up of voice 0. */
    void setUp() { voice().PreProcessBuffer (&info); }

    std::string text (int input, float value, VDSPPortConvert::ConvertType type)
    {
        char buf[64];
        node->m_control[input].ConvertToTextExact (value, buf, static_cast<int> (sizeof (buf)), type);
        return buf;
    }

    SongInfo info;
    VFoundation::VObjectRef<Q> node;
};

class FilterQuorin : public kavi::test::DSPLibrarySuite
{
protected:
    static void SetUpTestSuite()
    {
        kavi::test::StartDSPLibrary();
        AddFilterQuorinClasses();
    }

};

float cubicPow2 (float x)
{
    const float i = std::floor (x);
    const float f = x - i;
    return (((0.079440236f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f) * std::ldexp (1.0f, static_cast<int> (i));
}
} // namespace

//==============================================================================
TEST_F (FilterQuorin, CreatedByNameWithItsPortsDefaultsAndChoiceLists)
{
    Rig rig;
    ASSERT_TRUE (rig.node);
    Q& node = *rig.node;
    EXPECT_STREQ (node.GetDescriptorString(), "Morvantix/Filter/A-FiltQuorin2");
    EXPECT_EQ (node.AudioInCount(), 3);
    EXPECT_EQ (node.AudioOutCount(), 4);
    EXPECT_EQ (node.ControlInCount(), 35);
    EXPECT_EQ (node.ControlOutCount(), 0);
    EXPECT_STREQ (node.AudioIn (2)->GetName(), "FmIn");
    EXPECT_STREQ (node.AudioOut (3)->GetName(), "Out4");

    const char* const names[] = { "Routing", "Spread",  "S1Power", "S1Post",   "S1Type",  "S1Drive", "S1Lp",
                                  "1Power",  "1Type",   "1Mode",   "1Drive",   "1Freq",   "1Res",    "1FmDepth",
                                  "S2Power", "S2Post",  "S2Type",  "S2Drive",  "S2Lp",    "2Power",  "2Type",
                                  "2Mode",   "2Drive",  "2Freq",   "2Res",     "2FmDepth", "Pitch",  "M1From2",
                                  "M1Wet",   "M1Dry",   "M1Route", "M2From1",  "M2Wet",   "M2Dry",   "M2Route" };
    for (int i = 0; i < 35; ++i)
        EXPECT_EQ (node.ControlInIndex (names[i]), i) << names[i];
    EXPECT_EQ (node.ControlInIndex ("2Mode"), 21);
    EXPECT_EQ (node.ControlInIndex ("Mode"), -1);
    EXPECT_EQ (node.ControlOutIndex ("Out1"), -1);

    // Both shapers on with post off, both filters on as "Svf" "L4" at 0 Hz,
    // both wet mixers full, routing "1>2".
    const struct
    {
        int input;
        float value;
    } defaults[] = {
        { Q::kRouting, 0.0f }, { Q::kSpread, 0.0f }, { Q::kS1Power, 1.0f }, { Q::kS1Post, 0.0f }, { Q::kS2Power, 1.0f },
        { Q::kS2Post, 0.0f },  { Q::k1Power, 1.0f }, { Q::k1Type, 0.0f },   { Q::k1Mode, 1.0f },  { Q::k1Freq, 0.0f },
        { Q::k2Power, 1.0f },  { Q::k2Type, 0.0f },  { Q::k2Mode, 1.0f },   { Q::k2Freq, 0.0f },  { Q::kM1Wet, 1.0f },
        { Q::kM2Wet, 1.0f },   { Q::kM1Dry, 0.0f },  { Q::kM1From2, 0.0f }, { Q::kPitch, 0.0f },  { Q::k1Res, 0.0f },
    };
    for (const auto& d : defaults)
        EXPECT_FLOAT_EQ (node.m_control[d.input].GetValue(), d.value) << names[d.input];
    EXPECT_FLOAT_EQ (node.m_control[Q::k1Drive].GetValue(), std::log2 (1.0f + 0.016367754f));
    EXPECT_FLOAT_EQ (node.m_control[Q::k1Res].GetMax(), 1.3f);
    EXPECT_FLOAT_EQ (node.m_control[Q::kPitch].GetMin(), -3.0f);
    EXPECT_FLOAT_EQ (node.m_control[Q::kS1Type].GetMax(), 8.0f);
    EXPECT_FLOAT_EQ (node.m_control[Q::k1Type].GetMax(), 5.0f);
    EXPECT_FLOAT_EQ (node.m_control[Q::kRouting].GetMax(), 3.0f);
    EXPECT_FLOAT_EQ (node.m_control[Q::k1Mode].GetMax(), 7.0f);

    const struct
    {
        const char* className;
        const VConvertEnum* list;
        int count;
        const char* first;
        const char* last;
    } lists[] = {
        { "VFilterQuorin2::ConvertFilterType", Q::ConvertFilterType::GetConvertor(), 6, "Svf", "Comb" },
        { "VFilterQuorin2::ConvertFilterRouting", Q::ConvertFilterRouting::GetConvertor(), 4, "1>2", "1-2" },
        { "VFilterQuorin2::ConvertSvfMode", Q::ConvertSvfMode::GetConvertor(), 8, "L2", "N4" },
        { "VFilterQuorin2::ConvertCombMode", Q::ConvertCombMode::GetConvertor(), 8, "+Ve", "-VeH" },
        { "VFilterQuorin2::ConvertShaperType", Q::ConvertShaperType::GetConvertor(), 9, "Diode", "SoftK" },
    };
    for (const auto& l : lists)
    {
        EXPECT_NE (VClass::ClassForClassName (l.className), nullptr) << l.className;
        ASSERT_EQ (l.list->EnumCount(), l.count) << l.className;
        EXPECT_STREQ (l.list->Item (0), l.first);
        EXPECT_STREQ (l.list->Item (l.count - 1), l.last);
    }
    EXPECT_STREQ (Q::ConvertShaperType::GetConvertor()->Item (6), "FoldTK");
}

TEST_F (FilterQuorin, ModeTextsFollowTheSlotsType)
{
    Rig rig;
    const auto exact = VDSPPortConvert::kExact;
    const auto display = VDSPPortConvert::kDisplay;
    EXPECT_STREQ (rig.node->ModeConverter().GetTypeName(), "QuorinFilter/Modes");
    EXPECT_EQ (rig.node->ModeConverter().EnumCount(), 8);

    rig.set (Q::k1Type, 1.0f); // "Mgf"
    EXPECT_EQ (rig.text (Q::k1Mode, 3.0f, display), "H4");
    EXPECT_EQ (rig.text (Q::k1Mode, 3.0f, exact), "H4:Mgf");
    rig.set (Q::k1Type, 5.0f); // "Comb"
    EXPECT_EQ (rig.text (Q::k1Mode, 3.0f, display), "+VeH");
    EXPECT_EQ (rig.text (Q::k1Mode, 3.0f, exact), "+VeH:Comb");
    // Slot 2 reads its own type; types outside the list are clamped.
    rig.set (Q::k2Type, 0.0f);
    EXPECT_EQ (rig.text (Q::k2Mode, 0.0f, exact), "L2:Svf");
    rig.set (Q::k2Type, 9.0f);
    EXPECT_EQ (rig.text (Q::k2Mode, 0.0f, display), "+Ve");
    rig.set (Q::k2Type, -3.0f);
    EXPECT_EQ (rig.text (Q::k2Mode, 7.0f, display), "N4");

    const auto read = [&rig] (const char* text, VDSPPortConvert::ConvertType type) {
        return rig.node->m_control[Q::k1Mode].ConvertFromTextExact (text, type);
    };
    // A type named in the text wins over the slot's type.
    for (const float type : { 0.0f, 2.0f, 5.0f })
    {
        rig.set (Q::k1Type, type);
        EXPECT_EQ (read ("+VeD:Comb", exact), 1.0f) << "type " << type;
        EXPECT_EQ (read ("H4:MgX", exact), 3.0f) << "type " << type;
    }
    rig.set (Q::k1Type, 0.0f);
    EXPECT_EQ (read ("B4", display), 5.0f);
    EXPECT_EQ (read ("N4", exact), 7.0f); // no type named: the slot's
    rig.set (Q::k1Type, 5.0f);
    EXPECT_EQ (read ("-VeL", display), 6.0f);
}

TEST_F (FilterQuorin, DelayMemoriesAreZeroedPerVoiceAndCopiesCarryThem)
{
    // Rows of 32 lanes at least, as the comb loops address them.
    EXPECT_EQ (Rig (40).node->DelayMemoryCount (1), 16384 * 40);
    Rig rig (3);
    Q& node = *rig.node;
    for (int s = 0; s < 2; ++s)
    {
        ASSERT_EQ (node.DelayMemoryCount (s), 16384 * 32);
        node.DelayMemory (s)[100] = 0.5f + static_cast<float> (s);
    }
    VFoundation::VObjectRef<Q> copy;
    copy.adopt (static_cast<Q*> (node.Copy()));
    EXPECT_EQ (copy->DelayMemoryCount (1), 16384 * 32);
    EXPECT_EQ (copy->DelayMemory (0)[100], 0.5f);
    EXPECT_EQ (copy->DelayMemory (1)[100], 1.5f);
    EXPECT_NE (copy->DelayMemory (0), node.DelayMemory (0));
    // The copy's mode ports use its own converter and read its own types.
    EXPECT_EQ (copy->m_control[Q::k1Mode].GetConvert(), &copy->ModeConverter());
    EXPECT_EQ (copy->m_control[Q::k2Mode].GetModePtr(), &copy->m_control[Q::k2Type]);
    EXPECT_EQ (copy->ModeConverter().ListCount(), 6);

    node.PrepareStream (&rig.info);
    EXPECT_EQ (node.DelayMemory (0)[100], 0.0f);
    EXPECT_EQ (node.DelayMemory (1)[100], 0.0f);
}

TEST_F (FilterQuorin, ProcessingRunsTheSetUpOfEachVoiceAndWritesSilence)
{
    Rig rig (4);
    rig.info.m_voicesToProcess = 3;
    rig.set (Q::k1Freq, 1000.0f);
    for (int o = 0; o < 4; ++o)
        std::fill (rig.node->m_out[o].m_buffer, rig.node->m_out[o].m_buffer + 64 * 4, 7.0f);
    rig.node->ProcessBuffer (&rig.info);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ (rig.voice (v).svf[0].freq, v < 3 ? 1000.0f : 0.0f) << "voice " << v;
    for (int o = 0; o < 4; ++o)
        for (int k = 0; k < 32 * 4; ++k)
            ASSERT_EQ (rig.node->m_out[o].m_buffer[k], 0.0f) << "output " << o;
}

TEST_F (FilterQuorin, SvfGlidesWhileOnAndStartsFromItsTargetsAfterBeingOff)
{
    Rig rig;
    const float T = rig.info.m_inverseInternalSampleRate;
    const float ramp = rig.info.m_inverseWholeBlockLength;
    rig.set (Q::k1Freq, 1000.0f);
    rig.set (Q::k1Res, 0.5f);
    rig.setUp();
    Q::Voice::SvfVars& svf = rig.voice().svf[0];
    EXPECT_EQ (svf.active, 1);
    EXPECT_EQ (svf.normFreq, 1000.0f * T); // first block: no glide
    EXPECT_EQ (svf.normFreqStep, 0.0f);
    EXPECT_EQ (svf.mode, 1);
    EXPECT_EQ (svf.k44, rig.info.m_rateRatio);
    EXPECT_NEAR (svf.damping, 2.0f - 2.0f * std::pow (0.51f, 0.25f), 2e-3f);
    EXPECT_EQ (svf.dampingTerm, std::fabs (svf.damping) * svf.damping * 0.25f + 1.0f);

    rig.set (Q::k1Freq, 2000.0f);
    rig.setUp();
    EXPECT_EQ (svf.normFreqStep, (2000.0f * T - 1000.0f * T) * ramp);

    // Off: frequency and gain keep their last values.
    rig.set (Q::k1Power, 0.0f);
    rig.set (Q::k1Freq, 5000.0f);
    rig.set (Q::k1Drive, 3.0f);
    const float heldDrive = svf.drive;
    rig.setUp();
    EXPECT_EQ (svf.active, 0);
    EXPECT_EQ (svf.freq, 2000.0f);
    EXPECT_EQ (svf.drive, heldDrive);
    // On again: current = target, steps 0.
    rig.set (Q::k1Power, 1.0f);
    rig.setUp();
    EXPECT_EQ (svf.normFreq, 5000.0f * T);
    EXPECT_EQ (svf.normFreqStep, 0.0f);
    EXPECT_EQ (svf.driveStep, 0.0f);
    EXPECT_NEAR (svf.drive, 8.0f - 0.016367754f, 1e-3f);

    // Frequencies are limited to +-15000 Hz.
    rig.set (Q::k1Freq, 40000.0f);
    rig.setUp();
    EXPECT_EQ (svf.freq, 15000.0f);
}

TEST_F (FilterQuorin, LadderFeedbackAndTapRowsFollowTypeAndMode)
{
    const struct
    {
        float type, res, feedback;
    } cases[] = {
        { 1.0f, 1.0f, 4.02f },          // "Mgf"
        { 2.0f, 1.0f, 4.02f * 0.65f },  // "MgX": 2.613
        { 1.0f, 10.0f, 32.0f },         // limited
        { 1.0f, -1.0f, 0.0f },          // negative resonance reads as 0
    };
    for (const auto& c : cases)
    {
        Rig rig;
        rig.set (Q::k1Type, c.type);
        rig.set (Q::k1Res, c.res);
        rig.setUp();
        EXPECT_FLOAT_EQ (rig.voice().ladder[0].feedback, c.feedback) << "type " << c.type << ", res " << c.res;
    }

    Rig rig;
    Q::Voice::MgfVars& ladder = rig.voice().ladder[0];
    rig.set (Q::k1Type, 1.0f);
    rig.setUp();
    EXPECT_EQ (ladder.cachedMode, 1);
    EXPECT_EQ (ladder.taps[4], 1.0f); // "L4"
    rig.set (Q::k1Mode, 3.0f);        // "H4"
    rig.setUp();
    const float h4[5] = { 1.0f, -4.0f, 6.0f, -4.0f, 1.0f };
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ (ladder.taps[j], h4[j]) << "tap " << j;
    // The same mode again copies nothing, also while the slot is off.
    ladder.taps[0] = 99.0f;
    rig.setUp();
    EXPECT_EQ (ladder.taps[0], 99.0f);
    rig.set (Q::k1Power, 0.0f);
    rig.set (Q::k1Mode, 7.4f); // "N4"
    rig.setUp();
    EXPECT_EQ (ladder.cachedMode, 7);
    EXPECT_EQ (ladder.taps[2], 8.0f);
    EXPECT_EQ (ladder.active, 0);
}

TEST_F (FilterQuorin, CombTuningFromFrequencyAlone)
{
    const struct
    {
        float mode, freq, expected;
    } cases[] = {
        { 0.0f, 0.0f, 1.0f },     // at least 1 Hz
        { 1.0f, 0.0f, 1.05f },    // "D"
        { 4.0f, 0.0f, 2.0f },     // negative: an octave up
        { 5.0f, 0.0f, 2.1f },
        { 0.0f, 440.0f, 440.0f }, // no pitch term, no tuning factor
        { 3.0f, -50.0f, 1.05f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << ", freq " << c.freq);
        Rig rig;
        rig.set (Q::k1Type, 5.0f);
        rig.set (Q::k1Mode, c.mode);
        rig.set (Q::k1Freq, c.freq);
        rig.set (Q::kPitch, 1.0f);
        rig.setUp();
        const Q::Voice::CombVars& comb = rig.voice().comb[0];
        EXPECT_FLOAT_EQ (comb.freq, c.expected);
        EXPECT_FLOAT_EQ (comb.delay, 48000.0f / c.expected); // first block: the target
        EXPECT_EQ (comb.writePos, 1);
        EXPECT_EQ (comb.sign, c.mode > 3.0f ? -1.0f : 1.0f);
    }

    // Resonance is taken directly: 1.3 is limited to 1.2 before squaring.
    Rig rig;
    rig.set (Q::k1Type, 5.0f);
    rig.set (Q::k1Res, 1.3f);
    rig.setUp();
    const float q = 1.2f * 1.2f * 1.025f;
    EXPECT_FLOAT_EQ (rig.voice().comb[0].feedback, q);
    const float out = 1.0f / (q + 1.0f);
    EXPECT_FLOAT_EQ (rig.voice().comb[0].gainAStep, out * out * 0.5f * rig.info.m_inverseWholeBlockLength);
    EXPECT_FLOAT_EQ (rig.voice().comb[0].period8, 8.0f / 48000.0f);
}

TEST_F (FilterQuorin, FatModelStartsItsGainAndLoopLimitWhenSwitchedOnJptGlidesFromWhereItWas)
{
    Rig rig;
    rig.set (Q::k1Type, 3.0f);
    rig.set (Q::k1Freq, 1000.0f);
    rig.set (Q::k1Res, 0.25f);
    rig.setUp();
    const Q::Voice::FatVars& fat = rig.voice().fat[0];
    const float c = 1.0f - std::exp (-2.0f * 3.14159265f * 1000.0f / 48000.0f);
    EXPECT_NEAR (fat.coef, c, 1e-6f);
    EXPECT_NEAR (fat.resonance, 1.9f * 0.5f, 0.95f * 5e-3f); // one Newton step of the fast 1 / sqrt
    EXPECT_EQ (fat.initialised, 1);
    EXPECT_NEAR (fat.loopGainLimit, c + c * c * (0.5f + c * (0.333f + 0.25f * c)), 1e-6f);
    EXPECT_EQ (fat.driveStep, 0.0f);
    EXPECT_EQ (fat.mode, 1);

    // Normalised frequency limited below 0.499, resonance to 16.
    rig.set (Q::k1Freq, 15000.0f);
    rig.set (Q::k1Res, 1000.0f);
    rig.setUp();
    EXPECT_NEAR (fat.coef, 1.0f - std::exp (-2.0f * 3.14159265f * 15000.0f / 48000.0f), 1e-6f);
    EXPECT_EQ (fat.resonance, 16.0f);

    // "Jpt" in slot 2: its gain is not set on switch-on, it glides from 0.
    rig.set (Q::k2Type, 4.0f);
    rig.set (Q::k2Drive, 2.0f);
    rig.set (Q::k2Freq, 480.0f);
    rig.set (Q::k2Res, 0.7f);
    rig.setUp();
    const Q::Voice::JptVars& jpt = rig.voice().jpt[1];
    EXPECT_EQ (jpt.active, 1);
    EXPECT_EQ (jpt.drive, 0.0f);
    EXPECT_FLOAT_EQ (jpt.driveStep, (4.0f - 0.016367754f) * rig.info.m_inverseWholeBlockLength);
    EXPECT_FLOAT_EQ (jpt.normFreq, 0.01f);
    EXPECT_FLOAT_EQ (jpt.resonance, 0.7f);
    EXPECT_EQ (jpt.mode, 1);
    // Slot 1's models are untouched by slot 2.
    EXPECT_EQ (rig.voice().jpt[0].active, 0);
    EXPECT_EQ (rig.voice().fat[1].initialised, 0);
}

TEST_F (FilterQuorin, ShaperSlotsRampAndDesignTheirBandsOnlyWhenInputsChange)
{
    Rig rig;
    rig.info.m_referenceFrequency = 440.0f;
    const Q::Voice::DrvVars& sh = rig.voice().shaper[0];

    rig.setUp();
    EXPECT_EQ (sh.active, 1);
    EXPECT_EQ (sh.type, 0);
    EXPECT_EQ (sh.lpCoefStep, 0.0f); // first block: no glide
    EXPECT_NEAR (sh.drive, 1.0f, 2e-4f);
    EXPECT_EQ (sh.highShelf.type, -1); // "Diode": no bands
    EXPECT_EQ (sh.lowPass.type, -1);

    // "FoldTK" at 0 dB and pitch 0: low-pass at min(0.1, 8 x 440 / rate);
    // the high shelf from the low-pass port.
    rig.set (Q::kS1Type, 6.0f);
    rig.setUp();
    EXPECT_EQ (sh.type, 6);
    EXPECT_EQ (sh.lowPass.type, VFilterEQCommonSingle::kLowPass);
    EXPECT_FLOAT_EQ (sh.lowPass.freq, 8.0f * 440.0f / 48000.0f);
    EXPECT_EQ (sh.lowPass.q, 1.0f);
    EXPECT_EQ (sh.highShelf.type, VFilterEQCommonSingle::kHighShelf);
    const float lp = rig.node->m_control[Q::kS1Lp].GetValue();
    EXPECT_FLOAT_EQ (sh.highShelf.gain, (lp - 8.32f) * 0.2f * 24.0f);
    EXPECT_FLOAT_EQ (sh.highShelf.freq, std::min (1.0f, 3.0f * 440.0f / 48000.0f));

    // Unchanged inputs: no new design (a marked coefficient stays).
    Q::Voice& v = rig.voice();
    v.shaper[0].lowPass.b0 = 42.0f;
    v.shaper[0].highShelf.b0 = 43.0f;
    rig.setUp();
    EXPECT_EQ (sh.lowPass.b0, 42.0f);
    EXPECT_EQ (sh.highShelf.b0, 43.0f);
    // A louder drive moves the low-pass limit to 0.1 / gain.
    rig.set (Q::kS1Drive, 4.0f);
    rig.setUp();
    EXPECT_NE (sh.lowPass.b0, 42.0f);
    EXPECT_NEAR (sh.lowPass.freq, 0.1f / (cubicPow2 (4.0f) - 0.016367754f), 1e-6f);
    EXPECT_EQ (sh.highShelf.b0, 43.0f);

    // Glide while on; the low-pass coefficient is 1 - exp(-2 pi f / rate).
    rig.set (Q::kS1Lp, std::log2 (1000.0f) - 1.0f);
    rig.setUp();
    EXPECT_NEAR (sh.lpCoef + sh.lpCoefStep * 32.0f, 1.0f - std::exp (-2.0f * 3.14159265f * 1000.0f / 48000.0f), 1e-4f);

    // Slot 2 has its own ports; "DiodK" designs the high shelf alone.
    EXPECT_EQ (v.shaper[1].type, 0);
    rig.set (Q::kS2Type, 4.0f);
    rig.setUp();
    EXPECT_EQ (v.shaper[1].highShelf.type, VFilterEQCommonSingle::kHighShelf);
    EXPECT_EQ (v.shaper[1].lowPass.type, -1);
    // Off: no drift, no design, the old ramp values stay.
    const float coef = v.shaper[1].lpCoef;
    rig.set (Q::kS2Power, 0.0f);
    rig.set (Q::kS2Lp, 5.0f);
    rig.setUp();
    EXPECT_EQ (v.shaper[1].active, 0);
    EXPECT_EQ (v.shaper[1].lpCoef, coef);
}

TEST_F (FilterQuorin, NoiseAdvancesEveryBlockAndIsSeededInjectably)
{
    Rig rig (2);
    rig.voice (0).SeedNoise (12345u);
    rig.voice (1).SeedNoise (12345u);
    for (int block = 0; block < 3; ++block)
    {
        rig.set (Q::k1Power, block == 1 ? 0.0f : 1.0f);
        rig.voice (0).PreProcessBuffer (&rig.info);
        rig.voice (1).PreProcessBuffer (&rig.info);
    }
    EXPECT_EQ (std::memcmp (rig.voice (0).noise, rig.voice (1).noise, sizeof (rig.voice (0).noise)), 0);
    EXPECT_EQ (rig.voice (0).svf[0].drift[2], rig.voice (1).svf[0].drift[2]);

    // Three blocks advanced generator 3 three times, whether the slot was on or not.
    std::uint32_t s = 12345u;
    for (int i = 0; i < 3; ++i)
        s = s * 196314163u + 907633515u;
    EXPECT_EQ (rig.voice (0).noise[2], s);
    // Drift gathered while on only (two blocks).
    EXPECT_NE (rig.voice (0).svf[0].drift[2], 0.0f);
    EXPECT_LT (std::fabs (rig.voice (0).svf[0].drift[2]), 2.1e-7f);

    // Reset keeps the generators and returns the state.
    rig.voice (0).Reset();
    EXPECT_EQ (rig.voice (0).noise[2], s);
    EXPECT_EQ (rig.voice (0).svf[0].drift[0], 1e-8f);
    EXPECT_EQ (rig.voice (0).svf[0].active, 0);
    EXPECT_EQ (rig.voice (0).ladder[0].cachedMode, -1);
    EXPECT_EQ (rig.voice (0).comb[0].freq, 1.0f);
    EXPECT_EQ (rig.voice (0).shaper[0].highShelf.comp, 1.0f);
    EXPECT_EQ (rig.voice (0).shaper[0].type, -1);
}
