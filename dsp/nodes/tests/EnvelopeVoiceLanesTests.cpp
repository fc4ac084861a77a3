// One-voice pads of the SHADSR audio envelope: each pad's one-voice block
// run alone against the same pads' sample loops run as the lanes of one
// batch, at every processor level.

#include "dsp/nodes/EnvelopesLibrary.h"
#include "dsp/nodes/VEnvelopes.h"
#include "dsp/nodes/tests/AmplifierTestSupport.h"
#include "foundation/VCPUInfo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace kavi::test
{
void RunEnvelopeRow4_SSE2 (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info);
void RunEnvelopeRow4_SSE4 (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info);
void RunEnvelopeRow4_AVX (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info);
void RunEnvelopeRow4_FMA (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info);
bool DeferEnvelopeRow4_SSE2 (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info);
bool DeferEnvelopeRow4_SSE4 (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info);
bool DeferEnvelopeRow4_AVX (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info);
bool DeferEnvelopeRow4_FMA (VDSP::VEnvSHADSRAudio* node, const VDSP::SongInfo* info);
} // namespace kavi::test

using namespace VDSP;
using kavi::test::EngineFloatMode;
using Voice = VEnvSHADSRAudio::Voice;

namespace
{
struct LevelEntry
{
    int level;
    void (*alone) (VEnvSHADSRAudio*, const SongInfo*);
    bool (*defer) (VEnvSHADSRAudio*, const SongInfo*);
};
const LevelEntry kLevels[] = {
    { 1, &kavi::test::RunEnvelopeRow4_SSE2, &kavi::test::DeferEnvelopeRow4_SSE2 },
    { 2, &kavi::test::RunEnvelopeRow4_SSE4, &kavi::test::DeferEnvelopeRow4_SSE4 },
    { 3, &kavi::test::RunEnvelopeRow4_AVX, &kavi::test::DeferEnvelopeRow4_AVX },
    { 4, &kavi::test::RunEnvelopeRow4_FMA, &kavi::test::DeferEnvelopeRow4_FMA },
};

bool levelAvailable (int level)
{
    VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
    const int have = VFoundation::VCPUInfo::GetSIMDSupport();
    return have >= 1 && have <= 4 && level <= have;
}

template <class T>
void appendBytes (std::vector<unsigned char>& bytes, const T& x)
{
    const auto* p = reinterpret_cast<const unsigned char*> (&x);
    bytes.insert (bytes.end(), p, p + sizeof (T));
}

/** Every stored field of a voice record, as bytes for exact comparison. */
std::vector<unsigned char> recordBytes (const Voice& v)
{
    std::vector<unsigned char> b;
    for (const auto* f : { &v.stage, &v.lastSamples, &v.run.steps })
        appendBytes (b, *f);
    for (const auto* f : { &v.elapsed, &v.run.elapsedStep })
        appendBytes (b, *f);
    for (const auto* f : { &v.appliedPeriod, &v.value, &v.gain, &v.m_antiDenormal, &v.run.sustain, &v.run.in,
                           &v.run.attackCurve, &v.run.decayCurve })
        appendBytes (b, *f);
    for (int j = 0; j < 3; ++j)
        for (const auto* f : { &v.appliedTime[j], &v.targetTime[j], &v.expCoef[j], &v.linStep[j] })
            appendBytes (b, *f);
    for (bool f : { v.lastGate, v.lastRepeat, v.run.repeat, v.run.linear, v.run.gateOn, v.run.pending })
        b.push_back (f ? 1 : 0);
    return b;
}

std::vector<std::uint32_t> bitsOf (const float* p, int count)
{
    std::vector<std::uint32_t> bits (static_cast<size_t> (count));
    std::memcpy (bits.data(), p, sizeof (float) * static_cast<size_t> (count));
    return bits;
}

/** A pad: the envelope at rows of 4 voices, run at one voice (voice 0), with
    its own sample rate and tempo; the inputs of voices 1 to 3 differ. */
struct Pad
{
    static constexpr int kMaxBlock = kavi::test::BlockContext::kMaxBlock;

