#include "kavi_audio_effects/delay/DelayBuffer.h"
#include "kavi_audio_effects/delay/DelayModels.h"
#include "kavi_audio_effects/delay/MorvantixDelay.h"
#include "kavi_audio_effects/plugins/Randomiser.h"
#include "kavi_audio_effects/plugins/TimeToneShared.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kavi::delay;

namespace
{
// A line with identity feedback filtering: 1024 samples, run in blocks of 8
// (a block reads before it writes, so delays are at least one block long).
struct LineFixture
{
    DelayBuffer line;

    explicit LineFixture (double delaySamples, float feedback)
    {
        line.setMaxBlockSize (64);
        line.setLineLength (1024);
        line.targetDelay[0] = line.targetDelay[1] = delaySamples;
        line.currentDelay[0] = line.currentDelay[1] = delaySamples;
        line.feedbackGain = line.feedbackGainTarget = feedback;
        line.width = line.widthTarget = 1.0f;
        line.crossFeed = line.crossFeedTarget = 1.0f;
        line.toneFilter.coefficientFunction = nullptr;
        line.toneFilter.state.b0 = 1.0f;
    }

    // Runs `input` (left and right) through in blocks of 64.
    std::pair<std::vector<float>, std::vector<float>> run (std::vector<float> inL, std::vector<float> inR)
    {
        std::vector<float> outL (inL.size()), outR (inR.size());
        for (size_t pos = 0; pos < inL.size(); pos += 8)
        {
            const auto n = static_cast<unsigned> (std::min<size_t> (8, inL.size() - pos));
            line.process (inL.data() + pos, inR.data() + pos, outL.data() + pos, outR.data() + pos, n, 1.0f / static_cast<float> (n));
        }
        return { outL, outR };
    }
};

std::vector<float> impulse (size_t length, float level)
{
    std::vector<float> v (length, 0.0f);
    v[0] = level;
    return v;
}

bool allFinite (const float* data, int n, float bound)
{
    for (int i = 0; i < n; ++i)
        if (! std::isfinite (data[i]) || std::abs (data[i]) > bound)
            return false;
    return true;
}
} // namespace

TEST (DelayToneFilter, GlidesUpButJumpsSmallFalls)
{
    StereoIIRFilter f;
    f.setSampleRate (48000.0);
    const float oldB0 = f.state.b0;
    float l = 0.0f, r = 0.0f;

    f.process (&l, &r, &l, &r, 1); // target equals current: coefficients stay
    EXPECT_EQ (f.state.b0, oldB0);

    f.setTargets (440.5, 0.0, 0.0); // any rise glides, at least 0.001 per sample
    f.process (&l, &r, &l, &r, 1);
    EXPECT_TRUE (f.state.frequencyGliding);
    EXPECT_NEAR (f.state.frequency, 440.004, 1e-9); // ceil (0.5 / 128 * 1000) / 1000
    EXPECT_NE (f.state.b0, oldB0);

    f.jumpTo (1000.0, 0.0, 0.0);
    f.setTargets (999.9, 0.0, 0.0); // a fall below 0.128 lands at once
    f.process (&l, &r, &l, &r, 1);
    EXPECT_FALSE (f.state.frequencyGliding);
    EXPECT_EQ (f.state.frequency, 999.9);
}

TEST (DelayLine, EchoArrivesAfterTheDelayAndDiesWithoutFeedback)
{
    LineFixture fx (10.0, 0.0f);
    const auto [l, r] = fx.run (impulse (256, 0.5f), impulse (256, 0.5f));
    for (size_t i = 0; i < l.size(); ++i)
    {
        const float expected = i == 10 ? kavi::timetone::softClip (0.5f) : 0.0f;
        EXPECT_NEAR (l[i], expected, 1e-7f) << i;
        EXPECT_NEAR (r[i], expected, 1e-7f) << i;
    }
}

TEST (DelayLine, FeedbackZeroSilencesOneDelayAfterTheChange)
{
    LineFixture fx (20.0, 0.9f);
    fx.run (impulse (200, 0.1f), impulse (200, 0.1f));
    fx.line.feedbackGainTarget = 0.0f;
    auto [l, r] = fx.run (std::vector<float> (64, 0.0f), std::vector<float> (64, 0.0f));
    auto [l2, r2] = fx.run (std::vector<float> (64, 0.0f), std::vector<float> (64, 0.0f));
    for (float v : l2)
        EXPECT_EQ (v, 0.0f);
}

