// The dynamic graph root over small graphs of its own: the parameter tables,
// a block from MIDI through a test voice node to the output buffer, the
// modulation objects' bases and depths, the voice counts and the XML form.

#include "dsp/voices/tests/GraphBuildingSupport.h"
#include "dsp/voices/VDSPGraphRoot.h"

#include "dsp/framework/VDSPGraph.h"
#include "dsp/framework/VDSPLibrary.h"
#include "foundation/VFoundationLibrary.h"
#include "foundation/VXMLFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VDSP;
using kavi::test::graph::add;
using kavi::test::graph::connect;
using kavi::test::graph::TestVoiceNode;
using VFoundation::VString;
using VFoundation::VXMLFile;

namespace
{

constexpr int kBlock = 16;
constexpr int kMaxVoices = 8;
constexpr int kLevelParam = VDSPGraphRoot::kPerformanceCount; // first graph parameter

void configure (VDSPGraphRoot& root)
{
    SongInfo& info = *root.GetSongInfo();
    info.Initialize (1, kMaxVoices, kBlock, 192000.0f);
    info.SetSampleRate (48000.0f);
    info.SetBlockLength (kBlock, true);
    root.SetUnisonCount (1);
    root.SetVoiceCount (kMaxVoices);
}

class GraphRoot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        ConvertHelpers::InitializeClass();
        VDSP::InitializeLibrary();
        TestVoiceNode::TheClass();
        root = VDSPGraphRoot::New();
    }

    void TearDown() override
    {
        if (root != nullptr)
            root->Release();
        VDSP::UninitializeLibrary();
        ConvertHelpers::UninitializeClass();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }

    /** MIDI in "PlGate+" -> voice "Gate"; parameter "Level" -> voice "Level";
        voice "Out" -> audio out; voice "Amp" -> parameter output "AmpOut". */
    void buildVoiceGraph (VDSPGraphRoot& r)
    {
        auto* midi = add<VMidiIn> (r, "MidiIn");
        voice = add<TestVoiceNode> (r, "Voice");
        auto* level = add<VParamIn> (r, "Level");
        auto* out = add<VAudioOut> (r, "Out");
        auto* ampOut = add<VParamOut> (r, "AmpOut");
        connect (r, midi, { kPortControlOut, 2 }, voice, { kPortControlIn, 0 });
        connect (r, level, { kPortControlOut, 0 }, voice, { kPortControlIn, 1 });
        connect (r, voice, { kPortAudioOut, 0 }, out, { kPortAudioIn, 0 });
        connect (r, voice, { kPortControlOut, 0 }, ampOut, { kPortControlIn, 0 });
    }

    void start (VDSPGraphRoot& r, bool modFramework)
    {
        r.SetModFramework (modFramework);
        configure (r);
        r.InitializeSongInfo();
        r.PrepareForStreaming();
        output.assign (static_cast<size_t> (kBlock), -7.0f);
        int params = 0, outs = 0, ins = 0, audioOuts = 0;
        r.GetPortCount (params, outs, ins, audioOuts);
        if (audioOuts > 0)
            r.SetAudioOutPtr (0, output.data());
    }

    void expectOutput (float value)
    {
        for (int s = 0; s < kBlock; ++s)
            ASSERT_NEAR (output[static_cast<size_t> (s)], value, 1e-6f) << "sample " << s;
    }

    VDSPGraphRoot* root = nullptr;
    TestVoiceNode* voice = nullptr;
    std::vector<float> output;
};
} // namespace

TEST_F (GraphRoot, PerformanceInputsComeFirstInTheParameterList)
{
    start (*root, false); // a graph without nodes
    int params = -1, outs = -1, ins = -1, audioOuts = -1;
    root->GetPortCount (params, outs, ins, audioOuts);
    EXPECT_EQ (params, 5);
    EXPECT_EQ (outs + ins + audioOuts, 0);
    const char* names[] = { "Perf1", "Perf2", "PerfX", "PerfY", "Perf3" };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_STREQ (root->GetParameterName (i), names[i]);
        EXPECT_EQ (root->GetParameterIndexForName (names[i]), i);
        // They drive the MIDI-in root's performance inputs.
        EXPECT_EQ (root->GetControlInPort (i), &root->GetMidiInRoot()->m_in[VMidiInRoot::kPerf1 + i]);
        EXPECT_FALSE (root->GetParameterHasMod (i));
    }
    EXPECT_EQ (root->GetParameterIndexForName ("perfx"), -1); // case-sensitive
    EXPECT_EQ (root->GetParameterIndexForName ("Nope"), -1);
    EXPECT_EQ (root->GetControlInPortCount(), 5);

    root->SetParameter (2, 0.25f);
    EXPECT_NEAR (root->GetParameter01 (2), 0.25f, 1e-6f);
    EXPECT_NEAR (root->GetMidiInRoot()->m_in[VMidiInRoot::kPerfX].GetValue01(), 0.25f, 1e-6f);
}

