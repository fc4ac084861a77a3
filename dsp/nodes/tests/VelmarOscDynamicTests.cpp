// The Velmar oscillator in a graph built at run time: its own ProcessBuffer
// renders through the worker loop that the Velmar voice graph calls, at every
// processor level, and allocates nothing.

#include "dsp/nodes/VOscVelmar2.h"
#include "dsp/nodes/tests/CountingAllocator.h"
#include "dsp/nodes/tests/VelmarQuorinTestSupport.h"
#include "dsp/voices/MathopsKernels.h"
#include "foundation/VCPUInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace kavi::test::velmarquorin
{
// OscVelmarGraphLevel.cpp: the worker loop at the voice graph's widest bucket.
void RunVelmarOscGraph_SSE2 (VDSP::VOscVelmar2*, const VDSP::SongInfo*);
void RunVelmarOscGraph_SSE4 (VDSP::VOscVelmar2*, const VDSP::SongInfo*);
void RunVelmarOscGraph_AVX (VDSP::VOscVelmar2*, const VDSP::SongInfo*);
void RunVelmarOscGraph_FMA (VDSP::VOscVelmar2*, const VDSP::SongInfo*);
} // namespace kavi::test::velmarquorin

using namespace VDSP;
using namespace kavi::test::velmarquorin;
using VFoundation::VCPUInfo;
using V = VOscVelmar2;

namespace
{
constexpr int kRow = 32;
constexpr int kBlock = 32;
constexpr int kBlocks = 6;

class VelmarOscDynamic : public kavi::test::DSPLibraryFixture
{
protected:
    void TearDown() override
    {
        VCPUInfo::SetSIMDSupportOverride (0);
        DSPLibraryFixture::TearDown();
    }
};

using GraphRun = void (*) (V*, const SongInfo*);
GraphRun graphRunAt (int level)
{
    switch (level)
    {
        case 1: return &RunVelmarOscGraph_SSE2;
        case 2: return &RunVelmarOscGraph_SSE4;
        case 3: return &RunVelmarOscGraph_AVX;
        default: return &RunVelmarOscGraph_FMA;
    }
}

struct Case
{
    const char* name;
    int live;       ///< voices to process
    float unison;   ///< every voice's unison
    float sync;     ///< every voice's sync pitch, octaves
    bool subLink;
};

/** A 32-voice node with `c`'s settings, per-voice pitches, levels and
    widths, analogue noise on every lane and fixed noise seeds. */
void configure (Rig<V>& rig, const Case& c)
{
    rig.info.m_voicesToProcess = c.live;
    for (int i = 0; i < rig.info.m_analogNoise1.Count(); ++i)
    {
        rig.info.m_analogNoise1[i] = kavi::test::HashedSignal (static_cast<std::uint32_t> (i), 1.0f);
        rig.info.m_analogNoise2[i] = kavi::test::HashedSignal (static_cast<std::uint32_t> (i + 9000), 1.0f);
    }
    rig.value (V::kSSinMode, 1.0f);
    rig.value (V::kSSawMode, 2.0f);
    rig.value (V::kSTriMode, 1.0f);
    rig.value (V::kSSqrMode, 3.0f);
    for (int v = 0; v < kRow; ++v)
    {
        const float f = static_cast<float> (v);
        rig.info.m_analogNoiseAmount[v] = 0.001f * (1.0f + f);
        rig.set (V::kGate, v, 1.0f);
        rig.set (V::kPitch, v, -1.0f + 0.07f * f);
        rig.set (V::kSaw, v, 0.5f + 0.01f * f);
        rig.set (V::kSqr, v, 0.8f - 0.02f * f);
        rig.set (V::kPwm, v, -0.4f + 0.02f * f); // the port's own value is 0.5
        rig.set (V::kSSin, v, 0.6f);
        rig.set (V::kSSaw, v, 0.3f);
        rig.set (V::kSSqr, v, 0.2f + 0.01f * f);
        rig.set (V::kNoise, v, 0.2f + 0.005f * f);
        rig.set (V::kOscTone, v, 0.4f);
        rig.set (V::kNoiseTone, v, 0.7f);
        rig.set (V::kUnison, v, c.unison - 1.0f); // the port's own value is 1
        rig.set (V::kSpread, v, c.unison > 1.0f ? 0.4f : 0.0f);
        rig.set (V::kSyncPitch, v, c.sync);
        rig.set (V::kSubLink, v, c.subLink ? 1.0f : 0.0f);
    }
    rig.node->SetNoiseSeedBase (4242);
}

/** kBlocks blocks of the live lanes of "Out", each block run by `run`. */
template <class Run>
std::vector<float> render (Rig<V>& rig, int live, Run run)
{
    std::vector<float> out;
    const float* o = rig.node->GetAudioOutPtr (0);
    for (int b = 0; b < kBlocks; ++b)
    {
        {
            kavi::test::EngineFloatMode rounding;
            run();
        }
        for (int i = 0; i < kBlock; ++i)
            for (int v = 0; v < live; ++v)
                out.push_back (o[i * kRow + v]);
    }
    return out;
}
} // namespace

