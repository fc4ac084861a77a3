// The graph's input and output nodes: the MIDI input node over a real
// MIDI-in root, the audio nodes' copies and silent-voice clear, the parameter
// nodes' targets and the parameter modulation record.

#include "dsp/voices/VGraphInOut.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace VDSP;
using Root = VMidiInRoot;

namespace
{
/** A block context of `voices` voices with 16-sample blocks. */
void setUpInfo (SongInfo& info, int voices)
{
    info.Initialize (1, voices, 16, 192000.0f);
    info.SetSampleRate (48000.0f);
    info.SetBlockLength (16, true);
    info.SetUnisonCount (1);
    info.SetVoiceCount (voices);
}

template <class T>
struct Released
{
    void operator() (T* p) const { p->Release(); }
};
template <class T>
using NodePtr = std::unique_ptr<T, Released<T>>;

class GraphInOut : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        VDSP::ConvertHelpers::InitializeClass();
        setUpInfo (rootInfo, 8);
        root.reset (new Root());
        root->InitializeSongInfo (&rootInfo, VDSPNode::kNodePoly);
        root->GetVoicePool().SetVoiceCount (8);
    }

    void TearDown() override
    {
        root.reset();
        VDSP::ConvertHelpers::UninitializeClass();
        VDSP::DestroyConvertorList();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }

    void midi (int status, int d1, int d2)
    {
        const unsigned char m[3] = { static_cast<unsigned char> (status), static_cast<unsigned char> (d1),
                                     static_cast<unsigned char> (d2) };
        root->SetMidi (m, 0, 0);
    }

    void rootBlock()
    {
        root->ProcessBuffer (&rootInfo);
        root->ProcessMonoPost (&rootInfo);
    }

    SongInfo rootInfo;
    NodePtr<Root> root;
};

