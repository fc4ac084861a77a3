// The Velmar2 voice graph through its root: construction from the tables,
// set-up, wiring, the channel order, the defaults that sound, notes at every
// processor level and width, reproducible noise and block-size independence.

#include "dsp/engines/tests/PartRenderSupport.h"
#include "dsp/engines/DSPRootVelmar.h"
#include "dsp/engines/VelmarTables.h"
#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/VDSPAdaptor.h"
#include "dsp/voices/ITransmod.h"
#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/VMidiInRoot.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <atomic>
#include <memory>
#include <string>
#include <vector>
#include <xmmintrin.h>

using namespace VDSP;
using namespace VDSP::Velmar;

// The test program's allocator counts while a test asks it to (QuorinPartTests.cpp).
namespace kavi::test
{
extern std::atomic<long> g_allocations;
extern thread_local bool g_counting;
/** Locks, waits, sleeps and yields while counting (the Quorin part tests'
    stand-ins of the thread library count them for the whole program). */
extern std::atomic<long> g_waits;
} // namespace kavi::test

namespace
{
constexpr int kBlock = 64;

/** The engine's floating-point mode: flush-to-zero, denormals-are-zero,
    rounding toward minus infinity. */
using EngineMode = kavi::test::PartEngineMode;

/** A root of the graph, set up as the engine adaptor sets a part up: blocks
    of kBlock samples at 48 kHz, 32 voices. */
struct Rig
{
    explicit Rig (int level, int voices = 32) : root (NewVelmarRootAtLevel (level))
    {
        SongInfo* info = root->GetSongInfo();
        info->Initialize (0, 32, 4096, 96000.0f);
        info->SetSampleRate (48000.0f);
        info->SetBlockLength (kBlock, true);
        root->SetModFramework (true);
        root->InitializeSongInfo();
        root->PrepareForStreaming();
        root->SetUnisonCount (1);
        root->SetVoiceCount (voices);
        root->SetAudioOutPtr (0, left.data());
        root->SetAudioOutPtr (1, right.data());
    }

    DSPGraphStaticVelmar& graph() { return static_cast<DSPGraphStaticVelmar&> (*root->GetGraph()); }
    VDSPNode* node (int i) { return graph().m_activeNodes[i].node; }
    int param (const char* name) { return root->GetParameterIndexForName (name); }

    void set (const char* name, const char* text)
    {
        const int i = param (name);
        ASSERT_GE (i, 0) << name;
        root->SetParameter (i, root->GetControlInPort (i)->ConvertFromText01 (text));
    }

    void note (int key, bool on = true)
    {
        const unsigned char m[3] = { static_cast<unsigned char> (on ? 0x90 : 0x80), static_cast<unsigned char> (key), 100 };
        root->GetMidiInRoot()->SetMidi (m, 0, 0);
    }

    /** Renders `samples` samples in sub-blocks whose lengths come from
        `next` (the nominal length stays kBlock), appending left then right
        per sub-block into l and r. */
    template <class Next>
    void renderSplit (int samples, std::vector<float>& l, std::vector<float>& r, Next next)
    {
        EngineMode mode;
        SongInfo* info = root->GetSongInfo();
        for (int done = 0; done < samples;)
        {
            const int n = std::min (next(), samples - done);
            info->SetBlockLength (n, false);
            root->ProcessNodes();
            busiest = std::max (busiest, info->m_voicesToProcess);
            l.insert (l.end(), left.begin(), left.begin() + n);
            r.insert (r.end(), right.begin(), right.begin() + n);
            done += n;
        }
        info->SetBlockLength (kBlock, false);
    }

    void render (int samples, std::vector<float>& l, std::vector<float>& r)
    {
        renderSplit (samples, l, r, [] { return kBlock; });
    }

    std::unique_ptr<IDSPRoot> root;
    int busiest = 0;
    std::vector<float> left = std::vector<float> (4096, 0.0f);
    std::vector<float> right = std::vector<float> (4096, 0.0f);
};

class VelmarGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        ConvertHelpers::InitializeClass();
        VDSP::InitializeLibrary();
    }

    void TearDown() override
    {
        VDSP::UninitializeLibrary();
        ConvertHelpers::UninitializeClass();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }
};

