// The synth engine's voice graph "Quorin2": built by name at every level
// with its port counts, its tables and set-up, the audio wiring and the
// matrix frames, and notes played at every level and voice count against
// the SSE4.1 build.

#include "dsp/engines/QuorinTables.h"
#include "dsp/engines/tests/QuorinTestSupport.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/ITransmod.h"
#include "dsp/voices/MathopsKernels.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

using namespace VDSP;
using namespace VDSP::Quorin;
using kavi::test::QuorinRig;

namespace
{
const char* const kLevelNames[5] = { "", "SSE2", "SSE4.1", "AVX", "AVX+FMA" };

class QuorinGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        ConvertHelpers::InitializeClass();
        VDSP::InitializeLibrary();
        RegisterQuorinEngine();
    }

    void TearDown() override
    {
        VDSP::UninitializeLibrary();
        ConvertHelpers::UninitializeClass();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }
};

int outIndex (const char* name)
{
    for (int i = 0; i < kParamOutCount; ++i)
        if (std::strcmp (kParamOuts[i].name, name) == 0)
            return i;
    return -1;
}
} // namespace

TEST_F (QuorinGraph, EveryLevelsRootBuildsItByNameWithItsPortCounts)
{
    for (int level = 1; level <= 4; ++level)
    {
        std::unique_ptr<IDSPRoot> root (DSPRootFactory::NewDSPRoot (kQuorinEngine, level));
        ASSERT_NE (root, nullptr) << kLevelNames[level];
        int params = 0, outs = 0, ins = 0, audioOuts = 0;
        root->GetPortCount (params, outs, ins, audioOuts);
        EXPECT_EQ (params, 295);
        EXPECT_EQ (outs, 67);
        EXPECT_EQ (ins, 2);
        EXPECT_EQ (audioOuts, 4);
        EXPECT_EQ (root->GetTransmod()->GetModCount(), 24);
        EXPECT_EQ (static_cast<DSPGraphStaticQuorin&> (*root->GetGraph()).m_unresolvedRows, 0);
    }
    std::unique_ptr<IDSPRoot> fma (DSPRootFactory::NewDSPRoot_FMA (kQuorinEngine));
    std::unique_ptr<IDSPRoot> sse2 (DSPRootFactory::NewDSPRoot_SSE2 (kQuorinEngine));
    std::unique_ptr<IDSPRoot> sse4 (DSPRootFactory::NewDSPRoot_SSE4 (kQuorinEngine));
    EXPECT_TRUE (fma != nullptr && sse2 != nullptr && sse4 != nullptr);
    for (const char* unknown : { "quorin2", "Quorin", "Quorin2 ", "" })
        EXPECT_EQ (DSPRootFactory::NewDSPRoot (unknown, 2), nullptr) << '"' << unknown << '"';
    EXPECT_EQ (DSPRootFactory::NewDSPRoot (kQuorinEngine, 0), nullptr);
    EXPECT_EQ (NewQuorinRootAtLevel (5), nullptr);
}

TEST_F (QuorinGraph, TablesNamesAndLookups)
{
    std::set<std::string> names;
    int portless = 0;
    for (const ParamRow& row : kParams)
    {
        EXPECT_TRUE (names.insert (row.name).second) << row.name;
        portless += row.node == kNoNode ? 1 : 0;
    }
    for (const ParamOutRow& row : kParamOuts)
        EXPECT_TRUE (names.insert (row.name).second) << row.name;
    EXPECT_EQ (portless, 13);

    QuorinRig rig (2);
    ASSERT_NE (rig.root, nullptr);
    EXPECT_EQ (rig.param ("Hold"), 83);
    EXPECT_EQ (rig.param ("Perf1"), 0);
    EXPECT_EQ (rig.param ("Osc1*2"), 13);
    EXPECT_EQ (rig.param ("SplineU3_bi"), 294);
    EXPECT_EQ (rig.param ("hold"), -1);
    EXPECT_EQ (rig.param ("Sustain"), -1);
    EXPECT_STREQ (rig.root->GetParameterOutName (0), "EuclidY");
    EXPECT_STREQ (rig.root->GetParameterOutName (66), "PlU3Curve");
    EXPECT_STREQ (rig.root->GetParameterOutName (63), "PlGlideCurve");

    DSPGraphStaticQuorin& g = rig.graph();
    EXPECT_EQ (g.NodeNamed ("C-PitchProc"), &g.m_oscPitch);
    EXPECT_EQ (g.NodeNamed ("C-Switch8"), &g.m_switches[0]);
    EXPECT_EQ (g.NodeNamed ("C-Mult2"), &g.m_ampGateMult);
    EXPECT_EQ (g.NodeNamed ("A-PolyToMono"), &g.m_sums[0]);
    EXPECT_EQ (g.NodeNamed ("VMidiInRoot"), &g.m_midiInRoot);
    EXPECT_EQ (g.NodeNamed ("VisFilter"), nullptr);
    std::vector<VDSPNode*> list;
    g.GetDSPNodeList (VAudioOut::TheClass(), list, false);
    ASSERT_EQ (list.size(), 4u);
    EXPECT_EQ (list[0], g.m_nodes[kOutL]);
    EXPECT_EQ (list[3], g.m_nodes[kOutR2]);
    g.GetDSPNodeList (VControlCurveSpline::TheClass(), list, false);
    ASSERT_EQ (list.size(), 8u);
    EXPECT_EQ (list[4], g.m_nodes[kSplinePitch]);
}

