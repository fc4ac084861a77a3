#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/MathopsKernels.h"

#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/ITransmod.h"
#include "dsp/voices/VDSPAdaptor.h"
#include "dsp/voices/VGraphInOut.h"
#include "dsp/voices/VMidiInRoot.h"
#include "dsp/voices/tests/StaticSelfTestEngines.h"
#include "dsp/voices/tests/StaticTestGraph.h"
#include "foundation/VCPUInfo.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace VDSP;

namespace
{
constexpr int kPitch = 5, kLevel = 6, kSpare = 7; // parameter indices of the self-check graph
constexpr int kToneOut = VMidiInRoot::kBuiltInSourceCount, kLevelOut = kToneOut + 1;
constexpr int kBlock = 16;

/** A root of the self-check graph, initialised as the engine adaptor does. */
struct Rig
{
    Rig (const char* engine, int level, int maxVoices) : root (DSPRootFactory::NewDSPRoot (engine, level))
    {
        SongInfo* info = root->GetSongInfo();
        info->Initialize (0, maxVoices, 64, 96000.0f);
        info->SetSampleRate (44100.0f);
        info->SetBlockLength (kBlock, true);
        root->SetModFramework (true);
        root->InitializeSongInfo();
        root->PrepareForStreaming();
        root->SetVoiceCount (maxVoices);
        root->SetAudioOutPtr (0, right);
        root->SetAudioOutPtr (1, left);
    }

    ITransmod& matrix() { return *root->GetTransmod(); }
    /** Per-voice values of the tone's control output o, which the matrix reads
        as sources ToneOut and LevelOut before the tone rewrites them. */
    float* toneOutputs (int o) { return root->GetGraph()->NodeNamed ("A-Tone")->ControlOutValues (o); }

    /** One block with n voices to process. */
    void block (int n)
    {
        SongInfo* info = root->GetSongInfo();
        for (int v = 0; v < info->m_maxVoices; ++v)
            info->m_voiceActivity[v] = v == n - 1 ? 1.0f : 0.0f;
        root->ProcessNodes();
    }

    std::unique_ptr<IDSPRoot> root;
    float left[64] = {};
    float right[64] = {};
};

class StaticRoot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        ConvertHelpers::InitializeClass();
        VDSP::InitializeLibrary();
        ASSERT_TRUE (RegisterStaticSelfTestEngines());
    }

    void TearDown() override
    {
        VDSP::UninitializeLibrary();
        ConvertHelpers::UninitializeClass();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }
};
} // namespace

TEST_F (StaticRoot, FactoryByNameAndLevel)
{
    for (int level = 1; level <= 4; ++level)
    {
        if (! VDSP::ProcessorRunsMathopsLevel (level))
            continue;
        for (const char* engine : { DSPRootFactory::kSelfTestEngine, DSPRootFactory::kSelfTestEngine4 })
        {
            std::unique_ptr<IDSPRoot> root (DSPRootFactory::NewDSPRoot (engine, level));
            ASSERT_NE (root, nullptr) << engine << " at level " << level;
            int params = 0, outs = 0, ins = 0, audioOuts = 0;
            root->GetPortCount (params, outs, ins, audioOuts);
            EXPECT_EQ (params, 8);
            EXPECT_EQ (outs, 2);
            EXPECT_EQ (ins, 2);
            EXPECT_EQ (audioOuts, 2);
        }
        for (const char* other : { "kaviframeselftest", "", "Ombrelith", "Quorin2", "Velmar2" })
            EXPECT_EQ (DSPRootFactory::NewDSPRoot (other, level), nullptr) << '"' << other << "\" at level " << level;
        EXPECT_EQ (DSPRootFactory::NewDSPRoot (nullptr, level), nullptr);
    }
    EXPECT_EQ (DSPRootFactory::NewDSPRoot (DSPRootFactory::kSelfTestEngine, 0), nullptr);
    EXPECT_EQ (DSPRootFactory::NewDSPRoot (DSPRootFactory::kSelfTestEngine, 5), nullptr);

    // The library installs the level factories into the engine adaptor.
    VFoundation::VCPUInfo::SetSIMDSupportOverride (1);
    VDSPEngineFlags flags;
    VDSPAdaptor adaptor (DSPRootFactory::kSelfTestEngine, nullptr, flags, 4, 1, 1, 32, 32, 96000.0f, 44100.0f, 0, 2, true);
    VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
    ASSERT_NE (adaptor.GetRoot(), nullptr);
    EXPECT_EQ (adaptor.GetRoot()->GetParameterIndexForName ("Level"), kLevel);
}