float peakOf (const std::vector<float>& x)
{
    float p = 0.0f;
    for (float v : x)
        p = std::max (p, std::fabs (v));
    return p;
}

float worstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float w = a.size() == b.size() ? 0.0f : INFINITY;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        w = std::max (w, std::fabs (a[i] - b[i]));
    return w;
}

std::vector<std::string> choiceTexts (SPortControlIn* port)
{
    std::vector<std::string> texts;
    char buf[64];
    const int count = static_cast<int> (std::lround (port->GetMax() - port->GetMin())) + 1;
    for (int i = 0; i < count; ++i)
    {
        port->ConvertToText (port->GetMin() + static_cast<float> (i), buf, sizeof (buf));
        texts.emplace_back (buf);
    }
    return texts;
}
} // namespace

TEST_F (VelmarGraph, EveryLevelsRootFactoryBuildsItWithItsPorts)
{
    EXPECT_TRUE (RegisterVelmarEngine());
    EXPECT_EQ (DSPRootFactory::EngineVoiceLimit (kVelmarEngine), 32);
    for (int level = 1; level <= 4; ++level)
    {
        std::unique_ptr<IDSPRoot> root (DSPRootFactory::NewDSPRoot (kVelmarEngine, level));
        ASSERT_NE (root, nullptr) << "level " << level;
        int params = 0, outs = 0, ins = -1, audioOuts = 0;
        root->GetPortCount (params, outs, ins, audioOuts);
        EXPECT_EQ (params, 172);
        EXPECT_EQ (outs, 24);
        EXPECT_EQ (ins, 0) << "the graph has no audio input";
        EXPECT_EQ (audioOuts, 2);
        EXPECT_EQ (root->GetTransmod()->GetModCount(), 16);
    }
    EXPECT_EQ (NewVelmarRootAtLevel (0), nullptr);
    EXPECT_EQ (NewVelmarRootAtLevel (5), nullptr);
    EXPECT_EQ (NewVelmarRoot (nullptr), nullptr);
    EXPECT_EQ (DSPRootFactory::NewDSPRoot ("velmar2", 2), nullptr);
}

TEST_F (VelmarGraph, ConstructionFollowsTheTables)
{
    std::unique_ptr<IDSPRoot> root (NewVelmarRootAtLevel (2));
    ASSERT_NE (root, nullptr);
    auto& g = static_cast<DSPGraphStaticVelmar&> (*root->GetGraph());
    EXPECT_EQ (g.GetMidiInRoot(), &g.m_midiInRoot); // before any initialisation
    for (int i = 0; i < kNodeCount; ++i)
        EXPECT_STREQ (g.m_activeNodes[i].name, kNodes[i].name);

    for (int i = 0; i < kParamCount; ++i)
    {
        const auto& r = g.m_paramIns[i];
        EXPECT_STREQ (r.name, kParams[i].name);
        EXPECT_EQ (r.voiceValues, nullptr);
        EXPECT_FALSE (r.hasMod);
        for (float d : r.depth)
            EXPECT_EQ (d, 0.0f);
        if (kParams[i].node == kNoNode)
            EXPECT_EQ (r.port, nullptr) << kParams[i].name;
        else
        {
            ASSERT_NE (r.port, nullptr) << kParams[i].name;
            EXPECT_EQ (r.node, g.m_activeNodes[kParams[i].node].node);
        }
        EXPECT_EQ (root->GetParameterIndexForName (kParams[i].name), i);
    }
    for (int i = 0; i < kParamOutCount; ++i)
        EXPECT_NE (g.m_paramOuts[i].port, nullptr) << kParamOuts[i].name;

    const struct
    {
        const char* name;
        int index;
    } lookups[] = { { "Cutoff", 5 }, { "Perf1", 0 }, { "GlobalArpPower", 121 }, { "SplinePitch_p_01", 122 },
                    { "SplinePitch_y_3", 130 }, { "SplineSlide_p_01", 131 }, { "SplineStrike_p_01", 149 },
                    { "SplineLift_y_3", 166 }, { "SplineSlide_slew", 167 }, { "SplineStrike_slew", 171 },
                    { "Strike", -1 }, { "cutoff", -1 } };
    for (const auto& l : lookups)
        EXPECT_EQ (root->GetParameterIndexForName (l.name), l.index) << l.name;
    EXPECT_EQ (std::string (root->GetParameterOutName (5)), std::string ("Lfo\xC2\xB1"));
    EXPECT_EQ (g.NodeNamed ("C-Switch8"), g.m_activeNodes[1].node);
    EXPECT_EQ (g.NodeNamed ("C-Const"), g.m_activeNodes[5].node);
    EXPECT_EQ (g.NodeNamed ("C-PitchProc"), g.m_activeNodes[15].node);
    EXPECT_EQ (g.NodeNamed ("A-PolyToMono"), g.m_activeNodes[27].node);

    // Nothing stands behind the audio inputs, and setting them is harmless.
    float in[8] = {};
    root->SetAudioInPtr (0, in);
    EXPECT_EQ (root->GetAudioIn (0), nullptr);
}

