// The dynamic graph's modulation matrix over a real MIDI-in root: slot
// products per voice, mutes, deferred index changes, auxiliary indices, the
// display history and the full-width output rows.

#include "dsp/voices/TransmodDyn.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <string>

using namespace VDSP;
using Root = VMidiInRoot;

namespace
{
class Transmod : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        VDSP::ConvertHelpers::InitializeClass();
    }

    void TearDown() override
    {
        matrix.reset();
        if (root != nullptr)
            root->Release();
        VDSP::ConvertHelpers::UninitializeClass();
        VDSP::DestroyConvertorList();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }

    void makeRoot (int voices)
    {
        info.Initialize (1, voices, 64, 192000.0f);
        info.SetSampleRate (48000.0f);
        info.SetBlockLength (32, true);
        info.SetUnisonCount (1);
        info.SetVoiceCount (voices);
        root = new Root();
        root->InitializeSongInfo (&info, VDSPNode::kNodePoly);
        root->GetVoicePool().SetVoiceCount (voices);
        matrix = std::make_unique<TransmodDyn> (root);
    }

    void rootBlock()
    {
        root->ProcessBuffer (&info);
        root->ProcessMonoPost (&info);
    }

    void block()
    {
        rootBlock();
        matrix->ProcessModulation();
    }

    void noteOn (int key)
    {
        const unsigned char m[3] = { 0x90, static_cast<unsigned char> (key), 100 };
        root->SetMidi (m, 0, 0);
    }

    float out (int slot, int voice) const { return matrix->GetTransmodPointer()[slot * TransmodDyn::kLaneCount + voice]; }
    int sourceIndex (const char* name)
    {
        int index = -2;
        EXPECT_EQ (matrix->GetModSourceIndexForName (name, index), index);
        return index;
    }

    SongInfo info;
    Root* root = nullptr;
    std::unique_ptr<TransmodDyn> matrix;
};

TEST_F (Transmod, FreshSlotsAreOneTimesOneForEveryVoiceOfTheBlock)
{
    for (const int voices : { 1, 8, 32 })
    {
        SCOPED_TRACE (voices);
        matrix.reset();
        if (root != nullptr)
            root->Release();
        makeRoot (voices);
        EXPECT_EQ (matrix->GetModCount(), 24);
        for (int k = 0; k < 24; ++k)
        {
            EXPECT_EQ (matrix->GetModSourceIndex (0, k), 3);
            EXPECT_EQ (matrix->GetModSourceIndex (1, k), 3);
            EXPECT_EQ (matrix->GetModSourceMute (k), 0);
        }
        // Before the sources are resolved, every slot reads silence.
        block();
        for (int k = 0; k < 24; ++k)
            for (int v = 0; v < 32; ++v)
                ASSERT_EQ (out (k, v), 0.0f);

        matrix->SetModSources();
        block();
        for (int k = 0; k < 24; ++k)
            for (int v = 0; v < 32; ++v)
                ASSERT_EQ (out (k, v), v < voices ? 1.0f : 0.0f) << "slot " << k << " voice " << v;
    }
}