TEST (DelayLine, PingPongAlternatesSidesAndFeedsBackAtEightyPercent)
{
    const float g = 0.5f;
    LineFixture fx (16.0, g);
    fx.line.pingPong = true;
    const float level = 0.01f;
    const auto [l, r] = fx.run (impulse (128, level), impulse (128, level));
    const float first = l[16];
    EXPECT_NEAR (first, level, 1e-6f);
    EXPECT_NEAR (r[16], 0.0f, 1e-9f);
    EXPECT_NEAR (r[32], first, 1e-6f);  // second echo, right, same level
    EXPECT_NEAR (l[32], 0.0f, 1e-6f);
    EXPECT_NEAR (l[48], 0.8f * g * r[32], 1e-6f); // third, left
}

TEST (DelayLine, FeedbackEffectsPositionDecidesWhetherTheFirstEchoIsProcessed)
{
    struct Case { int position; float firstEchoFactor; };
    for (const auto c : { Case { 0, 0.5f }, Case { 1, 1.0f }, Case { 2, 0.5f } })
    {
        LineFixture fx (8.0, 0.0f);
        fx.line.feedbackFxPosition = c.position;
        fx.line.feedbackEffectsCallback = [] (float* a, float* b, int n)
        {
            for (int i = 0; i < n; ++i)
            {
                a[i] *= 0.5f;
                b[i] *= 0.5f;
            }
        };
        const auto [l, r] = fx.run (impulse (64, 0.01f), impulse (64, 0.01f));
        EXPECT_NEAR (l[8], 0.01f * c.firstEchoFactor, 1e-6f) << "position " << c.position;
    }
}

TEST (DelayModels, HoldPeriodsFollowTimeAndBuckets)
{
    BBDDelay bbd;
    bbd.initialise (500.0f, 5.0f, 256.0f, 0.5f);
    EXPECT_EQ (bbd.holdPeriod[0], 32u);
    bbd.initialise (5.0f, 5.0f, 4096.0f, 0.5f);
    EXPECT_EQ (bbd.holdPeriod[0], 0u);

    DigitalDelay digital; // no line: colours only
    digital.setMaxSamplesPerProcess (64);
    digital.setSampleRate (88200.0f);
    digital.levels = 65536.0f;
    digital.inverseLevels = 1.0f / 65536.0f;
    digital.holdPeriod = 8.5f;
    std::vector<float> ramp (64), out (64), outR (64);
    for (int i = 0; i < 64; ++i)
        ramp[static_cast<size_t> (i)] = 0.25f + 0.001f * static_cast<float> (i);
    digital.inputDcCoefficient = 0.0f; // look at the held values themselves
    digital.process (ramp.data(), ramp.data(), out.data(), outR.data(), 64, 1.0f / 64.0f);
    int changes = 0;
    for (int i = 1; i < 64; ++i)
        if (out[static_cast<size_t> (i)] != out[static_cast<size_t> (i - 1)])
        {
            EXPECT_EQ (i % 9, 8) << i;
            ++changes;
        }
    EXPECT_EQ (changes, 7);
}

TEST (DelayModels, CompanderGainFollowsLevel)
{
    auto settle = [] (float amplitude)
    {
        Compander c;
        c.setSampleRate (88200.0f);
        c.setMaxSamplesPerProcess (128);
        std::vector<float> in (100), out (100);
        double phase = 0.0;
        for (int block = 0; block < 2000; ++block)
        {
            for (auto& v : in)
            {
                v = amplitude * static_cast<float> (std::sin (phase));
                phase += 2.0 * 3.141592653589793 * 1000.0 / 88200.0;
            }
            c.process (in.data(), out.data(), 100);
        }
        return 20.0f * std::log10 (c.gain);
    };
    EXPECT_NEAR (settle (0.3f), 0.0f, 1e-4f);
    EXPECT_NEAR (settle (1.0f), -1.29f, 0.05f);
}

TEST (DelayModels, PinkNoiseStaysInRange)
{
    kavi::plugins::Randomiser r (1234u);
    for (int i = 0; i < 200000; ++i)
    {
        const float v = r.getPink();
        ASSERT_GE (v, -1.0f);
        ASSERT_LT (v, 1.0f);
    }
}

TEST (DelayModels, WowShapeAndDepth)
{
    TapeDelay tape;
    tape.wowDepth = 2.0f;
    EXPECT_EQ (tape.advanceWow (0), 2.0f);
    tape.wowIncrement = 0.01f;
    tape.wowPhase = 0.0f;
    // climbs to the top (1) at phase 0.833, so the depth grows fivefold
    EXPECT_NEAR (tape.advanceWow (90), 10.0f, 1e-5f);
}

//==============================================================================
namespace
{
struct EngineFixture
{
    MorvantixDelay engine;
    MorvantixDelay::Settings settings;

    EngineFixture() { engine.prepare (44100.0, 256); }

    void apply() { engine.applySettings (settings); }
};
} // namespace