TEST_F (VelmarGraph, InitializeSetsNamesRangesConnectionsAndDefaults)
{
    Rig rig (2);
    auto& g = rig.graph();
    for (const RenameRow& row : kRenames)
        EXPECT_STREQ (rig.node (row.node)->ControlIn (row.input)->GetName(), row.to);
    const std::vector<std::string> lfoGate = { "Poly", "PolyOn", "Mono", "Ramp", "ModEnv", "Song", "PolyKey" };
    SPortControlIn* lfoSwitch = rig.root->GetControlInPort (rig.param ("LfoGate"));
    EXPECT_EQ (choiceTexts (lfoSwitch), lfoGate);
    EXPECT_EQ (lfoSwitch->GetMin(), 0.0f);
    EXPECT_EQ (lfoSwitch->GetMax(), 6.0f);

    for (const ControlLinkRow& row : kControlLinks)
    {
        VDSPNode* target = rig.node (row.target);
        VDSPNode* source = rig.node (row.source);
        const int in = target->ControlInIndex (row.input);
        const int out = source->ControlOutIndex (row.output);
        ASSERT_GE (in, 0) << kNodes[row.target].name << " " << row.input;
        ASSERT_GE (out, 0) << kNodes[row.source].name << " " << row.output;
        EXPECT_EQ (target->ControlIn (in)->GetConnection(), source->ControlOutValues (out))
            << kNodes[row.target].name << " " << row.input;
    }

    // The stereo amplifier and the master amplifier run mono; the rest poly.
    for (int i = 0; i < kNodeCount; ++i)
        EXPECT_EQ (rig.node (i)->AllocatedVoiceCount(), (i == kAmpPanS || i == kMasterAmp) ? 1 : 32) << kNodes[i].name;

    // The graph's defaults are the parameters' values: a saw at full level
    // through an open filter, with the parameter rows filled.
    const struct
    {
        const char* name;
        float value;
    } defaults[] = { { "Saw", 1.0f }, { "Cutoff", 8.0f }, { "Pw", 0.5f }, { "Pan", 0.5f } };
    for (const auto& d : defaults)
    {
        const auto& r = g.m_paramIns[rig.param (d.name)];
        EXPECT_NEAR (r.value, d.value, 1e-5f) << d.name;
        ASSERT_NE (r.voiceValues, nullptr);
        EXPECT_NEAR (r.voiceValues[31], d.value, 1e-5f) << d.name;
    }

    // A second set-up keeps the rows where they were, and a value set in
    // between stays.
    rig.set ("Saw", "50 %");
    const float* row = g.m_paramIns[12].voiceValues;
    rig.root->InitializeSongInfo();
    rig.root->PrepareForStreaming();
    EXPECT_EQ (g.m_paramIns[12].voiceValues, row);
    EXPECT_NEAR (g.m_paramIns[12].value, 0.5f, 1e-5f);
}

// C-Euclid follows the performance sources "PerfX+" and "PerfY+" on top of
// its own parameters, after every preparation.
TEST_F (VelmarGraph, EuclidKeepsThePerformanceSourcesAfterPreparation)
{
    Rig rig (2);
    auto& g = rig.graph();
    rig.root->PrepareForStreaming();
    rig.root->PrepareForStreaming();
    VDSPNode* euclid = rig.node (kEuclid);
    EXPECT_EQ (euclid->ControlInNamed ("In_X")->GetConnection(), g.m_euclidIn[0]);
    EXPECT_EQ (euclid->ControlInNamed ("In_Y")->GetConnection(), g.m_euclidIn[1]);
    EXPECT_EQ (g.m_perfRows[0], rig.root->GetMidiInRoot()->GetModSourcePtr (0, kPerfXSource, 0));
    rig.set ("EuclidInX", "40 %");
    std::vector<float> l, r;
    rig.render (kBlock, l, r);
    EXPECT_NEAR (g.m_euclidIn[0][0], 0.4f + g.m_perfRows[0][0], 1e-6f);
}

