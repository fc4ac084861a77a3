// The drum voice mixers: section levels, routes, mutes, level modulation,
// noise width, the EQ bands' settings, the post mixer's sums, silent voices,
// and one-voice pads run as the lanes of a batch.

#include "dsp/nodes/VAudioMix.h"
#include "dsp/nodes/tests/AmplifierTestSupport.h"
#include "dsp/voices/MathopsKernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace VDSP;
using kavi::test::BlockContext;

namespace kavi::test
{
#define KAVI_MIXER_LANES_LEVEL(L) \
    int RunMixerVoiceLanes_##L (const VoiceLaneBatch::Entry*, int count, bool wide, bool vector);
KAVI_MIXER_LANES_LEVEL (SSE2)
KAVI_MIXER_LANES_LEVEL (SSE4)
KAVI_MIXER_LANES_LEVEL (AVX)
KAVI_MIXER_LANES_LEVEL (FMA)
#undef KAVI_MIXER_LANES_LEVEL
} // namespace kavi::test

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

// Pads of one sounding voice each (rows of four voices, voice 0 playing), run
// one by one through voice 0's block and as the lanes of one batch.
namespace
{
using MixVoice = VAudioMixDSyn::Voice;

/** The bytes of a voice record that a block may change. */
std::vector<std::uint8_t> recordBytes (const MixVoice& v)
{
    std::vector<std::uint8_t> bytes;
    auto add = [&] (const void* p, size_t size) {
        const auto* b = static_cast<const std::uint8_t*> (p);
        bytes.insert (bytes.end(), b, b + size);
    };
    add (&v.noiseL, sizeof (v.noiseL));
    add (&v.noiseR, sizeof (v.noiseR));
    add (&v.noiseClock, sizeof (v.noiseClock));
    for (const VFilterEQCommonSingle* b : { &v.eq1, &v.eq2, &v.eq3L, &v.eq3R, &v.eq4 })
        add (b, sizeof (*b));
    for (const float* a : { v.level, v.share2, v.share1, v.levelStep, v.routeStep, v.directStep, v.depth1, v.depth2 })
        add (a, sizeof (float) * 4);
    add (&v.noiseWidth, sizeof (v.noiseWidth));
    return bytes;
}

std::vector<std::uint32_t> rowBits (const float* p, int count)
{
    std::vector<std::uint32_t> bits (static_cast<size_t> (count));
    std::memcpy (bits.data(), p, sizeof (float) * static_cast<size_t> (count));
    return bits;
}

/** A pad: a mixer at rows of four voices (or as many as asked) whose graph
    runs voice 0 only. */
struct LanePad
{
    explicit LanePad (unsigned seed, int rowVoices = kVoices)
        : ctx (rowVoices, BlockContext::kMaxBlock), rng (seed), rows (rowVoices)
    {
        node = VAudioMixDSyn::New();
        node->InitializeSongInfo (&ctx.info, VDSPNode::kNodePoly);
        ctx.info.m_voicesToProcess = 1;
        for (auto& b : in)
            b.assign (BlockContext::kMaxBlock * rows, 0.0f);
        for (int i = 0; i < 5; ++i)
            node->SetAudioInP (i, in[i].data());
        // Voices 1 to 3 hold records of their own, which voice 0's block
        // leaves as they are.
        std::uniform_real_distribution<float> s (-0.5f, 0.5f);
        for (int v = 1; v < rows; ++v)
        {
            MixVoice& voice = node->Voices()[v];
            voice.noiseL = rng();
            voice.noiseR = rng();
            voice.noiseClock = rng() % 1000u;
            for (VFilterEQCommonSingle* b : { &voice.eq1, &voice.eq2, &voice.eq3L, &voice.eq3R, &voice.eq4 })
                for (float* x : { &b->b0, &b->b1, &b->b2, &b->a1, &b->a2, &b->x1L, &b->x2L, &b->y1L, &b->y2L })
                    *x = s (rng);
            for (float* a : { voice.level, voice.share2, voice.share1, voice.levelStep, voice.routeStep,
                              voice.directStep, voice.depth1, voice.depth2 })
                for (int k = 0; k < 4; ++k)
                    a[k] = s (rng);
        }
        // Some pads leave In3 unconnected (the silent buffer stands in),
        // some run at another rate.
        if (seed % 3u == 2u)
            node->SetAudioInP (2, nullptr);
        if (seed % 4u == 1u)
            ctx.info.SetSampleRate (44100.0f);
    }
    ~LanePad() { node->Release(); }

