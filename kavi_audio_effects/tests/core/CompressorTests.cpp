#include "kavi_audio_effects/SoftClip.h"
#include "kavi_audio_effects/compressor/CompressorProcessor.h"
#include "kavi_audio_effects/tests/core/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavi::compressor
{
namespace
{
using test::setPlain;

struct CompressorFixture : ::testing::Test
{
    CompressorFixture() { effect.prepareToPlay (48000.0, 8192); }

    /** Renders a constant main signal (and sidechain) and returns the last output sample of channel 0. */
    float renderConstant (float main, int numSamples, float sidechain = 0.0f, int numChannels = 2)
    {
        auto buffer = test::makeBuffer (numChannels, numSamples, [&] (int ch, int) { return ch < 2 ? main : sidechain; });
        test::render (effect, buffer, 512);
        return buffer.getSample (0, numSamples - 1);
    }

    PluginProcessor effect;
};

TEST (CompressorParameters, TextsBothWays)
{
    PluginProcessor effect;
    auto& params = effect.getModProcessorParameters();
    struct Case
    {
        const char* id;
        float plain;
        const char* text;
    };
    const Case cases[] = {
        { "attack", 0.2f, "0.90" },        { "release", 0.7f, "692.57" },   { "ratio", 0.4f, "5.78" },
        { "ratio", 0.0f, "2.00" },         { "ratio", 1.0f, "51.00" },      { "threshold", -12.0f, "-12.00" },
        { "inputGain", 6.5f, "6.50" },     { "mix", 0.4f, "40" },           { "sidechainInput", 1.0f, "Use Sidechain" },
        { "sidechainInput", 0.0f, "Self key" }, { "active", 1.0f, "Active" }, { "active", 0.0f, "Bypassed" },
    };
    for (const auto& c : cases)
    {
        auto* p = params.getParameter (c.id);
        const auto normalised = p->getNormalisableRange().convertTo0to1 (c.plain);
        EXPECT_EQ (p->getText (normalised, 0), c.text) << c.id;
        EXPECT_NEAR (p->getValueForText (c.text), normalised, 2.0e-3f) << c.id << " " << c.text;
    }
    EXPECT_FLOAT_EQ (params.getParameter ("attack")->getValueForText ("junk"), 0.0f);
    EXPECT_FLOAT_EQ (params.getParameter ("ratio")->getValueForText ("1.5"), 0.0f);
    EXPECT_FLOAT_EQ (params.getParameter ("release")->getValueForText ("5000"), 1.0f);
    EXPECT_NEAR (Parameter::appliedRatio (0.4f), 5.78f, 0.01f) << "the text shows the applied ratio";
}

TEST_F (CompressorFixture, InactiveFromTheStartPassesBitExactly)
{
    setPlain (effect, "active", 0.0f);
    juce::Random random (1);
    auto input = test::makeBuffer (2, 1000, [&] (int, int) { return random.nextFloat() * 2.0f - 1.0f; });
    auto buffer = input;
    test::render (effect, buffer, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i));
}

TEST_F (CompressorFixture, WithoutGainReductionOnlyTheSaturatorActs)
{
    setPlain (effect, "mix", 1.0f);
    setPlain (effect, "threshold", 0.0f);
    EXPECT_NEAR (renderConstant (0.5f, 4000), 121.0f / 256.0f, 1.0e-6f);

    setPlain (effect, "outputGain", 20.0f * std::log10 (6.0f)); // 0.5 becomes 3
    EXPECT_NEAR (renderConstant (0.5f, 4000), 1.0f, 1.0e-6f);
}

TEST_F (CompressorFixture, TwoToOneAboveMinusTwentyGivesMinusTenDecibels)
{
    setPlain (effect, "mix", 1.0f);
    setPlain (effect, "threshold", -20.0f);
    setPlain (effect, "ratio", 0.0f);
    const auto out = renderConstant (1.0f, 48000);
    EXPECT_NEAR (effect.getEnvelope(), 1.0f, 1.0e-4f);
    EXPECT_NEAR (out, plugins::softClip (std::pow (10.0f, -0.5f)), 1.0e-4f);
}

TEST_F (CompressorFixture, SilentSidechainLeavesLoudMainUncompressed)
{
    setPlain (effect, "mix", 1.0f);
    setPlain (effect, "threshold", -20.0f);
    setPlain (effect, "sidechainInput", 1.0f);
    setPlain (effect, "release", 0.0f); // 10 ms down to the threshold
    EXPECT_NEAR (renderConstant (0.9f, 48000, 0.0f, 4), plugins::softClip (0.9f), 1.0e-4f);

    // Without sidechain channels the compressor keys on its own input.
    EXPECT_LT (renderConstant (0.9f, 48000, 0.0f, 2), plugins::softClip (0.9f) - 0.05f);
}

TEST_F (CompressorFixture, InputGainChangeRampsWithinTheFirstChunk)
{
    setPlain (effect, "mix", 1.0f);
    setPlain (effect, "threshold", 0.0f);
    renderConstant (0.01f, 1024);

    setPlain (effect, "inputGain", 6.0f);
    const auto target = std::pow (10.0f, 0.3f);
    auto buffer = test::makeBuffer (2, 512, [] (int, int) { return 0.01f; });
    test::render (effect, buffer, 512);
    for (int i : { 0, 49, 99 })
        EXPECT_NEAR (buffer.getSample (0, i), plugins::softClip (0.01f * (1.0f + (target - 1.0f) * (float) (i + 1) / 512.0f)), 1.0e-7f) << i;
    for (int i : { 100, 300, 511 })
        EXPECT_NEAR (buffer.getSample (0, i), plugins::softClip (0.01f * target), 1.0e-7f) << i;
}

// The attack coefficient follows the rate given to prepareToPlay, and reset
// leaves a consistent threshold behind.
TEST_F (CompressorFixture, RateChangeAndResetRecomputeTheDetector)
{
    setPlain (effect, "attack", 1.0f); // 100 ms to cover half a step
    setPlain (effect, "threshold", -60.0f);
    renderConstant (0.0f, 100);

    effect.reset();
    renderConstant (1.0f, 4800);
    EXPECT_NEAR (effect.getEnvelope(), 0.625f, 1.0e-3f);

    effect.prepareToPlay (96000.0, 8192);
    effect.reset();
    renderConstant (1.0f, 4800);
    EXPECT_NEAR (effect.getEnvelope(), 1.0f - 0.75f * std::sqrt (0.5f), 1.0e-3f);
    renderConstant (1.0f, 4800);
    EXPECT_NEAR (effect.getEnvelope(), 0.625f, 1.0e-3f);
    EXPECT_FLOAT_EQ (effect.getThresholdLinear(), std::pow (10.0f, -3.0f));
}

TEST_F (CompressorFixture, SwitchingOffFadesToDryOverOneHundredSamples)
{
    setPlain (effect, "mix", 1.0f);
    setPlain (effect, "outputGain", 12.0f);
    renderConstant (0.1f, 1000);

    setPlain (effect, "active", 0.0f);
    auto buffer = test::makeBuffer (2, 300, [] (int, int) { return 0.1f; });
    test::render (effect, buffer, 300);
    EXPECT_GT (buffer.getSample (0, 0), 0.3f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 150), 0.1f);

    auto untouched = test::makeBuffer (2, 64, [] (int, int) { return 0.7f; });
    test::render (effect, untouched, 64);
    EXPECT_EQ (untouched.getSample (1, 63), 0.7f);
}
} // namespace
} // namespace kavi::compressor
