// The drum voice mixers: section levels, routes, mutes, level modulation,
// noise width, the EQ bands' settings, the post mixer's sums, and silent voices.

#include "dsp/nodes/VAudioMix.h"
#include "dsp/nodes/tests/AmplifierTestSupport.h"

#include <cmath>
#include <vector>

using namespace VDSP;
using kavi::test::BlockContext;

namespace
{
constexpr int kVoices = 4;
constexpr int kBlock = 32;

struct MixRig
{
    MixRig() : ctx (kVoices, kBlock)
    {
        node = VAudioMixDSyn::New();
        node->InitializeSongInfo (&ctx.info, VDSPNode::kNodePoly);
        for (auto& b : in)
            b.assign (BlockContext::kMaxBlock * kVoices, 0.0f);
        for (int i = 0; i < 5; ++i)
            node->SetAudioInP (i, in[i].data());
        // Noise off unless a test wants it.
        set ("Mute3", 1.0f);
    }
    ~MixRig() { node->Release(); }

    void set (const char* name, float value) { node->ControlInNamed (name)->SetValue (value); }
    void fill (int input, float value)
    {
        std::fill (in[input].begin(), in[input].end(), value);
    }
    float out (int o, int s, int v) { return node->GetAudioOutPtr (o)[s * kVoices + v]; }
    void run() { node->ProcessBuffer (&ctx.info); }