TEST_F (GraphRoot, ABlockRunsFromMidiThroughAVoiceToTheOutput)
{
    buildVoiceGraph (*root);
    start (*root, false);
    int params = 0, outs = 0, ins = 0, audioOuts = 0;
    root->GetPortCount (params, outs, ins, audioOuts);
    EXPECT_EQ (params, 6);
    EXPECT_EQ (outs, 1);
    EXPECT_EQ (ins, 0);
    ASSERT_EQ (audioOuts, 1);
    EXPECT_EQ (root->GetParameterIndexForName ("Level"), kLevelParam);
    EXPECT_EQ (root->GetControlInPort (kLevelParam), &voice->m_level);
    EXPECT_STREQ (root->GetParameterOutName (0), "AmpOut");
    EXPECT_EQ (root->GetAudioOut (0), voice->m_out.m_buffer);
    // The parameter output is the MIDI-in root's first source after the built-in ones.
    EXPECT_EQ (root->GetMidiInRoot()->GetModSourceCount(), VMidiInRoot::kBuiltInSourceCount + 1);

    root->ProcessNodes();
    expectOutput (0.0f); // no note: the gate is closed

    root->SetParameter (kLevelParam, 0.25f);
    EXPECT_NEAR (root->GetParameter01 (kLevelParam), 0.25f, 1e-6f);
    root->GetMidiInRoot()->NoteOn (0, 60, 100);
    root->ProcessNodes();
    expectOutput (0.25f);
    EXPECT_NEAR (root->GetParameterOutDisplay (0), 0.25f, 1e-6f);

    // Without voices nothing runs, not even the MIDI input.
    root->SetVoiceCount (0);
    std::fill (output.begin(), output.end(), 3.0f);
    root->ProcessNodes();
    expectOutput (3.0f);
}

TEST_F (GraphRoot, ModulationObjectsCarryBaseAndDepths)
{
    buildVoiceGraph (*root);
    start (*root, true);
    ASSERT_EQ (root->GetControlInPortCount(), 6);
    EXPECT_EQ (root->GetControlInPort (kLevelParam), &voice->m_level);
    VParamInMod* m = root->GetParameterMod (kLevelParam);
    ASSERT_NE (m, nullptr);
    // Prepared: the port's own value is 0 and the buffer holds the base.
    EXPECT_EQ (voice->m_level.GetValue(), 0.0f);
    EXPECT_EQ (voice->m_level.GetConnection(), m->m_values.Data());
    EXPECT_NEAR (root->GetParameter01 (kLevelParam), 0.5f, 1e-6f);

    // A depth to the base position is no modulation, nor is one below 1e-6.
    root->SetParameterFastMod (3, kLevelParam, 0.5f);
    EXPECT_NEAR (m->m_depths[3], 0.0f, 1e-7f);
    EXPECT_FALSE (root->GetParameterHasModFromMod (3, kLevelParam));
    m->m_depths[3] = 5e-7f;
    EXPECT_FALSE (root->GetParameterHasModFromMod (3, kLevelParam));
    m->m_depths[3] = 0.0f;

    // Unmodulated, a fast write without update reaches the buffer at once.
    root->SetParameterFastNoUpdate (kLevelParam, 0.25f);
    EXPECT_NEAR (m->m_values[0], 0.25f, 1e-6f);

    // Modulated by slot 0 (the matrix's default source and via are the constant 1).
    root->SetParameterFastMod (0, kLevelParam, 0.75f);
    EXPECT_TRUE (root->GetParameterHasMod (kLevelParam));
    EXPECT_NEAR (root->GetParameterMod01 (0, kLevelParam), 0.75f, 1e-6f);
    root->GetMidiInRoot()->NoteOn (0, 60, 100);
    root->ProcessNodes();
    EXPECT_EQ (voice->m_level.GetConnection(), m->m_values.Data()); // kept over the graph's re-sort
    expectOutput (0.75f);
    EXPECT_NEAR (root->GetParameterSummed01 (kLevelParam, 0), 0.75f, 1e-6f);

    // On a modulated parameter the buffer follows at the next block.
    root->SetParameterFastNoUpdate (kLevelParam, 0.125f);
    EXPECT_NEAR (m->m_values[0], 0.75f, 1e-6f);
    root->ProcessNodes();
    EXPECT_NEAR (m->m_values[0], 0.625f, 1e-6f);
    expectOutput (0.625f);

    // Preparing twice changes neither base nor depths.
    root->PrepareForStreaming();
    root->PrepareForStreaming();
    EXPECT_NEAR (m->m_base, 0.125f, 1e-6f);
    EXPECT_NEAR (m->m_depths[0], 0.5f, 1e-6f);
    EXPECT_NEAR (root->GetParameter01 (kLevelParam), 0.125f, 1e-6f);

    // At the top of the range a positive depth goes; a negative one stays while in range.
    m->m_depths[1] = -0.25f;
    root->SetParameter (kLevelParam, 1.0f);
    EXPECT_EQ (m->m_depths[0], 0.0f);
    EXPECT_NEAR (m->m_depths[1], -0.25f, 1e-6f);
    root->SetParameter (kLevelParam, 0.1f);
    EXPECT_NEAR (m->m_depths[1], -0.1f, 1e-6f); // clipped at the bottom of the range
}

