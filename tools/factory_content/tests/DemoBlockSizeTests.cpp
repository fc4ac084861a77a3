// The demo groove through the whole chain, with a playing host transport, as
// the render host plays it: what comes out does not depend on the host's
// block sizes.

#include "tools/factory_content/tests/ContentFixture.h"
#include "tools/render_host/RenderHost.h"

#include <cmath>
#include <random>

using namespace kavi;

namespace
{
using Render = std::vector<float>; // interleaved left, right

Render renderDemo (OstrelPluginProcessor& processor, double rate, int blockSize, bool variable)
{
    render::PlayingTransport transport (rate, 120.0);
    processor.setPlayHead (&transport);
    processor.reset();
    processor.setRateAndBufferSizeDetails (rate, 4096);
    processor.prepareToPlay (rate, 4096);

    const auto sequence = render::makeDemoPattern (2, 120.0);
    const int total = (int) std::lround ((sequence.getEndTime() + 1.0) * rate);
    Render out ((size_t) total * 2);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    juce::Random random (20261216);
    int next = 0;
    for (int start = 0; start < total;)
    {
        const int n = std::min (total - start, variable ? 1 + random.nextInt (blockSize) : blockSize);
        midi.clear();
        for (; next < sequence.getNumEvents(); ++next)
        {
            const auto& message = sequence.getEventPointer (next)->message;
            const auto when = (int) std::llround (message.getTimeStamp() * rate);
            if (when >= start + n)
                break;
            midi.addEvent (message, std::max (0, when - start));
        }
        transport.setPosition (start);
        factory::fixture::processBlockInto (processor, buffer, midi, start, n, out);
        start += n;
    }
    processor.setPlayHead (nullptr);
    return out;
}

double differenceDb (const Render& test, const Render& reference)
{
    double e = 0.0, d = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        e += (double) reference[i] * reference[i];
        const double x = (double) test[i] - reference[i];
        d += x * x;
    }
    return 10.0 * std::log10 (std::max (d, 1e-30) / std::max (e, 1e-30));
}
} // namespace

TEST (WholeChainRender, TheDemoGrooveWithAPlayingTransportSoundsTheSameAtEveryBlockSize)
{
    ASSERT_TRUE (factory::fixture::installOnce().ok()) << factory::fixture::installOnce().errors.joinIntoString ("\n");

    const double rate = 48000.0;
    OstrelPluginProcessor processor;
    ASSERT_TRUE (factory::fixture::waitUntilStarted (processor));
    kavi::test::pumpFor (200);
    ASSERT_EQ (factory::fixture::racksOf (processor).size(), 4u);

    // Every render starts again from the transport's start: the position
    // jumps back, as when a host bounces a second time. The first bounce of
    // the new instance sounds as the later ones: its effects start on their
    // settings, not fading or gliding in (only the filter's oversampler and
    // the like keep a trace far below hearing).
    const auto first = renderDemo (processor, rate, 512, false);
    const auto reference = renderDemo (processor, rate, 512, false);
    double level = 0.0;
    for (float x : reference)
        level += (double) x * x;
    ASSERT_GT (level, 1.0) << "the demo is silent";

    // Bounced again in the same blocks, the demo sounds as before (the
    // filter's oversampler keeps a trace far below hearing).
    EXPECT_LT (differenceDb (renderDemo (processor, rate, 512, false), reference), -100.0) << "a third bounce differs";
    EXPECT_LT (differenceDb (first, reference), -100.0) << "the new instance's first bounce differs";

    for (const auto& [size, variable] : std::vector<std::pair<int, bool>> {
             { 16, false }, { 64, false }, { 4096, false }, { 512, true }, { 4096, true } })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (size) + (variable ? ", variable" : ""));
        EXPECT_LT (differenceDb (renderDemo (processor, rate, size, variable), reference), -60.0);
    }

    // Blocks of 1 and 100 begin on the demo's note-offs (every 3000
    // samples), and a note-off moves two samples earlier but never before its
    // block's start, so there the pads' releases begin up to two samples
    // late (the kick's tail most of all; a hat's through the racks' dynamics).
    // Measured -61 dB; without the note-off's move, -73 dB and -83 dB.
    for (const int size : { 1, 100 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (size));
        EXPECT_LT (differenceDb (renderDemo (processor, rate, size, false), reference), -55.0);
    }
}
