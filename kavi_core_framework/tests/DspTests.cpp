#include "kavi_core_framework/dsp/DspHelpers.h"
#include "kavi_core_framework/dsp/LinearLoudnessCurve.h"
#include "kavi_core_framework/dsp/LinearSmoothedValue.h"

#include <gtest/gtest.h>

using namespace kavi::dsp;

TEST (LinearLoudnessCurve, KnownValues)
{
    struct Case { float x; float expected; float tolerance; };
    const Case cases[] {
        { -1.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f }, { 0.25f, 0.1384f, 1e-4f }, { 0.5f, 0.3339f, 1e-4f },
        { 0.75f, 0.61f, 1e-3f }, { 0.6605f, 0.5f, 1e-4f }, { 1.0f, 1.0f, 1e-6f }, { 2.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (LinearLoudnessCurve<float>::processSample (c.x), c.expected, c.tolerance) << c.x;
}

TEST (LinearLoudnessCurve, TableAgreesWithTheFunctionAtItsPointsAndStaysInBounds)
{
    for (int i = 0; i < 128; ++i)
    {
        const float x = (float) i / 127.0f;
        EXPECT_FLOAT_EQ ((linearLoudnessCurve<float, 128> (x)), LinearLoudnessCurve<float>::processSample (x)) << i;
    }
    EXPECT_FLOAT_EQ ((linearLoudnessCurve<float, 128> (1.5f)), LinearLoudnessCurve<float>::processSample (1.0f));
    EXPECT_EQ ((linearLoudnessCurve<float, 128> (-0.5f)), 0.0f);
    EXPECT_NEAR ((linearLoudnessCurve<float, 128> (0.66048f)), 0.5f, 1e-3f);
}

TEST (LinearSmoothedValue, RampsLinearlyAndLandsExactlyOnTheTarget)
{
    LinearSmoothedValue<float> value (0.7853982f, 0.01f, 1000.0f);
    EXPECT_EQ (value.getRampLengthInSteps(), 9); // 0.01f is a little below 0.01

    value.reset (44100.0);
    EXPECT_EQ (value.getRampLengthInSteps(), 440);
    value.reset (48000.0);
    EXPECT_EQ (value.getRampLengthInSteps(), 479);

    value.setCurrentAndTargetValue (0.0f);
    value.setRampLength (0.1f);
    value.reset (40.0); // 4 steps
    value.setTargetValue (1.0f);
    EXPECT_FLOAT_EQ (value.getNextValue(), 0.25f);
    EXPECT_FLOAT_EQ (value.getNextValue(), 0.5f);
    EXPECT_FLOAT_EQ (value.getNextValue(), 0.75f);
    EXPECT_EQ (value.getNextValue(), 1.0f);
    EXPECT_EQ (value.getNextValue(), 1.0f);
    EXPECT_FALSE (value.isSmoothing());

    // The same target again changes nothing; a zero-length ramp jumps.
    value.setTargetValue (1.0f);
    EXPECT_FALSE (value.isSmoothing());
    value.setRampLength (0.0f);
    value.setTargetValue (0.2f);
    EXPECT_EQ (value.getCurrentValue(), 0.2f);
    EXPECT_FALSE (value.isSmoothing());
}

TEST (RichardsMagicFormula, ShapesAndSymmetry)
{
    for (float s : { -1.0f, -0.3f, 0.5f, 1.0f })
    {
        EXPECT_EQ (richardsMagicFormula (0.0f, s), 0.0f);
        EXPECT_FLOAT_EQ (richardsMagicFormula (1.0f, s), 1.0f);
        EXPECT_FLOAT_EQ (richardsMagicFormula (-0.3f, s), -richardsMagicFormula (0.3f, s));
    }
    EXPECT_EQ (richardsMagicFormula (0.37f, 0.0f), 0.37f);
    EXPECT_NEAR (richardsMagicFormula (0.5f, 1.0f), 0.0476f, 1e-4f);
    EXPECT_NEAR (richardsMagicFormula (0.5f, -1.0f), 0.9524f, 1e-4f);
}

TEST (TimeSignature, StandardListIsOrderedFromOneTwentyEighthToFourBars)
{
    const auto& list = TimeSignature::getTimeOrderedStandardList();
    ASSERT_EQ (list.size(), 28u);
    EXPECT_EQ (list.front().length, 0.0078125f);
    EXPECT_EQ (list.back().length, 4.0f);
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_LT (list[i - 1].length, list[i].length) << i;

    struct Entry { size_t index; int numerator, denominator; int triplet; bool dotted; float length; };
    const Entry entries[] {
        { 1, 1, 64, 1, false, 0.0104167f }, { 2, 1, 128, 0, true, 0.0117188f }, { 14, 1, 8, 0, true, 0.1875f },
        { 18, 1, 2, 0, false, 0.5f }, { 22, 2, 1, 1, false, 1.3333333f }, { 26, 2, 1, 0, true, 3.0f },
    };
    for (const auto& e : entries)
    {
        const auto& t = list[e.index];
        EXPECT_EQ (t.numerator, e.numerator) << e.index;
        EXPECT_EQ (t.denominator, e.denominator) << e.index;
        EXPECT_EQ (t.triplet, e.triplet) << e.index;
        EXPECT_EQ (t.dotted, e.dotted) << e.index;
        EXPECT_NEAR (t.length, e.length, 1e-6f) << e.index;
        EXPECT_FALSE (t.noRate);
    }
}

//==============================================================================
namespace
{
using LFO = MultiModeLFO<float, SampleHoldPhase::halfCycle>;
const float zeros[3] { 0.0f, 0.0f, 0.0f };

/** An LFO already at full level (fade of 0 s), unipolar. */
LFO runningLfo()
{
    LFO lfo;
    lfo.goToStage (1);
    return lfo;
}
} // namespace

TEST (MultiModeLFO, SilentUntilTheFadeStartsThenFadesInLinearly)
{
    LFO lfo;
    lfo.customShape = true; // a constant 1, so the output is the envelope
    lfo.shapeY = { 1.0f, 1.0f };
    lfo.shapeLastPhase = -1.0f; // forget the cached lookup of the old shape
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (lfo.processSample (zeros), 0.0f);

    // A fade of 0 s jumps straight to full level.
    lfo.goToStage (1);
    EXPECT_EQ (lfo.processSample (zeros), 1.0f);
    EXPECT_EQ (lfo.currentStage, 2u);

    // A fade of 4 calls: 0, 0.25, 0.5, 0.75, 1, then full level.
    LFO fading;
    fading.customShape = true;
    fading.shapeY = { 1.0f, 1.0f };
    fading.shapeLastPhase = -1.0f;
    fading.maxFadeSeconds = 4.0f;
    fading.sampleRate = 1.0f;
    fading.goToStage (1);
    const float fade[3] { 0.0f, 0.0f, 1.0f };
    for (float expected : { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f })
        EXPECT_FLOAT_EQ (fading.processSample (fade), expected);
    EXPECT_EQ (fading.currentStage, 2u);
}

TEST (MultiModeLFO, FreeRateAdvancesAndWrapsThePhase)
{
    auto lfo = runningLfo();
    lfo.maxRateHz = 20.0f;
    lfo.secondsPerSample = 1.0f / 48000.0f;
    const float half[3] { 0.5f, 0.0f, 0.0f };

    lfo.processSample (half);
    EXPECT_FLOAT_EQ (lfo.phase, 10.0f / 48000.0f);
    EXPECT_FLOAT_EQ (lfo.lastRateControl, 0.5f);

    int wraps = 0;
    float previous = lfo.phase;
    for (int i = 1; i < 4800 * 3; ++i)
    {
        lfo.processSample (half);
        if (lfo.phase < previous)
            ++wraps;
        previous = lfo.phase;
    }
    EXPECT_NEAR (wraps, 3, 1); // one wrap every 4,800 calls, give or take rounding
}

TEST (MultiModeLFO, TempoSyncPicksDivisionsByRoundedIndex)
{
    struct Case { float control; float expectedHz; float expectedControl; };
    const Case cases[] {
        { 1.0f, 64.0f, 1.0f },
        { 0.5f, 1.0f / (0.5f * 4.0f * 0.1875f), 0.5f },
        { 0.375f, 1.0f, 10.0f / 28.0f }, // 10.5 rounds to 10: entry 18, a half note
        { 0.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto lfo = runningLfo();
        lfo.tempoSync = true;
        lfo.bpm = 120.0f;
        lfo.secondsPerSample = 1.0f / 1000.0f;
        const float inputs[3] { c.control, 0.0f, 0.0f };
        lfo.processSample (inputs);
        EXPECT_NEAR (lfo.phase, c.expectedHz / 1000.0f, 1e-6f) << c.control;
        EXPECT_FLOAT_EQ (lfo.lastRateControl, c.expectedControl) << c.control;
    }
}

TEST (MultiModeLFO, TableWaveformsInterpolateAndBipolarMapsToMinusOneToOne)
{
    auto lfo = runningLfo();
    lfo.waveform = 1; // square
    struct Case { float phase; float expected; };
    const Case cases[] {
        { 64.0f / 128.0f, 0.0f }, { 64.5f / 128.0f, 0.5f }, { 65.0f / 128.0f, 1.0f }, { 127.5f / 128.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        lfo.phase = c.phase;
        EXPECT_FLOAT_EQ (lfo.processSample (zeros), c.expected) << c.phase;
    }

    lfo.waveform = 0; // sine from 0 to 1
    lfo.bipolar = true;
    lfo.phase = 0.75f;
    EXPECT_NEAR (lfo.processSample (zeros), -1.0f, 1e-6f);
    lfo.phase = 0.25f;
    EXPECT_NEAR (lfo.processSample (zeros), 1.0f, 1e-6f);
}

TEST (MultiModeLFO, DrawnShapeCurvesBulgeTheSameWayOnBothSegments)
{
    struct Case { float curve; float phase; float expected; };
    const Case cases[] {
        { 0.0f, 0.25f, 0.5f }, { 0.0f, 0.75f, 0.5f }, { 0.0f, 0.5f, 1.0f },
        { 1.0f, 0.25f, 0.952f }, { 1.0f, 0.75f, 0.952f },
    };
    for (const auto& c : cases)
    {
        auto lfo = runningLfo();
        lfo.customShape = true;
        lfo.shapeX = { 0.0f, 0.5f, 1.0f };
        lfo.shapeY = { 0.0f, 1.0f, 0.0f };
        lfo.shapeCurve = { c.curve, c.curve };
        lfo.shapeInverseWidth = { 2.0f, 2.0f };
        lfo.shapeLastPhase = -1.0f;
        lfo.phase = c.phase;
        EXPECT_NEAR (lfo.processSample (zeros), c.expected, 1e-3f) << c.curve << " at " << c.phase;
    }
}

TEST (MultiModeLFO, RandomModesStepTwicePerCycle)
{
    for (int mode : { 0, 1 })
    {
        auto lfo = runningLfo();
        lfo.random = true;
        lfo.randomMode = mode;
        lfo.secondsPerSample = 1.0f / 100.0f; // 100 calls per cycle at 1 Hz
        lfo.minRateHz = lfo.maxRateHz = 1.0f;

        std::vector<float> values;
        for (int i = 0; i < 200; ++i)
            values.push_back (lfo.processSample (zeros));

        int jumps = 0;
        float biggestStep = 0.0f;
        for (size_t i = 1; i < values.size(); ++i)
        {
            const float step = std::abs (values[i] - values[i - 1]);
            if (step > 0.0f)
                ++jumps;
            biggestStep = std::max (biggestStep, step);
        }

        for (float v : values)
        {
            EXPECT_GE (v, 0.0f);
            EXPECT_LT (v, 1.0f);
        }

        if (mode == 0)
            EXPECT_LE (jumps, 4) << "sample and hold changes only when the doubled phase wraps";
        else
            EXPECT_LT (biggestStep, 0.05f) << "smooth random glides without a jump";
    }
}
