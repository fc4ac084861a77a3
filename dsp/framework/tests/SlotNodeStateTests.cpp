#include "DspFrameworkTestSupport.h"
#include "SlotTestNodes.h"

#include "dsp/framework/ConvertTextRoundTrip.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/framework/VDSPNodeArray.h"
#include "dsp/framework/VDSPNodeBlank.h"
#include "dsp/framework/VDSPSlotNodeState.h"
#include "foundation/VXMLFile.h"

#include <cmath>
#include <string>
#include <vector>

using namespace VDSP;
using namespace VFoundation;
using namespace kavi::test;

namespace
{
using NodeState = VDSPSlotNodeTypes::NodeState;
using NodeStringState = VDSPSlotNodeTypes::NodeStringState;

class SlotNodeStateTest : public DspFrameworkTest
{
protected:
    void SetUp() override
    {
        DspFrameworkTest::SetUp();
        VDSP::InitializeLibrary();
        SlotFx::TheClass();
        VFilterString::TheClass();
        OtherMonoFx::TheClass();
        NodeState::SetStereoArrayMaker ("VFilterString", [] () -> VDSPNode* { return new VDSPNodeArray<VFilterString, 2>(); });
        info.Initialize (1, 4, 16, 96000.0f);
        info.SetOversample (1);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (4, true);
    }
    void TearDown() override
    {
        VDSP::UninitializeLibrary();
        DspFrameworkTest::TearDown();
    }

    static VObjectRef<NodeState> load (const NodeStringState& saved, const char* defaultClass = nullptr)
    {
        auto state = MakeRef<NodeState>();
        state->LoadFromStringState (saved, defaultClass, {}, nullptr);
        return state;
    }
    static NodeStringState savedOf (const char* cls, std::vector<std::pair<const char*, const char*>> params = {})
    {
        NodeStringState saved;
        saved.m_effectName = "Saved name";
        saved.m_effectClass = cls;
        saved.m_effectPath = "Saved/Path";
        for (auto& p : params)
            saved.AddParam (p.first, p.second);
        return saved;
    }
    static std::vector<std::string> tuples (const NodeStringState& saved)
    {
        std::vector<std::string> out;
        for (int i = 0; i < saved.m_params.Count(); ++i)
            out.push_back (std::string (saved.m_params[i]->m_name.CString()) + "=" + saved.m_params[i]->m_value.CString());
        return out;
    }