    /** The next block: its context, new control values (which a block that
        continues its cell does not read), new inputs, and outputs filled
        with -77 so that what a block leaves alone shows. */
    void prepare (int samples, bool continues, bool silent, int rampExtra, int skipped)
    {
        SongInfo& info = ctx.info;
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        info.SetBlockLength (samples, ! continues);
        if (rampExtra > 0)
            info.SetRampSpan (samples + rampExtra);
        info.m_cellContinues = continues;
        info.m_streamSample = clock + skipped;
        clock = info.m_streamSample + samples;
        info.m_voiceLevels[0] = silent ? (unit (rng) < 0.5f ? 5e-7f : -9e-7f) : 0.2f + unit (rng);
        for (int v = 1; v < rows; ++v)
            info.m_voiceLevels[v] = unit (rng) < 0.5f ? 0.0f : 1.0f;
        for (int c = 0; c < node->ControlInCount(); ++c)
        {
            SPortControlIn* port = node->ControlIn (c);
            const float pick = unit (rng);
            float value = port->GetMin() + (port->GetMax() - port->GetMin()) * pick;
            if (std::strncmp (port->GetName(), "Mute", 4) == 0)
                value = pick < 0.25f ? 1.0f : 0.0f;
            port->SetValue (value);
        }
        std::uniform_real_distribution<float> signal (-0.9f, 0.9f);
        for (auto& row : in)
            for (float& x : row)
                x = signal (rng);
        for (int o = 0; o < 4; ++o)
            std::fill_n (node->GetAudioOutPtr (o), BlockContext::kMaxBlock * rows, -77.0f);
    }

