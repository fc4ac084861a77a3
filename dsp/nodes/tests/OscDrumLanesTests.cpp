// One-voice pads of the drum oscillator: each pad's one-voice block against
// the same pads set up alone and rendered as the lanes of one batch (or by
// the deferred rendering alone), at every processor level and at the widths
// the drum graph uses; the one-voice block against the whole group's block
// where voice 0 does not depend on voices 1 to 3; and which block contexts
// may share a batch.

#include "dsp/nodes/VOscDrum.h"
#include "dsp/nodes/tests/OscTestSupport.h"
#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/VoiceLaneBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace VDSP;
using kavi::test::osc::FloatEnvironment;
using DrumRig = kavi::test::osc::OscRig<VOscDrum>;
using Entry = VoiceLaneBatch::Entry;
using Voice = VOscDrum::Voice;

namespace kavi::test::osc
{
#define KAVI_OSC_DRUM_LEVEL_ENTRIES(L)                                         \
    void RunOscDrumRow4_##L (VOscDrum*, const SongInfo*);                      \
    void RunOscDrumOneVoice_##L (VOscDrum*, const SongInfo*);                  \
    bool DeferOscDrumOneVoice_##L (VOscDrum*, const SongInfo*);                \
    void RunOscDrumAlone_##L (const VoiceLaneBatch::Entry&, bool wide);        \
    int RunOscDrumLanes_##L (const VoiceLaneBatch::Entry*, int count, bool wide);
KAVI_OSC_DRUM_LEVEL_ENTRIES (SSE2)
KAVI_OSC_DRUM_LEVEL_ENTRIES (SSE4)
KAVI_OSC_DRUM_LEVEL_ENTRIES (AVX)
KAVI_OSC_DRUM_LEVEL_ENTRIES (FMA)
#undef KAVI_OSC_DRUM_LEVEL_ENTRIES
} // namespace kavi::test::osc

namespace
{
struct Level
{
    void (*group) (VOscDrum*, const SongInfo*);
    void (*oneVoice) (VOscDrum*, const SongInfo*);
    bool (*defer) (VOscDrum*, const SongInfo*);
    void (*alone) (const Entry&, bool);
    int (*lanes) (const Entry*, int, bool);
};

#define KAVI_OSC_DRUM_LEVEL(L)                                                                              \
    Level                                                                                                   \
    {                                                                                                       \
        &kavi::test::osc::RunOscDrumRow4_##L, &kavi::test::osc::RunOscDrumOneVoice_##L,                     \
            &kavi::test::osc::DeferOscDrumOneVoice_##L, &kavi::test::osc::RunOscDrumAlone_##L,              \
            &kavi::test::osc::RunOscDrumLanes_##L                                                           \
    }
const Level kLevels[4] = { KAVI_OSC_DRUM_LEVEL (SSE2), KAVI_OSC_DRUM_LEVEL (SSE4), KAVI_OSC_DRUM_LEVEL (AVX),
                           KAVI_OSC_DRUM_LEVEL (FMA) };
#undef KAVI_OSC_DRUM_LEVEL

const Level& level (int l) { return kLevels[l - 1]; }

/** The stored fields of a voice record, as bits. */
std::vector<std::uint32_t> recordBits (const Voice& v)
{
    std::vector<float> f { v.lastGate, v.cachedUnison, v.cachedSpread, v.lastFMPitch, v.noiseRate, v.fmPhase };
    for (const auto& u : v.unison)
        f.insert (f.end(), { u.increment, u.phase, u.gain, u.gainTarget, u.ratio, u.incrementStep, u.gainStep, u.running });
    const VFilterEQCommonSingle& b = v.noiseFilter;
    f.insert (f.end(), { b.b0, b.b1, b.b2, b.a1, b.a2, b.x1L, b.x2L, b.y1L, b.y2L, b.freq });
    std::vector<std::uint32_t> bits (f.size());
    std::memcpy (bits.data(), f.data(), sizeof (float) * f.size());
    bits.push_back (v.noiseState);
    bits.push_back (static_cast<std::uint32_t> (v.noiseClock));
    bits.push_back (static_cast<std::uint32_t> (b.type));
    return bits;
}

std::vector<std::uint32_t> bitsOf (const float* p, int count)
{
    std::vector<std::uint32_t> bits (static_cast<size_t> (count));
    std::memcpy (bits.data(), p, sizeof (float) * static_cast<size_t> (count));
    return bits;
}

constexpr int kRowFloats = DrumRig::kMaxBlock * 4;

/** A pad: a node at rows of 4 voices whose graph plays voice 0 alone.
    Voices 1 to 3 hold records and controls of their own, which a one-voice
    block must neither use nor change. */
struct Pad
{
    explicit Pad (unsigned seed, float staleUnison = -1.0f) : rig (4)
    {
        rig.info.m_voicesToProcess = 1;
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        for (int v = 1; v < 4; ++v)
        {
            Voice& voice = rig.voice (v);
            voice.lastGate = 1.0f;
            voice.fmPhase = unit (rng);
            voice.noiseState = static_cast<std::uint32_t> (rng());
            for (auto& u : voice.unison)
            {
                u.phase = unit (rng);
                u.increment = u.running = 0.01f * unit (rng);
                u.gain = u.gainTarget = unit (rng);
                u.ratio = 1.0f + 0.1f * unit (rng);
            }
            for (int c = 0; c < VOscDrum::kControlInputs; ++c)
                rig.set (c, v, 3.0f * unit (rng));
            rig.set (VOscDrum::kUnisonInput, v, staleUnison >= 0.0f ? staleUnison : 1.0f + 4.0f * unit (rng));
        }
    }

