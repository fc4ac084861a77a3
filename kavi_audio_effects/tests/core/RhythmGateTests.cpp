#include "kavi_audio_effects/rhythmGate/RhythmGateProcessor.h"
#include "kavi_audio_effects/tests/core/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavi::rhythmGate
{
namespace
{
using test::setPlain;

TEST (RhythmGatePatterns, TableAndTexts)
{
    const int lengths[] = { 2, 4, 4, 8, 3, 5, 6, 4, 5, 6, 8, 10, 11, 14, 5, 7, 9, 11,
                            14, 6, 7, 8, 9, 11, 12, 13, 16, 7, 13, 8, 9, 10, 12, 15, 17 };
    const int open[] = { 1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4,
                         4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 7, 7, 7, 7, 7, 8 };
    for (int i = 0; i < 35; ++i)
    {
        const auto& p = allPatterns[(size_t) i];
        EXPECT_EQ ((int) p.size(), lengths[i]) << i;
        EXPECT_EQ ((int) std::count (p.begin(), p.end(), true), open[i]) << i;
    }
    EXPECT_EQ (getPatternText (20), "X . X X . X X");
    EXPECT_EQ (getPatternText (35), "");

    PluginProcessor effect;
    auto& params = effect.getModProcessorParameters();
    auto* pattern = params.getParameter ("pattern");
    EXPECT_EQ (pattern->getText (pattern->getValueForText ("X . X . X"), 0), "X . X . X");
    EXPECT_FLOAT_EQ (pattern->convertFrom0to1 (pattern->getValueForText ("X . X . X")), 8.0f);
    EXPECT_FLOAT_EQ (pattern->getValueForText ("X X X X X X X X X"), 0.0f);
    EXPECT_EQ (params.getParameter ("release")->getText (0.304f, 0), "30");
    EXPECT_FLOAT_EQ (params.getParameter ("release")->getValueForText ("30"), 0.3f);
    auto* duration = params.getParameter ("noteDuration");
    EXPECT_EQ (duration->getText (duration->getDefaultValue(), 0), "1/16 note");
    EXPECT_FLOAT_EQ (duration->convertFrom0to1 (duration->getValueForText ("1/8t note")), 7.0f);
    EXPECT_EQ (params.getParameter ("mix")->getText (0.25f, 0), "0.25");
}

struct RhythmGateFixture : ::testing::Test
{
    RhythmGateFixture()
    {
        effect.setPlayHead (&playHead);
        effect.prepareToPlay (48000.0, 512);
    }

    /** Renders a constant 1 and returns channel 0: the gate's gain per sample. */
    std::vector<float> renderGain (int numSamples, int blockSize = 512)
    {
        auto buffer = test::makeBuffer (2, numSamples, [] (int, int) { return 1.0f; });
        test::render (effect, buffer, blockSize, &playHead, rate);
        return { buffer.getReadPointer (0), buffer.getReadPointer (0) + numSamples };
    }

    test::TestPlayHead playHead;
    PluginProcessor effect;
    double rate = 48000.0;
};

TEST_F (RhythmGateFixture, PatternZeroOpensOnItsSecondCycleAndReleases)
{
    const auto gain = renderGain (24000);
    EXPECT_EQ (effect.getGate().samplesPerStep, 6000);

    for (int i = 100; i < 12000; i += 97)
        ASSERT_EQ (gain[(size_t) i], 0.0f) << "first cycle stays closed, sample " << i;
    for (int k = 0; k < 32; ++k)
        ASSERT_FLOAT_EQ (gain[(size_t) (12000 + k)], (float) k / 32.0f) << k;
    EXPECT_EQ (gain[12032], 1.0f);
    EXPECT_EQ (gain[17999], 1.0f);

    const float releaseSamples = 32.0f + 0.3f * 5936.0f;
    EXPECT_NEAR (gain[18000 + 900], 1.0f - 900.0f / releaseSamples, 1.0e-3f);
    EXPECT_EQ (gain[(size_t) (18000 + (int) releaseSamples + 2)], 0.0f);
}

TEST_F (RhythmGateFixture, ReleaseLengthFollowsTheReleaseParameter)
{
    struct Case
    {
        float release;
        int samples;
    };
    for (const auto& c : { Case { 0.0f, 32 }, Case { 1.0f, 6000 - 32 } })
    {
        PluginProcessor gate;
        test::TestPlayHead head;
        gate.setPlayHead (&head);
        gate.prepareToPlay (48000.0, 512);
        setPlain (gate, "release", c.release);
        auto buffer = test::makeBuffer (2, 24000, [] (int, int) { return 1.0f; });
        test::render (gate, buffer, 512, &head, 48000.0);

        int audible = 0;
        for (int i = 18000; i < 24000; ++i)
            audible += buffer.getSample (0, i) > 0.0f ? 1 : 0;
        EXPECT_NEAR (audible, c.samples, 1) << c.release;
    }
}

TEST_F (RhythmGateFixture, ConsecutiveOpenStepsStayOpen)
{
    setPlain (effect, "pattern", 4.0f); // X X .
    const auto gain = renderGain (36000);
    // Cycle 2 starts at 18000 with an attack; steps 0 and 1 are open.
    for (int i : { 18040, 23999, 24000, 24001, 29999 })
        EXPECT_EQ (gain[(size_t) i], 1.0f) << i;
    EXPECT_LT (gain[31000], 1.0f);
}

TEST_F (RhythmGateFixture, InactivePassesBitExactlyAndHoldsTheGrid)
{
    renderGain (7000);
    const auto counter = effect.getGate().sampleCounter;
    setPlain (effect, "active", 0.0f);

    juce::Random random (3);
    auto input = test::makeBuffer (2, 3000, [&] (int, int) { return random.nextFloat() - 0.5f; });
    auto buffer = input;
    test::render (effect, buffer, 512, &playHead, rate);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ (buffer.getSample (1, i), input.getSample (1, i));
    EXPECT_EQ (effect.getGate().sampleCounter, counter);
}

TEST_F (RhythmGateFixture, MixZeroGivesTheInput)
{
    setPlain (effect, "mix", 0.0f);
    juce::Random random (4);
    auto input = test::makeBuffer (2, 20000, [&] (int, int) { return random.nextFloat() - 0.5f; });
    auto buffer = input;
    test::render (effect, buffer, 100, &playHead, rate);
    for (int i = 0; i < 20000; i += 7)
        ASSERT_EQ (buffer.getSample (0, i), input.getSample (0, i));
}

TEST_F (RhythmGateFixture, RealignsToAHostPositionInsideAStep)
{
    playHead.ppq = 0.3; // 1.2 sixteenth notes
    renderGain (1, 1);
    EXPECT_EQ (effect.getGate().stepIndex, 1);
    EXPECT_EQ (effect.getGate().sampleCounter, 1201);

    // Without a play head: 120 beats per minute in 4/4, realigned to step 0.
    PluginProcessor free;
    free.prepareToPlay (48000.0, 512);
    auto buffer = test::makeBuffer (2, 1, [] (int, int) { return 1.0f; });
    test::render (free, buffer, 1);
    EXPECT_EQ (free.getGate().samplesPerStep, 6000);
    EXPECT_EQ (free.getGate().stepIndex, 0);
}

TEST_F (RhythmGateFixture, PatternChangeOnAClosedStepStartsAnAttack)
{
    auto buffer = test::makeBuffer (2, 6100, [] (int, int) { return 1.0f; });
    test::render (effect, buffer, 512); // the host stays at position 0
    EXPECT_EQ (effect.getGate().stepIndex, 1);

    setPlain (effect, "pattern", 1.0f);
    renderGain (1, 1);
    EXPECT_EQ (effect.getGate().stepIndex, 0);
    EXPECT_EQ (effect.getGate().envelopeState, EnvelopeState::attacking);
}

// Very short steps keep a finite, positive release; a denominator of 0
// counts as 4; a new rate or a reset recomputes the step and closes the gate.
TEST_F (RhythmGateFixture, ShortStepsOddSignaturesRateChangesAndReset)
{
    PluginProcessor fast;
    test::TestPlayHead head;
    head.bpm = 960.0;
    fast.setPlayHead (&head);
    fast.prepareToPlay (8000.0, 512);
    setPlain (fast, "noteDuration", 0.0f);
    setPlain (fast, "release", 1.0f);
    setPlain (fast, "pattern", 4.0f);
    auto buffer = test::makeBuffer (2, 4000, [] (int, int) { return 1.0f; });
    test::render (fast, buffer, 64, &head, 8000.0);
    EXPECT_LT (fast.getGate().samplesPerStep, 64);
    EXPECT_TRUE (std::isfinite (fast.getGate().releaseDecrement));
    EXPECT_GT (fast.getGate().releaseDecrement, 0.0f);
    for (int i = 0; i < 4000; ++i)
        ASSERT_TRUE (buffer.getSample (0, i) >= 0.0f && buffer.getSample (0, i) <= 1.0f) << i;

    playHead.denominator = 0;
    renderGain (600);
    EXPECT_EQ (effect.getGate().samplesPerStep, 6000);

    effect.prepareToPlay (96000.0, 512);
    rate = 96000.0;
    renderGain (100);
    EXPECT_EQ (effect.getGate().samplesPerStep, 12000);

    for (int i = 0; i < 1000 && effect.getGate().envelopeState != EnvelopeState::open; ++i)
        renderGain (100, 100);
    ASSERT_EQ (effect.getGate().envelopeState, EnvelopeState::open);
    effect.reset();
    EXPECT_EQ (effect.getGate().envelopeState, EnvelopeState::closed);
    EXPECT_EQ (effect.getGate().envelopeLevel, 0.0f);
}
} // namespace
} // namespace kavi::rhythmGate
