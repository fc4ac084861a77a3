// A drum part as the drum synth runs it: the engine adaptor builds the graph
// by name through the root factories and drives it with host blocks and MIDI.

#include "dsp/engines/DSPRootOmbrelith.h"
#include "dsp/engines/OmbrelithTables.h"
#include "dsp/engines/tests/PartRenderSupport.h"
#include "dsp/framework/IDSPRoot.h"
#include "dsp/framework/SongInfo.h"
#include "dsp/framework/VDSPLibrary.h"
#include "dsp/voices/DSPRootFactory.h"
#include "dsp/voices/MathopsKernels.h"
#include "dsp/voices/VDSPAdaptor.h"
#include "foundation/VCPUInfo.h"
#include "foundation/VFoundationLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include <xmmintrin.h>

using namespace VDSP;

namespace
{
constexpr int kMaxBlock = 512;

/** The engine's floating-point mode around a host block. */
class EngineMode
{
public:
    EngineMode() : m_csr (_mm_getcsr()), m_round (std::fegetround())
    {
        std::fesetround (FE_DOWNWARD);
        _mm_setcsr (_mm_getcsr() | 0x8040u);
    }
    ~EngineMode()
    {
        _mm_setcsr (m_csr);
        std::fesetround (m_round);
    }

private:
    unsigned m_csr;
    int m_round;
};

VDSPEngineFlags drumFlags()
{
    VDSPEngineFlags flags;
    const bool values[7] = { false, true, false, false, true, true, false };
    for (int i = 0; i < 7; ++i)
        flags.m_flags[i] = values[i];
    flags.m_values[0] = flags.m_values[1] = 3;
    return flags;
}

/** One note-on as a host's event list for one block. */
struct NoteList
{
    VstMidiEvent event {};
    VstEvents* list = nullptr;
    std::vector<char> storage;

    NoteList (int offset, int key, int status = 0x90)
    {
        event.type = kVstMidiType;
        event.byteSize = sizeof (VstMidiEvent);
        event.deltaFrames = offset;
        event.midiData[0] = static_cast<char> (status);
        event.midiData[1] = static_cast<char> (key);
        event.midiData[2] = 100;
        storage.assign (sizeof (VstEvents) + 2 * sizeof (VstEvent*), 0);
        list = reinterpret_cast<VstEvents*> (storage.data());
        list->numEvents = 1;
        list->events[0] = reinterpret_cast<VstEvent*> (&event);
    }
};

/** A drum part: an engine adaptor over the "Ombrelith" graph. */
struct Part
{
    /** cell: the control grid's cell, the engine block length (the drum
        synth runs cells of 32 samples). */
    explicit Part (int maxVoices, int cell = kMaxBlock)
    {
        VDSPEngineFlags flags = drumFlags();
        adaptor = std::make_unique<VDSPAdaptor> (kOmbrelithEngine, nullptr, flags, maxVoices, 1, 1, cell, cell,
                                                 96000.0f, 48000.0f, 0, 2, true);
        if (root() == nullptr)
            return;
        adaptor->SetOutputGain (1.0f);
        // As the drum synth sets a part up: one voice per note, all voices.
        adaptor->SetUnisonCount (1);
        adaptor->SetVoiceCount (maxVoices);
        // A sustained, open voice: wave oscillator into an open filter.
        set ("MixWaveLevel", "0.0 dB");
        set ("MixSamLevel", "-oo dB");
        set ("AmpS", "100 %");
        set ("AmpA", "2.50 ms");
        set ("Amp", "0.0 dB");
        set ("Level", "0.0 dB");
        set ("Cutoff", "+72.00 st");
    }

    IDSPRoot* root() const { return adaptor->GetRoot(); }

    void set (const char* name, const char* text)
    {
        const int i = root()->GetParameterIndexForName (name);
        ASSERT_GE (i, 0) << name;
        adaptor->SetParameterValue01 (i, root()->GetControlInPort (i)->ConvertFromText01 (text));
    }