// Pan 0 ("L") sounds on engine output 0, the left channel; pan 1 on output 1.
TEST_F (VelmarGraph, PanZeroSoundsLeft)
{
    for (const char* pan : { "L", "R" })
    {
        Rig rig (2);
        rig.set ("Pan", pan);
        rig.set ("AmpS", "100 %");
        rig.note (60);
        std::vector<float> l, r;
        rig.render (48 * kBlock, l, r);
        const bool left = std::string (pan) == "L";
        EXPECT_GT (peakOf (left ? l : r), 1e-3f) << pan;
        EXPECT_LT (peakOf (left ? r : l), 1e-6f) << pan;
    }
}

// An untouched graph plays: the note sounds, and it ends after note-off.
TEST_F (VelmarGraph, DefaultsSoundAndReleaseEnds)
{
    Rig rig (2);
    rig.note (60);
    std::vector<float> l, r;
    rig.render (32 * kBlock, l, r);
    EXPECT_GT (peakOf (l), 1e-3f);
    EXPECT_GT (peakOf (r), 1e-3f);
    for (float x : l)
        ASSERT_TRUE (std::isfinite (x));
    rig.note (60, false);
    std::vector<float> l2, r2;
    rig.render (400 * kBlock, l2, r2);
    const std::vector<float> tail (l2.end() - 8 * kBlock, l2.end());
    EXPECT_LT (peakOf (tail), 1e-4f);
}

// Notes at every level this processor runs and every bucket width (1, 4, 8,
// 16 and 32 voices) against SSE4.1. Every lane is computed alike at every
// level and width; what differs is the voice sums' lane order (one lane after
// another at SSE2, pairs of four-lane registers at SSE4.1, eight-lane
// registers at AVX from eight voices on) and the FMA level's fused
// multiply-adds in the filter and amplifier. So AVX is bit-exact with SSE4.1
// up to four voices, and every other case stays within 1e-4 of the peak.
TEST_F (VelmarGraph, NotesAgreeAcrossLevelsAndWidths)
{
    auto play = [] (int level, int notes) {
        Rig rig (level);
        rig.set ("AmpS", "100 %");
        rig.set ("SubSin", "50 %");
        rig.set ("SubPls", "30 %");
        rig.set ("Noise", "20 %");
        rig.set ("OscStack", "2.5");
        rig.set ("FiltLeak", "10 %");
        for (int k = 0; k < notes; ++k)
            rig.note (36 + 3 * k);
        std::vector<float> l, r;
        rig.render (24 * kBlock, l, r);
        EXPECT_GE (rig.busiest, std::min (notes, 32));
        l.insert (l.end(), r.begin(), r.end());
        return l;
    };
    for (int notes : { 1, 3, 7, 12, 30 })
    {
        SCOPED_TRACE (testing::Message() << notes << " notes");
        const std::vector<float> reference = play (2, notes);
        const float peak = peakOf (reference);
        EXPECT_GT (peak, 1e-3f);
        for (float x : reference)
            ASSERT_TRUE (std::isfinite (x));
        for (int level : { 1, 3, 4 })
        {
            if (! VDSP::ProcessorRunsMathopsLevel (level))
                continue;
            const float worst = worstDifference (play (level, notes), reference);
            // AVX computes as SSE4.1 up to four voices, but its one-voice
            // blocks' voice sums also decay the idle lanes' activity levels,
            // which moves only what voices under the kill threshold add.
            if (level == 3 && notes <= 4)
                EXPECT_LE (worst, 1e-8f * std::max (1.0f, peak)) << "AVX";
            else
                EXPECT_LE (worst, 1e-4f * std::max (1.0f, peak)) << "level " << level << ", peak " << peak;
        }
    }
}

