#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/SimdFeatureBits.h"
#include "dsp/voices/VDSPNodeDispatch.h"
#include "dsp/voices/VGraphInOut.h"
#include "dsp/voices/tests/DispatchTestNode.h"
#include "foundation/VCPUInfo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace VDSP;
using kavi::test::DispatchTestNode;
using VFoundation::VCPUInfo;

namespace
{
using NodeDispatch = VDSPNodeDispatch<DispatchTestNode>;
using ModDispatch = VDSPNodeDispatchMod<VParamInMod, 24>;

constexpr float kUntouched = -123.0f;

class NodeDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override { VCPUInfo::InitializeClass(); }
    void TearDown() override { VCPUInfo::SetSIMDSupportOverride (0); }

    static std::unique_ptr<DispatchTestNode> makeNode()
    {
        auto node = std::make_unique<DispatchTestNode>();
        for (int k = 0; k < DispatchTestNode::kRow; ++k)
        {
            node->m_gain[k] = 0.5f + 0.03125f * static_cast<float> (k);
            node->m_peak[k] = kUntouched;
        }
        for (int i = 0; i < DispatchTestNode::kBlock * DispatchTestNode::kRow; ++i)
        {
            node->m_in[i] = static_cast<float> ((i * 37) % 101) / 50.0f - 1.0f;
            node->m_out[i] = kUntouched;
        }
        return node;
    }

    static void run (DispatchTestNode& node, int voices, int forcedLevel)
    {
        VCPUInfo::SetSIMDSupportOverride (forcedLevel);
        SongInfo info;
        info.m_voicesToProcess = voices;
        NodeDispatch::Dispatch (&node, &info);
    }
};

int levelFeatures (int level)
{
    switch (level)
    {
        case 1: return kSimdFeatureSSE2;
        case 2: return kSimdFeatureSSE41;
        case 3: return kSimdFeatureAVX;
        default: return kSimdFeatureFMA;
    }
}
} // namespace

TEST_F (NodeDispatchTest, ChoosesThePathByVoiceCountAndLevelAndComputesWholeGroups)
{
    struct Case
    {
        int voices, forcedLevel;
        int expectLevel, expectLanes, expectComputed;
    };
    const Case cases[] = {
        { 4, 4, 1, 4, 4 },   // four voices: one SSE2 vector even with FMA
        { 1, 3, 1, 4, 4 },
        { 5, 4, 4, 8, 8 },   // five voices: the processor's own level
        { 5, 3, 3, 8, 8 },
        { 5, 2, 2, 4, 8 },
        { 5, 1, 1, 4, 8 },
        { 9, 3, 3, 8, 16 },  // nine voices at AVX: lanes 0-7 and 8-15
        { 32, 4, 4, 8, 32 },
        { 40, 2, 2, 4, 32 }, // never past the 32 lanes of a row
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.voices << " voices, level " << c.forcedLevel);
        if (! ProcessorRunsMathopsLevel (c.forcedLevel))
            continue;
        auto node = makeNode();
        run (*node, c.voices, c.forcedLevel);
        for (int k = 0; k < DispatchTestNode::kRow; ++k)
        {
            const auto& v = node->m_voices[k];
            if (k < c.expectComputed)
            {
                EXPECT_EQ (v.m_calls, 1) << "lane " << k;
                EXPECT_EQ (v.m_level, c.expectLevel) << "lane " << k;
                EXPECT_EQ (v.m_groupLanes, c.expectLanes) << "lane " << k;
                EXPECT_EQ (v.m_groupStart, k / c.expectLanes * c.expectLanes) << "lane " << k;
                EXPECT_NE (v.m_features & levelFeatures (c.expectLevel), 0) << "lane " << k;
                if (c.expectLevel == 3)
                {
                    EXPECT_EQ (v.m_features & kSimdFeatureFMA, 0) << "lane " << k;
                }
                EXPECT_NE (node->m_peak[k], kUntouched) << "lane " << k;
            }
            else
            {
                EXPECT_EQ (v.m_calls, 0) << "lane " << k;
                EXPECT_EQ (node->m_peak[k], kUntouched) << "lane " << k;
                EXPECT_EQ (node->m_out[k], kUntouched) << "lane " << k;
            }
        }
    }
}

TEST_F (NodeDispatchTest, NoUsableLevelLeavesOutputsUntouchedAboveFourVoices)
{
    auto node = makeNode();
    run (*node, 5, 999);
    for (int k = 0; k < DispatchTestNode::kRow; ++k)
        EXPECT_EQ (node->m_voices[k].m_calls, 0);
    for (int i = 0; i < DispatchTestNode::kBlock * DispatchTestNode::kRow; ++i)
        ASSERT_EQ (node->m_out[i], kUntouched);

    // A forced level that this processor lacks is never entered either.
    for (int level = 2; level <= 4; ++level)
        if (! ProcessorRunsMathopsLevel (level))
        {
            auto other = makeNode();
            run (*other, 8, level);
            EXPECT_EQ (other->m_voices[0].m_calls, 0) << "level " << level;
        }

    // Up to four voices still take the SSE2 path.
    auto few = makeNode();
    run (*few, 3, 999);
    EXPECT_EQ (few->m_voices[0].m_level, 1);
    EXPECT_NE (few->m_out[0], kUntouched);
}