    DrumRig rig;
};

/** One block's settings of voice 0 of a pad, drawn at random; silent: the
    voice's level is nil. */
struct Setting
{
    float controls[VOscDrum::kControlInputs];
    bool silent;
};

Setting drawSetting (std::mt19937& rng, float gate, bool allowSilent)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    Setting s {};
    float* c = s.controls;
    c[VOscDrum::kPitchInput] = -2.0f + 4.0f * unit (rng);
    c[VOscDrum::kSpreadInput] = unit (rng);
    // Whole and fractional unisons, and beyond the clamp at four.
    c[VOscDrum::kUnisonInput] = unit (rng) < 0.3f ? static_cast<float> (1 + rng() % 5) : 1.0f + 4.0f * unit (rng);
    c[VOscDrum::kGateInput] = gate;
    c[VOscDrum::kWaveShapeInput] = -0.5f + 5.0f * unit (rng); // some beyond the shapes: silent waves
    c[VOscDrum::kFMPitchInput] = -2.0f + 4.0f * unit (rng);
    c[VOscDrum::kFMDepthInput] = unit (rng);
    c[VOscDrum::kFMModeInput] = 4.99f * unit (rng); // noise among them
    c[VOscDrum::kRMDepthInput] = -0.2f + 1.4f * unit (rng);
    c[VOscDrum::kFMOscRamp1Input] = 2.0f * unit (rng);
    c[VOscDrum::kFMOscEnv1Input] = 2.0f * unit (rng);
    c[VOscDrum::kWaveOscRamp1Input] = 2.0f * unit (rng);
    c[VOscDrum::kWaveOscEnv1Input] = 2.0f * unit (rng);
    s.silent = allowSilent && unit (rng) < 0.15f;
    return s;
}

/** The blocks of a run: length, whether it is a whole block (its ramps span
    it), whether it continues its cell, and voice 0's gate (rising, held,
    falling, rising within a cell). Stretches beyond 64 samples cross the
    batch's stretch of rows. */
struct BlockShape
{
    int samples;
    bool whole, continues;
    float gate;
};
const BlockShape kBlocks[] = {
    { 32, true, false, 1.0f }, { 20, false, false, 1.0f }, { 12, false, true, 1.0f }, { 64, true, false, 0.0f },
    { 7, false, false, 1.0f }, { 25, false, true, 1.0f },  { 1, true, false, 0.3f },  { 100, true, false, 1.0f },
    { 9, false, false, 0.0f }, { 23, false, true, 1.0f },  { 48, true, false, 1.0f },
};

