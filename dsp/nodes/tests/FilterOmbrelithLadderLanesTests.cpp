// One-voice pads of the drum filter: each pad's block run alone against the
// same pads' ladders run as the lanes of one batch, at every processor level.

#include "dsp/nodes/tests/FilterOmbrelithTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <type_traits>
#include <vector>

using namespace VDSP;
using kavi::test::EngineFloatMode;
using kavi::test::OmbrelithRig;
using Voice = VFilterOmbrelith::Voice;

namespace
{
struct LevelEntry
{
    int level;
    void (*alone) (VFilterOmbrelith*, const SongInfo*);
    bool (*defer) (VFilterOmbrelith*, const SongInfo*);
    void (*batch) (const VFilterOmbrelithLadderLane*, int);
};
const LevelEntry kLevels[] = {
    { 1, &kavi::test::RunOmbrelithOneVoice_SSE2, &kavi::test::DeferOmbrelithOneVoice_SSE2, &kavi::test::RunOmbrelithLadderLanes_SSE2 },
    { 2, &kavi::test::RunOmbrelithOneVoice_SSE4, &kavi::test::DeferOmbrelithOneVoice_SSE4, &kavi::test::RunOmbrelithLadderLanes_SSE4 },
    { 3, &kavi::test::RunOmbrelithOneVoice_AVX, &kavi::test::DeferOmbrelithOneVoice_AVX, &kavi::test::RunOmbrelithLadderLanes_AVX },
    { 4, &kavi::test::RunOmbrelithOneVoice_FMA, &kavi::test::DeferOmbrelithOneVoice_FMA, &kavi::test::RunOmbrelithLadderLanes_FMA },
};

bool levelAvailable (int level)
{
    VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
    const int have = VFoundation::VCPUInfo::GetSIMDSupport();
    return have >= 1 && have <= 4 && level <= have;
}

/** Calls f on every stored field of a voice record: floats as float&, the
    others through their own overloads. */
template <class F>
void forEachField (Voice& v, F&& f)
{
    for (float* x : { &v.res, &v.dcIn, &v.dcMix, &v.dcOut, &v.spare, &v.xPrev, &v.s1, &v.s2, &v.s3, &v.s4, &v.cutoff,
                      &v.drive, &v.lastGate, &v.inGain, &v.tap0, &v.tap1, &v.tap2, &v.tap3, &v.hist1, &v.hist2,
                      &v.hist3, &v.combFreq, &v.combFb, &v.delay, &v.delayStep, &v.fb, &v.fbStep, &v.dcDelay,
                      &v.combSpare, &v.gainC, &v.gainD, &v.gainCStep, &v.gainDStep, &v.dampA, &v.dampB, &v.mixA,
                      &v.mixB, &v.hpA, &v.hpB, &v.damped, &v.high, &v.low, &v.polarity, &v.cutoffStep, &v.driveStep,
                      &v.resStep })
        f (*x);
    for (int j = 0; j < 5; ++j)
    {
        f (v.cleared[j]);
        f (v.mix[j]);
        f (v.mixStep[j]);
    }
    f (v.mixSet);
    f (v.combReady);
    f (v.writePos);
    f (v.readOffset);
    f (v.noiseSeed);
}

/** The record's fields as bits, for exact comparison. */
std::vector<std::uint32_t> stateBits (Voice& v)
{
    std::vector<std::uint32_t> bits;
    forEachField (v, [&] (auto& x) {
        std::uint32_t b = 0;
        std::memcpy (&b, &x, sizeof (x));
        bits.push_back (b);
    });
    return bits;
}

std::vector<std::uint32_t> bitsOf (const float* p, int count)
{
    std::vector<std::uint32_t> bits (static_cast<size_t> (count));
    std::memcpy (bits.data(), p, sizeof (float) * static_cast<size_t> (count));
    return bits;
}

/** What a pad does in a block. */
enum class Kind
{
    ladder,
    comb,
    silent // voice levels that sum to nothing: the ladder does not run
};

/** A pad: a node at rows of 4 voices whose graph runs bucket 1 (voice 0). */
struct Pad
{
    explicit Pad (int index) : rig (4, OmbrelithRig::kMaxBlock)
    {
        SongInfo& info = rig.info;
        info.m_voicesToProcess = 1;
        info.SetAnalogNoise (0, 0.15f + 0.11f * static_cast<float> (index));
        std::mt19937 rng (1000u + static_cast<unsigned> (index));
        std::uniform_real_distribution<float> u (-0.05f, 0.05f);
        for (int n = 0; n < OmbrelithRig::kMaxBlock; ++n)
            info.m_analogNoise1[n] = u (rng);
        // Voices 1 to 3 hold state of their own, which a one-voice block
        // must leave as it is; their gates stay shut.
        std::uniform_real_distribution<float> s (-0.5f, 0.5f);
        for (int v = 1; v < 4; ++v)
        {
            forEachField (rig.voice (v), [&] (auto& x) {
                using T = std::decay_t<decltype (x)>;
                if constexpr (std::is_same_v<T, float>)
                    x = s (rng);
                else if constexpr (std::is_same_v<T, bool>)
                    x = true;
                else
                    x = static_cast<T> (rng() % 4096u);
            });
            rig.voice (v).lastGate = 0.0f;
        }
        std::uniform_real_distribution<float> line (-0.3f, 0.3f);
        float* memory = rig.node->DelayMemory();
        for (int r = 0; r < VFilterOmbrelith::kCombLineLength; ++r)
            for (int v = 1; v < 4; ++v)
                memory[r * 4 + v] = line (rng);
    }