namespace
{
    int g_madeAtLevel = 0;
    IDSPRoot* makeSelfTestAtLevel (int level)
    {
        g_madeAtLevel = level;
        return DSPRootFactory::NewDSPRoot (DSPRootFactory::kSelfTestEngine, level);
    }
} // namespace

// Libraries above the frame add their engine graphs by name.
TEST_F (StaticRoot, RegisteredEnginesAreBuiltByNameAtTheirLevel)
{
    EXPECT_FALSE (DSPRootFactory::AddEngine (nullptr, &makeSelfTestAtLevel));
    EXPECT_FALSE (DSPRootFactory::AddEngine ("", &makeSelfTestAtLevel));
    EXPECT_FALSE (DSPRootFactory::AddEngine ("KaviRegisteredTest", nullptr));
    EXPECT_TRUE (DSPRootFactory::AddEngine ("KaviRegisteredTest", &makeSelfTestAtLevel));
    EXPECT_FALSE (DSPRootFactory::AddEngine ("KaviRegisteredTest", &makeSelfTestAtLevel));

    for (int level = 1; level <= 4; ++level)
    {
        if (! VDSP::ProcessorRunsMathopsLevel (level))
            continue;
        g_madeAtLevel = 0;
        std::unique_ptr<IDSPRoot> root (DSPRootFactory::NewDSPRoot ("KaviRegisteredTest", level));
        EXPECT_NE (root, nullptr);
        EXPECT_EQ (g_madeAtLevel, level);
    }
    EXPECT_EQ (DSPRootFactory::NewDSPRoot ("KaviRegisteredTest", 7), nullptr);
    EXPECT_EQ (DSPRootFactory::NewRegisteredRoot ("NotRegistered", 2), nullptr);
}

// Every level computes what SSE2 computes: the frame (matrix, parameter
// step) exactly at every level, the graph's audio exactly except where the
// FMA level fuses the tone's multiply-add.
TEST_F (StaticRoot, EveryLevelMatchesSSE2)
{
    struct Run
    {
        std::vector<float> audio, frame;
    };
    auto run = [] (int level, int n) {
        Rig rig (DSPRootFactory::kSelfTestEngine, level, 32);
        ITransmod& m = rig.matrix();
        for (int s = 0; s < m.GetModCount(); ++s)
        {
            m.SetModSourceIndex (0, s, s % 2 == 0 ? kLevelOut : kToneOut);
            m.SetModSourceIndex (1, s, kLevelOut);
            m.SetModSourceMute (s, s == 3 ? 1 : 0);
        }
        rig.root->SetModSources();
        rig.root->SetParameter (kPitch, 0.137f);
        rig.root->SetParameter (kLevel, 0.61f);
        rig.root->SetParameterFastMod (0, kPitch, 0.9f);
        rig.root->SetParameterFastMod (1, kPitch, 0.05f);
        rig.root->SetParameterFastMod (2, kLevel, 0.2f);
        Run r;
        for (int b = 0; b < 6; ++b)
        {
            rig.block (n);
            r.audio.insert (r.audio.end(), rig.left, rig.left + kBlock);
            r.audio.insert (r.audio.end(), rig.right, rig.right + kBlock);
            for (int v = 0; v < n; ++v)
            {
                r.frame.push_back (rig.root->GetParameterSummed01 (kPitch, v));
                r.frame.push_back (rig.root->GetParameterSummed01 (kLevel, v));
                for (int s = 0; s < m.GetModCount(); ++s)
                    r.frame.push_back (m.GetTransmodPointer()[s * 32 + v]);
            }
            r.frame.push_back (rig.root->GetParameterOutDisplay (0));
        }
        return r;
    };

    for (int n : { 1, 3, 6, 12, 17, 32 })
    {
        const Run reference = run (1, n);
        for (int level = 2; level <= 4; ++level)
        {
            if (! VDSP::ProcessorRunsMathopsLevel (level))
                continue;
            const Run r = run (level, n);
            ASSERT_EQ (r.frame.size(), reference.frame.size());
            for (size_t i = 0; i < r.frame.size(); ++i)
                ASSERT_EQ (r.frame[i], reference.frame[i]) << "level " << level << ", " << n << " voices, value " << i;
            for (size_t i = 0; i < r.audio.size(); ++i)
            {
                if (level < 4)
                    ASSERT_EQ (r.audio[i], reference.audio[i]) << "level " << level << ", " << n << " voices, sample " << i;
                else
                    ASSERT_NEAR (r.audio[i], reference.audio[i], 1e-5f) << n << " voices, sample " << i;
            }
        }
    }
}