TEST_F (QuorinGraph, SetUpNamesRangesConnectionsAndWiring)
{
    QuorinRig rig (2);
    ASSERT_NE (rig.root, nullptr);
    DSPGraphStaticQuorin& g = rig.graph();
    EXPECT_EQ (g.m_failedSetUpRows, 0);
    EXPECT_TRUE (g.m_fits);

    // Switch [3] shows its seven choices, then the inputs that kept their names.
    const VConvertEnum& choices = g.m_switches[2].GetChoiceList();
    const char* expected[10] = { "Poly", "PolyOn", "Mono", "Ramp", "Env1", "Song", "PolyKey", "In8", "In9", "In10" };
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ (choices.Item (i), expected[i]);
    SPortControlIn* sw = g.m_switches[2].ControlInNamed ("Switch");
    EXPECT_EQ (sw->GetMin(), 0.0f);
    EXPECT_EQ (sw->GetMax(), 6.0f);
    EXPECT_STREQ (g.m_env1.GetDisplayName()->CString(), "VisEnv1");
    EXPECT_STREQ (g.m_outs[0].GetDisplayName()->CString(), "L");

    // Connected inputs read their sources; parameters read their rows.
    EXPECT_EQ (g.m_osc.ControlInNamed ("1Freq")->GetConnection(), g.m_osc1Pitch.ControlOutValues (2));
    EXPECT_EQ (g.m_ampPan.ControlInNamed ("AmpLin")->GetConnection(), g.m_ampEnv.ControlOutValues (g.m_ampEnv.ControlOutIndex ("EnvOut")));
    EXPECT_EQ (g.m_switches[4].ControlIn (3)->GetConnection(), g.m_midiIn.ControlOutValues (g.m_midiIn.ControlOutIndex ("MnGate+")));
    EXPECT_EQ (g.m_filter.ControlInNamed ("1Res")->GetConnection(), g.m_paramIns[rig.param ("Filt1Res")].voiceValues);
    EXPECT_EQ (g.m_euclid.ControlInNamed ("In_X")->GetConnection(), g.m_paramIns[rig.param ("EuclidInX")].voiceValues);

    // Audio: L reads the second summer, R2 the first; the amp reads the filter.
    EXPECT_EQ (g.m_outs[0].AudioIn (0)->m_input, g.m_sums[1].GetAudioOutPtr (0));
    EXPECT_EQ (g.m_outs[3].AudioIn (0)->m_input, g.m_sums[0].GetAudioOutPtr (0));
    EXPECT_EQ (g.m_sums[0].AudioIn (0)->m_input, g.m_ampPan.GetAudioOutPtr (3));
    EXPECT_EQ (g.m_filter.AudioIn (2)->m_input, g.m_osc.GetAudioOutPtr (2));
    EXPECT_EQ (g.m_masterAmp.AudioIn (0)->m_input, nullptr);

    // A second set-up keeps the rows and the connections.
    const float* rows = g.parameterValues.Data();
    rig.root->InitializeSongInfo();
    EXPECT_EQ (g.m_failedSetUpRows, 0);
    EXPECT_EQ (g.parameterValues.Data(), rows);
    EXPECT_EQ (g.m_switches[2].ControlInNamed ("Switch")->GetMax(), 6.0f);
    EXPECT_EQ (g.m_outs[0].AudioIn (0)->m_input, nullptr) << "audio waits for PrepareForStreaming";
    rig.root->PrepareForStreaming();
    EXPECT_EQ (g.m_outs[0].AudioIn (0)->m_input, g.m_sums[1].GetAudioOutPtr (0));
    // The follower keeps its parameter rows when the matrix rebinds its frames.
    g.SetModSources (rig.root->GetTransmod());
    EXPECT_EQ (g.m_euclid.ControlInNamed ("In_X")->GetConnection(), g.m_paramIns[rig.param ("EuclidInX")].voiceValues);
}