// Each bucket writes the lanes its level's vectors cover: the bucket rounded
// up to 4 lanes at the SSE levels and to 8 at the AVX levels, in the matrix,
// the modulated parameter rows and the inline nodes' rows; "C-MidiIn" writes
// lanes 0 to B - 1. Lanes beyond keep what they held. The one-voice bucket's
// voice sums update voice 0's activity level alone, except at the AVX level,
// whose four-lane sum decays the levels of voices 1 to 3 as well.
TEST_F (VelmarGraph, BucketsWriteTheirLanesAtEveryLevel)
{
    using Root = DSPRootStaticTmpl<DSPGraphStaticVelmar>;
    const StaticFrameKernels<DSPGraphStaticVelmar>* kernels[5] = { nullptr, VelmarKernels_SSE2(), VelmarKernels_SSE4(),
                                                                    VelmarKernels_AVX(), VelmarKernels_FMA() };
    const struct
    {
        int bucket, sseLanes, avxLanes;
    } cases[] = { { 1, 4, 8 }, { 4, 4, 8 }, { 8, 8, 8 }, { 16, 16, 16 }, { 32, 32, 32 } };
    constexpr float kHeld = -7.25f, kLevel = 0.5f;
    for (int level = 1; level <= 4; ++level)
    {
        if (! VDSP::ProcessorRunsMathopsLevel (level))
            continue;
        for (int b = 0; b < 5; ++b)
        {
            const auto& c = cases[b];
            SCOPED_TRACE (testing::Message() << "level " << level << ", bucket " << c.bucket);
            Rig rig (level);
            Root& root = static_cast<Root&> (*rig.root);
            DSPGraphStaticVelmar& g = rig.graph();
            SongInfo* info = rig.root->GetSongInfo();

            // A parameter modulated through slot 0 from the zero row.
            ITransmod* matrix = rig.root->GetTransmod();
            matrix->SetModSourceIndex (0, 0, -1);
            matrix->SetModSourceIndex (1, 0, -1);
            matrix->SetModSourceMute (0, 0);
            rig.root->SetModSources();
            const int p = rig.param ("Curve1In");
            rig.root->SetParameter (p, 0.25f);
            rig.root->SetParameterFastMod (0, p, 0.75f);
            ASSERT_TRUE (rig.root->GetParameterHasMod (p));

            float* rows[] = { g.m_paramIns[p].voiceValues, g.m_constBal.ControlOutValues (0), g.m_pwmKeyMult.ControlOutValues (0),
                              g.m_midiIn.ControlOutValues (0), matrix->GetTransmodPointer() };
            for (float* row : rows)
                std::fill_n (row, 32, kHeld);
            for (int v = 0; v < 32; ++v)
            {
                info->m_voiceLevels[v] = kLevel;
                info->m_voiceActivity[v] = 0.0f; // nothing sounds: every sum is 0
            }
            info->m_voicesToProcess = c.bucket;
            {
                EngineMode mode;
                kernels[level]->block[b] (root);
            }

            const int lanes = level >= 3 ? c.avxLanes : c.sseLanes;
            const float base = g.m_paramIns[p].value.load();
            for (int v = 0; v < 32; ++v)
            {
                const bool covered = v < lanes;
                EXPECT_EQ (rows[0][v], covered ? base : kHeld) << "parameter row, lane " << v;
                EXPECT_EQ (rows[4][v], covered ? 0.0f : kHeld) << "slot 0, lane " << v;
                for (int r : { 1, 2 })
                    EXPECT_EQ (rows[r][v] != kHeld, covered) << "inline row " << r << ", lane " << v;
                EXPECT_EQ (rows[3][v] != kHeld, v < c.bucket) << "C-MidiIn, lane " << v;
            }
            // Both voice sums decay the levels they update (by 0.9999 each).
            const int summed = c.bucket > 1 ? c.bucket : (level == 3 ? 4 : 1);
            for (int v = 0; v < 32; ++v)
            {
                if (v < summed)
                    EXPECT_NEAR (info->m_voiceLevels[v], kLevel * 0.9999f * 0.9999f, 1e-7f) << "level of voice " << v;
                else
                    EXPECT_EQ (info->m_voiceLevels[v], kLevel) << "level of voice " << v;
            }
        }
    }
}