TEST_F (GraphInOut, ClassRecordsFlagsAndDescriptors)
{
    InitializeGraphInOutClasses();
    const struct
    {
        const char* name;
        const char* parent;
        const char* path;
        int flags;
    } cases[] = {
        { "VMidiIn", "VDSPNode", "Morvantix/InOut/C-MidiIn", 3 },
        { "VAudioIn", "VDSPNode", "Morvantix/InOut/A-In", 3 },
        { "VAudioOut", "VDSPNode", "Morvantix/InOut/A-Out", 3 },
        { "VParamIn", "VDSPNode", "Morvantix/InOut/C-In", 10 },
        { "VParamOut", "VDSPNode", "Morvantix/InOut/C-Out", 10 },
        { "VParamInMod", "VObject", nullptr, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName (c.name);
        ASSERT_NE (cls, nullptr);
        EXPECT_STREQ (cls->Parent()->Name(), c.parent);
        VFoundation::VObject* object = cls->NewInstance();
        ASSERT_NE (object, nullptr);
        EXPECT_TRUE (object->IsA (cls));
        if (auto* node = dynamic_cast<VDSPNode*> (object))
        {
            EXPECT_STREQ (node->GetDescriptorString(), c.path);
            EXPECT_EQ (node->Flags(), c.flags);
        }
        object->Release();
    }

    // The graph wires its parameter nodes through these interfaces.
    NodePtr<VParamIn> in (new VParamIn());
    NodePtr<VParamOut> out (new VParamOut());
    EXPECT_NE (dynamic_cast<IDSPParamInTarget*> (static_cast<VDSPNode*> (in.get())), nullptr);
    EXPECT_NE (dynamic_cast<IDSPParamOutTarget*> (static_cast<VDSPNode*> (out.get())), nullptr);
}

TEST_F (GraphInOut, MidiInInputsAreTheRootsOnceBound)
{
    NodePtr<VMidiIn> node (new VMidiIn());
    EXPECT_EQ (node->ControlInCount(), 36);
    EXPECT_EQ (node->ControlOutCount(), 11);
    EXPECT_EQ (node->AudioInCount() + node->AudioOutCount(), 0);
    EXPECT_EQ (node->ControlOutIndex ("Clock96ppq+"), 10);
    EXPECT_EQ (node->ControlOutIndex ("Bend\xC2\xB1"), 6);
    EXPECT_EQ (node->ControlOutNamed ("MnBend\xC2\xB1"), nullptr);
    // Unbound, the node answers with its own plain inputs.
    EXPECT_EQ (node->ControlInIndex ("Keyzone2NoteScale"), 35);
    EXPECT_EQ (node->ControlIn (0), &node->m_in[0]);
    EXPECT_EQ (node->m_in[0].GetMax(), 1.0f);

    NodePtr<VMidiIn> bound (new VMidiIn (root.get()));
    EXPECT_EQ (bound->ControlInIndex ("Tune"), 0);
    EXPECT_EQ (bound->ControlIn (0), &root->m_in[Root::kTune]);
    EXPECT_EQ (bound->ControlInNamed ("Tune"), &root->m_in[Root::kTune]);
    const std::vector<float> values (8, 0.25f);
    EXPECT_EQ (bound->SetControlInConnection (35, values.data()), &root->m_in[Root::kKeyzone2NoteScale]);
    EXPECT_EQ (root->m_in[Root::kKeyzone2NoteScale].GetConnection(), values.data());
}

TEST_F (GraphInOut, MidiInCopiesTheFirstVoicesOfEachSourceRow)
{
    for (const int key : { 60, 64, 67, 71, 74 })
        midi (0x90, key, 20 + key);
    midi (0xE0, 0, 96); // bend up
    rootBlock();
    rootBlock();

    SongInfo info;
    setUpInfo (info, 4);
    NodePtr<VMidiIn> node (new VMidiIn());
    node->InitializeSongInfo (&info, VDSPNode::kNodePoly);
    node->SetMidiInRoot (root.get());
    node->ProcessBuffer (&info);

    ASSERT_GT (std::fabs (root->GetGlobalValue (Root::kSrcMnBendBi)), 0.0f);
    const struct
    {
        int output;
        int source;
    } perVoice[] = { { 2, Root::kSrcPlGate }, { 3, Root::kSrcPlOnGate }, { 4, Root::kSrcPlKeyGate },
                     { 5, Root::kSrcPitch },  { 8, Root::kSrcOnVel },    { 9, Root::kSrcOffVel } },
      global[] = { { 0, Root::kSrcSongGate }, { 1, Root::kSrcMnGate }, { 6, Root::kSrcMnBendBi },
                   { 7, Root::kSrcMnBendUni }, { 10, Root::kSrcClock96 } };
    for (const auto& c : perVoice)
    {
        EXPECT_STREQ (node->ControlOut (c.output)->GetName(), Root::GetBuiltInSourceName (c.source));
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ (node->ControlOutValues (c.output)[v], *root->GetModSourcePtr (v, c.source)) << c.output << "/" << v;
    }
    bool distinctVoices = false;
    for (int v = 1; v < 4; ++v)
        distinctVoices |= node->ControlOutValues (5)[v] != node->ControlOutValues (5)[0];
    EXPECT_TRUE (distinctVoices);
    for (const auto& c : global)
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ (node->ControlOutValues (c.output)[v], root->GetGlobalValue (c.source)) << c.output << "/" << v;
}

TEST_F (GraphInOut, AudioNodesCopyAndClear)
{
    SongInfo info;
    setUpInfo (info, 1);
    info.m_voicesToProcess = 1;
    std::vector<float> input (16), output (16, 9.0f);
    for (int s = 0; s < 16; ++s)
        input[s] = 0.1f * static_cast<float> (s + 1);

    NodePtr<VAudioIn> in (new VAudioIn());
    in->InitializeSongInfo (&info, VDSPNode::kNodeMono);
    in->ProcessBuffer (&info); // no address yet: nothing happens
    in->Voices()[0].SetAudioIn (0, input.data());
    in->ProcessBuffer (&info);
    EXPECT_EQ (std::vector<float> (in->m_out.m_buffer, in->m_out.m_buffer + 16), input);

    NodePtr<VAudioOut> out (new VAudioOut());
    out->InitializeSongInfo (&info, VDSPNode::kNodeMono);
    out->ProcessBuffer (&info); // no address yet
    out->Voices()[0].SetAudioOut (0, output.data());
    out->Voices()[0].SetAudioIn (0, nullptr);
    EXPECT_EQ (output, std::vector<float> (16, 0.0f));
    out->SetAudioInP (0, in->m_out.m_buffer);

    info.m_voiceLevels[0] = 1.0f;
    out->ProcessBuffer (&info);
    EXPECT_EQ (output, input);

    // One silent voice: the block is cleared, not copied.
    info.m_voiceLevels[0] = 1e-7f;
    out->ProcessBuffer (&info);
    EXPECT_EQ (output, std::vector<float> (16, 0.0f));

    // With more voices to process the level does not matter.
    info.m_voicesToProcess = 2;
    out->ProcessBuffer (&info);
    EXPECT_EQ (output, input);
}

TEST_F (GraphInOut, ParamNodesTargetPortsAndValueRows)
{
    NodePtr<VParamIn> in (new VParamIn());
    EXPECT_TRUE (in->GetIsModdable());
    in->SetIsModdable (false);
    EXPECT_FALSE (in->GetIsModdable());
    EXPECT_EQ (in->GetTargetControlIn(), nullptr);
    in->SetTargetControlIn (root.get(), Root::kPerfX);
    EXPECT_EQ (in->GetTargetControlIn(), &root->m_in[Root::kPerfX]);
    in->InitializeSongInfo (&rootInfo, VDSPNode::kNodePoly);
    EXPECT_EQ (in->Voices(), nullptr);
    EXPECT_EQ (in->ControlOutValueArray().Count(), 8);

    // A source node with 8 voices: its output 2 starts 16 values in.
    NodePtr<VMidiIn> source (new VMidiIn());
    source->InitializeSongInfo (&rootInfo, VDSPNode::kNodePoly);
    NodePtr<VParamOut> out (new VParamOut());
    out->InitializeSongInfo (&rootInfo, VDSPNode::kNodePoly);
    EXPECT_EQ (out->Voices(), nullptr);
    EXPECT_EQ (out->m_in.GetMin(), -1.0f);
    EXPECT_EQ (out->GetTargetControlOut(), nullptr);
    out->SetTargetControlOut (source.get(), 2);
    EXPECT_EQ (out->GetTargetControlOut(), &source->m_out[2]);
    EXPECT_EQ (out->m_in.GetConnection(), source->ControlOutValueArray().Data() + 16);
    EXPECT_EQ (out->GetValuePtr(), out->m_in.GetConnection());
}

TEST_F (GraphInOut, ParamModulationRecordTracksItsDepths)
{
    NodePtr<VParamInMod> mod (new VParamInMod());
    EXPECT_FALSE (mod->m_hasModulation);
    mod->m_base = 0.7f;
    mod->SetValueCount (8);
    ASSERT_EQ (mod->m_count, 8);
    for (int v = 0; v < 8; ++v)
        mod->m_values[v] = -1.0f;

    const struct
    {
        float depth;
        bool modulated;
    } cases[] = { { 0.0f, false }, { 9e-7f, false }, { -1e-6f, true }, { 0.5f, true },
                  { std::numeric_limits<float>::quiet_NaN(), true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.depth);
        for (int v = 0; v < 8; ++v)
            mod->m_values[v] = -1.0f;
        mod->m_depths[17] = c.depth;
        mod->UpdateStaticModulation();
        EXPECT_EQ (mod->m_hasModulation, c.modulated);
        // Unmodulated, every voice reads the base; modulated, the values are left alone.
        for (int v = 0; v < 8; ++v)
            EXPECT_EQ (mod->m_values[v], c.modulated ? -1.0f : 0.7f);
    }
}
} // namespace