    BlockContext ctx;
    std::mt19937 rng;
    VAudioMixDSyn* node = nullptr;
    std::vector<float> in[5];
    int rows;
    std::int64_t clock = 0;
};

/** The blocks of a run: length, whether the sub-block continues its cell,
    samples of ramp span past the sub-block, samples the pad sat out before it. */
struct LaneBlock
{
    int samples;
    bool continues;
    int rampExtra;
    int skipped;
};
const LaneBlock kLaneBlocks[] = {
    { 32, false, 0, 0 }, { 20, false, 12, 0 }, { 12, true, 0, 0 },  { 64, false, 0, 3000 }, { 7, false, 0, 0 },
    { 25, true, 0, 0 },  { 1, false, 0, 0 },   { 9, false, 23, 17 }, { 23, true, 0, 0 },    { 45, false, 0, 0 },
};

class VoiceMixerLanes : public kavi::test::DSPLibraryFixture
{
};

/** The batch functions: the one without a level, and each level the
    processor runs at four lanes and at its widest vector, once as the graph
    runs it and once with every set of sounding pads as a vector. */
struct LanesWay
{
    std::string name;
    std::function<void (const VoiceLaneBatch::Entry*, int)> run;
};

std::vector<LanesWay> lanesWays()
{
    using RunFn = int (*) (const VoiceLaneBatch::Entry*, int, bool, bool);
    const RunFn levels[4] = { &kavi::test::RunMixerVoiceLanes_SSE2, &kavi::test::RunMixerVoiceLanes_SSE4,
                              &kavi::test::RunMixerVoiceLanes_AVX, &kavi::test::RunMixerVoiceLanes_FMA };
    std::vector<LanesWay> ways { { "ProcessVoiceLanes", &VAudioMixDSyn::ProcessVoiceLanes } };
    for (int level = 1; level <= 4; ++level)
    {
        if (! ProcessorRunsMathopsLevel (level))
            continue;
        for (const bool wide : { false, true })
            for (const bool vector : { false, true })
            {
                const RunFn run = levels[level - 1];
                if (wide && run (nullptr, 0, true, false) == run (nullptr, 0, false, false))
                    continue; // no wider vector at this level
                const int lanes = run (nullptr, 0, wide, false);
                ways.push_back ({ "level " + std::to_string (level) + ", " + std::to_string (lanes) + " lanes"
                                      + (vector ? ", every set a vector" : ""),
                                  [run, wide, vector] (const VoiceLaneBatch::Entry* e, int n) { run (e, n, wide, vector); } });
            }
    }
    return ways;
}

TEST_F (VoiceMixerLanes, BatchesMatchEachPadsOwnBlock)
{
    // Every batch function against each pad's own block and its alone
    // function. Pads in the batch (more than a vector's run as further
    // vectors), a pad whose blocks are three samples longer than the
    // others' (it runs alone), and a pad whose rows are two voices wide.
    struct Case
    {
        int pads;
        int longer; // that pad's index, or -1
        int narrow; // that pad's index, or -1
    };
    const Case cases[] = { { 1, -1, -1 }, { 2, -1, -1 }, { 3, -1, -1 }, { 4, -1, -1 }, { 5, 0, -1 }, { 6, -1, 1 },
                           { 7, -1, -1 }, { 8, -1, -1 }, { 8, 3, 6 },   { 11, -1, -1 } };
    for (const LanesWay& way : lanesWays())
    {
        for (const Case& test : cases)
        {
            SCOPED_TRACE (way.name);
            SCOPED_TRACE (testing::Message() << test.pads << " pads" << (test.longer >= 0 ? ", one longer" : "")
                                             << (test.narrow >= 0 ? ", one narrow" : ""));
            // Set a runs voice 0's own block (the graph's bucket 1 today), set b
            // the batch, set c each pad through the alone function.
            std::vector<std::unique_ptr<LanePad>> a, b, c;
            for (int p = 0; p < test.pads; ++p)
                for (auto* set : { &a, &b, &c })
                    set->push_back (std::make_unique<LanePad> (100u * static_cast<unsigned> (test.pads) + static_cast<unsigned> (p),
                                                               p == test.narrow ? 2 : kVoices));
            std::vector<std::vector<std::vector<std::uint8_t>>> others;
            for (auto& pad : b)
            {
                others.emplace_back();
                for (int v = 1; v < pad->rows; ++v)
                    others.back().push_back (recordBytes (pad->node->Voices()[v]));
            }

            std::mt19937 picks (7u + static_cast<unsigned> (test.pads));
            float peak = 0.0f;
            int block = 0;
            for (int round = 0; round < 2; ++round)
                for (const LaneBlock& shape : kLaneBlocks)
                {
                    SCOPED_TRACE (testing::Message() << "block " << block++);
                    std::vector<bool> silent;
                    for (int p = 0; p < test.pads; ++p)
                    {
                        silent.push_back (picks() % 5u == 0u);
                        const int samples = p == test.longer ? std::min (shape.samples + 3, BlockContext::kMaxBlock) : shape.samples;
                        for (auto* set : { &a, &b, &c })
                            (*set)[static_cast<size_t> (p)]->prepare (samples, shape.continues, silent.back(), shape.rampExtra,
                                                                      shape.skipped);
                    }

                    kavi::test::EngineFloatMode rounding;
                    std::vector<VoiceLaneBatch::Entry> entries;
                    for (int p = 0; p < test.pads; ++p)
                    {
                        const auto at = static_cast<size_t> (p);
                        a[at]->node->Voices()[0].ProcessBuffer (&a[at]->ctx.info);
                        VAudioMixDSyn::ProcessVoiceAlone ({ c[at]->node, &c[at]->ctx.info });
                        entries.push_back ({ b[at]->node, &b[at]->ctx.info });
                    }
                    way.run (entries.data(), static_cast<int> (entries.size()));

                    for (int p = 0; p < test.pads; ++p)
                    {
                        SCOPED_TRACE (testing::Message() << "pad " << p);
                        const auto at = static_cast<size_t> (p);
                        const int rows = b[at]->rows;
                        const int row = BlockContext::kMaxBlock * rows;
                        for (int o = 0; o < 4; ++o)
                        {
                            const float* out = b[at]->node->GetAudioOutPtr (o);
                            ASSERT_EQ (rowBits (out, row), rowBits (a[at]->node->GetAudioOutPtr (o), row)) << "output " << o;
                            ASSERT_EQ (rowBits (c[at]->node->GetAudioOutPtr (o), row), rowBits (out, row)) << "output " << o;
                            // Lane 0 only: the other voices' lanes are as they were.
                            for (int n = 0; n < BlockContext::kMaxBlock; ++n)
                            {
                                for (int v = 1; v < rows; ++v)
                                    ASSERT_EQ (out[n * rows + v], -77.0f) << "output " << o << " sample " << n << " lane " << v;
                                if (! silent[at] && std::isfinite (out[n * rows]))
                                    peak = std::max (peak, std::fabs (out[n * rows]));
                            }
                        }
                        for (int v = 0; v < rows; ++v)
                        {
                            ASSERT_EQ (recordBytes (b[at]->node->Voices()[v]), recordBytes (a[at]->node->Voices()[v])) << "voice " << v;
                            ASSERT_EQ (recordBytes (c[at]->node->Voices()[v]), recordBytes (a[at]->node->Voices()[v])) << "voice " << v;
                        }
                    }
                }
            // The other voices kept their records.
            for (int p = 0; p < test.pads; ++p)
            {
                const LanePad& pad = *b[static_cast<size_t> (p)];
                for (int v = 1; v < pad.rows; ++v)
                    EXPECT_EQ (recordBytes (pad.node->Voices()[v]), others[static_cast<size_t> (p)][static_cast<size_t> (v - 1)])
                        << "pad " << p << " voice " << v;
            }
            EXPECT_GT (peak, 0.05f);
        }
    }
}

TEST_F (VoiceMixerLanes, EntriesWithoutANodeAreSkippedAndANodeAgainRunsAgainInTurn)
{
    for (const LanesWay& way : lanesWays())
    {
        SCOPED_TRACE (way.name);
        // Pads 0 and 1 twice each, between entries without a node or context:
        // the batch gives what the blocks in turn give.
        std::vector<std::unique_ptr<LanePad>> a, b;
        for (int p = 0; p < 2; ++p)
            for (auto* set : { &a, &b })
            {
                set->push_back (std::make_unique<LanePad> (900u + static_cast<unsigned> (p)));
                set->back()->prepare (32, false, false, 0, 0);
            }
        kavi::test::EngineFloatMode rounding;
        std::vector<VoiceLaneBatch::Entry> entries { { nullptr, &b[0]->ctx.info }, { b[0]->node, nullptr } };
        for (int p : { 0, 1, 1, 0 })
        {
            a[static_cast<size_t> (p)]->node->Voices()[0].ProcessBuffer (&a[static_cast<size_t> (p)]->ctx.info);
            entries.push_back ({ b[static_cast<size_t> (p)]->node, &b[static_cast<size_t> (p)]->ctx.info });
        }
        way.run (entries.data(), static_cast<int> (entries.size()));
        way.run (nullptr, 3);
        for (int p = 0; p < 2; ++p)
        {
            const auto at = static_cast<size_t> (p);
            for (int o = 0; o < 4; ++o)
                EXPECT_EQ (rowBits (b[at]->node->GetAudioOutPtr (o), BlockContext::kMaxBlock * kVoices),
                           rowBits (a[at]->node->GetAudioOutPtr (o), BlockContext::kMaxBlock * kVoices))
                    << "pad " << p << " output " << o;
            EXPECT_EQ (recordBytes (b[at]->node->Voices()[0]), recordBytes (a[at]->node->Voices()[0])) << "pad " << p;
        }
    }
}

TEST_F (VoiceMixerLanes, ContextsMatchOnTheirSampleCountAlone)
{
    SongInfo a;
    kavi::test::PrepareBlockContext (a, kVoices, BlockContext::kMaxBlock, 32);
    struct Change
    {
        const char* what;
        void (*apply) (SongInfo&);
        bool match;
    };
    const Change changes[] = {
        // What each pad reads for itself does not matter.
        { "nothing", [] (SongInfo&) {}, true },
        { "rate", [] (SongInfo& s) { s.SetSampleRate (44100.0f); }, true },
        { "ramp span", [] (SongInfo& s) { s.SetRampSpan (40); }, true },
        { "cell continues", [] (SongInfo& s) { s.m_cellContinues = true; }, true },
        { "stream sample", [] (SongInfo& s) { s.m_streamSample = 12345; }, true },
        { "voice level", [] (SongInfo& s) { s.m_voiceLevels[0] = 0.0f; }, true },
        // A block past the maximum runs the maximum.
        { "clamped", [] (SongInfo& s) { s.SetBlockLengthMax (32); s.SetBlockLength (40, true); }, true },
        { "block length", [] (SongInfo& s) { s.SetBlockLength (31, true); }, false },
        { "empty block", [] (SongInfo& s) { s.SetBlockLength (0, true); }, false },
    };
    for (const Change& change : changes)
    {
        SongInfo b;
        kavi::test::PrepareBlockContext (b, kVoices, BlockContext::kMaxBlock, 32);
        change.apply (b);
        EXPECT_EQ (VAudioMixDSyn::VoiceLanesMatch (a, b), change.match) << change.what;
        EXPECT_EQ (VAudioMixDSyn::VoiceLanesMatch (b, a), change.match) << change.what;
    }
}
} // namespace