// The noise is seeded from the voice index and the graph's seed: two renders
// of the same notes are identical, and another seed gives other noise.
TEST_F (VelmarGraph, NoiseIsReproducible)
{
    auto play = [] (std::uint32_t seed) {
        Rig rig (2);
        rig.graph().SetNoiseSeed (seed);
        rig.set ("Saw", "0 %");
        rig.set ("Noise", "100 %");
        rig.set ("AmpS", "100 %");
        rig.note (60);
        rig.note (67);
        std::vector<float> l, r;
        rig.render (16 * kBlock, l, r);
        return l;
    };
    const std::vector<float> a = play (7);
    EXPECT_GT (peakOf (a), 1e-3f);
    EXPECT_EQ (worstDifference (a, play (7)), 0.0f);
    EXPECT_GT (worstDifference (a, play (8)), 1e-3f);
}

// Sub-blocks handed to the root directly, without the engine adaptor's
// control grid, each make a cell of their own: ramps and control-rate
// nodes restart toward their targets in every sub-block. Sub-blocks of 1 and
// 16 samples and of varying lengths still give the same note within 3.5 % of
// its peak (2.7 % measured with sub-blocks of 1). Through the adaptor, whose
// grid cells a host block's end does not cut short, the sound is the same at
// every host block size (HostBlockSizeDoesNotChangeThePart).
TEST_F (VelmarGraph, BlockSizeDoesNotChangeTheSound)
{
    auto play = [] (auto next) {
        Rig rig (2);
        rig.set ("AmpS", "100 %");
        rig.set ("SubTri", "40 %");
        rig.note (57);
        std::vector<float> l, r;
        rig.renderSplit (40 * kBlock, l, r, next);
        return l;
    };
    const std::vector<float> reference = play ([] { return kBlock; });
    const float peak = peakOf (reference);
    ASSERT_GT (peak, 1e-3f);
    std::uint32_t state = 12345;
    const std::vector<std::vector<float>> others = {
        play ([] { return 1; }),
        play ([] { return 16; }),
        play ([&state] {
            state = state * 196314163u + 907633515u;
            return 1 + static_cast<int> ((state >> 16) % kBlock);
        }),
    };
    for (size_t k = 0; k < others.size(); ++k)
    {
        // The first block holds the note's onset, where control-rate reads differ.
        const std::vector<float> a (reference.begin() + 4 * kBlock, reference.end());
        const std::vector<float> b (others[k].begin() + 4 * kBlock, others[k].end());
        EXPECT_LE (worstDifference (a, b), 0.035f * peak) << "split " << k;
    }
}

// A block allocates, locks, waits, sleeps and yields for nothing, at any
// level and bucket, with notes starting and ending inside the counted blocks.
TEST_F (VelmarGraph, BlocksAllocateLockAndWaitForNothing)
{
    for (int level = 1; level <= 4; ++level)
    {
        if (! VDSP::ProcessorRunsMathopsLevel (level))
            continue;
        Rig rig (level);
        rig.set ("AmpS", "100 %");
        rig.set ("SubSaw", "50 %");
        rig.set ("SyncPitch", "+7.00 st");
        EngineMode mode;
        for (int notes : { 1, 4, 8, 16, 32 })
        {
            for (int k = 0; k < notes; ++k)
                rig.note (30 + 2 * k);
            kavi::test::g_allocations = 0;
            kavi::test::g_waits = 0;
            kavi::test::g_counting = true;
            for (int b = 0; b < 8; ++b)
                rig.root->ProcessNodes();
            kavi::test::g_counting = false;
            EXPECT_EQ (kavi::test::g_allocations.load(), 0) << "level " << level << ", " << notes << " notes";
            EXPECT_EQ (kavi::test::g_waits.load(), 0) << "level " << level << ", " << notes << " notes: locks or waits";
            for (int k = 0; k < notes; ++k)
                rig.note (30 + 2 * k, false);
        }
    }
}