void apply (Pad& pad, const Setting& s, const BlockShape& shape, std::int64_t stream, unsigned inputSeed)
{
    DrumRig& rig = pad.rig;
    SongInfo& info = rig.info;
    info.SetBlockLength (shape.samples, shape.whole);
    info.m_cellContinues = shape.continues;
    info.m_streamSample = stream;
    info.m_voiceLevels[0] = s.silent ? 0.0f : 1.0f;
    info.m_voiceLevels[1] = 0.5f;
    for (int c = 0; c < VOscDrum::kControlInputs; ++c)
        rig.set (c, 0, s.controls[c]);
    // Every lane of both inputs carries signal; only lane 0's may count.
    std::mt19937 rng (inputSeed);
    std::uniform_real_distribution<float> in (-0.6f, 0.6f);
    for (int i = 0; i < 2; ++i)
        for (int n = 0; n < kRowFloats; ++n)
            rig.inputs[i][n] = in (rng);
    for (int o = 0; o < 2; ++o)
        std::fill (rig.out (o), rig.out (o) + kRowFloats, -77.0f);
}

/** How set b renders: the graph's level (set-up and, for set a, the
    one-voice block), the level and width of the batch, and whether each
    deferred pad renders alone instead of in a batch. */
struct Way
{
    int graphLevel;
    int batchLevel;
    bool wide;
    bool alone;
};

class OscDrumLanes : public kavi::test::osc::OscFixture
{
};
} // namespace