    OmbrelithRig rig;
};

/** One block's settings of a pad. */
struct BlockSetting
{
    Kind kind;
    float mode, pitch, drive, res, fm[3], gate;
};

void apply (Pad& pad, const BlockSetting& s, int samples, bool continues, std::mt19937& rng)
{
    OmbrelithRig& rig = pad.rig;
    SongInfo& info = rig.info;
    info.SetBlockLength (samples, false);
    info.m_cellContinues = continues;
    const bool silent = s.kind == Kind::silent;
    info.m_voiceLevels[0] = silent ? 1e-6f : 1.0f;
    info.m_voiceLevels[1] = silent ? -1e-6f : 0.5f;
    info.m_voiceLevels[2] = info.m_voiceLevels[3] = 0.0f;
    rig.set (OmbrelithRig::kMode, 0, s.mode);
    rig.set (OmbrelithRig::kPitch, 0, s.pitch);
    rig.set (OmbrelithRig::kDrive, 0, s.drive);
    rig.set (OmbrelithRig::kRes, 0, s.res);
    for (int m = 0; m < 3; ++m)
        rig.set (OmbrelithRig::kFm1 + m, 0, s.fm[m]);
    rig.set (OmbrelithRig::kGate, 0, s.gate);
    // Every lane of every input carries signal; only lane 0's may count.
    std::uniform_real_distribution<float> in (-0.9f, 0.9f), fm (-0.4f, 0.4f);
    for (int i = 0; i < 4; ++i)
        for (int n = 0; n < OmbrelithRig::kMaxBlock * 4; ++n)
            rig.inputs[i][n] = i == 0 ? in (rng) : fm (rng);
    std::fill (rig.out(), rig.out() + OmbrelithRig::kMaxBlock * 4, -77.0f);
}

/** The blocks of a run: length, whether the sub-block continues its cell,
    and voice 0's gate (rising, held, falling, rising within a cell). */
struct BlockShape
{
    int samples;
    bool continues;
    float gate;
};
const BlockShape kBlocks[] = {
    { 32, false, 1.0f }, { 20, false, 1.0f }, { 12, true, 1.0f }, { 64, false, 0.5f }, { 7, false, 0.0f },
    { 25, true, 1.0f },  { 32, false, 0.8f }, { 9, false, 0.8f }, { 23, true, 0.8f }, { 1, false, 1.0f },
};

class FilterOmbrelithLadderLanes : public kavi::test::DSPLevelFixture
{
};
} // namespace