    explicit Pad (int index) : ctx (4, 32)
    {
        static const float rates[] = { 48000.0f, 44100.0f, 96000.0f };
        ctx.info.SetSampleRate (rates[index % 3]);
        ctx.info.m_secondsPerQuarterNote = 0.4f + 0.05f * static_cast<float> (index % 4);
        ctx.info.m_voicesToProcess = 1;
        node = VEnvSHADSRAudio::New();
        node->InitializeSongInfo (&ctx.info, VDSPNode::kNodePoly);
        offsets.resize (static_cast<size_t> (node->ControlInCount()));
        for (int c = 0; c < node->ControlInCount(); ++c)
        {
            node->ControlIn (c)->SetValue (0.0f);
            offsets[static_cast<size_t> (c)].init (4, 0.0f);
            for (int v = 1; v < 4; ++v)
                offsets[static_cast<size_t> (c)][v] = 0.3f * static_cast<float> (v + c);
            node->SetControlInConnection (c, offsets[static_cast<size_t> (c)].Data());
        }
    }
    ~Pad() { node->Release(); }

    void set (int input, float value) { offsets[static_cast<size_t> (input)][0] = value; }
    float* out() { return node->GetAudioOutPtr (0); }
    Voice& voice (int v) { return node->Voices()[v]; }

    kavi::test::BlockContext ctx;
    VEnvSHADSRAudio* node = nullptr;
    std::vector<VFoundation::VArray1<float>> offsets;
};

/** Voice 0's settings for a cell: short stages so that they change inside
    blocks, in seconds or in beats, any of the four modes. */
void drawSettings (Pad& a, Pad& b, std::mt19937& rng, bool silent, int mode = -1)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const bool beats = unit (rng) < 0.25f;
    const float attack = unit (rng) < 0.15f ? -10.0f : (beats ? -9.0f + 3.0f * unit (rng) : -11.0f + 4.0f * unit (rng));
    const float decay = beats ? -9.0f + 3.0f * unit (rng) : -10.0f + 4.5f * unit (rng);
    const float release = beats ? -9.0f + 3.0f * unit (rng) : -10.0f + 4.5f * unit (rng);
    const float values[] = {
        silent ? 0.0f : (unit (rng) < 0.6f ? 1.0f : 0.0f), // gate
        attack,
        decay,
        -0.1f + 1.2f * unit (rng), // sustain, clamped beyond 0 and 1
        release,
        mode >= 0 ? (mode >= 2 ? 1.0f : 0.0f) : (unit (rng) < 0.35f ? 1.0f : 0.0f), // repeat
        mode >= 0 ? ((mode & 1) != 0 ? 1.0f : 0.0f) : (unit (rng) < 0.45f ? 1.0f : 0.0f), // linear
        beats ? 1.0f : 0.0f,
        unit (rng),                        // in
        -1.2f + 2.4f * unit (rng),         // attack curve
        unit (rng) < 0.2f ? 0.0f : -1.2f + 2.4f * unit (rng) // decay curve
    };
    for (int c = 0; c < 11; ++c)
    {
        a.set (c, values[c]);
        b.set (c, values[c]);
    }
}

/** The rounds of a run: the block length of the round and whether the
    sub-blocks continue their cells (settings change only on fresh cells). */
struct Round
{
    int samples;
    bool continues;
};
const Round kRounds[] = { { 32, false }, { 20, false }, { 12, true }, { 64, false }, { 7, false }, { 25, true },
                          { 1, false },  { 31, true },  { 32, false }, { 9, false },  { 23, true }, { 48, false },
                          { 13, false }, { 19, true },  { 2, false },  { 30, true },  { 64, false }, { 5, false } };

class EnvelopeVoiceLanes : public kavi::test::DSPLevelFixture
{
};
} // namespace

