// The whole chain (engine, its inserts, the effect racks, the volume stage)
// on the factory default kit sounds the same at every host block size, and
// every render of the same notes is identical.

#include "tools/factory_content/tests/ContentFixture.h"

#include <cmath>
#include <random>

using namespace kavi;
using namespace kavi::factory;

namespace
{
struct Note
{
    double seconds;
    int pitch;
};

struct Passage
{
    const char* name;
    std::vector<Note> notes;
    double holdSeconds; ///< each note's length
    double seconds;     ///< the render's length
    /** The largest difference energy against block 32 over each note's first
        200 ms, in dB of the note's own energy. */
    double differenceBound;
};

/** One kick, and a passage over all sixteen pads (one after another, 60 ms
    apart, each on its own place in the control grid). */
const std::vector<Passage>& passages()
{
    static const std::vector<Passage> list = [] {
        std::vector<Passage> l { { "one kick", { { 0.1, 36 } }, 0.1, 0.32, -60.0 } };
        Passage pads { "sixteen pads", {}, 0.05, 1.25, -60.0 };
        for (int k = 0; k < 16; ++k)
            pads.notes.push_back ({ 0.1 + 0.06 * k + 0.0007 * k, 36 + k });
        l.push_back (pads);
        return l;
    }();
    return list;
}

/** Block sizes of a render: a fixed size, or (size 0) random sizes of 1 to
    1024 from a seed. */
struct BlockPattern
{
    int size;
    unsigned seed;

    std::string describe() const
    {
        return size > 0 ? "block " + std::to_string (size) : "variable blocks, seed " + std::to_string (seed);
    }
};

const std::vector<BlockPattern>& patterns()
{
    static const std::vector<BlockPattern> list = {
        { 1, 0 },   { 2, 0 },   { 7, 0 },    { 16, 0 },   { 31, 0 },   { 32, 0 }, { 33, 0 }, { 48, 0 }, { 64, 0 },
        { 100, 0 }, { 256, 0 }, { 512, 0 },  { 1000, 0 }, { 1024, 0 }, { 4096, 0 }, { 0, 1 }, { 0, 2 },
    };
    return list;
}

using Render = std::vector<float>; // interleaved left, right

/** Renders a passage from a freshly reset instance, as a host does for a bounce. */
Render render (OstrelPluginProcessor& processor, double rate, const Passage& passage, const BlockPattern& pattern)
{
    processor.reset();
    processor.prepareToPlay (rate, 4096);

    const int total = (int) std::lround (passage.seconds * rate);
    struct Event
    {
        int sample;
        juce::MidiMessage message;
    };
    std::vector<Event> events;
    for (const auto& note : passage.notes)
    {
        const int on = (int) std::lround (note.seconds * rate);
        events.push_back ({ on, juce::MidiMessage::noteOn (1, note.pitch, (juce::uint8) 100) });
        events.push_back ({ on + (int) std::lround (passage.holdSeconds * rate), juce::MidiMessage::noteOff (1, note.pitch) });
    }
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.sample < b.sample; });

    std::mt19937 random (pattern.seed);
    Render out ((size_t) total * 2);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    size_t next = 0;
    for (int start = 0; start < total;)
    {
        const int n = std::min (total - start,
                                pattern.size > 0 ? pattern.size : std::uniform_int_distribution<int> (1, 1024) (random));
        midi.clear();
        for (; next < events.size() && events[next].sample < start + n; ++next)
            midi.addEvent (events[next].message, events[next].sample - start);
        factory::fixture::processBlockInto (processor, buffer, midi, start, n, out);
        start += n;
    }
    return out;
}

double energy (const Render& r, int from, int to, const Render* minus = nullptr)
{
    double sum = 0.0;
    for (int i = from * 2; i < to * 2 && i < (int) r.size(); ++i)
    {
        const double x = (double) r[(size_t) i] - (minus != nullptr ? (double) (*minus)[(size_t) i] : 0.0);
        sum += x * x;
    }
    return sum;
}

/** Sample positions (interpolated) where the mid signal crosses zero upwards. */
std::vector<double> upwardCrossings (const Render& r, int from, int to)
{
    std::vector<double> at;
    auto mid = [&] (int i) { return 0.5 * ((double) r[(size_t) i * 2] + (double) r[(size_t) i * 2 + 1]); };
    for (int i = from + 1; i < to; ++i)
    {
        const double a = mid (i - 1), b = mid (i);
        if (a < 0.0 && b >= 0.0)
            at.push_back ((double) (i - 1) + a / (a - b));
    }
    return at;
}

