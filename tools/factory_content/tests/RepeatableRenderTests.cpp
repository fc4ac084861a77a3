// The whole chain (the engine on the factory default kit, its inserts, the
// four start-up racks, the volume stage), rendered offline from fresh
// instances as a host bounces: two renders of the same notes at the same
// blocks are identical, and a render that starts at once, without leaving the
// instance any time to start up, sounds as one after a settled start.

#include "tools/factory_content/tests/ContentFixture.h"

#include <atomic>
#include <cmath>
#include <map>
#include <random>
#include <thread>

using namespace kavi;

namespace
{
constexpr double sampleRate = 48000.0;

struct Passage
{
    const char* name;
    std::vector<int> pitches; ///< one note per sixteenth at 120 bpm
    double seconds;           ///< the render's length
};

const Passage oneKick { "one kick", { 36 }, 0.6 };
const Passage sixteenPads { "sixteen pads",
                            { 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51 },
                            2.8 };

/** A fixed block size, or (size 0) random sizes of 1 to 512 from a seed. */
struct BlockPattern
{
    int size;
    unsigned seed;

    std::string describe() const
    {
        return size > 0 ? "block " + std::to_string (size) : "variable blocks, seed " + std::to_string (seed);
    }
};

constexpr int largestBlock = 512;

using Render = std::vector<float>; // interleaved left, right

/** A fresh instance; `settle` lets it finish its start-up on the message
    thread first, as a host that has shown it for a while. */
struct Instance
{
    Instance (bool settle, bool beatRepeatActive)
    {
        if (settle)
        {
            started = factory::fixture::waitUntilStarted (processor);
            kavi::test::pumpFor (800);
        }
        if (beatRepeatActive)
            started = started && switchBeatRepeatOn();
    }

    /** The beat-repeat rack's effect engages: it then loops on the tempo grid. */
    bool switchBeatRepeatOn()
    {
        if (! factory::fixture::waitUntilStarted (processor))
            return false;
        for (auto* rack : factory::fixture::racksOf (processor))
            for (auto& [slot, node] : rack->getModel().getChain().getSlots())
                if (slot->getEffect().getName() == "kaviBeatRepeat")
                    for (auto* parameter : slot->getEffect().getModProcessorParameters().getParameters())
                        if (parameter->paramID == "active")
                        {
                            parameter->setValueNotifyingHost (1.0f);
                            return true;
                        }
        return false;
    }

    /** Renders offline on a thread of its own while this (the message) thread
        runs the message loop. */
    Render render (const Passage& passage, const BlockPattern& pattern)
    {
        processor.setNonRealtime (true);
        processor.setRateAndBufferSizeDetails (sampleRate, largestBlock);
        processor.prepareToPlay (sampleRate, largestBlock);

        const auto sixteenth = (int) std::lround (sampleRate * 0.125);
        const int total = (int) std::lround (passage.seconds * sampleRate);
        Render out ((size_t) total * 2);
        std::atomic<bool> done { false };
        std::thread audio ([&] {
            std::mt19937 random (pattern.seed);
            juce::AudioBuffer<float> buffer (2, largestBlock);
            juce::MidiBuffer midi;
            for (int start = 0; start < total;)
            {
                const int n = std::min (total - start, pattern.size > 0 ? pattern.size
                                                                         : std::uniform_int_distribution<int> (1, largestBlock) (random));
                midi.clear();
                for (size_t k = 0; k < passage.pitches.size(); ++k)
                {
                    // Each note starts a little after its sixteenth, off the block grid.
                    const int on = (int) k * sixteenth + 37, off = on + sixteenth / 2;
                    if (on >= start && on < start + n)
                        midi.addEvent (juce::MidiMessage::noteOn (1, passage.pitches[k], (juce::uint8) 100), on - start);
                    if (off >= start && off < start + n)
                        midi.addEvent (juce::MidiMessage::noteOff (1, passage.pitches[k]), off - start);
                }
                factory::fixture::processBlockInto (processor, buffer, midi, start, n, out);
                start += n;
            }
            done = true;
        });
        kavi::test::pumpUntil ([&] { return done.load(); }, 120000);
        audio.join();
        return out;
    }

    OstrelPluginProcessor processor;
    bool started = true;
};

double energy (const Render& r)
{
    double sum = 0.0;
    for (float x : r)
        sum += (double) x * x;
    return sum;
}

/** Where two renders first part, and by how much they differ at most, or empty. */
std::string differences (const Render& a, const Render& b)
{
    if (a.size() != b.size())
        return "lengths differ";
    size_t first = a.size();
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
        {
            first = std::min (first, i);
            largest = std::max (largest, std::abs (a[i] - b[i]));
        }
    if (first == a.size())
        return {};
    return "first at " + std::to_string ((double) (first / 2) * 1000.0 / sampleRate) + " ms, largest "
           + std::to_string (20.0 * std::log10 ((double) largest)) + " dBFS";
}
} // namespace

TEST (RepeatableRender, TwoRendersOfTheSameNotesAtTheSameBlocksAreIdentical)
{
    ASSERT_TRUE (factory::fixture::installOnce().ok()) << factory::fixture::installOnce().errors.joinIntoString ("\n");

    std::map<std::string, Render> withoutBeatRepeat;
    for (const bool beatRepeat : { false, true })
        for (const auto* passage : { &oneKick, &sixteenPads })
            for (const auto& pattern : { BlockPattern { 32, 0 }, BlockPattern { 512, 0 }, BlockPattern { 0, 7 } })
            {
                const auto key = std::string (passage->name) + pattern.describe();
                SCOPED_TRACE (std::string (passage->name) + ", " + pattern.describe()
                              + (beatRepeat ? ", beat repeat on" : ""));
                Render takes[2];
                for (auto& take : takes)
                {
                    Instance instance (true, beatRepeat);
                    ASSERT_TRUE (instance.started);
                    take = instance.render (*passage, pattern);
                }
                ASSERT_GT (energy (takes[0]), 1.0) << "the passage is silent";
                const auto parted = differences (takes[0], takes[1]);
                EXPECT_TRUE (parted.empty()) << "the two renders differ: " << parted;
                if (! beatRepeat)
                    withoutBeatRepeat[key] = takes[0];
                else
                    EXPECT_FALSE (differences (takes[0], withoutBeatRepeat[key]).empty()) << "the beat repeat did not engage";
            }
}

TEST (RepeatableRender, AnOfflineRenderWithoutSettlingSoundsAsASettledOne)
{
    ASSERT_TRUE (factory::fixture::installOnce().ok()) << factory::fixture::installOnce().errors.joinIntoString ("\n");

    for (const auto* passage : { &oneKick, &sixteenPads })
    {
        SCOPED_TRACE (passage->name);
        const BlockPattern pattern { 256, 0 };
        Instance settled (true, false);
        ASSERT_TRUE (settled.started);
        const auto expected = settled.render (*passage, pattern);
        ASSERT_GT (energy (expected), 1.0) << "the passage is silent";

        Instance immediate (false, false);
        const auto parted = differences (immediate.render (*passage, pattern), expected);
        EXPECT_TRUE (parted.empty()) << "the render without settling differs: " << parted;
    }
}