// A played note drives the pitch chain, the envelopes and the outputs: the
// oscillators' frequencies follow the key, the amp envelope opens.
TEST_F (QuorinGraph, NotesDriveThePitchChainAndTheEnvelopes)
{
    QuorinRig rig (2);
    ASSERT_NE (rig.root, nullptr);
    rig.note (69);
    std::vector<float> audio;
    for (int b = 0; b < 20; ++b)
        rig.block (audio);
    DSPGraphStaticQuorin& g = rig.graph();
    EXPECT_EQ (rig.busiest, 1);
    EXPECT_NEAR (g.m_osc1Pitch.ControlOutValues (2)[0], 440.0f, 0.05f);
    EXPECT_NEAR (g.m_osc1Pitch.ControlOutValues (1)[0], 1.0f, 1e-5f);
    EXPECT_GT (rig.paramOut (outIndex ("AmpEnv+"), 0), 0.5f);
    EXPECT_EQ (g.m_switches[4].ControlOutValues (0)[0], 1.0f) << "AmpGate Poly follows the poly gate";
}

// Notes at every level and voice count against SSE4.1, through each filter
// model of slot 1 (and "FoldSK" before the state-variable filter): the
// control outputs equal value for value (a zero may differ in sign); the
// audio within 1e-5 of full scale (the levels' sum orders and the fused
// ramps of AVX with FMA differ in the last bits), and within 3e-4 of the
// part's peak with "FoldSK" at AVX with FMA, whose fused filter sections
// feed the shelf's and the filter's recursions.
TEST_F (QuorinGraph, EveryLevelAndVoiceCountMatchesSSE41)
{
    if (! ProcessorRunsMathopsLevel (2))
        GTEST_SKIP() << "the processor has no SSE4.1, the levels' reference";
    for (const char* type : { "Svf", "Mgf", "MgX", "Fat", "Jpt", "Comb", "FoldSK" })
        for (int voices : { 1, 4, 8, 16, 32 })
        {
            SCOPED_TRACE (type);
            std::vector<float> audio[5];
            std::vector<float> controls[5];
            for (int level = 1; level <= 4; ++level)
            {
                if (! ProcessorRunsMathopsLevel (level))
                {
                    std::printf ("[ SKIPPED  ] the processor has no %s; its build is not played\n", kLevelNames[level]);
                    continue;
                }
                QuorinRig rig (level);
                ASSERT_NE (rig.root, nullptr);
                rig.set ("AmpS", "100 %");
                rig.set ("Filt1Pwr", "on");
                rig.set ("Mix1Wet", "100 %");
                const bool shaper = std::string (type) == "FoldSK";
                rig.set ("Filt1Type", shaper ? "Svf" : type);
                rig.set ("Shpr1Pwr", shaper ? "on" : "off");
                rig.set ("Shpr1Type", "FoldSK");
                rig.set ("Shpr1Drive", "12.0 dB");
                for (int v = 0; v < voices; ++v)
                    rig.note (40 + v);
                for (int b = 0; b < 40; ++b)
                {
                    if (b == 25)
                        for (int v = 0; v < voices; v += 2)
                            rig.note (40 + v, false);
                    rig.block (audio[level]);
                    for (int o = 0; o < kParamOutCount; ++o)
                        for (int v = 0; v < voices; ++v)
                            controls[level].push_back (rig.paramOut (o, v));
                }
                EXPECT_EQ (rig.busiest, voices) << kLevelNames[level];
            }
            for (int level : { 1, 3, 4 })
            {
                if (audio[level].empty())
                    continue;
                ASSERT_EQ (controls[level].size(), controls[2].size());
                for (size_t i = 0; i < controls[2].size(); ++i)
                    ASSERT_EQ (controls[level][i], controls[2][i])
                        << kLevelNames[level] << ", " << voices << " voices, value " << i << ": " << controls[level][i]
                        << " against " << controls[2][i];
                float peak = 0.0f;
                for (const float x : audio[2])
                    peak = std::max (peak, std::fabs (x));
                const float bound = level == 4 && std::string (type) == "FoldSK" ? 3e-4f * peak : 1e-5f;
                for (size_t i = 0; i < audio[2].size(); ++i)
                    ASSERT_NEAR (audio[level][i], audio[2][i], bound) << kLevelNames[level] << ", " << voices << " voices, sample " << i;
            }
        }
}