TEST_F (FilterOmbrelithLadderLanes, BatchedLaddersMatchEachPadRunAlone)
{
    // Ladder pads in the batch, and whether the last pad's context differs
    // (another reference pitch), which keeps it out of the others' batch.
    struct Case
    {
        int pads;
        bool lastDiffers;
    };
    const Case cases[] = { { 1, false }, { 2, false }, { 3, false }, { 4, false }, { 4, true }, { 6, false } };

    for (const auto& entry : kLevels)
    {
        if (! levelAvailable (entry.level))
            continue;
        std::set<int> batchSizes;
        for (const Case& test : cases)
        {
            SCOPED_TRACE (testing::Message() << "level " << entry.level << ", " << test.pads << " pads"
                                             << (test.lastDiffers ? ", last differs" : ""));
            // Set a runs alone, set b through the deferring block and batches.
            std::vector<std::unique_ptr<Pad>> a, b;
            for (int p = 0; p < test.pads; ++p)
            {
                a.push_back (std::make_unique<Pad> (p));
                b.push_back (std::make_unique<Pad> (p));
                if (test.lastDiffers && p == test.pads - 1)
                    a.back()->rig.info.m_referenceFrequency = b.back()->rig.info.m_referenceFrequency = 442.0f;
            }
            std::vector<std::vector<std::uint32_t>> others;
            std::vector<std::vector<std::uint32_t>> otherLines;
            for (auto& pad : b)
            {
                for (int v = 1; v < 4; ++v)
                    others.push_back (stateBits (pad->rig.voice (v)));
                otherLines.push_back (bitsOf (pad->rig.node->DelayMemory(), pad->rig.node->DelayMemoryCount()));
            }

            std::mt19937 settings (77u + static_cast<unsigned> (test.pads));
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            float peak = 0.0f;
            int block = 0;
            for (const BlockShape& shape : kBlocks)
            {
                SCOPED_TRACE (testing::Message() << "block " << block++);
                std::vector<BlockSetting> set;
                for (int p = 0; p < test.pads; ++p)
                {
                    const float pick = unit (settings);
                    BlockSetting s {};
                    // Mostly ladders; now and then a comb or a silent pad.
                    s.kind = pick < 0.7f ? Kind::ladder : (pick < 0.85f ? Kind::comb : Kind::silent);
                    // The mode rounds to its item: ladder modes below 21.5.
                    s.mode = s.kind == Kind::comb ? 22.0f + 7.4f * unit (settings) : 21.4f * unit (settings);
                    s.pitch = -2.0f + 5.0f * unit (settings);
                    s.drive = -3.0f + 6.9f * unit (settings);
                    s.res = 1.3f * unit (settings);
                    for (float& depth : s.fm)
                        depth = unit (settings);
                    s.gate = shape.gate;
                    set.push_back (s);
                }
                const unsigned inputSeed = settings();
                for (int p = 0; p < test.pads; ++p)
                {
                    std::mt19937 ia (inputSeed + static_cast<unsigned> (p)), ib (inputSeed + static_cast<unsigned> (p));
                    apply (*a[static_cast<size_t> (p)], set[static_cast<size_t> (p)], shape.samples, shape.continues, ia);
                    apply (*b[static_cast<size_t> (p)], set[static_cast<size_t> (p)], shape.samples, shape.continues, ib);
                }

                EngineFloatMode rounding;
                for (auto& pad : a)
                    entry.alone (pad->rig.node, &pad->rig.info);
                std::vector<VFilterOmbrelithLadderLane> lanes;
                for (int p = 0; p < test.pads; ++p)
                {
                    Pad& pad = *b[static_cast<size_t> (p)];
                    const bool deferred = entry.defer (pad.rig.node, &pad.rig.info);
                    EXPECT_EQ (deferred, set[static_cast<size_t> (p)].kind == Kind::ladder) << "pad " << p;
                    if (deferred)
                        lanes.push_back ({ pad.rig.node, &pad.rig.info });
                }
                // All at once: more than four run as further batches.
                if (! lanes.empty())
                {
                    batchSizes.insert (static_cast<int> (lanes.size()));
                    entry.batch (lanes.data(), static_cast<int> (lanes.size()));
                }

                for (int p = 0; p < test.pads; ++p)
                {
                    SCOPED_TRACE (testing::Message() << "pad " << p);
                    OmbrelithRig& ra = a[static_cast<size_t> (p)]->rig;
                    OmbrelithRig& rb = b[static_cast<size_t> (p)]->rig;
                    ASSERT_EQ (bitsOf (rb.out(), OmbrelithRig::kMaxBlock * 4), bitsOf (ra.out(), OmbrelithRig::kMaxBlock * 4));
                    for (int v = 0; v < 4; ++v)
                        ASSERT_EQ (stateBits (rb.voice (v)), stateBits (ra.voice (v))) << "voice " << v;
                    if (set[static_cast<size_t> (p)].kind == Kind::silent)
                        continue;
                    for (int n = 0; n < shape.samples; ++n)
                    {
                        peak = std::max (peak, std::fabs (rb.out()[n * 4]));
                        for (int lane = 1; lane < 4; ++lane)
                            ASSERT_EQ (rb.out()[n * 4 + lane], 0.0f) << "sample " << n << " lane " << lane;
                    }
                }
            }
            // Voices 1 to 3 and their delay lines are as they were.
            for (int p = 0; p < test.pads; ++p)
            {
                Pad& pad = *b[static_cast<size_t> (p)];
                for (int v = 1; v < 4; ++v)
                    EXPECT_EQ (stateBits (pad.rig.voice (v)), others[static_cast<size_t> (p * 3 + v - 1)]) << "pad " << p << " voice " << v;
                auto line = bitsOf (pad.rig.node->DelayMemory(), pad.rig.node->DelayMemoryCount());
                for (size_t i = 0; i < line.size(); ++i)
                {
                    if (i % 4 != 0)
                    {
                        ASSERT_EQ (line[i], otherLines[static_cast<size_t> (p)][i]) << "pad " << p << " line float " << i;
                    }
                }
            }
            EXPECT_GT (peak, 0.01f);
        }
        // Every batch size from one to four was run, and more.
        for (int size = 1; size <= 5; ++size)
            EXPECT_EQ (batchSizes.count (size), 1u) << "level " << entry.level << ", " << size << " lanes";
    }
}

