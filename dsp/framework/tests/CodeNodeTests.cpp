#include "DspFrameworkTestSupport.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPNodeCode.h"
#include "foundation/VXMLFile.h"

#include <cmath>
#include <memory>

using namespace VDSP;
using namespace VFoundation;

namespace
{
class CodeNodeTest : public kavi::test::DspFrameworkTest
{
protected:
    void SetUp() override
    {
        DspFrameworkTest::SetUp();
        VDSP::InitializeLibrary();
        info.Initialize (1, 4, 16, 96000.0f);
        info.SetOversample (1);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (8, true);
        info.m_voicesToProcess = 2;
        state = std::make_unique<VMProgram::VMState>();
    }
    void TearDown() override
    {
        VDSP::UninitializeLibrary();
        DspFrameworkTest::TearDown();
    }

    /** Compiles statements as one section, runs them once on a fresh state
        and answers the variable's value. */
    float run (const char* statements, const char* variable)
    {
        VMAssigner assigner;
        VMProgram program;
        VDSPNodeCode node;
        node.ParseFunction (statements, &program, assigner);
        assigner.InitState (*state, true);
        program.Run (*state);
        return state->m_slots[assigner.AssignVariable (variable)];
    }

    VDSPNodeCode* newNode (const char* text)
    {
        auto* node = new VDSPNodeCode();
        node->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        EXPECT_TRUE (node->ParseProgram (VString (text)));
        return node;
    }

