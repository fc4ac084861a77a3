// The string and float forms of a pad's sound and their XML forms.

#include "synth_engine/SynthStates.h"
#include "foundation/VFoundationLibrary.h"
#include "foundation/VXMLFile.h"

#include <gtest/gtest.h>

#include <string>

using namespace SynthEngine;

namespace
{
struct StateModelTest : ::testing::Test
{
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        RegisterStateClasses();
        NodeStringState::TheClass();
        VDSP::DSPStringState::TheClass();
        VDSP::VDSPSlotNodeTypes::EffectParamTuple::TheClass();
        VDSP::DSPParamTuple::TheClass();
    }
    void TearDown() override { VFoundation::UninitializeLibrary (false, false, true); }

    static std::string write (VFoundation::VObject& object, const char* name)
    {
        VFoundation::VString text;
        VFoundation::VXMLFile out;
        EXPECT_TRUE (out.WriteFileToString (text, "root"));
        out.WriteObject (name, object);
        out.CloseFile();
        return text.CString();
    }
    static bool read (const std::string& xml, VFoundation::VObject& object, const char* name)
    {
        VFoundation::VString text (xml.c_str());
        VFoundation::VXMLFile in;
        return in.ReadFileFromString (text, "root") && in.ReadObject (name, object);
    }
};
} // namespace

TEST_F (StateModelTest, AFreshStringStateSavesItsPerformanceNames)
{
    SynthStringState s;
    const std::string xml = write (s, "slot");
    for (const char* expected : { "PerfName1", "PerfName5", "Perf 1", "Perf 3", "Unnamed Preset" })
        EXPECT_NE (xml.find (expected), std::string::npos) << expected;
}

TEST_F (StateModelTest, PresetVersionsParseFromTheirDottedText)
{
    EXPECT_EQ (SynthPreset::ParseVersion ("1.9.3"), 1930);
    EXPECT_EQ (SynthPreset::ParseVersion ("2.0.0.0"), 2000);
    EXPECT_EQ (SynthPreset::ParseVersion ("200"), 0);
    EXPECT_EQ (SynthPreset::ParseVersion (nullptr), 0);
    const std::string xml = "<root><SynthPreset name=\"p\" version=\"1.9.3\"/></root>";
    SynthPreset p;
    ASSERT_TRUE (read (xml, p, nullptr));
    EXPECT_EQ (p.version, 1930);
}

TEST_F (StateModelTest, StringStatesRoundTripAndTuplesReadFromEitherForm)
{
    SynthStringState s;
    s.presetName = "Kick Deep";
    s.uuid = "abc";
    s.tags = "t";
    s.description = "d";
    auto* t = new SynthParamTuple ("Pitch", "0.5");
    s.preset.params.AddObject (t);
    t->Release();
    SynthStringState back;
    ASSERT_TRUE (read (write (s, "slot"), back, "slot"));
    EXPECT_STREQ (back.presetName.CString(), "Kick Deep");
    EXPECT_STREQ (back.uuid.CString(), "abc");
    ASSERT_EQ (back.preset.params.Count(), 1);
    EXPECT_STREQ (back.preset.params[0]->name.CString(), "Pitch");
    EXPECT_STREQ (back.preset.params[0]->val.CString(), "0.5");

    const std::string children = "<root><SynthParamTuple><VString name=\"name\">Level</VString>"
                                 "<VString name=\"val\">0.25</VString></SynthParamTuple></root>";
    SynthParamTuple tuple;
    ASSERT_TRUE (read (children, tuple, nullptr));
    const std::string attributes = "<root><SynthParamTuple name=\"Level\" val=\"0.25\"/></root>";
    SynthParamTuple tuple2;
    ASSERT_TRUE (read (attributes, tuple2, nullptr));
    EXPECT_STREQ (tuple2.name.CString(), "Level");
    EXPECT_STREQ (tuple.name.CString(), tuple2.name.CString());
    EXPECT_STREQ (tuple.val.CString(), tuple2.val.CString());
}

TEST_F (StateModelTest, FloatPresetsStartWithoutModulationAndCopiesAreIndependent)
{
    SynthFloatPreset p;
    p.init (5, 16);
    for (int a : p.auxSources)
        EXPECT_EQ (a, 3);
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (p.Depth (k, i), p.values[static_cast<size_t> (i)]);
    p.values[2] = 0.4f;
    p.ResetModulation (5, 16);
    EXPECT_FLOAT_EQ (p.Depth (15, 2), 0.4f);

    SynthFloatState a;
    a.preset = p;
    a.preset.searchCursor = 7;
    a.name = "A";
    SynthFloatState b;
    b = a;
    EXPECT_EQ (b.preset.searchCursor, -1); // the cursor is not copied
    b.preset.values[2] = 0.9f;
    EXPECT_FLOAT_EQ (a.preset.values[2], 0.4f);
    EXPECT_STREQ (b.name.CString(), "A");

    SynthStringState s;
    auto* t = new SynthParamTuple ("x", "1");
    s.preset.params.AddObject (t);
    SynthStringState c;
    c = s;
    EXPECT_EQ (c.preset.params[0], t); // tuple objects are shared
    t->Release();
}