TEST_F (GraphRoot, VoiceAndUnisonCountsAreClampedAndKeptConsistent)
{
    start (*root, false);
    SongInfo& info = *root->GetSongInfo();
    root->SetVoiceCount (100);
    EXPECT_EQ (info.m_voiceCount, kMaxVoices);
    root->SetVoiceCount (4);
    root->SetUnisonCount (6);
    EXPECT_EQ (info.m_unisonCount, 6);
    EXPECT_EQ (info.m_voiceCount, 6);
    root->SetVoiceCount (2);
    EXPECT_EQ (info.m_unisonCount, 2);
}

TEST_F (GraphRoot, XmlRoundTripKeepsGraphAndCounts)
{
    buildVoiceGraph (*root);
    start (*root, false);
    root->SetUnisonCount (2);
    root->SetVoiceCount (8);

    VString text;
    {
        VXMLFile f;
        f.WriteFileToString (text, "root");
        f.WriteObject ("DNA_Machine", *root);
        f.CloseFile();
    }
    const std::string xml = text.CString();
    EXPECT_NE (xml.find ("<VDSPGraphRoot name=\"DNA_Machine\""), std::string::npos) << xml;
    EXPECT_NE (xml.find ("voices=\"8\""), std::string::npos) << xml;
    EXPECT_NE (xml.find ("unison_voices=\"2\""), std::string::npos) << xml;
    EXPECT_NE (xml.find ("<VMidiInRoot name=\"midi\""), std::string::npos) << xml;
    EXPECT_NE (xml.find ("<VDSPGraph name=\"graph\""), std::string::npos) << xml;

    VDSPGraphRoot* copy = VDSPGraphRoot::New();
    {
        VString in (xml.c_str());
        VXMLFile f;
        ASSERT_TRUE (f.ReadFileFromString (in, "root"));
        EXPECT_TRUE (f.ReadObject ("DNA_Machine", copy));
    }
    // The counts are read as written, before any clamping.
    EXPECT_EQ (copy->GetSongInfo()->m_voiceCount, 8);
    EXPECT_EQ (copy->GetSongInfo()->m_unisonCount, 2);
    EXPECT_EQ (copy->GetDSPGraph()->NodeCount(), root->GetDSPGraph()->NodeCount());

    // The copy plays like the original.
    VDSPGraphRoot* original = root;
    root = copy;
    start (*copy, false);
    int params = 0, outs = 0, ins = 0, audioOuts = 0;
    copy->GetPortCount (params, outs, ins, audioOuts);
    EXPECT_EQ (params, 6);
    ASSERT_EQ (audioOuts, 1);
    const int level = copy->GetParameterIndexForName ("Level");
    ASSERT_EQ (level, kLevelParam);
    copy->SetParameter (level, 0.5f);
    copy->GetMidiInRoot()->NoteOn (0, 64, 90);
    copy->ProcessNodes();
    expectOutput (0.5f);
    original->Release();
}