TEST_F (EnvelopeVoiceLanes, BatchedLoopsMatchEachPadRunAlone)
{
    // Pads in the batch; more than eight run as a further batch; one pad of
    // a case may run its deferred loop alone (a full batch) or with another
    // block length (which the batch runs on its own). All pads run one mode
    // (0 exponential, 1 linear, 2 repeating, 3 repeating linear), in
    // numbers that the batch runs as lanes (two or more of the exponential
    // mode, four of the repeating one, eight of the linear ones), or each
    // pad's mode is drawn (-1).
    struct Case
    {
        int pads;
        bool oneAlone;
        bool oneOtherLength;
        int mode;
    };
    const Case cases[] = { { 2, false, false, 0 },  { 3, false, false, 0 },  { 4, false, false, 0 },
                           { 7, false, false, 0 },  { 5, true, false, 0 },
                           { 8, true, true, 0 },    { 11, false, false, 0 }, { 8, false, false, 1 },
                           { 4, false, false, 2 },  { 6, false, false, 2 },  { 8, false, false, 3 },
                           { 1, false, false, -1 }, { 3, false, true, -1 },  { 8, false, false, -1 } };

    for (const auto& entry : kLevels)
    {
        if (! levelAvailable (entry.level))
            continue;
        std::set<int> stagesSeen, modesSeen;
        for (const Case& test : cases)
        {
            SCOPED_TRACE (testing::Message() << "level " << entry.level << ", " << test.pads << " pads, mode " << test.mode);
            // Set a runs alone, set b through the deferring block and batches.
            std::vector<std::unique_ptr<Pad>> a, b;
            for (int p = 0; p < test.pads; ++p)
            {
                a.push_back (std::make_unique<Pad> (p));
                b.push_back (std::make_unique<Pad> (p));
            }
            std::mt19937 rng (500u + static_cast<unsigned> (test.pads * 10 + entry.level));
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            // Silent pads: gate shut from the start, the envelope at rest.
            std::vector<bool> silent;
            for (int p = 0; p < test.pads; ++p)
                silent.push_back (p == 1 || (p > 2 && unit (rng) < 0.2f));
            for (int p = 0; p < test.pads; ++p)
                drawSettings (*a[static_cast<size_t> (p)], *b[static_cast<size_t> (p)], rng, silent[static_cast<size_t> (p)],
                              test.mode);

            int round = 0;
            for (int pass = 0; pass < 3; ++pass)
                for (const Round& shape : kRounds)
                {
                    SCOPED_TRACE (testing::Message() << "round " << round);
                    const int other = (round++ % test.pads);
                    std::vector<int> lengths;
                    for (int p = 0; p < test.pads; ++p)
                    {
                        Pad& pa = *a[static_cast<size_t> (p)];
                        Pad& pb = *b[static_cast<size_t> (p)];
                        int samples = shape.samples;
                        if (test.oneOtherLength && p == other)
                            samples = samples > 1 ? samples - 1 : 2;
                        lengths.push_back (samples);
                        for (Pad* pad : { &pa, &pb })
                        {
                            pad->ctx.info.SetBlockLength (samples, ! shape.continues);
                            pad->ctx.info.m_cellContinues = shape.continues;
                            // Lanes 1 to 3 of the rows hold what earlier blocks left.
                            std::fill (pad->out(), pad->out() + Pad::kMaxBlock * 4, -77.0f);
                        }
                        if (! shape.continues && unit (rng) < 0.3f)
                            drawSettings (pa, pb, rng, silent[static_cast<size_t> (p)], test.mode);
                        else if (! silent[static_cast<size_t> (p)] && unit (rng) < 0.3f)
                        {
                            // The gate opens or closes at the sub-block.
                            const float gate = pa.offsets[kSHADSRGate][0] >= 0.5f ? 0.0f : 1.0f;
                            pa.set (kSHADSRGate, gate);
                            pb.set (kSHADSRGate, gate);
                        }
                    }

                    EngineFloatMode rounding;
                    for (auto& pad : a)
                        entry.alone (pad->node, &pad->ctx.info);
                    std::vector<VoiceLaneBatch::Entry> batch;
                    for (int p = 0; p < test.pads; ++p)
                    {
                        Pad& pb = *b[static_cast<size_t> (p)];
                        ASSERT_TRUE (entry.defer (pb.node, &pb.ctx.info)) << "pad " << p;
                        // The gate the graph reads is the block's once the set-up has run.
                        EXPECT_EQ (pb.voice (0).lastGate, a[static_cast<size_t> (p)]->voice (0).lastGate);
                        if (test.oneAlone && p == other)
                            VEnvSHADSRAudio::ProcessDeferredAlone ({ pb.node, &pb.ctx.info });
                        else
                            batch.push_back ({ pb.node, &pb.ctx.info });
                    }
                    if (! batch.empty())
                    {
                        // Those the batch runs together share their block length.
                        for (const auto& e : batch)
                            EXPECT_EQ (VEnvSHADSRAudio::VoiceLanesMatch (*batch[0].info, *e.info),
                                       e.info->m_blockLength == batch[0].info->m_blockLength);
                        VEnvSHADSRAudio::ProcessVoiceLanes (batch.data(), static_cast<int> (batch.size()));
                    }

                    for (int p = 0; p < test.pads; ++p)
                    {
                        SCOPED_TRACE (testing::Message() << "pad " << p);
                        Pad& pa = *a[static_cast<size_t> (p)];
                        Pad& pb = *b[static_cast<size_t> (p)];
                        ASSERT_EQ (bitsOf (pb.out(), Pad::kMaxBlock * 4), bitsOf (pa.out(), Pad::kMaxBlock * 4));
                        for (int o = 0; o < 3; ++o)
                            ASSERT_EQ (bitsOf (pb.node->ControlOutValues (o), 4), bitsOf (pa.node->ControlOutValues (o), 4))
                                << "output " << o;
                        for (int v = 0; v < 4; ++v)
                            ASSERT_EQ (recordBytes (pb.voice (v)), recordBytes (pa.voice (v))) << "voice " << v;
                        EXPECT_FALSE (pb.voice (0).run.pending);
                        stagesSeen.insert (pb.voice (0).stage);
                        modesSeen.insert ((pb.voice (0).run.repeat ? 2 : 0) + (pb.voice (0).run.linear ? 1 : 0));
                    }
                }
        }
        // Every stage and every mode was reached.
        EXPECT_EQ (stagesSeen.size(), 3u) << "level " << entry.level;
        EXPECT_EQ (modesSeen.size(), 4u) << "level " << entry.level;
    }
}