// The block's voices pick the bucket: the matrix and the parameter step write
// the bucket's lanes (one vector at least) and leave the lanes beyond it.
TEST_F (StaticRoot, VoiceBucketsAndLanes)
{
    struct Case
    {
        const char* engine;
        int maxVoices, n, sseLanes, avxLanes;
    } cases[] = {
        { DSPRootFactory::kSelfTestEngine, 32, 1, 4, 8 },   { DSPRootFactory::kSelfTestEngine, 32, 4, 4, 8 },
        { DSPRootFactory::kSelfTestEngine, 32, 5, 8, 8 },   { DSPRootFactory::kSelfTestEngine, 32, 8, 8, 8 },
        { DSPRootFactory::kSelfTestEngine, 32, 9, 16, 16 }, { DSPRootFactory::kSelfTestEngine, 32, 16, 16, 16 },
        { DSPRootFactory::kSelfTestEngine, 32, 17, 32, 32 }, { DSPRootFactory::kSelfTestEngine, 32, 32, 32, 32 },
        // Rows of 4 lanes: 4-lane vectors at every level, never a wider bucket.
        { DSPRootFactory::kSelfTestEngine4, 4, 1, 4, 4 },   { DSPRootFactory::kSelfTestEngine4, 4, 4, 4, 4 },
    };
    for (int level = 1; level <= 4; ++level)
    {
        if (! VDSP::ProcessorRunsMathopsLevel (level))
            continue;
        for (const auto& c : cases)
        {
            Rig rig (c.engine, level, c.maxVoices);
            ITransmod& m = rig.matrix();
            const int last = m.GetModCount() - 1;
            const int pitch = c.maxVoices == 4 ? 4 : 32; // the row pitch
            // Published with the frame: the insert slots step by it.
            const SongInfo* info = rig.root->GetSongInfo();
            EXPECT_EQ (info->m_modFrame, m.GetTransmodPointer());
            EXPECT_EQ (info->m_modRowPitch, pitch);
            EXPECT_EQ (info->m_modSlotCount, m.GetModCount());
            m.SetModSourceIndex (0, last, kLevelOut);
            m.SetModSourceIndex (1, last, kLevelOut);
            rig.root->SetModSources();
            rig.root->SetParameter (kLevel, 0.25f);
            rig.root->SetParameterFastMod (last, kLevel, 0.75f);
            std::fill_n (rig.toneOutputs (1), c.maxVoices, 1.0f);
            rig.block (c.n);
            const int lanes = level >= 3 ? c.avxLanes : c.sseLanes;
            for (int v = 0; v < c.maxVoices; ++v)
            {
                const bool inBucket = v < lanes;
                EXPECT_EQ (m.GetTransmodPointer()[last * pitch + v], inBucket ? 1.0f : 0.0f)
                    << c.engine << " level " << level << ", " << c.n << " voices, lane " << v;
                EXPECT_EQ (rig.root->GetParameterSummed01 (kLevel, v), inBucket ? 0.75f : 0.25f)
                    << c.engine << " level " << level << ", " << c.n << " voices, lane " << v;
            }
        }
    }
}