TEST_F (FilterOmbrelithLadderLanes, ContextsMatchWhenEveryValueTheLadderSharesIsEqual)
{
    SongInfo a, b;
    kavi::test::PrepareBlockContext (a, 4, 512, 32);
    kavi::test::PrepareBlockContext (b, 4, 512, 32);
    // What each pad keeps for itself does not matter.
    b.SetAnalogNoise (0, 0.9f);
    b.m_analogNoise1[3] = 0.4f;
    b.m_voiceLevels[0] = 0.25f;
    EXPECT_TRUE (VFilterOmbrelith::LadderLanesMatch (a, b));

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
        { "rate ratio", [] (SongInfo& s) { s.m_rateRatio *= 2.0f; } },
        { "smoothing", [] (SongInfo& s) { s.m_smoothing[0] *= 0.5f; } },
        { "rate scale", [] (SongInfo& s) { s.m_rateScale *= 0.5f; } },
    };
    for (const Change& change : changes)
    {
        SongInfo c;
        kavi::test::PrepareBlockContext (c, 4, 512, 32);
        change.apply (c);
        EXPECT_FALSE (VFilterOmbrelith::LadderLanesMatch (a, c)) << change.what;
        EXPECT_FALSE (VFilterOmbrelith::LadderLanesMatch (c, a)) << change.what;
    }

    // Values are compared bit for bit: 0 and -0 differ.
    SongInfo plus, minus;
    kavi::test::PrepareBlockContext (plus, 4, 512, 32);
    kavi::test::PrepareBlockContext (minus, 4, 512, 32);
    plus.m_rateRatio = 0.0f;
    minus.m_rateRatio = -0.0f;
    EXPECT_FALSE (VFilterOmbrelith::LadderLanesMatch (plus, minus));

    // Blocks longer than a batch holds never match, not even themselves.
    SongInfo longA, longB;
    kavi::test::PrepareBlockContext (longA, 4, 512, VFilterOmbrelith::kMaxBatchSamples + 1);
    kavi::test::PrepareBlockContext (longB, 4, 512, VFilterOmbrelith::kMaxBatchSamples + 1);
    EXPECT_FALSE (VFilterOmbrelith::LadderLanesMatch (longA, longB));
    kavi::test::PrepareBlockContext (longA, 4, 512, VFilterOmbrelith::kMaxBatchSamples);
    kavi::test::PrepareBlockContext (longB, 4, 512, VFilterOmbrelith::kMaxBatchSamples);
    EXPECT_TRUE (VFilterOmbrelith::LadderLanesMatch (longA, longB));
}