TEST_F (EnvelopeVoiceLanes, ContextsMatchWhenTheirBlocksHaveTheSameLength)
{
    SongInfo a;
    kavi::test::PrepareBlockContext (a, 4, 64, 32);
    struct Change
    {
        const char* what;
        void (*apply) (SongInfo&);
        bool matches;
    };
    // Each lane converts with its own pad's rate, tempo and voices.
    const Change changes[] = {
        { "nothing", [] (SongInfo&) {}, true },
        { "sample rate", [] (SongInfo& s) { s.SetSampleRate (44100.0f); }, true },
        { "tempo", [] (SongInfo& s) { s.m_secondsPerQuarterNote = 0.3f; }, true },
        { "cell continues", [] (SongInfo& s) { s.m_cellContinues = true; }, true },
        { "voices", [] (SongInfo& s) { s.m_voicesToProcess = 1; }, true },
        { "block length", [] (SongInfo& s) { s.SetBlockLength (31, false); }, false },
        { "empty block", [] (SongInfo& s) { s.SetBlockLength (0, false); }, false },
        // Both loops run the block as far as the ports hold it.
        { "beyond the maximum", [] (SongInfo& s) { s.SetBlockLengthMax (32); s.SetBlockLength (40, false); }, true },
    };
    for (const Change& change : changes)
    {
        SongInfo c;
        kavi::test::PrepareBlockContext (c, 4, 64, 32);
        change.apply (c);
        EXPECT_EQ (VEnvSHADSRAudio::VoiceLanesMatch (a, c), change.matches) << change.what;
        EXPECT_EQ (VEnvSHADSRAudio::VoiceLanesMatch (c, a), change.matches) << change.what;
    }
}