TEST_F (StaticRoot, MatrixProductsMutesAndDisplayRing)
{
    for (int level = 1; level <= 4; ++level)
    {
        if (! VDSP::ProcessorRunsMathopsLevel (level))
            continue;
        Rig rig (DSPRootFactory::kSelfTestEngine, level, 32);
        ITransmod& m = rig.matrix();

        // Unset slots read the zero source.
        std::fill_n (rig.toneOutputs (0), 32, 0.5f);
        std::fill_n (rig.toneOutputs (1), 32, 0.8f);
        rig.block (4);
        for (int s = 0; s < m.GetModCount(); ++s)
            EXPECT_EQ (m.GetTransmodPointer()[s * 32], 0.0f) << "slot " << s;

        // source x via x (1 - mute)
        const struct
        {
            int mute;
            float expected;
        } mutes[] = { { 0, 0.4f }, { 1, 0.0f }, { 2, -0.4f } };
        for (const auto& c : mutes)
        {
            m.SetModSourceIndex (0, 2, kToneOut);
            m.SetModSourceIndex (1, 2, kLevelOut);
            m.SetModSourceMute (2, c.mute);
            rig.root->SetModSources();
            std::fill_n (rig.toneOutputs (0), 32, 0.5f);
            std::fill_n (rig.toneOutputs (1), 32, 0.8f);
            rig.block (4);
            for (int v = 0; v < 4; ++v)
                EXPECT_EQ (m.GetTransmodPointer()[2 * 32 + v], c.expected) << "level " << level << " mute " << c.mute;
        }

        // Index edits reach the frames at once, the evaluation only after SetModSources.
        m.SetModSourceIndex (0, 2, kLevelOut);
        EXPECT_EQ (m.GetModSrcFrame (2), rig.root->GetMidiInRoot()->GetModSourcePtr (0, kLevelOut, 0));
        std::fill_n (rig.toneOutputs (0), 32, 0.5f);
        std::fill_n (rig.toneOutputs (1), 32, 0.8f);
        rig.block (1);
        EXPECT_EQ (m.GetTransmodPointer()[2 * 32], -0.4f);

        // The display ring: raw voice-0 source and via, oldest first, one
        // shared read index, 64 entries of which one full turn reads as empty.
        float src[100], via[100];
        while (m.ReadModBuffers (2, src, via, 100) > 0) {}
        for (int b = 0; b < 10; ++b)
        {
            rig.toneOutputs (0)[0] = 0.1f * static_cast<float> (b);
            rig.block (1);
        }
        ASSERT_EQ (m.ReadModBuffers (2, src, via, 100), 10);
        for (int b = 0; b < 10; ++b)
        {
            EXPECT_EQ (src[b], 0.1f * static_cast<float> (b));
            EXPECT_EQ (via[b], rig.toneOutputs (1)[0]);
        }
        EXPECT_EQ (m.ReadModBuffers (2, src, via, 100), 0);
        EXPECT_EQ (m.ReadModBuffers (5, src, via, 0), 0);
        EXPECT_EQ (m.ReadModBuffers (5, src, via, -2), -2);
        for (int b = 0; b < 64; ++b)
            rig.block (1);
        EXPECT_EQ (m.ReadModBuffers (2, src, via, 100), 0);
        rig.toneOutputs (0)[0] = 0.75f;
        rig.block (1);
        ASSERT_EQ (m.ReadModBuffers (7, src, via, 100), 1);
        EXPECT_EQ (m.ReadModBuffers (2, src, via, 100), 0);
    }
}