TEST_F (OscDrumLanes, BatchedPadsMatchEachPadRunAlone)
{
    std::vector<Way> ways;
    for (int l = 1; l <= 4; ++l)
        for (const bool wide : { false, true })
        {
            ways.push_back ({ l, l, wide, false });
            ways.push_back ({ l, l, wide, true });
        }
    // The SSE4.1 graph batches at the AVX level's width where the processor has AVX.
    ways.push_back ({ 2, 3, true, false });

    // Pads in the batch, and whether the last pad's context differs (another
    // reference pitch), which keeps it out of the others' batch.
    struct Case
    {
        int pads;
        bool lastDiffers;
    };
    const Case cases[] = { { 1, false }, { 3, false }, { 4, false }, { 5, false }, { 8, false }, { 9, false }, { 6, true } };

    for (const Way& way : ways)
    {
        if (! ProcessorRunsMathopsLevel (way.graphLevel) || ! ProcessorRunsMathopsLevel (way.batchLevel))
            continue;
        const Level& graph = level (way.graphLevel);
        const Level& batchLevel = level (way.batchLevel);
        for (const Case& test : cases)
        {
            SCOPED_TRACE (testing::Message() << "graph level " << way.graphLevel << ", batch level " << way.batchLevel
                                             << (way.wide ? " wide" : " four lanes") << (way.alone ? ", alone" : "")
                                             << ", " << test.pads << " pads" << (test.lastDiffers ? ", last differs" : ""));
            // Set a runs the one-voice block, set b defers and batches.
            std::vector<std::unique_ptr<Pad>> a, b;
            for (int p = 0; p < test.pads; ++p)
            {
                a.push_back (std::make_unique<Pad> (500u + static_cast<unsigned> (p)));
                b.push_back (std::make_unique<Pad> (500u + static_cast<unsigned> (p)));
                if (test.lastDiffers && p == test.pads - 1)
                    a.back()->rig.info.m_referenceFrequency = b.back()->rig.info.m_referenceFrequency = 442.0f;
            }
            std::vector<std::vector<std::uint32_t>> others;
            for (auto& pad : b)
                for (int v = 1; v < 4; ++v)
                    others.push_back (recordBits (pad->rig.voice (v)));

            std::mt19937 settings (91u + static_cast<unsigned> (test.pads));
            std::int64_t stream = 0;
            float peak = 0.0f;
            int widest = 0;
            int block = 0;
            for (const BlockShape& shape : kBlocks)
            {
                SCOPED_TRACE (testing::Message() << "block " << block++);
                std::vector<Setting> set;
                for (int p = 0; p < test.pads; ++p)
                    set.push_back (drawSetting (settings, p % 3 == 1 ? 1.0f - shape.gate : shape.gate, true));
                const unsigned inputSeed = settings();
                for (int p = 0; p < test.pads; ++p)
                {
                    // A pad that slept through some blocks catches its noise up.
                    const std::int64_t at = stream + (p == 2 ? 3000 * block : 0);
                    apply (*a[static_cast<size_t> (p)], set[static_cast<size_t> (p)], shape, at, inputSeed + static_cast<unsigned> (p));
                    apply (*b[static_cast<size_t> (p)], set[static_cast<size_t> (p)], shape, at, inputSeed + static_cast<unsigned> (p));
                }
                stream += shape.samples;

                FloatEnvironment rounding (true);
                for (auto& pad : a)
                    graph.oneVoice (pad->rig.node, &pad->rig.info);
                std::vector<Entry> entries;
                for (int p = 0; p < test.pads; ++p)
                {
                    Pad& pad = *b[static_cast<size_t> (p)];
                    const bool deferred = graph.defer (pad.rig.node, &pad.rig.info);
                    EXPECT_EQ (deferred, ! set[static_cast<size_t> (p)].silent) << "pad " << p;
                    if (deferred)
                        entries.push_back ({ pad.rig.node, &pad.rig.info });
                }
                if (way.alone)
                    for (const Entry& entry : entries)
                        batchLevel.alone (entry, way.wide);
                else if (! entries.empty())
                {
                    // All at once: beyond the width they run as further batches.
                    widest = batchLevel.lanes (entries.data(), static_cast<int> (entries.size()), way.wide);
                }

                for (int p = 0; p < test.pads; ++p)
                {
                    SCOPED_TRACE (testing::Message() << "pad " << p);
                    DrumRig& ra = a[static_cast<size_t> (p)]->rig;
                    DrumRig& rb = b[static_cast<size_t> (p)]->rig;
                    for (int o = 0; o < 2; ++o)
                        ASSERT_EQ (bitsOf (rb.out (o), kRowFloats), bitsOf (ra.out (o), kRowFloats)) << "output " << o;
                    for (int v = 0; v < 4; ++v)
                        ASSERT_EQ (recordBits (rb.voice (v)), recordBits (ra.voice (v))) << "voice " << v;
                    for (int n = 0; n < shape.samples; ++n)
                    {
                        peak = std::max (peak, std::fabs (rb.out (0)[n * 4]));
                        for (int o = 0; o < 2; ++o)
                            for (int lane = 1; lane < 4; ++lane)
                                ASSERT_EQ (rb.out (o)[n * 4 + lane], 0.0f) << "sample " << n << " lane " << lane;
                    }
                }
            }
            // Voices 1 to 3 are as they were.
            for (int p = 0; p < test.pads; ++p)
                for (int v = 1; v < 4; ++v)
                    EXPECT_EQ (recordBits (b[static_cast<size_t> (p)]->rig.voice (v)), others[static_cast<size_t> (p * 3 + v - 1)])
                        << "pad " << p << " voice " << v;
            EXPECT_GT (peak, 0.05f);
            if (! way.alone)
                EXPECT_EQ (widest, way.wide && way.batchLevel >= 3 ? 8 : 4);
        }
    }
}