TEST_F (EnvelopeVoiceLanes, WholeBlocksAndEntriesWithNothingDeferredAreLeftAsTheyAre)
{
    for (const auto& entry : kLevels)
    {
        if (! levelAvailable (entry.level))
            continue;
        SCOPED_TRACE (testing::Message() << "level " << entry.level);
        Pad a (0), b (0);
        for (Pad* pad : { &a, &b })
        {
            for (int c = 0; c < 11; ++c)
                for (int v = 0; v < 4; ++v)
                    pad->offsets[static_cast<size_t> (c)][v] = c == kSHADSRGate ? 1.0f : (c <= kSHADSRRel ? -7.0f : 0.5f);
            pad->ctx.info.m_voicesToProcess = 4;
        }
        EngineFloatMode rounding;
        // More than one voice: the whole block runs, nothing waits.
        entry.alone (a.node, &a.ctx.info);
        EXPECT_FALSE (entry.defer (b.node, &b.ctx.info));
        ASSERT_EQ (bitsOf (b.out(), Pad::kMaxBlock * 4), bitsOf (a.out(), Pad::kMaxBlock * 4));
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_EQ (recordBytes (b.voice (v)), recordBytes (a.voice (v))) << "voice " << v;
            EXPECT_NE (a.out()[4 * 8 + v], 0.0f) << "voice " << v;
        }

        // A batch of such a pad, of a node twice or of missing nodes runs
        // each deferred loop once and leaves the rest be.
        const auto before = bitsOf (b.out(), Pad::kMaxBlock * 4);
        const auto record = recordBytes (b.voice (0));
        a.ctx.info.m_voicesToProcess = 1;
        ASSERT_TRUE (entry.defer (a.node, &a.ctx.info));
        std::fill (a.out(), a.out() + Pad::kMaxBlock * 4, 0.0f);
        const VoiceLaneBatch::Entry entries[] = { { b.node, &b.ctx.info }, { a.node, &a.ctx.info }, { nullptr, &a.ctx.info },
                                                  { a.node, &a.ctx.info } };
        VEnvSHADSRAudio::ProcessVoiceLanes (entries, 4);
        VEnvSHADSRAudio::ProcessDeferredAlone (entries[0]);
        VEnvSHADSRAudio::ProcessDeferredAlone (entries[2]);
        EXPECT_EQ (bitsOf (b.out(), Pad::kMaxBlock * 4), before);
        EXPECT_EQ (recordBytes (b.voice (0)), record);
        // The node named twice stepped once: its second block goes on from
        // where the one-voice block alone would be after one block.
        Pad c (0);
        for (int ch = 0; ch < 11; ++ch)
            for (int v = 0; v < 4; ++v)
                c.offsets[static_cast<size_t> (ch)][v] = a.offsets[static_cast<size_t> (ch)][v];
        c.ctx.info.m_voicesToProcess = 4;
        entry.alone (c.node, &c.ctx.info);
        c.ctx.info.m_voicesToProcess = 1;
        entry.alone (c.node, &c.ctx.info);
        EXPECT_EQ (recordBytes (a.voice (0)), recordBytes (c.voice (0)));
        for (int n = 0; n < 32; ++n)
            ASSERT_EQ (a.out()[n * 4], c.out()[n * 4]) << "sample " << n;
    }
}

TEST_F (EnvelopeVoiceLanes, EmptyBlocksLeaveTheStateAsItIs)
{
    // A gain that a repeating envelope faded, then repeat switched off with
    // the gate shut: the loop sets the gain to 1 at its first sample, so a
    // block without samples keeps it.
    for (const auto& entry : kLevels)
    {
        if (! levelAvailable (entry.level))
            continue;
        SCOPED_TRACE (testing::Message() << "level " << entry.level);
        std::vector<std::unique_ptr<Pad>> a, b;
        for (int p = 0; p < 3; ++p)
        {
            a.push_back (std::make_unique<Pad> (p));
            b.push_back (std::make_unique<Pad> (p));
        }
        std::vector<VoiceLaneBatch::Entry> batch;
        EngineFloatMode rounding;
        for (int p = 0; p < 3; ++p)
            for (Pad* pad : { a[static_cast<size_t> (p)].get(), b[static_cast<size_t> (p)].get() })
            {
                pad->set (kSHADSRDec, -6.0f);
                pad->voice (0).gain = 0.25f + 0.125f * static_cast<float> (p);
                pad->voice (0).stage = p % 3;
                pad->ctx.info.SetBlockLength (0, false);
                if (pad == a[static_cast<size_t> (p)].get())
                    entry.alone (pad->node, &pad->ctx.info);
                else
                {
                    ASSERT_TRUE (entry.defer (pad->node, &pad->ctx.info));
                    batch.push_back ({ pad->node, &pad->ctx.info });
                }
            }
        VEnvSHADSRAudio::ProcessVoiceLanes (batch.data(), static_cast<int> (batch.size()));
        for (int p = 0; p < 3; ++p)
        {
            EXPECT_EQ (recordBytes (b[static_cast<size_t> (p)]->voice (0)), recordBytes (a[static_cast<size_t> (p)]->voice (0)))
                << "pad " << p;
            EXPECT_EQ (a[static_cast<size_t> (p)]->voice (0).gain, 0.25f + 0.125f * static_cast<float> (p));
        }
    }
}