//==============================================================================
namespace
{
/** A Velmar2 part of `voices` voices through the engine adaptor, as a host
    plays it: blocks of up to 4096 samples, a 32-sample control grid. */
struct VelmarPart
{
    explicit VelmarPart (int voices)
    {
        VDSPEngineFlags flags;
        const bool values[7] = { false, true, false, false, true, true, false };
        std::copy (values, values + 7, flags.m_flags);
        adaptor = std::make_unique<VDSPAdaptor> (kVelmarEngine, nullptr, flags, voices, 1, 1, 4096, 32, 96000.0f, 48000.0f, 0, 2,
                                                 true);
        if (adaptor->GetRoot() == nullptr)
            return;
        adaptor->SetOutputGain (1.0f);
        adaptor->SetUnisonCount (1);
        adaptor->SetVoiceCount (voices);
        for (const char* const* s : { kSustain, kSub })
        {
            const int i = adaptor->GetRoot()->GetParameterIndexForName (s[0]);
            adaptor->SetParameterValue01 (i, adaptor->GetRoot()->GetControlInPort (i)->ConvertFromText01 (s[1]));
        }
    }
    static constexpr const char* kSustain[2] = { "AmpS", "100 %" };
    static constexpr const char* kSub[2] = { "SubSin", "60 %" };

    using Note = kavi::test::PartNote;

    /** Left and right, interleaved per sample. */
    std::vector<float> render (int total, const std::vector<int>& blocks, const std::vector<Note>& notes)
    {
        return kavi::test::RenderPart (*adaptor, total, blocks, notes);
    }

    std::unique_ptr<VDSPAdaptor> adaptor;
};

std::vector<float> windowRms (const std::vector<float>& both)
{
    std::vector<float> rms;
    for (size_t w = 0; w + 2048 <= both.size(); w += 2048)
    {
        double sum = 0.0;
        for (size_t i = w; i < w + 2048; ++i)
            sum += static_cast<double> (both[i]) * both[i];
        rms.push_back (static_cast<float> (std::sqrt (sum / 2048.0)));
    }
    return rms;
}
} // namespace

// Through the engine adaptor, a part of eight voices (the graph's rows still
// hold 32) plays the same notes in host blocks of 1, 16, 512 and 4096 samples
// and in variable blocks as in blocks of 64, silent before the first note.
// Ramps keep the steps of the cell of the control grid they began in, and
// the control-rate nodes (envelopes, LFO, the MIDI-in root's glides and
// smoothing, curves, C-Euclid) move once per cell by the rest of the cell, so
// layouts whose blocks end on the grid give the same bits, and the others
// differ only in rounding: a ramp cut by a host block's end reaches its
// values by another sum of steps (within 1e-4 of the peak; 5e-5 measured).
// One difference is the engine's own: a note-off moves two samples earlier,
// but not before the start of its host block, so blocks of 1 release the
// note two samples late. The note-off here falls on a clock tick: in blocks
// of 64 the release starts two samples before the tick, in blocks of 1 on
// it. From the note-off on, blocks of 1 are held to the loudness of every
// 1024-sample window, within 0.1 % of the loudest window (0.08 % measured;
// 0.016 % with the note-off away from a tick).
TEST_F (VelmarGraph, HostBlockSizeDoesNotChangeThePart)
{
    ASSERT_TRUE (RegisterVelmarEngine());
    DSPRootFactory::Install();
    constexpr int kNoteOff = 7000;
    const std::vector<VelmarPart::Note> notes = { { 1001, 57, true }, { 2500, 64, true }, { 2501, 69, true }, { kNoteOff, 57, false } };
    VelmarPart reference (8);
    ASSERT_NE (reference.adaptor->GetRoot(), nullptr);
    const std::vector<float> expected = reference.render (12288, { 64 }, notes);
    const std::vector<float> expectedRms = windowRms (expected);
    const float loudest = *std::max_element (expectedRms.begin(), expectedRms.end());
    const float peak = peakOf (expected);
    ASSERT_GT (loudest, 1e-3f);
    const std::vector<std::vector<int>> layouts = { { 1 }, { 16 }, { 512 }, { 4096 }, { 13, 200, 1, 64, 333, 7, 90, 512 } };
    for (const auto& blocks : layouts)
    {
        SCOPED_TRACE (testing::Message() << "first block " << blocks[0]);
        VelmarPart part (8);
        const std::vector<float> out = part.render (12288, blocks, notes);
        for (size_t i = 0; i < 2002; ++i)
            ASSERT_EQ (out[i], 0.0f) << "sound before the first note";
        const bool onGrid = blocks.size() == 1 && blocks[0] % 32 == 0;
        const size_t samewise = blocks[0] == 1 ? 2 * (kNoteOff - 2) : out.size();
        float worst = 0.0f;
        for (size_t i = 0; i < samewise; ++i)
            worst = std::max (worst, std::fabs (out[i] - expected[i]));
        EXPECT_LE (worst, (onGrid ? 0.0f : 1e-4f) * peak);
        if (samewise < out.size())
        {
            const std::vector<float> rms = windowRms (out);
            for (size_t w = static_cast<size_t> (kNoteOff) * 2 / 2048; w < rms.size(); ++w)
                EXPECT_NEAR (rms[w], expectedRms[w], 0.001f * loudest) << "window " << w;
        }
    }
}

