#include "kavi_audio_effects/tapeStop/TapeStopProcessor.h"
#include "kavi_audio_effects/tests/core/EffectTestSupport.h"

#include <gtest/gtest.h>

namespace kavi::tapeStop
{
namespace
{
using test::setPlain;

struct TapeStopFixture : ::testing::Test
{
    TapeStopFixture() { effect.prepareToPlay (44100.0, 512); }

    std::vector<float> renderConstant (float value, int numSamples)
    {
        auto buffer = test::makeBuffer (2, numSamples, [value] (int, int) { return value; });
        test::render (effect, buffer, 512);
        return { buffer.getReadPointer (1), buffer.getReadPointer (1) + numSamples };
    }

    PluginProcessor effect;
};

TEST (TapeStopParameters, TextsAndRecordLengths)
{
    PluginProcessor effect;
    auto& params = effect.getModProcessorParameters();
    EXPECT_EQ (params.getParameter ("speed")->getText (0.5f, 0), "50");
    EXPECT_EQ (params.getParameter ("speed")->getText (0.999f, 0), "99");
    EXPECT_FLOAT_EQ (params.getParameter ("speed")->getValueForText ("50"), 0.5f);
    EXPECT_FLOAT_EQ (params.getParameter ("speed")->getValueForText ("fast"), 0.0f);
    EXPECT_EQ (params.getParameter ("reverse")->getText (1.0f, 0), "Reverse");
    EXPECT_EQ (params.getParameter ("reverse")->getText (0.2f, 0), "Forward");
    EXPECT_FLOAT_EQ (params.getParameter ("reverse")->getValueForText ("reverse"), 1.0f);

    for (const auto& [rate, length] : { std::pair { 44100.0, 131072 }, std::pair { 48000.0, 131072 }, std::pair { 96000.0, 262144 } })
    {
        effect.prepareToPlay (rate, 512);
        EXPECT_EQ (effect.getRecordLength(), length) << rate;
    }
}

TEST_F (TapeStopFixture, DefaultStopStartsOnTheInputAndSlowsDown)
{
    juce::Random random (5);
    auto input = test::makeBuffer (2, 200, [&] (int, int) { return random.nextFloat() - 0.5f; });
    auto buffer = input;
    test::render (effect, buffer, 200);

    setPlain (effect, "active", 1.0f);
    auto next = test::makeBuffer (2, 1000, [] (int, int) { return 0.25f; });
    test::render (effect, next, 100);
    EXPECT_TRUE (effect.isStopping());
    EXPECT_EQ (next.getSample (0, 0), 0.25f) << "the first sample is the one just recorded";
    EXPECT_FLOAT_EQ (effect.getStoppingState().speedDecrement, 1.0f / 66182.0f);
    EXPECT_LT (effect.getStoppingState().playbackSpeed, 1.0f);
}

TEST_F (TapeStopFixture, FastestStopFadesOutAfterSixtySamples)
{
    setPlain (effect, "speed", 0.0f);
    renderConstant (0.5f, 140000); // fill the ring
    setPlain (effect, "active", 1.0f);
    const auto out = renderConstant (0.5f, 400);

    EXPECT_EQ (out[59], 0.5f);
    EXPECT_FLOAT_EQ (out[60], 0.5f * (1.0f - 1.0f / 128.0f));
    EXPECT_GT (out[186], 0.0f);
    for (size_t i = 187; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << i;

    // Off: from silence back to the input over 128 samples.
    setPlain (effect, "active", 0.0f);
    const auto back = renderConstant (0.5f, 300);
    EXPECT_FLOAT_EQ (back[64], 0.25f);
    EXPECT_EQ (back[200], 0.5f);
    EXPECT_FALSE (effect.isStopping());
}

TEST_F (TapeStopFixture, ReverseAtSpeedZeroNeverFadesAndOnAgainRestarts)
{
    setPlain (effect, "speed", 0.0f);
    setPlain (effect, "reverse", 1.0f);
    renderConstant (0.5f, 1000);
    setPlain (effect, "active", 1.0f);
    const auto out = renderConstant (0.5f, 200000);
    EXPECT_FLOAT_EQ (effect.getStoppingState().playbackSpeed, -1.0f);
    EXPECT_NEAR (out.back(), 0.5f, 1.0e-6f);

    setPlain (effect, "active", 0.0f);
    renderConstant (0.5f, 50);
    EXPECT_TRUE (effect.isCrossfading());
    setPlain (effect, "active", 1.0f);
    renderConstant (0.5f, 100);
    EXPECT_TRUE (effect.isStopping());
    EXPECT_NEAR (effect.getStoppingState().playbackSpeed, -1.0f, 1.0e-6f);
}

// Running, the tape gives its input back unchanged (stereo and mono,
// blocks of any length) while recording it: a stop begins on the sample
// just recorded.
TEST (TapeStopPassThrough, GivesTheInputBackAndRecordsIt)
{
    for (const int channels : { 2, 1 })
    {
        PluginProcessor effect;
        effect.prepareToPlay (48000.0, 512);
        juce::Random random (9);
        const auto input = test::makeBuffer (channels, 3000, [&] (int, int) { return random.nextFloat() - 0.5f; });
        for (const int block : { 1, 7, 300, 512 })
        {
            auto buffer = input;
            test::render (effect, buffer, block);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 3000; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << channels << " " << block << " " << i;
        }
        setPlain (effect, "active", 1.0f);
        auto next = test::makeBuffer (channels, 64, [] (int, int) { return 0.125f; });
        test::render (effect, next, 64);
        EXPECT_TRUE (effect.isStopping());
        EXPECT_EQ (next.getSample (0, 0), 0.125f);
    }
}
} // namespace
} // namespace kavi::tapeStop