    SongInfo info;
};

TEST_F (SlotNodeStateTest, BlankStatePassesAudioThrough)
{
    auto state = MakeRef<NodeState>();
    state->InitBlank();
    EXPECT_STREQ (state->m_name.CString(), "(No Effect)");
    EXPECT_STREQ (state->m_className.CString(), "VDSPNodeBlank");
    ASSERT_TRUE (state->GetNode()->IsA (VDSPNodeBlank::TheClass()));
    EXPECT_EQ (state->GetParameterCount(), 1);

    VDSPNode* node = state->GetNode();
    node->InitializeSongInfo (&info, VDSPNode::kNodeMono);
    EXPECT_FALSE (node->IsPoly());
    node->ControlIn (0)->SetValue (0.0f); // "WetMix" changes nothing
    const float l[4] = { 1, 2, 3, 4 };
    const float r[4] = { -1, -2, -3, -4 };
    float outL[4] = {}, outR[4] = {};
    node->SetAudioInP (0, l);
    node->SetAudioInP (1, r);
    node->SetAudioOutP (0, outL);
    node->SetAudioOutP (1, outR);
    node->ProcessBuffer (&info);
    EXPECT_EQ (std::vector<float> (outL, outL + 4), std::vector<float> (l, l + 4));
    EXPECT_EQ (std::vector<float> (outR, outR + 4), std::vector<float> (r, r + 4));
}

TEST_F (SlotNodeStateTest, SavedValuesAndDepthsRoundTrip)
{
    auto state = load (savedOf ("SlotFx"));
    ASSERT_NE (state->GetNode(), nullptr);
    EXPECT_EQ (state->GetParameterCount(), 4);
    EXPECT_FLOAT_EQ (state->GetParameterValue01 (0), 0.25f);
    EXPECT_FLOAT_EQ (state->GetParameterDefaultValue01 (0), 0.25f);
    EXPECT_EQ (state->m_modeParamIndex, 2); // "Sync" is the mode port of "Time"

    state->SetParameterValue01 (0, 0.7f);
    state->SetParameterValueMod01 (0, 3, 0.5f);
    state->SetParameterValueMod01 (0, 4, 5e-7f); // too small to be written
    state->SetParameterValue01 (1, 0.0f);         // "-oo dB" must read back
    state->SetParameterValueMod01 (3, 31, -0.25f);
    state->m_presetName = "Preset";

    NodeStringState saved;
    state->SaveToStringState (saved);
    const auto written = tuples (saved);
    ASSERT_EQ (written.size(), 6u);
    EXPECT_EQ (written[0].rfind ("Res=", 0), 0u);
    EXPECT_EQ (written[1], "Res_Mod3=50 %");
    EXPECT_EQ (written[2].rfind ("Gain=", 0), 0u);
    EXPECT_EQ (written[5].rfind ("Time_Mod31=", 0), 0u);

    // Through XML and back into a fresh state.
    VString text;
    {
        VXMLFile f;
        f.WriteFileToString (text, "root");
        f.WriteObject ("slot", &saved);
        f.CloseFile();
    }
    NodeStringState reread;
    {
        VXMLFile f;
        ASSERT_TRUE (f.ReadFileFromString (text, "root"));
        ASSERT_TRUE (f.ReadObject ("slot", &reread));
    }
    EXPECT_EQ (tuples (reread), written);
    EXPECT_STREQ (reread.m_presetName.CString(), "Preset");

    auto back = load (reread);
    EXPECT_NEAR (back->GetParameterValue01 (0), 0.7f, 1e-6f);
    EXPECT_EQ (back->GetParameterValue01 (1), 0.0f);
    EXPECT_EQ (back->GetParameterValueMod01 (0, 3), 0.5f);
    EXPECT_EQ (back->GetParameterValueMod01 (0, 4), 0.0f);
    EXPECT_EQ (back->GetParameterValueMod01 (3, 31), -0.25f);
    EXPECT_FLOAT_EQ (back->GetParameterDefaultValue01 (0), 0.25f);
    EXPECT_STREQ (back->m_presetName.CString(), "Preset");
}

TEST_F (SlotNodeStateTest, TuplesLandByNameInAnyOrder)
{
    auto state = load (savedOf ("SlotFx", { { "Time", "1 s" },
                                            { "Nope", "3" },
                                            { "Nope_Mod1", "10%" },
                                            { "Res", "40%" },
                                            { "Res_Mod2", "20%" },
                                            { "Res_Mod40", "20%" },
                                            { "Time_Mod", "30%" } }));
    ASSERT_NE (state->GetNode(), nullptr);
    EXPECT_NEAR (state->GetParameterValue (3), 1.0f, 1e-6f);
    EXPECT_NEAR (state->GetParameterValue01 (0), 0.4f, 1e-6f);
    EXPECT_NEAR (state->GetParameterValueMod01 (0, 2), 0.2f, 1e-6f);
    EXPECT_NEAR (state->GetParameterValueMod01 (3, 0), 0.3f, 1e-6f); // no digits: slot 0
    for (int s = 0; s < 32; ++s)
    {
        const float expected = s == 2 ? 0.2f : 0.0f;
        EXPECT_NEAR (state->GetParameterValueMod01 (0, s), expected, 1e-6f) << s;
    }
}

TEST_F (SlotNodeStateTest, ClassesFromTheTableNamesAndStates)
{
    // A class in the table takes the table's menu name and path.
    auto blank = load (savedOf ("VDSPNodeBlank"));
    EXPECT_STREQ (blank->m_name.CString(), "(No Effect)");
    EXPECT_STREQ (blank->m_effectPath.CString(), "(None)");
    // A known class outside the table keeps the saved ones.
    auto fx = load (savedOf ("SlotFx"));
    EXPECT_STREQ (fx->m_name.CString(), "Saved name");
    EXPECT_STREQ (fx->m_effectPath.CString(), "Saved/Path");
    // An empty class takes the default class, when one is given.
    EXPECT_TRUE (load (savedOf (""), "VDSPNodeBlank")->GetNode() != nullptr);

    // States without a node: nothing to save.
    for (const char* cls : { "", "NoSuchEffect", "VOtherMonoFx", "NodeState" })
    {
        auto none = load (savedOf (cls));
        EXPECT_EQ (none->GetNode(), nullptr) << cls;
        EXPECT_EQ (none->GetParameterCount(), 0);
        EXPECT_EQ (none->Copy(), nullptr);
        NodeStringState saved = savedOf ("keep", { { "a", "1" } });
        none->SaveToStringState (saved);
        EXPECT_STREQ (saved.m_effectClass.CString(), "keep");
        EXPECT_EQ (saved.m_params.Count(), 1);
    }

    // Substitutions rename the class; a previous state's node of that class is taken over.
    auto previous = load (savedOf ("SlotFx"));
    NodeStringState old = savedOf ("OldFx");
    auto renamed = MakeRef<NodeState>();
    renamed->LoadFromStringState (old, nullptr, { { "OldFx", "SlotFx" } }, previous.get());
    EXPECT_EQ (renamed->GetNode(), previous->GetNode());
}

TEST_F (SlotNodeStateTest, OneInputFilterRunsAsTwoInstancesSharingParameters)
{
    auto state = load (savedOf ("VFilterString", { { "Q", "0.5" } }));
    VDSPNode* node = state->GetNode();
    ASSERT_NE (node, nullptr);
    EXPECT_EQ (node->AudioInCount(), 2);
    EXPECT_EQ (node->AudioOutCount(), 2);
    EXPECT_STREQ (node->GetDescriptorString(), "Morvantix/Filter/String");
    EXPECT_STREQ (state->m_name.CString(), "Lirenth Formants");

    node->InitializeSongInfo (&info, VDSPNode::kNodeMono);
    const float q = 0.5f;
    node->SetControlInConnection (0, &q);
    const float l[4] = { 1, 2, 3, 4 };
    const float r[4] = { 2, 4, 6, 8 };
    float outL[4] = {}, outR[4] = {};
    node->SetAudioInP (0, l);
    node->SetAudioInP (1, r);
    node->SetAudioOutP (0, outL);
    node->SetAudioOutP (1, outR);
    node->ProcessBuffer (&info);
    EXPECT_EQ (outL[3], 2.0f);
    EXPECT_EQ (outR[3], 4.0f);

    // A copy gets fresh instances of its own with the same values.
    VObjectRef<NodeState> copy;
    copy.adopt (static_cast<NodeState*> (state->Copy()));
    ASSERT_NE (copy->GetNode(), nullptr);
    EXPECT_NE (copy->GetNode(), node);
    EXPECT_EQ (copy->GetNode()->AudioInCount(), 2);
    EXPECT_FLOAT_EQ (copy->GetParameterValue01 (0), 0.5f);
}

TEST_F (SlotNodeStateTest, ParameterInterface)
{
    auto state = load (savedOf ("SlotFx"));
    SParameterInfo info;
    info.m_index = 0;
    state->GetParameterInformation (info, VDSPPortConvert::kDisplay);
    EXPECT_STREQ (info.m_name, "Res");
    EXPECT_FLOAT_EQ (info.m_value01, 0.25f);
    EXPECT_STREQ (info.m_text, "25 %");
    info.m_valueSupplied = 1;
    info.m_value01 = 0.5f;
    state->GetParameterInformation (info, VDSPPortConvert::kDisplay);
    EXPECT_STREQ (info.m_text, "50 %");

    // Setting the mode parameter moves the node's own port too.
    state->SetParameterValue01 (2, 1.0f);
    EXPECT_EQ (state->GetNode()->ControlIn (2)->GetValue01(), 1.0f);
    state->SetParameterValue01 (0, 0.9f);
    EXPECT_EQ (state->GetNode()->ControlIn (0)->GetValue01(), 0.25f);

    // Outside indices read 0 and are ignored.
    state->SetParameterValue01 (50, 1.0f);
    state->SetParameterValueMod01 (0, 32, 1.0f);
    EXPECT_EQ (state->GetParameterValue01 (50), 0.0f);
    EXPECT_EQ (state->GetParameterValueMod01 (0, 32), 0.0f);
    EXPECT_EQ (state->GetParameterSnapMode (-1), 0);
    EXPECT_EQ (state->GetParameterOutCount(), 1);
    VString name;
    state->GetParameterOutName (0, name);
    EXPECT_STREQ (name.CString(), "Level");
}
} // namespace