TEST_F (NodeDispatchTest, EveryLevelComputesWhatSSE2Computes)
{
    auto reference = makeNode();
    run (*reference, 32, 1);
    for (int level = 2; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level))
            continue;
        auto node = makeNode();
        run (*node, 32, level);
        EXPECT_EQ (node->m_voices[31].m_level, level);
        EXPECT_EQ (std::memcmp (node->m_out, reference->m_out, sizeof (node->m_out)), 0) << "level " << level;
        EXPECT_EQ (std::memcmp (node->m_peak, reference->m_peak, sizeof (node->m_peak)), 0) << "level " << level;
    }
    // Spot check of the computation itself: out = in * gain + 0.25.
    const int n = 3, k = 5;
    EXPECT_EQ (reference->m_out[n * 32 + k], reference->m_in[n * 32 + k] * reference->m_gain[k] + 0.25f);
}

//==============================================================================
namespace
{
struct ModFixture
{
    explicit ModFixture (int valueCount, int rows = 24)
    {
        frame.assign (static_cast<size_t> (rows * 32 + 16), 0.0f);
        // 64-byte aligned start inside the vector.
        auto addr = reinterpret_cast<std::uintptr_t> (frame.data());
        data = frame.data() + ((64 - addr % 64) % 64) / sizeof (float);
        for (int i = 0; i < rows * 32; ++i)
            data[i] = static_cast<float> ((i * 53) % 97) / 48.0f - 1.0f;
        info.m_modFrame = data;
        info.m_modSlotCount = rows;
        mod = VParamInMod::New();
        mod->m_base = 0.375f;
        mod->SetValueCount (valueCount);
        for (int k = 0; k < 24; ++k)
            mod->m_depths[k] = (k % 3 == 0) ? 0.0f : 0.1f * static_cast<float> (k - 11);
        mod->UpdateStaticModulation();
    }

    float expected (int lane) const
    {
        float sum = mod->m_base;
        for (int k = 0; k < info.m_modSlotCount; ++k)
            sum += mod->m_depths[k] * data[k * 32 + lane];
        return sum;
    }

    std::vector<float> frame;
    float* data = nullptr;
    SongInfo info;
    VFoundation::VObjectRef<VParamInMod> mod;
};
} // namespace

TEST_F (NodeDispatchTest, ModulationSumMatchesEveryLevelAndVoiceCount)
{
    for (const int voices : { 1, 4, 5, 17, 32 })
        for (int level = 1; level <= 4; ++level)
        {
            SCOPED_TRACE (testing::Message() << voices << " voices, level " << level);
            if (! ProcessorRunsMathopsLevel (level))
                continue;
            ModFixture f (32);
            f.info.m_voicesToProcess = voices;
            VCPUInfo::SetSIMDSupportOverride (level);
            ModDispatch::DispatchMod (f.mod.get(), &f.info);
            for (int k = 0; k < voices; ++k)
                ASSERT_EQ (f.mod->m_values[k], f.expected (k)) << "lane " << k;
            // The last chunk is whole; lanes past it keep the base.
            const int chunk = voices <= 4 ? 4 : (level <= 2 ? 16 : 32);
            const int written = (voices + chunk - 1) / chunk * chunk;
            for (int k = written; k < 32; ++k)
                ASSERT_EQ (f.mod->m_values[k], f.mod->m_base) << "lane " << k;
        }
}

TEST_F (NodeDispatchTest, ModulationStaysInsideSmallBuffersAndShortFrames)
{
    // A four-voice graph's buffer still holds a whole row for the widest chunk.
    ModFixture small (4);
    EXPECT_EQ (small.mod->m_count, 4);
    EXPECT_GE (small.mod->m_values.Count(), 32);
    small.info.m_voicesToProcess = 5;
    ModDispatch::DispatchMod (small.mod.get(), &small.info);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (small.mod->m_values[k], small.expected (k));

    // A matrix with fewer rows than slots: only its rows are read.
    ModFixture shortFrame (32, 2);
    shortFrame.info.m_voicesToProcess = 8;
    ModDispatch::DispatchMod (shortFrame.mod.get(), &shortFrame.info);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (shortFrame.mod->m_values[k], shortFrame.expected (k));

    // No frame: nothing is written.
    ModFixture noFrame (32);
    noFrame.info.m_modFrame = nullptr;
    noFrame.info.m_voicesToProcess = 8;
    ModDispatch::DispatchMod (noFrame.mod.get(), &noFrame.info);
    EXPECT_EQ (noFrame.mod->m_values[0], noFrame.mod->m_base);
}