// The control-rate outputs that the graph publishes (LFO, envelopes, ramp,
// curves, C-Euclid and the splines) and the pitch rows stand where they
// would stand after a whole cell at the end of every cell of the control
// grid, however the host blocks cut it: a note gliding from the last one,
// moving curve and C-Euclid inputs, played in host blocks of 1, 7 and 16
// samples against blocks of 32.
TEST_F (VelmarGraph, ControlsMoveOncePerCellOfTheGrid)
{
    ASSERT_TRUE (RegisterVelmarEngine());
    DSPRootFactory::Install();
    const char* const settings[][2] = { { "PitchGlide", "50 %" }, { "VelGlide", "50 %" }, { "Curve1In", "70 %" },
                                        { "Curve1Slew", "50 %" }, { "EuclidInX", "90 %" }, { "EuclidInY", "20 %" },
                                        { "PitchLfo", "30 %" }, { "LfoRate", "60 %" } };
    auto makePart = [&settings] {
        auto part = std::make_unique<VelmarPart> (8);
        IDSPRoot* root = part->adaptor->GetRoot();
        for (const auto& s : settings)
        {
            const int i = root->GetParameterIndexForName (s[0]);
            EXPECT_GE (i, 0) << s[0];
            if (i >= 0)
                part->adaptor->SetParameterValue01 (i, root->GetControlInPort (i)->ConvertFromText01 (s[1]));
        }
        return part;
    };
    const std::vector<VelmarPart::Note> notes = { { 301, 48, true }, { 1001, 55, true }, { 1500, 60, true } };
    auto rows = [] (VelmarPart& part) {
        auto& g = static_cast<DSPGraphStaticVelmar&> (*part.adaptor->GetRoot()->GetGraph());
        std::vector<float> x;
        for (const StaticParamOut& o : g.m_paramOuts)
            for (int v = 0; v < 8; ++v)
                x.push_back (o.node->ControlOutValues (o.portIndex)[v]);
        for (VDSPNode* node : { static_cast<VDSPNode*> (&g.m_oscPitch), static_cast<VDSPNode*> (&g.m_cutoffPitch) })
            for (int o = 0; o < node->ControlOutCount(); ++o)
                for (int v = 0; v < 8; ++v)
                    x.push_back (node->ControlOutValues (o)[v]);
        return x;
    };
    for (int block : { 1, 7, 16 })
    {
        SCOPED_TRACE (testing::Message() << "blocks of " << block);
        auto reference = makePart();
        auto part = makePart();
        ASSERT_NE (reference->adaptor->GetRoot(), nullptr);
        int mismatches = 0;
        for (int cell = 0; cell < 96 && mismatches < 4; ++cell)
        {
            std::vector<VelmarPart::Note> local;
            for (const auto& n : notes)
                if (n.at >= 32 * cell && n.at < 32 * cell + 32)
                    local.push_back ({ n.at - 32 * cell, n.key, n.on });
            reference->render (32, { 32 }, local);
            part->render (32, { block }, local);
            const std::vector<float> a = rows (*reference), b = rows (*part);
            for (size_t k = 0; k < a.size(); ++k)
                if (std::fabs (a[k] - b[k]) > 1e-6f * std::max (1.0f, std::fabs (a[k])))
                {
                    ADD_FAILURE() << "cell " << cell << ", row " << k / 8 << ", lane " << k % 8 << ": " << a[k] << " against " << b[k];
                    ++mismatches;
                    break;
                }
        }
    }
}
