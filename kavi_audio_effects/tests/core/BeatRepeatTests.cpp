#include "kavi_audio_effects/beatRepeat/BeatRepeatProcessor.h"
#include "kavi_audio_effects/tests/core/EffectTestSupport.h"

#include <gtest/gtest.h>

namespace kavi::beatRepeat
{
namespace
{
using test::setPlain;

float signal (int i) { return (float) (i % 65536) / 65536.0f; }

struct BeatRepeatFixture : ::testing::Test
{
    BeatRepeatFixture()
    {
        effect.setPlayHead (&playHead);
        effect.prepareToPlay (48000.0, 512);
    }

    /** Renders the next numSamples of the test signal and appends the output. */
    void renderSignal (int numSamples)
    {
        const int first = (int) output.size();
        auto buffer = test::makeBuffer (2, numSamples, [first] (int, int i) { return signal (first + i); });
        test::render (effect, buffer, 512, &playHead, 48000.0);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples);
    }

    test::TestPlayHead playHead;
    PluginProcessor effect;
    std::vector<float> output;
};

TEST (BeatRepeatParameters, TextsGridAndLengths)
{
    PluginProcessor effect;
    auto& params = effect.getModProcessorParameters();
    auto* time = params.getParameter ("repeatTime");
    EXPECT_EQ (time->getText (time->getDefaultValue(), 0), "1/8d note");
    EXPECT_FLOAT_EQ (time->convertFrom0to1 (time->getValueForText ("2 note")), 21.0f);
    EXPECT_FLOAT_EQ (time->getValueForText ("3 note"), 0.0f);
    EXPECT_EQ (params.getParameter ("mix")->getText (1.0f, 0), "100");
    EXPECT_FLOAT_EQ (params.getParameter ("mix")->getValueForText ("35%"), 0.35f);
    EXPECT_FLOAT_EQ (params.getParameter ("active")->getValueForText ("ACTIVE"), 1.0f);

    const float quarterNotes[] = { 0.0625f, 1.0f / 12.0f, 0.09375f, 0.125f, 1.0f / 6.0f, 0.1875f, 0.25f, 1.0f / 3.0f,
                                   0.375f, 0.5f, 2.0f / 3.0f, 0.75f, 1.0f, 4.0f / 3.0f, 1.5f, 2.0f, 8.0f / 3.0f,
                                   3.0f, 4.0f, 16.0f / 3.0f, 6.0f, 8.0f };
    for (int i = 0; i < 22; ++i)
    {
        setPlain (effect, "repeatTime", (float) i);
        EXPECT_FLOAT_EQ (effect.computeRepeatTimeInQuarterNotes(), quarterNotes[i]) << i;
    }

    for (const auto& [rate, length] : { std::pair { 44100.0, 262144 }, std::pair { 48000.0, 262144 }, std::pair { 96000.0, 524288 } })
    {
        effect.prepareToPlay (rate, 512);
        EXPECT_EQ (effect.getRecordLength(), length) << rate;
    }
}

TEST_F (BeatRepeatFixture, LoopLengthFollowsTempoAndDenominator)
{
    renderSignal (100);
    EXPECT_EQ (effect.computeNumberOfSamplesForTempo(), 18000);
    setPlain (effect, "repeatTime", 12.0f);
    EXPECT_EQ (effect.computeNumberOfSamplesForTempo(), 24000);

    playHead.denominator = 8;
    renderSignal (100);
    EXPECT_EQ (effect.computeNumberOfSamplesForTempo(), 48000);
    EXPECT_FLOAT_EQ (effect.computeRepeatTimeInQuarterNotes(), 1.0f) << "the grid ignores the signature";
}

TEST_F (BeatRepeatFixture, LoopStartsOnTheGridAndRepeatsWithAWrapCrossfade)
{
    // Blocks of 512 from sample 0, so sub-blocks start at 512 k + 100 j.
    renderSignal (1024);
    setPlain (effect, "active", 1.0f);
    renderSignal (16384);
    EXPECT_FALSE (effect.isLooping());
    renderSignal (1024);
    ASSERT_TRUE (effect.isLooping());

    // The grid line at 0.75 quarter notes is sample 18000; the loop starts at
    // the 100-sample sub-block holding it, sample 17920.
    const int s = 17920;
    renderSignal (s + 36500 - (int) output.size());
    for (int j = 0; j < 18000; j += 131)
        ASSERT_EQ (output[(size_t) (s + j)], signal (s + j)) << j;
    EXPECT_NEAR (output[(size_t) (s + 18000 + 64)], 0.5f * signal (s + 18000 + 64) + 0.5f * signal (s + 64), 1.0e-6f);
    for (int j : { 128, 500, 17999 })
        EXPECT_EQ (output[(size_t) (s + 18000 + j)], signal (s + j)) << j;
    EXPECT_EQ (output[(size_t) (s + 36000 + 200)], signal (s + 200));

    // Off: back to the live input over 128 samples.
    setPlain (effect, "active", 0.0f);
    const int off = (int) output.size();
    renderSignal (1000);
    EXPECT_NE (output[(size_t) off + 10], signal (off + 10));
    for (int j = 128; j < 1000; j += 17)
        ASSERT_EQ (output[(size_t) (off + j)], signal (off + j)) << j;
    EXPECT_FALSE (effect.isLooping());
}

TEST_F (BeatRepeatFixture, NewRepeatTimeTakesEffectAtItsNextGridLine)
{
    setPlain (effect, "active", 1.0f);
    renderSignal (100);
    ASSERT_TRUE (effect.isLooping()) << "position 0 lies on the grid";
    EXPECT_EQ (effect.getLoopingState().loopLength, 18000);

    setPlain (effect, "repeatTime", 12.0f); // 1/4 note, grid of 1 quarter note
    renderSignal (20000);
    EXPECT_EQ (effect.getLoopingState().loopLength, 18000);
    renderSignal (5000);
    EXPECT_EQ (effect.getLoopingState().loopLength, 24000);
}

TEST_F (BeatRepeatFixture, StartsThatNeverFire)
{
    renderSignal (1000);
    setPlain (effect, "active", 1.0f);
    renderSignal (512);
    setPlain (effect, "active", 0.0f);
    renderSignal (30000);
    EXPECT_FALSE (effect.isLooping()) << "switched off before the grid line";

    PluginProcessor unsynced;
    unsynced.prepareToPlay (48000.0, 512);
    setPlain (unsynced, "active", 1.0f);
    auto buffer = test::makeBuffer (2, 50000, [] (int, int i) { return signal (i); });
    test::render (unsynced, buffer, 512);
    EXPECT_FALSE (unsynced.isLooping()) << "no play head";

    playHead.ppq = -0.5;
    setPlain (effect, "active", 1.0f);
    renderSignal (100);
    EXPECT_TRUE (effect.isLooping()) << "a position before zero fires at once";
}

// Not repeating, the effect blends its input with itself at the mix: at
// full mix the input comes back unchanged, at a partial one as
// in (1 - m) + in m, in stereo and mono blocks of any length.
TEST (BeatRepeatPassThrough, BlendsTheInputWithItselfAtTheMix)
{
    for (const float mix : { 1.0f, 0.3f })
        for (const int channels : { 2, 1 })
        {
            PluginProcessor effect;
            setPlain (effect, "mix", mix);
            effect.prepareToPlay (48000.0, 512);
            auto settle = test::makeBuffer (channels, 48000, [] (int, int) { return 0.0f; });
            test::render (effect, settle, 512); // the mix glides to its setting first
            juce::Random random (7);
            const auto input = test::makeBuffer (channels, 3000, [&] (int, int) { return random.nextFloat() - 0.5f; });
            auto buffer = input;
            for (const int block : { 1, 7, 300, 512 })
                test::render (effect, buffer, block); // the render moves on: each pass blends the last one's output
            auto expected = input;
            for (int pass = 0; pass < 4; ++pass)
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < 3000; ++i)
                    {
                        const float in = expected.getSample (ch, i);
                        expected.setSample (ch, i, in * (1.0f - mix) + in * mix);
                    }
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 3000; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), expected.getSample (ch, i)) << mix << " " << channels << " " << ch << " " << i;
        }
}
} // namespace
} // namespace kavi::beatRepeat
