#include "DspFrameworkTestSupport.h"

#include "dsp/framework/VDSPNodeTmplStateful.h"
#include "foundation/VXMLFile.h"

#include <chrono>
#include <cstdlib>

using namespace VDSP;
using namespace VFoundation;

namespace
{
class TestState : public VObject
{
    V_DECLARE_CLASS (TestState)
    explicit TestState (int v = 0) : VObject (TheClass()), value (v) {}
    VObject* Copy() const override { return new TestState (value); }
    int value;
};
V_IMPLEMENT_CLASS (TestState, VObject)

class OtherState : public VObject
{
    V_DECLARE_CLASS (OtherState)
    OtherState() : VObject (TheClass()) {}
    VObject* Copy() const override { return new OtherState(); }
};
V_IMPLEMENT_CLASS (OtherState, VObject)

class StatefulNode : public VDSPNodeTmplStateful<StatefulNode>
{
    V_DECLARE_CLASS (StatefulNode)
    StatefulNode() : VDSPNodeTmplStateful (TheClass()) {}
    const char* GetDescriptorString() const override { return "Morvantix/Misc/C-Stateful"; }
    static const VDSPPortTable<StatefulNode>& GetPortTable()
    {
        static const VDSPPortTable<StatefulNode> table;
        return table;
    }
    struct StateData : public TestState
    {
        StateData() : TestState (1) {}
    };

    bool GetStringsFromState (const DSPNodeState* state, DSPStringState& strings) const override
    {
        auto* payload = state != nullptr ? static_cast<TestState*> (state->m_payload.get()) : nullptr;
        if (payload == nullptr)
            return false;
        strings.m_targetNodeName = GetDisplayName()->CString();
        strings.AddParam ("value", std::to_string (payload->value).c_str());
        return true;
    }
    VObjectRef<DSPNodeState> GetStateFromStrings (const DSPStringState* strings) override
    {
        VObjectRef<DSPNodeState> state;
        state.adopt (new DSPNodeState (this));
        const char* text = strings != nullptr ? strings->FindParam ("value") : nullptr;
        state->m_payload.adopt (new TestState (text != nullptr ? std::atoi (text) : 0));
        return state;
    }
    int CurrentValue() const { return static_cast<TestState*> (CurrentState())->value; }

    struct Voice : VDSPVoiceTmpl<StatefulNode>
    {
        virtual ~Voice() = default;
        virtual void ProcessBuffer (const SongInfo*) {}
    };
};
V_IMPLEMENT_CLASS (StatefulNode, VDSPNode)

VObjectRef<DSPNodeState> stateWith (VDSPNode* node, VObject* payload)
{
    VObjectRef<DSPNodeState> state;
    state.adopt (new DSPNodeState (node, payload));
    if (payload != nullptr)
        payload->Release();
    return state;
}

class StateTest : public kavi::test::DspFrameworkTest
{
};
} // namespace

TEST_F (StateTest, PublishedStatesBecomeCurrentAtTheNextUpdate)
{
    StatefulNode node;
    EXPECT_TRUE (node.HasStateSerialization());
    EXPECT_EQ (node.CurrentValue(), 1);
    EXPECT_FALSE (node.DSPUpdateState());

    auto copy = node.CopyState();
    ASSERT_TRUE (copy);
    EXPECT_EQ (copy->m_node, &node);
    static_cast<TestState*> (copy->m_payload.get())->value = 5;
    EXPECT_EQ (node.CurrentValue(), 1); // a deep copy

    EXPECT_TRUE (node.PublishState (copy.get(), true));
    EXPECT_EQ (node.CurrentValue(), 1);
    EXPECT_EQ (static_cast<TestState*> (node.CopyState()->m_payload.get())->value, 5); // the editor sees its newest
    EXPECT_TRUE (node.DSPEngineUpdateState());
    EXPECT_EQ (node.CurrentValue(), 5);
    EXPECT_TRUE (node.HasRetiredState());
    node.UICompletePendingExchange();
    EXPECT_FALSE (node.HasRetiredState());
}

TEST_F (StateTest, PublishRefusesForeignOrEmptyPayloads)
{
    StatefulNode node;
    EXPECT_FALSE (node.PublishState (stateWith (&node, new OtherState()).get(), true));
    EXPECT_FALSE (node.PublishState (stateWith (&node, nullptr).get(), true));
    EXPECT_FALSE (node.HasPendingState());
}

TEST_F (StateTest, SecondPublicationWaitsThenReplacesTheFirst)
{
    StatefulNode node;
    EXPECT_TRUE (node.PublishState (stateWith (&node, new TestState (2)).get(), false));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE (node.PublishState (stateWith (&node, new TestState (3)).get(), false));
    EXPECT_GE (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (50));
    EXPECT_EQ (node.CurrentValue(), 1); // the publishing thread never touches the audio side's state
    EXPECT_TRUE (node.DSPUpdateState());
    EXPECT_EQ (node.CurrentValue(), 3);
}

TEST_F (StateTest, StringStatesRoundTripThroughXml)
{
    StatefulNode node;
    DSPStringState strings;
    ASSERT_TRUE (node.GetStringsFromState (node.CopyState().get(), strings));

    VString text;
    {
        VXMLFile f;
        f.WriteFileToString (text, "root");
        f.WriteObject ("state", &strings);
        f.CloseFile();
    }
    EXPECT_NE (std::string (text.CString()).find ("TargetNodeName=\"StatefulNode\""), std::string::npos) << text.CString();

    DSPStringState back;
    VXMLFile f;
    ASSERT_TRUE (f.ReadFileFromString (text, "root"));
    ASSERT_TRUE (f.ReadObject ("state", &back));
    EXPECT_STREQ (back.m_targetNodeName.CString(), "StatefulNode");
    EXPECT_STREQ (back.FindParam ("value"), "1");
    auto state = node.GetStateFromStrings (&back);
    EXPECT_EQ (static_cast<TestState*> (state->m_payload.get())->value, 1);
}