    SongInfo info;
    std::unique_ptr<VMProgram::VMState> state;
};

TEST_F (CodeNodeTest, ExpressionsFollowTheLanguagesOrderOfEvaluation)
{
    struct Case
    {
        const char* code;
        float expected;
    };
    const Case cases[] = {
        { "y = 10 - 2 - 3;", 5.0f },
        { "y = 7 * 3 % 4;", 9.0f }, // 7 % 4 first, then times 3
        { "a = 2; b = 5; y = -a + b;", 3.0f },
        { "x = 0.5; y = sin(x) + 1;", std::sin (0.5f) + 1.0f },
        { "a = 4; b = 9; c = 20; y = max(a, b, c);", 9.0f },
        { "y = 1.5f;", 1.5f },
        { "y = 2e-1;", 0.2f },
        { "a = 3; b = 3; y = a = b;", 1.0f },
        { "a = 3; b = 4; y = a = b;", 0.0f },
        { "heapwrite(3, 7); y = heapread(2.6);", 7.0f },
        { "y = 2 ^ 3 + 1;", 9.0f },
        { "y = (1 + 2) * 3;", 9.0f },
        { "y = 5; y = 2 - y;", -3.0f },
        { "y = 1 << 33;", 2.0f }, // shift counts wrap at 32
        { "y = -9 % 4;", -1.0f },
        { "y = fmod(7.5, 2);", 1.5f },
        { "y = 3 | 0;", 1.0f },
        { "y = 3 & 0;", 0.0f },
        { "y = 1 <> 2;", 1.0f },
        { "y = 2 >= 2;", 1.0f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR (run (c.code, "y"), c.expected, 1e-6f) << c.code;
}

TEST_F (CodeNodeTest, RemainderByZeroAndHeapIndicesStayInside)
{
    EXPECT_EQ (run ("y = 5 % 0;", "y"), 0.0f);
    EXPECT_EQ (run ("y = 5 % 0.5;", "y"), 0.0f); // the divisor truncates to 0
    // Indices below the heap land on its first slot, above it on its last.
    EXPECT_EQ (run ("heapwrite(-50, 4); y = heapread(0);", "y"), 4.0f);
    EXPECT_EQ (run ("heapwrite(1e9, 6); y = heapread(524287);", "y"), 6.0f);
    EXPECT_EQ (run ("heapwrite(0, 8); y = heapread(0 / 0);", "y"), 8.0f);
    EXPECT_EQ (VMProgram::HeapIndex (2.5f), 3);
    EXPECT_EQ (VMProgram::HeapIndex (-0.4f), 0);
}

TEST_F (CodeNodeTest, SyntaxErrorsPrintAndSpareTheOtherStatements)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ (run ("y = 1; ; z = nosuch(2); y = y + 1;", "y"), 2.0f);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE (printed.find ("ERROR occurred: error (level = 1"), std::string::npos) << printed;
    EXPECT_NE (printed.find ("nosuch"), std::string::npos) << printed;

    // A comment straight after ";" is skipped; one after a line break is an
    // operator without meaning that swallows the statement after it.
    testing::internal::CaptureStdout();
    EXPECT_EQ (run ("y = 1;// note; y = 5;\ny = y + 1;", "y"), 2.0f);
    EXPECT_EQ (run ("y = 1;\n// note\ny = 5; z = 2;", "y"), 1.0f);
    EXPECT_EQ (testing::internal::GetCapturedStdout(), "");
}

TEST_F (CodeNodeTest, ProgramsRunPerVoiceAndSample)
{
    VObjectRef<VDSPNodeCode> node;
    node.adopt (newNode ("init: y = 0; buffer: Co_0 = Ci_0 * 2; sample: y = y + 1; Ao_0 = y;"));
    node->m_controlIn[0].SetValue (0.25f);
    float out[16 * 4] = {};
    node->SetAudioOutP (0, out);
    node->ProcessBuffer (&info);
    node->ProcessBuffer (&info);
    const int stride = node->AllocatedVoiceCount();
    ASSERT_EQ (stride, 4);
    for (int i = 0; i < 8; ++i)
        for (int v = 0; v < 2; ++v)
            EXPECT_EQ (out[i * stride + v], 9.0f + i) << i << " " << v;
    EXPECT_EQ (out[2], 0.0f); // voice 2 was not processed
    EXPECT_EQ (node->ControlOutValues (0)[1], 0.5f);

    node->Reset();
    node->ProcessBuffer (&info);
    EXPECT_EQ (out[0], 1.0f);

    // Song values reach the program.
    info.m_tempo = 120.0f;
    ASSERT_TRUE (node->ParseProgram (VString ("init: buffer: Co_1 = kSISamplesPerBar; Co_2 = kSIBlockLength; sample:")));
    node->ProcessBuffer (&info);
    EXPECT_EQ (node->ControlOutValues (1)[0], 96000.0f);
    EXPECT_EQ (node->ControlOutValues (2)[0], 8.0f);
}

TEST_F (CodeNodeTest, IncompleteOrOversizedProgramsAreNotTaken)
{
    VObjectRef<VDSPNodeCode> node;
    node.adopt (newNode ("init: buffer: sample: Ao_0 = 3;"));
    const VMProgram* kept = node->SampleProgram();

    EXPECT_FALSE (node->ParseProgram (VString ("init: buffer: Ao_0 = 1;")));
    EXPECT_EQ (node->SampleProgram(), kept);

    std::string manyVariables = "init: buffer: sample:";
    for (int i = 0; i < 33; ++i)
        manyVariables += " v" + std::to_string (i) + " = 1;";
    std::string manyConstants = "init: buffer: sample: y = 0";
    for (int i = 0; i < 40; ++i)
        manyConstants += " + " + std::to_string (i + 2);
    manyConstants += ";";
    std::string longStatement = "init: buffer: sample: y = 1" + std::string (300, ' ') + ";";
    std::string manyTemporaries = "init: buffer: sample: y = 1";
    for (int i = 0; i < 130; ++i)
        manyTemporaries += "+(1+2)";
    manyTemporaries += ";";
    testing::internal::CaptureStdout();
    for (const std::string& text : { manyVariables, manyConstants, longStatement, manyTemporaries })
    {
        EXPECT_FALSE (node->ParseProgram (VString (text.c_str()))) << text;
        EXPECT_EQ (node->SampleProgram(), kept);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ (node->ProgramText().CString(), "init: buffer: sample: Ao_0 = 3;");
}

TEST_F (CodeNodeTest, XmlAndCopyKeepTheProgram)
{
    VObjectRef<VDSPNodeCode> node;
    node.adopt (newNode ("init: buffer: sample: y = y + Ci_1; Ao_0 = y;"));
    node->m_controlIn[1].SetValue (0.5f);

    VXMLFile file;
    VString text;
    ASSERT_TRUE (file.WriteFileToString (text, "root"));
    file.WriteObject ("node", node.get());
    file.CloseFile();

    VXMLFile reader;
    ASSERT_TRUE (reader.ReadFileFromString (text, "root"));
    VObjectRef<VObject> read;
    read.adopt (reader.ReadAndCreateObject ("node", VDSPNodeCode::TheClass()));
    ASSERT_NE (read.get(), nullptr);
    auto* loaded = static_cast<VDSPNodeCode*> (read.get());
    EXPECT_STREQ (loaded->ProgramText().CString(), node->ProgramText().CString());
    EXPECT_TRUE (loaded->HasPrograms());
    EXPECT_EQ (loaded->ControlIn (1)->GetValue(), 0.5f);

    VObjectRef<VDSPNodeCode> copy;
    copy.adopt (static_cast<VDSPNodeCode*> (node->Copy()));
    copy->InitializeSongInfo (&info, VDSPNode::kNodeMono);
    float a[16] = {};
    float b[64] = {};
    copy->SetAudioOutP (0, a);
    node->SetAudioOutP (0, b);
    copy->ProcessBuffer (&info);
    copy->ProcessBuffer (&info);
    node->ProcessBuffer (&info);
    EXPECT_EQ (a[7], 8.0f); // the copy runs on voices of its own
    EXPECT_EQ (b[7 * 4], 4.0f);
    EXPECT_EQ (copy->ControlInIndex ("Ci_3"), 3);
}
} // namespace