TEST_F (StaticRoot, ParameterValuesDepthsAndRefits)
{
    Rig rig (DSPRootFactory::kSelfTestEngine, 1, 32);
    IDSPRoot& r = *rig.root;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Positions are clamped to 0..1 (NaN to 0); "Pitch" spans 0..0.5.
    const struct
    {
        float pos, stored;
    } clamps[] = { { 1.7f, 1.0f }, { -3.0f, 0.0f }, { nan, 0.0f }, { 0.5f, 0.5f } };
    for (const auto& c : clamps)
    {
        r.SetParameter (kPitch, c.pos);
        EXPECT_EQ (r.GetParameter01 (kPitch), c.stored);
        for (int v = 0; v < 32; v += 7)
            EXPECT_FLOAT_EQ (r.GetParameterSummed01 (kPitch, v), c.stored);
    }

    // Depths are re-fitted into the range; tiny remainders are dropped.
    r.SetParameter (kLevel, 0.3f);
    r.SetParameterFastMod (0, kLevel, 0.8f);
    r.SetParameterFastMod (1, kLevel, 0.1f);
    EXPECT_TRUE (r.GetParameterHasMod (kLevel));
    r.SetParameter (kLevel, 0.8f);
    EXPECT_FLOAT_EQ (r.GetParameterMod01 (0, kLevel), 1.0f);
    EXPECT_FLOAT_EQ (r.GetParameterMod01 (1, kLevel), 0.6f); // a depth in range keeps its distance
    r.SetParameter (kLevel, 1.0f);
    EXPECT_FALSE (r.GetParameterHasModFromMod (0, kLevel));
    EXPECT_TRUE (r.GetParameterHasModFromMod (1, kLevel)); // a negative depth stays
    r.SetParameterFastMod (1, kLevel, 1.0f);
    EXPECT_FALSE (r.GetParameterHasMod (kLevel));
    EXPECT_EQ (r.GetParameterSummed01 (kLevel, 31), 1.0f); // unmodulated: every lane holds the value

    // A depth below the 0.001 snap stays until the next SetParameter.
    r.SetParameter (kLevel, 0.5f);
    r.SetParameterFastMod (3, kLevel, 0.5005f);
    EXPECT_TRUE (r.GetParameterHasMod (kLevel));
    EXPECT_FALSE (r.GetParameterHasModFromMod (3, kLevel));
    r.SetParameterFastNoUpdate (kLevel, 0.5f);
    EXPECT_TRUE (r.GetParameterHasMod (kLevel)); // NoUpdate keeps the flag
    r.SetParameter (kLevel, 0.5f);
    EXPECT_FALSE (r.GetParameterHasMod (kLevel));

    // A record without port works on raw positions.
    r.SetParameter (kSpare, 0.25f);
    r.SetParameterFastMod (2, kSpare, 0.4f);
    EXPECT_FLOAT_EQ (r.GetParameterMod01 (2, kSpare), 0.4f);
    EXPECT_EQ (r.GetControlInPort (kSpare), nullptr);
    EXPECT_FALSE (r.GetParameterIsEnum (kSpare));

    // Names and the performance records.
    EXPECT_EQ (r.GetParameterIndexForName ("Perf1"), 0);
    EXPECT_EQ (r.GetParameterIndexForName ("perf1"), -1);
    EXPECT_EQ (r.GetParameterIndexForName ("Nonesuch"), -1);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ (r.GetControlInPort (k), r.GetMidiInRoot()->ControlIn (VMidiInRoot::kPerf1 + k));
    EXPECT_STREQ (r.GetParameterOutName (1), "LevelOut");
    EXPECT_EQ (r.GetTransmod()->GetModSourceCount(), VMidiInRoot::kBuiltInSourceCount + 2);
}