TEST (DelayEngine, DigitalCharacterSetsBitsRateAndTone)
{
    EngineFixture fx;
    fx.settings.model = 0;
    fx.settings.character = 0.0f;
    fx.apply();
    EXPECT_EQ (fx.engine.digitalDelay.levels, 256.0f);
    EXPECT_NEAR (fx.engine.digitalDelay.holdPeriod, 8.0f, 1e-5f);
    EXPECT_NEAR (fx.engine.delayBuffer.toneFilter.state.frequency, 4410.0, 1e-3);

    fx.settings.character = 1.0f;
    fx.apply();
    EXPECT_EQ (fx.engine.digitalDelay.levels, std::pow (2.0f, 24.0f));
    EXPECT_NEAR (fx.engine.digitalDelay.holdPeriod, 1.0f, 1e-6f);
}

TEST (DelayEngine, BbdAndTapeSettings)
{
    EngineFixture fx;
    fx.settings.model = 1;
    fx.settings.character = 0.0f;
    fx.settings.delayTimeMs = 500.0f;
    fx.apply();
    EXPECT_EQ (fx.engine.currentModel, &fx.engine.bbdDelay);
    EXPECT_EQ (fx.engine.bbdDelay.holdPeriod[0], 32u);

    fx.settings.model = 2;
    fx.settings.character = 1.0f;
    fx.apply();
    EXPECT_EQ (fx.engine.currentModel, &fx.engine.tapeDelay);
    EXPECT_EQ (fx.engine.tapeDelay.wowDepth, 0.0f);
    EXPECT_EQ (fx.engine.tapeDelay.noiseLevel.getTargetValue(), 0.0f);
    EXPECT_NEAR (fx.engine.delayBuffer.toneFilter.state.frequency, 7500.0, 1e-3);
    EXPECT_NEAR (fx.engine.tapeDelay.outputFilter.state.targetFrequency, 15000.0, 1e-3);
}

TEST (DelayEngine, MixZeroIsExactlyDryAndModelSwitchKeepsTheLine)
{
    EngineFixture fx;
    fx.settings.mix = 0.0f;
    fx.settings.feedback = 0.8f;
    fx.settings.delayTimeMs = 20.0f;
    fx.engine.mix.setCurrentAndTargetValue (0.0f);
    fx.apply();
    juce::Random random (7);
    std::vector<float> l (100), r (100), outL (100), outR (100);
    for (int block = 0; block < 40; ++block)
    {
        for (size_t i = 0; i < 100; ++i)
        {
            l[i] = random.nextFloat() - 0.5f;
            r[i] = random.nextFloat() - 0.5f;
        }
        fx.engine.processSubBlock (l.data(), r.data(), outL.data(), outR.data(), 100);
        ASSERT_EQ (outL, l);
        ASSERT_EQ (outR, r);
    }

    auto lineEnergy = [&fx]
    {
        const auto& b = fx.engine.delayBuffer.lineLeft;
        return b.getMagnitude (0, 0, b.getNumSamples());
    };
    const float before = lineEnergy();
    EXPECT_GT (before, 0.0f);
    fx.settings.model = 2;
    fx.apply();
    EXPECT_EQ (lineEnergy(), before);
}

TEST (DelayEngine, RandomSettingsStayFiniteAtEveryRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        MorvantixDelay engine;
        engine.prepare (rate, 512);
        juce::Random random (42);
        std::vector<float> l (100), r (100);
        for (int block = 0; block < 300; ++block)
        {
            if (block % 10 == 0)
            {
                MorvantixDelay::Settings s;
                s.model = random.nextInt (3);
                s.feedbackFxPosition = random.nextInt (3);
                s.slew = random.nextFloat();
                s.character = random.nextFloat();
                s.delayTimeMs = 1.0f + 3999.0f * random.nextFloat();
                s.offsetMs = 50.0f * random.nextFloat() - 25.0f;
                s.feedback = 1.5f * random.nextFloat();
                s.crossFeed = random.nextFloat();
                s.width = random.nextFloat();
                s.pingPong = random.nextBool();
                s.lowPassHz = 20.0f + 21980.0f * random.nextFloat();
                s.highPassHz = 20.0f + 21980.0f * random.nextFloat();
                s.feedbackDriveDb = 48.0f * random.nextFloat() - 24.0f;
                s.driveDb = 72.0f * random.nextFloat() - 60.0f;
                s.mix = random.nextFloat();
                engine.applySettings (s);
            }
            for (size_t i = 0; i < 100; ++i)
            {
                l[i] = 2.0f * random.nextFloat() - 1.0f;
                r[i] = 2.0f * random.nextFloat() - 1.0f;
            }
            engine.processSubBlock (l.data(), r.data(), l.data(), r.data(), 100);
            ASSERT_TRUE (allFinite (l.data(), 100, 4.0f)) << rate << " block " << block;
            ASSERT_TRUE (allFinite (r.data(), 100, 4.0f)) << rate << " block " << block;
        }
    }
}