TEST_F (FilterOmbrelithLadderLanes, BlocksLongerThanABatchRunAloneAndBadLanesAreSkipped)
{
    for (const auto& entry : kLevels)
    {
        if (! levelAvailable (entry.level))
            continue;
        SCOPED_TRACE (testing::Message() << "level " << entry.level);
        const int samples = VFilterOmbrelith::kMaxBatchSamples + 8;
        auto makeRig = [&] {
            auto rig = std::make_unique<OmbrelithRig> (4, 32);
            // A context whose maximum block holds the long block.
            kavi::test::PrepareBlockContext (rig->info, 4, samples, samples);
            rig->info.m_voicesToProcess = 1;
            for (int i = 0; i < 4; ++i)
            {
                rig->inputs[i].init (samples * 4, 0.0f);
                for (int n = 0; n < samples * 4; ++n)
                    rig->inputs[i][n] = kavi::test::HashedSignal (static_cast<std::uint32_t> (n * 4 + i), i == 0 ? 0.8f : 0.3f);
            }
            rig->node->InitializeSongInfo (&rig->info, VDSPNode::kNodePoly);
            for (int i = 0; i < 4; ++i)
                rig->node->SetAudioInP (i, rig->inputs[i].Data());
            for (int c = 0; c < 8; ++c)
                rig->node->SetControlInConnection (c, rig->offsets[c].Data());
            rig->set (OmbrelithRig::kMode, 0, 3.0f);
            rig->set (OmbrelithRig::kGate, 0, 1.0f);
            return rig;
        };
        auto alone = makeRig();
        auto deferring = makeRig();
        EngineFloatMode rounding;
        entry.alone (alone->node, &alone->info);
        EXPECT_FALSE (entry.defer (deferring->node, &deferring->info));
        ASSERT_EQ (bitsOf (deferring->out(), samples * 4), bitsOf (alone->out(), samples * 4));
        float peak = 0.0f;
        for (int n = 0; n < samples; ++n)
            peak = std::max (peak, std::fabs (alone->out()[n * 4]));
        EXPECT_GT (peak, 0.01f);

        // A batch given such a pad, or lanes without node or context, leaves them be.
        const auto before = bitsOf (deferring->out(), samples * 4);
        const auto state = stateBits (deferring->voice (0));
        const VFilterOmbrelithLadderLane bad[] = { { deferring->node, &deferring->info }, { nullptr, &alone->info },
                                                   { alone->node, nullptr } };
        entry.batch (bad, 3);
        EXPECT_EQ (bitsOf (deferring->out(), samples * 4), before);
        EXPECT_EQ (stateBits (deferring->voice (0)), state);
    }
}