// Setters may run on another thread while blocks run. A modulated write of a
// block that crosses a setter's refill of an unmodulated row must not stick:
// the next block writes the value again.
TEST_F (StaticRoot, UnmodulatedRowsRecoverFromACrossedBlockWrite)
{
    Rig rig (DSPRootFactory::kSelfTestEngine, 2, 32);
    IDSPRoot& r = *rig.root;
    auto& record = static_cast<StaticSelfTestGraph&> (*r.GetGraph()).m_paramIns[kLevel];
    r.SetParameter (kLevel, 0.25f);
    r.SetParameterFastMod (0, kLevel, 0.75f);
    rig.block (4);
    r.SetParameterFastMod (0, kLevel, 0.25f); // modulation removed, row refilled
    EXPECT_FALSE (r.GetParameterHasMod (kLevel));
    for (int v = 0; v < 32; ++v)
        record.voiceValues[v] = 0.9f; // a late modulated write of the block in flight
    rig.block (4);
    for (int v = 0; v < 32; v += 5)
        EXPECT_EQ (r.GetParameterSummed01 (kLevel, v), 0.25f) << "lane " << v;
    // Once rewritten, the block leaves the row alone.
    record.voiceValues[3] = 0.9f;
    rig.block (4);
    EXPECT_EQ (record.voiceValues[3], 0.9f);
}

// The block looks only at the parameters that are modulated or that a setter
// touched: one whose modulation is removed and left alone for some blocks
// follows the matrix again once it is modulated again, every time, and its
// unmodulated neighbour keeps the value its setter wrote.
TEST_F (StaticRoot, ModulationRemovedAndSetAgainFollowsTheMatrixAgain)
{
    Rig rig (DSPRootFactory::kSelfTestEngine, 2, 32);
    IDSPRoot& r = *rig.root;
    ITransmod& m = rig.matrix();
    m.SetModSourceIndex (0, 0, kToneOut);
    m.SetModSourceIndex (1, 0, kLevelOut);
    m.SetModSourceMute (0, 0);
    r.SetModSources();
    const auto run = [&rig] {
        std::fill_n (rig.toneOutputs (0), 32, 0.5f);
        std::fill_n (rig.toneOutputs (1), 32, 0.8f);
        rig.block (4);
    };
    r.SetParameter (kLevel, 0.25f);
    r.SetParameter (kPitch, 0.25f);
    float modulated = -1.0f;
    for (int round = 0; round < 3; ++round)
    {
        r.SetParameterFastMod (0, kLevel, 0.75f);
        run();
        const float now = r.GetParameterSummed01 (kLevel, 0);
        EXPECT_GT (now, 0.3f) << "round " << round;
        if (round > 0)
            EXPECT_EQ (now, modulated) << "round " << round;
        modulated = now;
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ (r.GetParameterSummed01 (kLevel, v), now) << "round " << round << " lane " << v;
        EXPECT_EQ (r.GetParameterSummed01 (kPitch, 0), 0.25f) << "round " << round;

        r.SetParameterFastMod (0, kLevel, 0.25f);
        for (int b = 0; b < 3; ++b)
        {
            run();
            EXPECT_EQ (r.GetParameterSummed01 (kLevel, 0), 0.25f) << "round " << round << " block " << b;
        }
    }
}