namespace
{
// Saved slot values are exact texts read back by the same port; every kind
// of port a slot effect uses must give its value back.
TEST_F (SlotNodeStateTest, ExactTextsReadBack)
{
    struct Case
    {
        VDSPPortConvert* convert;
        float min, max;
        std::vector<float> values;
    };
    const Case cases[] = {
        { ConvertHelpers::sc_amp, 0.0f, 4.0f, { 0.0f, 0.5f, 1.0f, 3.981f } },
        { ConvertHelpers::sc_pitch, 0.0f, 127.0f, { 0.0f, 60.0f, 61.5f, 127.0f } },
        { ConvertHelpers::sc_midikey, 0.0f, 127.0f, { 0.0f, 64.0f, 127.0f } },
        { ConvertHelpers::sc_time, 0.0f, 10.0f, { 0.0f, 0.001f, 0.25f, 2.5f } },
        { ConvertHelpers::sc_time_beat, -6.0f, 4.0f, { -2.0f, 0.0f, 1.0f / 3.0f, 2.0f } },
        { ConvertHelpers::sc_frequency, 20.0f, 20000.0f, { 20.0f, 440.0f, 12345.6f } },
        { ConvertHelpers::sc_percentage, 0.0f, 1.0f, { 0.0f, 0.123f, 1.0f } },
        { ConvertHelpers::sc_decibel, -60.0f, 12.0f, { -60.0f, -3.5f, 12.0f } },
    };
    for (const Case& c : cases)
    {
        SPortControlIn port ("P", c.min, c.min, c.max, c.convert);
        for (float v : c.values)
        {
            char text[64];
            port.ConvertToTextExact (v, text, 64, VDSPPortConvert::kExact);
            EXPECT_NEAR (port.ConvertFromTextExact (text, VDSPPortConvert::kExact), v, std::fabs (v) * 1e-5f + 1e-6f)
                << c.convert->GetTypeName() << " " << v << " \"" << text << "\"";
        }
    }
}

// A value saved as text loads to a value that writes the same text again,
// also through converters whose reading is not the exact inverse of their
// writing, so saved values do not creep with every save and load.
TEST_F (SlotNodeStateTest, SavedTextsSaveAgainUnchanged)
{
    struct Case
    {
        VDSPPortConvert* convert;
        float min, max;
        std::vector<float> values;
    };
    const Case cases[] = {
        { ConvertHelpers::sc_amp_log, -20.0f, 4.0f, { -3.0f, -0.5f, 0.0003f, 0.0007f, 0.71f, 1.5f } },
        { ConvertHelpers::sc_amp, 0.0f, 4.0f, { 0.5f, 1.0f, 3.981f } },
        { ConvertHelpers::sc_time, 0.0f, 10.0f, { 0.001f, 0.25f, 2.5f } },
        { ConvertHelpers::sc_frequency, 20.0f, 20000.0f, { 440.0f, 12345.6f } },
    };
    for (const Case& c : cases)
    {
        SPortControlIn port ("P", c.min, c.min, c.max, c.convert);
        const auto write = [&port] (float x) {
            char text[64];
            port.ConvertToTextExact (x, text, 64, VDSPPortConvert::kExact);
            return std::string (text);
        };
        for (float v : c.values)
        {
            const auto text = write (v);
            const float read = ValueWritingText (port.ConvertFromTextExact (text.c_str(), VDSPPortConvert::kExact), text.c_str(), write);
            EXPECT_EQ (write (read), text) << c.convert->GetTypeName() << " " << v;
            EXPECT_NEAR (read, v, std::fabs (v) * 1e-4f + 1e-5f) << c.convert->GetTypeName() << " " << v;
        }
    }
    // A text no float writes exactly keeps the plain reading.
    SPortControlIn port ("P", 0.0f, -20.0f, 4.0f, ConvertHelpers::sc_amp_log);
    const float plain = port.ConvertFromTextExact ("-6 dB", VDSPPortConvert::kExact);
    EXPECT_EQ (ValueWritingText (plain, "-6 dB", [&port] (float x) {
                   char text[64];
                   port.ConvertToTextExact (x, text, 64, VDSPPortConvert::kExact);
                   return std::string (text);
               }),
               plain);
}
} // namespace