TEST_F (GraphRoot, ReadingAnElementWithoutChildrenKeepsTheDefaults)
{
    const char* xml = "<root><VDSPGraphRoot name=\"DNA_Machine\" voices=\"3\"/></root>";
    VString in (xml);
    VXMLFile f;
    ASSERT_TRUE (f.ReadFileFromString (in, "root"));
    f.ReadObject ("DNA_Machine", root);
    EXPECT_EQ (root->GetSongInfo()->m_voiceCount, 3);
    EXPECT_EQ (root->GetSongInfo()->m_unisonCount, 0);
    EXPECT_EQ (root->GetDSPGraph()->NodeCount(), 0);
    start (*root, false);
    root->ProcessNodes();
    EXPECT_EQ (root->GetControlInPortCount(), 5);
}

namespace
{
/** Stand-ins for the curve-map and curve-spline nodes: they only record the
    auxiliary input the root binds. */
class TestCurveMap : public VDSPNodeTmpl<TestCurveMap>, public IDSPAuxInputNode
{
    V_DECLARE_CLASS (TestCurveMap)
    TestCurveMap() : VDSPNodeTmpl (TheClass()) {}
    const char* GetDescriptorString() const override { return "Morvantix/Func/C-CurveMap"; }
    static const VDSPPortTable<TestCurveMap>& GetPortTable()
    {
        static const VDSPPortTable<TestCurveMap> table;
        return table;
    }
    class Voice : public VDSPVoiceTmpl<TestCurveMap>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const SongInfo*) {}
    };
    void SetAuxInput (const float* perVoice) override { aux = perVoice; }
    const float* aux = nullptr;
};
V_IMPLEMENT_CLASS_RECORD (TestCurveMap, VDSPNode, "VControlCurveMap")
TestCurveMap* TestCurveMap::New() { return new TestCurveMap(); }
void TestCurveMap::InitializeClass() {}
void TestCurveMap::UninitializeClass() {}

class TestCurveSpline : public VDSPNodeTmpl<TestCurveSpline>, public IDSPAuxInputNode
{
    V_DECLARE_CLASS (TestCurveSpline)
    TestCurveSpline() : VDSPNodeTmpl (TheClass()) {}
    const char* GetDescriptorString() const override { return "Morvantix/Func/C-CurveSpline"; }
    static const VDSPPortTable<TestCurveSpline>& GetPortTable()
    {
        static const VDSPPortTable<TestCurveSpline> table;
        return table;
    }
    class Voice : public VDSPVoiceTmpl<TestCurveSpline>
    {
    public:
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const SongInfo*) {}
    };
    void SetAuxInput (const float* perVoice) override { aux = perVoice; }
    const float* aux = nullptr;
};
V_IMPLEMENT_CLASS_RECORD (TestCurveSpline, VDSPNode, "VControlCurveSpline")
TestCurveSpline* TestCurveSpline::New() { return new TestCurveSpline(); }
void TestCurveSpline::InitializeClass() {}
void TestCurveSpline::UninitializeClass() {}
} // namespace

TEST_F (GraphRoot, CurveNodesAreBoundToTheMatrixAuxiliaryFrames)
{
    TestCurveMap::TheClass();
    TestCurveSpline::TheClass();
    auto* map = add<TestCurveMap> (*root, "C-CurveMap2");
    auto* pitch = add<TestCurveSpline> (*root, "SplinePitch");
    auto* curve = add<TestCurveSpline> (*root, "CCurve1");
    auto* notAMap = add<TestCurveSpline> (*root, "C-CurveMap3"); // wrong class: left alone

    ITransmod* matrix = root->GetTransmod();
    for (int i = 0; i < 16; ++i)
        matrix->SetAuxModSourceIndex (i, 20 + i); // a distinct source row per frame

    // The first engine-flag value picks the spline names and the frames they get.
    struct Case { int selector; int pitchFrame; int curveFrame; };
    for (const auto& c : { Case { 2, 9, -1 }, Case { 3, -1, 8 }, Case { 0, 1, -1 } })
    {
        map->aux = pitch->aux = curve->aux = notAMap->aux = nullptr;
        auto flags = root->GetMidiInRoot()->GetEngineFlags();
        flags.m_values[0] = c.selector;
        root->GetMidiInRoot()->SetEngineFlags (flags);
        start (*root, true);
        root->SetModSources();

        EXPECT_EQ (map->aux, matrix->GetModAuxFrame (9)) << "selector " << c.selector;
        EXPECT_EQ (pitch->aux, c.pitchFrame < 0 ? nullptr : matrix->GetModAuxFrame (c.pitchFrame)) << "selector " << c.selector;
        EXPECT_EQ (curve->aux, c.curveFrame < 0 ? nullptr : matrix->GetModAuxFrame (c.curveFrame)) << "selector " << c.selector;
        EXPECT_EQ (notAMap->aux, nullptr);
    }
}