    /** Renders total samples in host blocks of the given sizes (repeated),
        with one note-on at sample `onset` of the whole run and the sub-blocks
        also cut at the samples `cuts` (ascending) of the whole run, as other
        parts' events cut them; returns the sum of both channels. */
    std::vector<float> render (int total, const std::vector<int>& blocks, int onset, const std::vector<int>& cuts = {})
    {
        std::vector<float> left (static_cast<size_t> (total)), right (static_cast<size_t> (total));
        EngineMode mode;
        size_t next = 0;
        std::vector<int> blockCuts;
        for (int from = 0; from < total;)
        {
            const int n = std::min (blocks[next++ % blocks.size()], total - from);
            float* outs[2] = { left.data() + from, right.data() + from };
            blockCuts.clear();
            for (int c : cuts)
                if (c >= from && c < from + n)
                    blockCuts.push_back (c - from);
            const int* shared = blockCuts.empty() ? nullptr : blockCuts.data();
            const int count = static_cast<int> (blockCuts.size());
            if (onset >= from && onset < from + n)
            {
                NoteList note (onset - from, 60);
                adaptor->StoreEvents (note.list);
                adaptor->Process (nullptr, outs, n, true, nullptr, false, shared, count);
            }
            else
                adaptor->Process (nullptr, outs, n, true, nullptr, false, shared, count);
            from += n;
        }
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = std::fabs (left[i]) + std::fabs (right[i]);
        return left;
    }

    std::unique_ptr<VDSPAdaptor> adaptor;
};

class OmbrelithPart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VFoundation::InitializeLibrary();
        ConvertHelpers::InitializeClass();
        VDSP::InitializeLibrary();
        ASSERT_TRUE (RegisterOmbrelithEngine());
        DSPRootFactory::Install();
    }

    void TearDown() override
    {
        VFoundation::VCPUInfo::SetSIMDSupportOverride (0);
        VDSP::UninitializeLibrary();
        ConvertHelpers::UninitializeClass();
        while (VFoundation::LibraryInitCount() > 0)
            VFoundation::UninitializeLibrary (true, true, true);
    }
};
} // namespace

// The graph's rows hold four voices: a part asked for more (a setting of up to
// seven takes the SSE4.1 root, above seven the probed level's) plays four, and
// plays them.
TEST_F (OmbrelithPart, MoreVoicesThanTheRowsHoldAreClampedToFour)
{
    EXPECT_EQ (DSPRootFactory::EngineVoiceLimit (kOmbrelithEngine), Ombrelith::kStride);
    for (int maxVoices : { 4, 5, 7, 8, 16, 32 })
    {
        Part part (maxVoices);
        ASSERT_NE (part.root(), nullptr) << maxVoices;
        EXPECT_EQ (part.root()->GetSongInfo()->m_maxVoices, 4) << maxVoices;
        part.adaptor->SetVoiceCount (maxVoices);
        EXPECT_EQ (part.root()->GetSongInfo()->m_voiceCount, 4) << maxVoices;
        const std::vector<float> out = part.render (2048, { 256 }, 100);
        EXPECT_GT (*std::max_element (out.begin(), out.end()), 1e-3f) << maxVoices << " voices";
    }
}

// A note at sample k of a host block starts at k, whatever the host's block
// sizes: nothing sounds before it, and sound begins at k itself (the
// envelope's first attack step; the filter starts at its mode's weights).
// Every level this processor runs is driven through the root factories (a
// part above seven voices takes the probed level). The output stays finite
// and bounded.
TEST_F (OmbrelithPart, NotesStartAtTheirSampleInEveryBlockLayout)
{
    const std::vector<std::vector<int>> layouts = { { 1 }, { 7 }, { 64 }, { 512 }, { 13, 200, 1, 64, 333, 7, 90, 512 } };
    for (int level = 1; level <= 4; ++level)
    {
        if (! VDSP::ProcessorRunsMathopsLevel (level))
            continue;
        VFoundation::VCPUInfo::SetSIMDSupportOverride (level);
        for (const auto& blocks : layouts)
            for (int onset : { 0, 1001, 1534 })
            {
                SCOPED_TRACE (::testing::Message() << "level " << level << ", first block " << blocks[0] << ", onset " << onset);
                Part part (level == 2 ? 4 : 8);
                ASSERT_NE (part.root(), nullptr);
                const std::vector<float> out = part.render (4096, blocks, onset);
                int first = -1;
                float peak = 0.0f;
                for (int i = 0; i < static_cast<int> (out.size()); ++i)
                {
                    ASSERT_TRUE (std::isfinite (out[static_cast<size_t> (i)])) << "sample " << i;
                    peak = std::max (peak, out[static_cast<size_t> (i)]);
                    if (first < 0 && out[static_cast<size_t> (i)] != 0.0f)
                        first = i;
                }
                EXPECT_EQ (first, onset);
                EXPECT_GT (peak, 1e-3f);
                EXPECT_LT (peak, 8.0f);
            }
    }
}