    BlockContext ctx;
    VAudioMixDSyn* node = nullptr;
    std::vector<float> in[5];
};

class VoiceMixers : public kavi::test::DSPLibraryFixture
{
};

TEST_F (VoiceMixers, DefaultsReachTheFirstPairInOneBlock)
{
    MixRig rig;
    rig.fill (0, 0.5f);
    rig.run();
    // The level ramps from 0 to 1 over the block; the bell band at 0 dB passes.
    EXPECT_NEAR (rig.out (0, kBlock - 1, 2), 0.5f, 1e-5f);
    EXPECT_NEAR (rig.out (0, 15, 2), 0.5f * 0.5f * 0.5f, 1e-5f); // level and share both halfway
    EXPECT_EQ (rig.out (0, kBlock - 1, 2), rig.out (1, kBlock - 1, 2));
    EXPECT_EQ (rig.out (2, kBlock - 1, 2), 0.0f);
    EXPECT_EQ (rig.out (3, kBlock - 1, 2), 0.0f);
}

TEST_F (VoiceMixers, RoutesLevelsMutesAndModulation)
{
    struct
    {
        const char* name;
        float value;
        float first, second; // Out1L and Out2L at the end of the second block, In1 = 0.5
    } const cases[] = {
        { "Route1", 1.0f, 0.0f, 0.5f },      { "Route1", 0.25f, 0.375f, 0.125f }, { "Lev1", 2.0f, 4.0f, 0.0f },
        { "Lev1", 0.0f, 0.0f, 0.0f },        { "Mute1", 1.0f, 0.0f, 0.0f },       { "1Mod1", 1.0f, 0.75f, 0.0f },
    };
    for (const auto& c : cases)
    {
        MixRig rig;
        rig.fill (0, 0.5f);
        rig.fill (3, 0.5f); // ModIn1
        rig.set (c.name, c.value);
        rig.run();
        rig.run();
        EXPECT_NEAR (rig.out (0, kBlock - 1, 1), c.first, 1e-4f) << c.name << " " << c.value;
        EXPECT_NEAR (rig.out (2, kBlock - 1, 1), c.second, 1e-4f) << c.name << " " << c.value;
    }
}

TEST_F (VoiceMixers, NoiseWidthScalesTheSharedNoise)
{
    float sums[2] = {};
    for (int w = 0; w < 2; ++w)
    {
        MixRig rig;
        rig.set ("Mute3", 0.0f);
        rig.set ("NoiseWidth", static_cast<float> (w));
        rig.run();
        rig.run();
        for (int s = 0; s < kBlock; ++s)
        {
            EXPECT_EQ (rig.out (0, s, 0), rig.out (1, s, 0)); // both sides carry the same stream
            sums[w] += std::fabs (rig.out (0, s, 0));
        }
    }
    EXPECT_NEAR (sums[0] / sums[1], 2.0f, 1e-3f);
}

TEST_F (VoiceMixers, BandSettingsFollowThePorts)
{
    MixRig rig;
    rig.set ("Fmode2", 3.0f); // LPF
    rig.set ("Ffreq2", 0.0f); // 800 Hz
    rig.set ("FQ2", 1.0f);    // Q 1, shown as 2.00
    rig.run();
    const auto& band = rig.node->Voices()[0].eq2;
    EXPECT_EQ (band.type, 3);
    EXPECT_NEAR (band.freq * 48000.0f, 800.0f, 0.01f);
    EXPECT_EQ (band.q, 1.0f);
    const double w = 2.0 * 3.141592653589793 * band.freq;
    const double alpha = std::sin (w) / 2.0;
    EXPECT_NEAR (band.b0, (1.0 - std::cos (w)) / 2.0 / (1.0 + alpha), 1e-5);
    EXPECT_NEAR (band.a1, -2.0 * std::cos (w) / (1.0 + alpha), 1e-4);
    EXPECT_NEAR (band.a2, (1.0 - alpha) / (1.0 + alpha), 1e-4);
    rig.set ("Ffreq2", -1.0f);
    rig.run();
    EXPECT_NEAR (rig.node->Voices()[0].eq2.freq * 48000.0f, 400.0f, 0.01f);
}

TEST_F (VoiceMixers, SilentVoiceWritesZerosAndKeepsItsState)
{
    MixRig rig;
    rig.set ("Mute3", 0.0f);
    rig.fill (0, 0.5f);
    rig.run();
    const auto before = rig.node->Voices()[1];
    rig.ctx.info.m_voiceLevels[1] = 1e-7f;
    rig.run();
    for (int o = 0; o < 4; ++o)
        for (int s = 0; s < kBlock; ++s)
            EXPECT_EQ (rig.out (o, s, 1), 0.0f);
    const auto& after = rig.node->Voices()[1];
    EXPECT_EQ (after.noiseL, before.noiseL);
    EXPECT_EQ (after.level[0], before.level[0]);
    EXPECT_EQ (after.eq1.y1L, before.eq1.y1L);
    EXPECT_NE (rig.out (0, 5, 0), 0.0f); // the other voices play on
}

TEST_F (VoiceMixers, PostMixerSumsAndSilencesSilentVoices)
{
    BlockContext ctx (kVoices, kBlock);
    auto* node = VAudioMixDPost::New();
    node->InitializeSongInfo (&ctx.info, VDSPNode::kNodePoly);
    std::vector<float> in[4];
    for (int i = 0; i < 4; ++i)
    {
        in[i].resize (BlockContext::kMaxBlock * kVoices);
        for (size_t k = 0; k < in[i].size(); ++k)
            in[i][k] = 0.1f * static_cast<float> (i + 1) + 0.001f * static_cast<float> (k);
        node->SetAudioInP (i, in[i].data());
    }
    ctx.info.m_voiceLevels[3] = 0.0f;
    node->GetAudioOutPtr (0)[3] = 9.0f;
    node->ProcessBuffer (&ctx.info);
    for (int s = 0; s < kBlock; ++s)
        for (int v = 0; v < 3; ++v)
        {
            const int at = s * kVoices + v;
            EXPECT_EQ (node->GetAudioOutPtr (0)[at], in[0][at] + in[2][at]);
            EXPECT_EQ (node->GetAudioOutPtr (1)[at], in[1][at] + in[3][at]);
        }
    EXPECT_EQ (node->GetAudioOutPtr (0)[3], 0.0f);
    EXPECT_EQ (node->ControlInCount(), 0);
    node->Release();
}

TEST_F (VoiceMixers, PortsAndChoices)
{
    auto* node = VAudioMixDSyn::New();
    EXPECT_EQ (node->ControlInCount(), 37);
    EXPECT_EQ (node->AudioInCount(), 5);
    EXPECT_EQ (node->AudioOutCount(), 4);
    EXPECT_EQ (node->ControlInIndex ("NoiseWidth"), 36);
    EXPECT_EQ (node->ControlInIndex ("4Mod2"), 31);
    EXPECT_EQ (node->ControlInNamed ("Fmode1")->EnumCount(), 9);
    EXPECT_EQ (node->ControlInNamed ("Fmode1")->GetMax(), 8.0f);
    EXPECT_EQ (node->ControlInNamed ("Fgain1")->GetMin(), -24.0f);
    char text[64];
    node->ControlInNamed ("Fmode3")->ConvertToText (5.0f, text, sizeof (text));
    EXPECT_STREQ (text, "BPF 0dB");
    node->Release();
}
} // namespace