TEST_F (OscDrumLanes, OneVoiceBlockIsTheGroupsVoiceZeroWhereItDoesNotDependOnTheOthers)
{
    for (int l = 1; l <= 4; ++l)
    {
        if (! ProcessorRunsMathopsLevel (l))
            continue;
        SCOPED_TRACE (testing::Message() << "level " << l);
        // Voices 1 to 3 at one unison: the group runs voice 0's own slots,
        // and its lane 0 and voice 0 are what the one-voice block gives.
        Pad group (7u, 1.0f), one (7u, 1.0f);
        const auto others = [&one] {
            std::vector<std::vector<std::uint32_t>> r;
            for (int v = 1; v < 4; ++v)
                r.push_back (recordBits (one.rig.voice (v)));
            return r;
        }();
        std::mt19937 settings (5u);
        std::int64_t stream = 0;
        int block = 0;
        for (const BlockShape& shape : kBlocks)
        {
            SCOPED_TRACE (testing::Message() << "block " << block++);
            const Setting s = drawSetting (settings, shape.gate, false);
            const unsigned inputSeed = settings();
            apply (group, s, shape, stream, inputSeed);
            apply (one, s, shape, stream, inputSeed);
            stream += shape.samples;
            FloatEnvironment rounding (true);
            level (l).group (group.rig.node, &group.rig.info);
            level (l).oneVoice (one.rig.node, &one.rig.info);
            for (int o = 0; o < 2; ++o)
                for (int n = 0; n < shape.samples; ++n)
                    ASSERT_EQ (bitsOf (one.rig.out (o) + n * 4, 1), bitsOf (group.rig.out (o) + n * 4, 1))
                        << "output " << o << " sample " << n;
            ASSERT_EQ (recordBits (one.rig.voice (0)), recordBits (group.rig.voice (0)));
        }
        for (int v = 1; v < 4; ++v)
            EXPECT_EQ (recordBits (one.rig.voice (v)), others[static_cast<size_t> (v - 1)]) << "voice " << v;

        // Voices 1 to 3 at four: the group ran slots that voice 0 does not
        // play; the one-voice block leaves them be.
        Pad staleGroup (8u, 4.0f), staleOne (8u, 4.0f);
        Setting s = drawSetting (settings, 1.0f, false);
        s.controls[VOscDrum::kUnisonInput] = 1.0f;
        for (Pad* pad : { &staleGroup, &staleOne })
            apply (*pad, s, kBlocks[0], 0, 3u);
        FloatEnvironment rounding (true);
        level (l).group (staleGroup.rig.node, &staleGroup.rig.info);
        level (l).oneVoice (staleOne.rig.node, &staleOne.rig.info);
        EXPECT_EQ (staleOne.rig.voice (0).unison[1].phase, 0.25f);
        EXPECT_NE (staleGroup.rig.voice (0).unison[1].phase, 0.25f);
    }
}

TEST_F (OscDrumLanes, ContextsMatchWhenEveryValueTheRenderingSharesIsEqual)
{
    SongInfo a, b;
    kavi::test::PrepareBlockContext (a, 4, 512, 32);
    kavi::test::PrepareBlockContext (b, 4, 512, 32);
    // What each pad reads for itself does not matter.
    b.m_voiceLevels[0] = 0.25f;
    b.m_streamSample = 4096;
    b.SetSampleRate (48000.0f);
    EXPECT_TRUE (VOscDrum::VoiceLanesMatch (a, b));

    struct Change
    {
        const char* what;
        void (*apply) (SongInfo&);
    };
    const Change changes[] = {
        { "block length", [] (SongInfo& s) { s.SetBlockLength (31, false); } },
        { "cell continues", [] (SongInfo& s) { s.m_cellContinues = true; } },
        { "whole block", [] (SongInfo& s) { s.m_inverseWholeBlockLength = 1.0f / 33.0f; } },
        { "rate", [] (SongInfo& s) { s.m_inverseInternalSampleRate = 1.0f / 44100.0f; } },
        { "reference", [] (SongInfo& s) { s.m_referenceFrequency = 442.0f; } },
        { "signed zero", [] (SongInfo& s) { s.m_referenceFrequency = -0.0f; } },
    };
    for (const Change& change : changes)
    {
        SongInfo c, d;
        kavi::test::PrepareBlockContext (c, 4, 512, 32);
        kavi::test::PrepareBlockContext (d, 4, 512, 32);
        if (std::string (change.what) == "signed zero")
            d.m_referenceFrequency = 0.0f; // 0 and -0 differ
        change.apply (c);
        EXPECT_FALSE (VOscDrum::VoiceLanesMatch (d, c)) << change.what;
        EXPECT_FALSE (VOscDrum::VoiceLanesMatch (c, d)) << change.what;
    }
}