//==============================================================================
// The node in a run-time graph plays what the voice graph's worker loop plays
// for the same settings: sample for sample, at every level, whatever the
// group width the level's dispatch takes (one vector) against the graph's
// widest bucket (one group of up to 32 lanes); up to four voices, what the
// SSE2 loop plays.
TEST_F (VelmarOscDynamic, RendersWhatTheVoiceGraphsWorkerRenders)
{
    const Case cases[] = {
        { "one voice, plain", 1, 1.0f, 0.0f, false },
        { "three voices, unison and sync", 3, 3.0f, 0.5f, true },
        { "five voices, unison 2.5", 5, 2.5f, 0.0f, true },
        { "a full row, sync, sub unlinked", 32, 1.0f, 0.25f, false },
        { "a full row, five copies, sync", 32, 5.0f, 0.6f, true },
    };
    for (int level = 1; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level))
            continue;
        for (const Case& c : cases)
        {
            SCOPED_TRACE (::testing::Message() << "level " << level << ", " << c.name);
            Rig<V> dynamic (kRow, kBlock, 64);
            Rig<V> graph (kRow, kBlock, 64);
            configure (dynamic, c);
            configure (graph, c);
            const std::vector<float> heard = render (dynamic, c.live, [&] {
                VCPUInfo::SetSIMDSupportOverride (level);
                dynamic.node->ProcessBuffer (&dynamic.info);
                VCPUInfo::SetSIMDSupportOverride (0);
            });
            // Up to four voices the dispatch takes its one-vector SSE2 path
            // at every level; the FMA build's output stage fuses, so there
            // the graph's SSE2 loop is the one to match.
            const GraphRun run = graphRunAt (c.live <= 4 ? 1 : level);
            const std::vector<float> expected = render (graph, c.live, [&] { run (graph.node, &graph.info); });

            ASSERT_EQ (heard.size(), expected.size());
            double energy = 0.0;
            for (size_t i = 0; i < heard.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (heard[i])) << i;
                ASSERT_EQ (heard[i], expected[i]) << "sample " << i / static_cast<size_t> (c.live) << ", lane "
                                                  << i % static_cast<size_t> (c.live);
                energy += static_cast<double> (heard[i]) * heard[i];
            }
            // Not silent: every lane carries its saw, pulse, sub and noise.
            EXPECT_GT (std::sqrt (energy / static_cast<double> (heard.size())), 0.05);
        }
    }
}

// Blocks of every dispatch path (one vector of four lanes, and whole rows at
// each level) ask nothing of the allocator.
TEST_F (VelmarOscDynamic, BlocksAllocateNothing)
{
    for (int live : { 1, 4, 9, 32 })
    {
        const long atStart = kavi::test::AllocationCount();
        Rig<V> rig (kRow, kBlock, 64);
        ASSERT_GT (kavi::test::AllocationCount(), atStart) << "making a node is counted";
        configure (rig, { "", live, 3.0f, 0.5f, true });
        rig.run(); // the first block settles anything lazily made
        for (int level = 1; level <= 4; ++level)
        {
            if (! ProcessorRunsMathopsLevel (level))
                continue;
            VCPUInfo::SetSIMDSupportOverride (level);
            const long before = kavi::test::AllocationCount();
            rig.run (8);
            const long after = kavi::test::AllocationCount();
            VCPUInfo::SetSIMDSupportOverride (0);
            EXPECT_EQ (after, before) << live << " voices, level " << level;
        }
    }
}