/** What differs between a render and the block-32 reference, or empty. */
std::string compare (const Render& test, const Render& reference, double rate, const Passage& passage, double bound)
{
    const int window = (int) std::lround (0.2 * rate);
    const int total = (int) (reference.size() / 2);
    std::string problems;
    auto add = [&] (const std::string& text) {
        if (problems.size() < 2000)
            problems += "\n  " + text;
    };

    for (const auto& note : passage.notes)
    {
        const int from = (int) std::lround (note.seconds * rate), to = std::min (total, from + window);
        const std::string at = "note " + std::to_string (note.pitch) + ": ";

        const double e = energy (reference, from, to);
        const double d = energy (test, from, to, &reference);
        const double db = 10.0 * std::log10 (std::max (d, 1e-30) / std::max (e, 1e-30));
        if (e <= 0.0 || db > bound)
            add (at + "difference energy " + std::to_string (db) + " dB");

        // 5 ms RMS within 0.5 dB wherever the reference is above -80 dBFS.
        const int step = (int) std::lround (0.005 * rate);
        for (int s = from; s + step <= to; s += step)
        {
            const double a = energy (test, s, s + step), b = energy (reference, s, s + step);
            if (b < step * 2 * 1e-8)
                continue;
            const double ratio = 10.0 * std::log10 (std::max (a, 1e-30) / b);
            if (std::abs (ratio) > 0.5)
            {
                add (at + "5 ms RMS at " + std::to_string ((s - from) * 1000.0 / rate) + " ms differs by " + std::to_string (ratio) + " dB");
                break;
            }
        }

        // The kick's periods, one by one.
        if (note.pitch == 36)
        {
            const auto a = upwardCrossings (test, from, to), b = upwardCrossings (reference, from, to);
            if (a.size() != b.size() || b.size() < 4)
                add (at + "zero crossings " + std::to_string (a.size()) + " against " + std::to_string (b.size()));
            else
                for (size_t k = 1; k < b.size(); ++k)
                {
                    const double pa = a[k] - a[k - 1], pb = b[k] - b[k - 1];
                    if (std::abs (pa - pb) > std::max (2.0, 0.01 * pb))
                    {
                        add (at + "period " + std::to_string (k) + " is " + std::to_string (pa) + " samples, not " + std::to_string (pb));
                        break;
                    }
                }
        }
    }
    return problems;
}
} // namespace

TEST (WholeChainRender, SoundsTheSameAtEveryBlockSizeAndEveryTime)
{
    ASSERT_TRUE (fixture::installOnce().ok()) << fixture::installOnce().errors.joinIntoString ("\n");

    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE ("rate " + std::to_string ((int) rate));
        OstrelPluginProcessor processor;
        ASSERT_TRUE (fixture::waitUntilStarted (processor));
        const auto racks = fixture::racksOf (processor);
        ASSERT_EQ (racks.size(), 4u);
        // The beat-repeat rack is switched off: its renders are not yet
        // repeatable from one render to the next.
        for (auto* rack : racks)
            if (fixture::effectsOf (*rack).contains ("kaviBeatRepeat"))
                rack->getBypassParameter()->setValueNotifyingHost (1.0f);
        kavi::test::pumpFor (200);

        for (const auto& passage : passages())
        {
            SCOPED_TRACE (passage.name);
            const BlockPattern reference { 32, 0 };
            render (processor, rate, passage, reference); // the switched-off rack's first block applies its switch
            const auto expected = render (processor, rate, passage, reference);
            ASSERT_GT (energy (expected, 0, (int) expected.size() / 2), 0.0) << "the passage is silent";

            for (const auto& pattern : patterns())
            {
                SCOPED_TRACE (pattern.describe());
                const auto first = render (processor, rate, passage, pattern);
                const auto second = pattern.size == 32 ? expected : render (processor, rate, passage, pattern);
                EXPECT_TRUE (first == second) << "two renders with the same settings differ";
                if (pattern.size != 32)
                {
                    // A note-off moves two samples earlier, but not before
                    // its host block's start: in blocks of 1 and 2 the
                    // releases begin up to two samples later than in blocks
                    // of 32 (measured down to -59.8 dB on the clap at 96 kHz).
                    const double bound = pattern.size == 1 || pattern.size == 2 ? std::max (passage.differenceBound, -55.0)
                                                                                : passage.differenceBound;
                    const auto problems = compare (first, expected, rate, passage, bound);
                    EXPECT_TRUE (problems.empty()) << "against block 32:" << problems;
                }
            }
        }
    }
}