TEST_F (OscDrumLanes, EntriesThatCannotRunAreLeftAlone)
{
    for (int l = 1; l <= 4; ++l)
    {
        if (! ProcessorRunsMathopsLevel (l))
            continue;
        SCOPED_TRACE (testing::Message() << "level " << l);
        Pad pad (3u), other (4u);
        std::mt19937 settings (11u);
        for (Pad* p : { &pad, &other })
            apply (*p, drawSetting (settings, 1.0f, false), kBlocks[0], 0, 9u);
        FloatEnvironment rounding (true);
        ASSERT_TRUE (level (l).defer (pad.rig.node, &pad.rig.info));
        // A block longer than its context's maximum does not fit the node.
        SongInfo tooLong;
        kavi::test::PrepareBlockContext (tooLong, 4, 16, 16);
        tooLong.SetBlockLength (DrumRig::kMaxBlock, true);
        const auto out = bitsOf (pad.rig.out (0), kRowFloats);
        const auto record = recordBits (pad.rig.voice (0));
        for (const bool wide : { false, true })
        {
            const Entry bad[] = { { pad.rig.node, &tooLong }, { nullptr, &pad.rig.info }, { other.rig.node, nullptr } };
            level (l).lanes (bad, 3, wide);
            level (l).alone (bad[0], wide);
            EXPECT_EQ (bitsOf (pad.rig.out (0), kRowFloats), out);
            EXPECT_EQ (recordBits (pad.rig.voice (0)), record);
        }
    }
}

TEST_F (OscDrumLanes, AVoiceLeftOutAtOneVoiceCatchesItsNoiseUp)
{
    // Voice 1 plays filtered noise as FM; then the pad plays voice 0 alone
    // for a stretch (shorter and longer than the replay the filter catches
    // up with), then both again. Against a pad whose group ran all along,
    // voice 1's generator is exact, and its noise filter exact after a short
    // stretch (no fused sums) and close after a long one.
    for (int l = 1; l <= 4; ++l)
    {
        if (! ProcessorRunsMathopsLevel (l))
            continue;
        for (const int stretchBlocks : { 20, 80 })
        {
            SCOPED_TRACE (testing::Message() << "level " << l << ", " << stretchBlocks * 32 << " samples left out");
            Pad all (21u, 1.0f), some (21u, 1.0f);
            for (Pad* pad : { &all, &some })
            {
                for (int v = 0; v < 2; ++v)
                {
                    pad->rig.set (VOscDrum::kFMModeInput, v, 3.0f); // "Noise"
                    pad->rig.set (VOscDrum::kFMPitchInput, v, -1.5f);
                    pad->rig.set (VOscDrum::kGateInput, v, 1.0f);
                    pad->rig.set (VOscDrum::kUnisonInput, v, 1.0f);
                    pad->rig.set (VOscDrum::kFMDepthInput, v, 0.5f);
                }
                pad->rig.info.m_voiceLevels[1] = 1.0f;
            }
            FloatEnvironment rounding (true);
            std::int64_t stream = 0;
            const int blocks = 10 + stretchBlocks + 2;
            for (int block = 0; block < blocks; ++block)
            {
                const bool oneVoice = block >= 10 && block < 10 + stretchBlocks;
                for (Pad* pad : { &all, &some })
                {
                    pad->rig.info.m_streamSample = stream;
                    pad->rig.info.m_voicesToProcess = pad == &some && oneVoice ? 1 : 2;
                }
                level (l).group (all.rig.node, &all.rig.info);
                if (oneVoice)
                    level (l).oneVoice (some.rig.node, &some.rig.info);
                else
                    level (l).group (some.rig.node, &some.rig.info);
                stream += 32;
            }
            const Voice& a = all.rig.voice (1);
            const Voice& b = some.rig.voice (1);
            EXPECT_EQ (b.noiseState, a.noiseState);
            EXPECT_EQ (b.noiseClock, a.noiseClock);
            float peak = 0.0f, difference = 0.0f;
            for (int n = 0; n < 32; ++n)
            {
                peak = std::max (peak, std::fabs (all.rig.out (1)[n * 4 + 1]));
                difference = std::max (difference, std::fabs (all.rig.out (1)[n * 4 + 1] - some.rig.out (1)[n * 4 + 1]));
            }
            EXPECT_GT (peak, 1e-3f);
            if (stretchBlocks * 32 <= static_cast<int> (Voice::kNoiseReplay) && l < 4)
                EXPECT_EQ (difference, 0.0f);
            else
                EXPECT_LT (difference, 1e-4f * peak);
        }
    }
}