// A hit plays at the level it is given from its first sample: the amplifier
// does not glide from the level of the voice's previous hit, which would
// carry a loud hit's level into a soft one that follows.
TEST_F (OmbrelithPart, AHitStartsAtItsOwnLevelNotThePreviousHits)
{
    for (int level = 1; level <= 4; ++level)
    {
        if (! VDSP::ProcessorRunsMathopsLevel (level))
            continue;
        VFoundation::VCPUInfo::SetSIMDSupportOverride (level);
        SCOPED_TRACE (::testing::Message() << "level " << level);
        Part part (level == 2 ? 4 : 8);
        ASSERT_NE (part.root(), nullptr);
        part.adaptor->SetVoiceCount (1);
        part.set ("AmpS", "0 %");
        part.set ("AmpA", "0.05 ms");
        part.set ("AmpD", "200 ms");
        // A hit held for one block and let ring: the RMS of its first 10 ms
        // (the voice's wave is noisy, so its peak and RMS vary from hit to hit).
        const auto hit = [&] (const char* levelText) {
            part.set ("Level", levelText);
            EngineMode mode;
            std::vector<float> left (512), right (512);
            float* outs[2] = { left.data(), right.data() };
            double energy = 0.0;
            for (int block = 0; block < 200; ++block)
            {
                NoteList note (0, 60, block == 0 ? 0x90 : 0x80); // lives until the block is processed
                if (block < 2)
                    part.adaptor->StoreEvents (note.list);
                part.adaptor->Process (nullptr, outs, 512, true, nullptr, false);
                if (block == 0)
                    for (size_t i = 0; i < left.size(); ++i)
                        energy += (double) left[i] * left[i] + (double) right[i] * right[i];
            }
            return (float) std::sqrt (energy / 1024.0);
        };
        hit ("0.0 dB"); // the voice's first hit also brings its mixer up
        const float loud = hit ("0.0 dB");
        const float soft = hit ("-30.0 dB");
        const float loudAgain = hit ("0.0 dB");
        ASSERT_GT (loud, 1e-3f);
        EXPECT_NEAR (20.0f * std::log10 (soft / loud), -30.0f, 1.0f);
        EXPECT_NEAR (loudAgain / loud, 1.0f, 0.1f);
    }
}