TEST_F (Transmod, SlotProductsMutesAndDeferredIndexChanges)
{
    makeRoot (8);
    rootBlock();
    const int pitch = sourceIndex ("Pitch\xC2\xB1");
    const int mod = sourceIndex ("Mod+");
    const int constHalf = 2; // the constant 0.5
    ASSERT_EQ (pitch, Root::kSrcPitch);
    ASSERT_EQ (mod, Root::kSrcMod);
    EXPECT_EQ (sourceIndex ("NoSuchSource"), -1);

    matrix->SetModSourceIndex (0, 5, pitch);
    matrix->SetModSourceIndex (1, 5, mod);
    matrix->SetModSourceIndex (0, 6, pitch);
    matrix->SetModSourceIndex (1, 6, constHalf);
    matrix->SetModSourceIndex (0, 7, 100000); // outside the table: zeros
    matrix->SetModSources();
    noteOn (72);
    block();
    block();

    const float* pitchRow = root->GetModSourcePtr (0, pitch);
    ASSERT_NE (pitchRow[0], 0.0f); // a held note has a pitch
    for (int v = 0; v < 8; ++v)
    {
        EXPECT_EQ (out (5, v), 0.0f);
        EXPECT_FLOAT_EQ (out (6, v), pitchRow[v] * 0.5f);
        EXPECT_EQ (out (7, v), 0.0f);
    }
    EXPECT_EQ (matrix->GetModSrcFrame (6), pitchRow);
    EXPECT_EQ (matrix->GetModViaFrame (6), root->GetModSourcePtr (0, constHalf));

    // Mutes act from the next block and undo cleanly.
    matrix->SetModSourceMute (6, 1);
    block();
    EXPECT_EQ (out (6, 0), 0.0f);
    matrix->SetModSourceMute (6, 0);
    block();
    EXPECT_FLOAT_EQ (out (6, 0), pitchRow[0] * 0.5f);

    // A new index waits for SetModSources.
    matrix->SetModSourceIndex (0, 2, constHalf);
    block();
    EXPECT_EQ (matrix->GetModSourceIndex (0, 2), constHalf);
    EXPECT_EQ (out (2, 0), 1.0f);
    matrix->SetModSources();
    block();
    EXPECT_EQ (out (2, 0), 0.5f);
}

TEST_F (Transmod, AuxIndicesAndNames)
{
    makeRoot (4);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (matrix->GetAuxModSourceIndex (i), 0);
    matrix->SetAuxModSourceIndex (4, Root::kSrcOnVel);
    EXPECT_EQ (matrix->GetModSourceIndex (3, 4), Root::kSrcOnVel); // rows from 2 read aux indices
    EXPECT_EQ (matrix->GetModSourceIndex (2, 4), Root::kSrcOnVel);
    EXPECT_EQ (matrix->GetModAuxFrame (4), root->GetModSourcePtr (0, Root::kSrcOnVel));

    EXPECT_EQ (matrix->GetModSourceCount(), 99);
    root->SetOutPortCount (1);
    root->SetOutPortName (0, "Cutoff+");
    EXPECT_EQ (matrix->GetModSourceCount(), 100);

    char text[32] = "stale";
    matrix->GetModSourceNameForIndex (99, text, 31);
    EXPECT_STREQ (text, "Cutoff+");
    matrix->GetModSourceNameForIndex (Root::kSrcPitch, text, 31);
    EXPECT_STREQ (text, "Pitch\xC2\xB1"); // replaced, not appended
    matrix->GetModSourceNameForIndex (500, text, 31);
    EXPECT_STREQ (text, "");
}

TEST_F (Transmod, HistoryKeepsTheFirstVoiceAndReadsTheDistanceModulo64)
{
    makeRoot (4);
    rootBlock();
    matrix->SetModSourceIndex (0, 0, 2); // 0.5
    matrix->SetModSourceIndex (1, 0, 4); // 2
    matrix->SetModSources();

    float sources[100] = {};
    float vias[100] = {};
    EXPECT_EQ (matrix->ReadModBuffers (0, sources, vias, 100), 0);

    for (int b = 0; b < 3; ++b)
        block();
    EXPECT_EQ (matrix->ReadModBuffers (0, sources, vias, 2), 2);
    EXPECT_EQ (sources[0], 0.5f);
    EXPECT_EQ (vias[1], 2.0f);
    // The read position is shared: the next slot starts where slot 0 stopped.
    EXPECT_EQ (matrix->ReadModBuffers (1, sources, vias, 100), 1);
    EXPECT_EQ (sources[0], 1.0f);
    EXPECT_EQ (matrix->ReadModBuffers (0, sources, vias, 100), 0);

    // Without a reader the history wraps with no overrun check.
    matrix = std::make_unique<TransmodDyn> (root);
    matrix->SetModSources();
    for (int b = 0; b < 70; ++b)
        block();
    EXPECT_EQ (matrix->GetHistoryWritePosition(), 6);
    EXPECT_EQ (matrix->ReadModBuffers (0, sources, vias, 100), 6);

    matrix = std::make_unique<TransmodDyn> (root);
    for (int b = 0; b < 64; ++b)
        block();
    EXPECT_EQ (matrix->ReadModBuffers (0, sources, vias, 100), 0);
}
} // namespace