// Blocks keep running while one thread edits parameters, depths and mutes and
// another reads the display ring and the output display: nothing waits, every
// block renders finite audio and the reader sees whole entries.
TEST_F (StaticRoot, SettersAndDisplayReadersRunBesideBlocks)
{
    Rig rig (DSPRootFactory::kSelfTestEngine, 2, 32);
    IDSPRoot& r = *rig.root;
    ITransmod& m = rig.matrix();
    m.SetModSourceIndex (0, 2, kToneOut);
    m.SetModSourceIndex (1, 2, kLevelOut);
    r.SetModSources();

    std::atomic<bool> done { false };
    std::atomic<long> entries { 0 };
    std::atomic<bool> badEntry { false };
    std::thread setter ([&] {
        for (int i = 0; ! done.load(); ++i)
        {
            const float x = static_cast<float> (i % 100) / 100.0f;
            r.SetParameter (kLevel, x);
            r.SetParameterFastMod (i % 8, kPitch, 1.0f - x);
            m.SetModSourceMute (2, i % 2);
            r.SetParameter (kPitch, x);
        }
    });
    std::thread reader ([&] {
        float src[64], via[64];
        while (! done.load())
        {
            const int n = m.ReadModBuffers (2, src, via, 64);
            for (int i = 0; i < n; ++i)
                if (! std::isfinite (src[i]) || ! std::isfinite (via[i]))
                    badEntry = true;
            entries += n;
            if (! std::isfinite (r.GetParameterOutDisplay (1)) || ! std::isfinite (r.GetParameterSummed01 (kLevel, 0)))
                badEntry = true;
        }
    });
    bool finite = true;
    for (int b = 0; b < 4000; ++b)
    {
        rig.block (1 + b % 32);
        for (int k = 0; k < kBlock; ++k)
            finite = finite && std::isfinite (rig.left[k]) && std::isfinite (rig.right[k]);
        if (b > 2000 && entries.load() > 0)
            break;
    }
    done = true;
    setter.join();
    reader.join();
    EXPECT_TRUE (finite);
    EXPECT_FALSE (badEntry.load());
    EXPECT_GT (entries.load(), 0);
}

TEST_F (StaticRoot, GraphFrameLookupsAndSilentRoot)
{
    Rig rig (DSPRootFactory::kSelfTestEngine, 1, 32);
    IDSPRoot& r = *rig.root;
    IDSPGraph& g = *r.GetGraph();

    EXPECT_EQ (g.NodeNamed ("VMidiInRoot"), r.GetMidiInRoot());
    EXPECT_EQ (g.NodeNamed ("Nonesuch"), nullptr);
    std::vector<VDSPNode*> nodes;
    g.GetDSPNodeList (VAudioOut::TheClass(), nodes, false);
    ASSERT_EQ (nodes.size(), 2u);
    EXPECT_EQ (nodes[0], g.NodeNamed ("A-OutR"));
    g.GetDSPNodeList (VAudioIn::TheClass(), nodes, false);
    EXPECT_TRUE (nodes.empty());
    g.GetDSPNodeList (VDSPNode::TheClass(), nodes, false);
    EXPECT_EQ (nodes.size(), 5u);

    // No audio-input node: inputs read as null and pointers are ignored.
    float input[64] = {};
    r.SetAudioInPtr (0, input);
    EXPECT_EQ (r.GetAudioIn (0), nullptr);
    EXPECT_EQ (r.GetAudioOut (2), nullptr);
    EXPECT_EQ (r.GetAudioOut (0), g.NodeNamed ("A-Mix")->GetAudioOutPtr (1));

    // Voice count 0: nothing runs, not even the matrix's ring.
    r.SetParameter (kLevel, 1.0f);
    rig.block (4);
    float src[4], via[4];
    while (r.GetTransmod()->ReadModBuffers (0, src, via, 4) > 0) {}
    std::fill_n (rig.left, 64, 7.0f);
    r.SetVoiceCount (0);
    rig.block (4);
    EXPECT_EQ (rig.left[0], 7.0f);
    EXPECT_EQ (r.GetTransmod()->ReadModBuffers (0, src, via, 4), 0);
    r.SetVoiceCount (2);
    rig.block (2);
    EXPECT_NE (rig.left[kBlock - 1], 7.0f);
    EXPECT_EQ (r.GetTransmod()->ReadModBuffers (0, src, via, 4), 1);
}