// Parts that play together share one grid of sub-blocks: each also ends its
// sub-blocks where the others' events fall and carries its cells on through
// those cuts, as across a host block's end. On the drum synth's grid (cells of
// 32 samples) a part sounds the same on the shared grid as on its own, within
// the closest bound between processor levels (1e-6 of the peak), in every
// block layout, for cuts before, at and after its own note, on the clock's
// ticks and at the blocks' edges.
TEST_F (OmbrelithPart, ASharedGridOfSubBlocksKeepsThePartsSound)
{
    const std::vector<std::vector<int>> layouts = { { 512 }, { 64 }, { 7 }, { 13, 200, 1, 64, 333, 7, 90, 512 } };
    const int onset = 1001;
    std::vector<int> cuts;
    // Fifteen other parts' events over the note's first 50 ms, on no grid of
    // their own, and cuts at the part's note, on clock ticks (every 250
    // samples at 48 kHz and 120 quarters a minute) and at the blocks' edges.
    for (int k = 1; k < 16; ++k)
        cuts.push_back (onset - 200 + 173 * k + 11 * (k % 3));
    for (int c : { 0, 250, 500, onset - 1, onset, onset + 1, onset + 31, 1536, 2047, 2048, 2049, 3000, 4095 })
        cuts.push_back (c);
    std::sort (cuts.begin(), cuts.end());
    cuts.erase (std::unique (cuts.begin(), cuts.end()), cuts.end());

    for (int level = 1; level <= 4; ++level)
    {
        if (! VDSP::ProcessorRunsMathopsLevel (level))
            continue;
        VFoundation::VCPUInfo::SetSIMDSupportOverride (level);
        for (const bool decaying : { false, true })
            for (const auto& blocks : layouts)
            {
                SCOPED_TRACE (::testing::Message() << "level " << level << ", first block " << blocks[0]
                                                   << (decaying ? ", decaying hit" : ", held note"));
                // The render, and the voice's level (which moves once per
                // cell and decides when the voice is let go) at its end.
                float level[2] = {};
                const auto play = [&] (const std::vector<int>& with, float& levelAtEnd) {
                    Part part (4, 32);
                    EXPECT_NE (part.root(), nullptr);
                    if (part.root() == nullptr)
                        return std::vector<float>();
                    if (decaying)
                    {
                        part.set ("AmpS", "0 %");
                        part.set ("AmpD", "40 ms");
                        part.set ("Cutoff", "+24.00 st");
                    }
                    std::vector<float> out = part.render (4096, blocks, onset, with);
                    levelAtEnd = part.root()->GetSongInfo()->m_voiceLevels[0];
                    return out;
                };
                const std::vector<float> own = play ({}, level[0]);
                const std::vector<float> shared = play (cuts, level[1]);
                ASSERT_EQ (own.size(), shared.size());
                EXPECT_GT (level[0], 0.0f);
                EXPECT_EQ (level[1], level[0]);
                float peak = 0.0f, worst = 0.0f;
                for (size_t i = 0; i < own.size(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (shared[i])) << "sample " << i;
                    peak = std::max (peak, own[i]);
                    worst = std::max (worst, std::fabs (shared[i] - own[i]));
                }
                EXPECT_GT (peak, 1e-3f);
                EXPECT_LE (worst, 1e-6f * std::max (1.0f, peak)) << "peak " << peak;
            }
    }
}

// A part that sleeps while it is quiet plays its next hit the same in every
// layout of host blocks, and when its last note-off came a sample later: it
// falls asleep where a cell of the grid begins, and a voice that did not run
// meanwhile catches its noise generators (and the filter of the oscillator's
// noise, which the FM integrates into the wave's phase) up to the stream.
// The oscillator's noise and the mixer's noise each alone, both hits on one
// voice; the second hit is compared.
TEST_F (OmbrelithPart, ASleepingPartsNextNoiseHitSoundsTheSameInEveryBlockLayout)
{
    struct Source
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> settings;
    };
    const std::vector<Source> sources = {
        { "mixer noise", { { "MixWaveLevel", "-oo dB" }, { "MixNoiseLevel", "0.0 dB" } } },
        { "oscillator noise",
          { { "WaveShape", "Sin" }, { "FmShape", "Noise" }, { "FmDepth", "100 %" }, { "MixNoiseLevel", "-oo dB" } } },
    };
    const int second = 48000, total = second + 4800;
    for (const Source& source : sources)
    {
        const auto play = [&] (int firstOff, const std::vector<int>& blocks) {
            Part part (4);
            part.adaptor->SetVoiceCount (1);
            for (const auto& [name, text] : source.settings)
                part.set (name, text);
            part.set ("AmpS", "0 %");
            part.set ("AmpD", "60 ms");
            part.set ("AmpR", "40 ms");
            const std::vector<kavi::test::PartNote> notes = { { 0, 60, true }, { firstOff, 60, false }, { second, 60, true } };
            auto out = kavi::test::RenderPart (*part.adaptor, total, blocks, notes, true);
            return std::vector<float> (out.begin() + 2 * second, out.end());
        };
        const auto reference = play (2000, { 512 });
        double energy = 0.0;
        for (float x : reference)
            energy += (double) x * x;
        ASSERT_GT (energy, 1e-3) << source.name;
        for (const auto& [firstOff, blocks] : std::vector<std::pair<int, std::vector<int>>> {
                 { 2001, { 512 } }, { 2000, { 1 } }, { 2000, { 13 } }, { 2000, { 13, 200, 1, 64 } } })
        {
            const auto other = play (firstOff, blocks);
            double difference = 0.0;
            for (size_t i = 0; i < other.size(); ++i)
                difference += ((double) other[i] - reference[i]) * ((double) other[i] - reference[i]);
            EXPECT_LT (10.0 * std::log10 (std::max (difference, 1e-30) / energy), -90.0)
                << source.name << ", first note-off at " << firstOff << ", blocks of " << blocks[0];
        }
    }
}
