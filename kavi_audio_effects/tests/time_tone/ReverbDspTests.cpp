#include "kavi_audio_effects/reverb/MorvantixReverb.h"
#include "kavi_audio_effects/reverb/ReverbCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace kavi::reverb;

TEST (ReverbCore, ResetSilencesAndEmptyBlocksChangeNoAudio)
{
    ReverbCore core;
    core.setRandomSeed (1);
    core.prepare (44100.0f);
    std::vector<float> in (256, 0.0f), o1 (256), o2 (256), o3 (256), o4 (256);
    in[0] = 1.0f;
    core.process (in.data(), in.data(), o1.data(), o2.data(), o3.data(), o4.data(), 256, 1.0f / 256.0f);
    for (int b = 0; b < 20; ++b)
        core.process (in.data(), in.data(), o1.data(), o2.data(), o3.data(), o4.data(), 256, 1.0f / 256.0f);

    const float feedback = core.feedback;
    core.process (in.data(), in.data(), o1.data(), o2.data(), o3.data(), o4.data(), 0, 1.0f);
    EXPECT_EQ (core.feedback, feedback);

    core.reset();
    std::fill (in.begin(), in.end(), 0.0f);
    core.process (in.data(), in.data(), o1.data(), o2.data(), o3.data(), o4.data(), 256, 1.0f / 256.0f);
    for (size_t i = 0; i < 256; ++i)
        EXPECT_EQ (o1[i] + o2[i] + o3[i] + o4[i], 0.0f);
}

TEST (ReverbCore, DampingShelvesStayStableAtLowRates)
{
    // The damping corner runs up to 20 kHz, above the Nyquist frequency of
    // every rate below 40 kHz.
    for (const float rate : { 8000.0f, 22050.0f, 32000.0f, 44100.0f })
        for (const float corner : { 500.0f, 11468.0f, 15000.0f, 20000.0f })
            for (const float gain : { -24.0f, -2.0f })
            {
                ShelfFilter shelf;
                shelf.sampleRate = rate;
                shelf.design (corner, gain, true);
                float peak = 0.0f;
                for (int i = 0; i < 20000; ++i)
                    peak = std::max (peak, std::abs (shelf.process ((i * 7919) % 13 < 6 ? 1.0f : -1.0f)));
                EXPECT_TRUE (std::isfinite (peak) && peak < 8.0f) << rate << " Hz, corner " << corner << ", " << gain << " dB: " << peak;
            }
}

TEST (ReverbCore, LoopGainOneSustainsAndZeroDoesNotRecirculate)
{
    auto tailEnergy = [] (float loopGain)
    {
        ReverbCore core;
        core.setRandomSeed (5);
        core.loopGainCurrent = core.loopGainTarget = loopGain;
        core.prepare (44100.0f);
        core.setDamping (20000.0f, 0.0f);
        std::vector<float> in (512, 0.0f), o1 (512), o2 (512), o3 (512), o4 (512);
        in[0] = 0.5f;
        double energy = 0.0;
        for (int b = 0; b < 200; ++b)
        {
            core.process (in.data(), in.data(), o1.data(), o2.data(), o3.data(), o4.data(), 512, 1.0f / 512.0f);
            in[0] = 0.0f;
            if (b >= 150)
                for (size_t i = 0; i < 512; ++i)
                    energy += o4[i] * o4[i];
        }
        return energy;
    };
    // without the loop only the modules' own all-pass memory rings on
    EXPECT_LT (tailEnergy (0.0f), 1e-20);
    EXPECT_GT (tailEnergy (1.0f), 1e-4);
}

TEST (ReverbEngine, DiffuserPassesItsDirectShare)
{
    DualAllPassFilter a, b;
    a.setMaxDelayTime (44100);
    b.setMaxDelayTime (44100);
    a.delayA = 125; a.delayB = 188;
    b.delayA = 247; b.delayB = 371;
    std::vector<float> x (8, 0.0f), y (8), z (8);
    x[0] = 1.0f;
    a.process (x.data(), y.data(), 8);
    b.process (y.data(), z.data(), 8);
    EXPECT_FLOAT_EQ (z[0], 0.390625f);
    EXPECT_EQ (a.bufferA.getNumSamples(), 65536);
    EXPECT_EQ (a.bufferB.getNumSamples(), 131072);
}

TEST (ReverbEngine, EarlyReflectionTimingAndDecaySettings)
{
    MorvantixReverb engine;
    engine.prepare (44100.0, 2048);
    engine.setDecay (0.0f);
    EXPECT_EQ (engine.earlyReflector.feedbackTarget, 0.0f);
    EXPECT_EQ (engine.core.loopGainTarget, 0.0f);
    engine.setDecay (1.0f);
    EXPECT_EQ (engine.earlyReflector.feedbackTarget, 0.5f);
    EXPECT_EQ (engine.core.loopGainTarget, 1.0f);

    auto& er = engine.earlyReflector;
    engine.setDecay (0.0f);
    er.feedbackCurrent = 0.0f;
    engine.setEarlyReflections (1.0f, 0.0f, 0.0f);
    std::vector<float> inL (2048, 0.0f), inR (2048, 0.0f), outL (2048), outR (2048);
    er.process (inL.data(), inR.data(), outL.data(), outR.data(), 2048, 1.0f / 2048.0f); // ramps the taps in
    er.process (inL.data(), inR.data(), outL.data(), outR.data(), 2048, 1.0f / 2048.0f);
    EXPECT_EQ (er.tapL[0], 999); // single-precision tap times: not exactly 1000

    inL[0] = 1.0f;
    er.process (inL.data(), inR.data(), outL.data(), outR.data(), 2048, 1.0f / 2048.0f);
    int first = -1;
    for (int i = 0; i < 2048 && first < 0; ++i)
        if (outL[static_cast<size_t> (i)] != 0.0f)
            first = i;
    EXPECT_EQ (first, er.tapL[0]);
    EXPECT_FLOAT_EQ (outL[static_cast<size_t> (first)], 0.8f * er.gain[0]);
    EXPECT_FLOAT_EQ (outR[static_cast<size_t> (first)], 0.2f * er.gain[0]);
}

TEST (ReverbEngine, EarlyTapsEndTheirRampOnTheTargetsAndThenRest)
{
    MorvantixReverb engine;
    engine.prepare (48000.0, 512);
    engine.setDecay (0.25f);
    engine.setEarlyReflections (0.3f, 10.0f, 0.25f);
    auto& er = engine.earlyReflector;
    std::vector<float> inL (512), inR (512), outL (512), outR (512);
    for (size_t i = 0; i < inL.size(); ++i)
        inL[i] = inR[i] = std::sin (0.01f * static_cast<float> (i));

    for (const unsigned n : { 512u, 64u, 512u })
    {
        er.process (inL.data(), inR.data(), outL.data(), outR.data(), n, 1.0f / static_cast<float> (n));
        for (int k = 0; k < EarlyReflector::numTaps; ++k)
        {
            EXPECT_EQ (er.delayL[k], er.targetDelayL[k]) << k;
            EXPECT_EQ (er.delayR[k], er.targetDelayR[k]) << k;
            EXPECT_EQ (er.gain[k], er.targetGain[k]) << k;
            EXPECT_EQ (er.tapL[k], static_cast<int> (std::floor (er.targetDelayL[k]))) << k;
        }
        EXPECT_EQ (er.feedbackCurrent, er.feedbackTarget);
    }

    // A new target is reached within one block as well.
    engine.setEarlyReflections (0.5f, 10.0f, 0.25f);
    er.process (inL.data(), inR.data(), outL.data(), outR.data(), 100, 1.0f / 100.0f);
    EXPECT_EQ (er.delayL[3], er.targetDelayL[3]);
}

TEST (ReverbEngine, SilentAfterResetUntilLevelsAreSet)
{
    MorvantixReverb engine;
    engine.prepare (48000.0, 512);
    engine.setLevels (0.5f, 0.5f);
    engine.setEarlyReflections (3.0f, 100.0f, 0.5f);
    std::vector<float> l (512), r (512), wl (512), wr (512);
    juce::Random random (9);
    for (auto& v : l)
        v = random.nextFloat() - 0.5f;
    r = l;
    for (int b = 0; b < 50; ++b)
        engine.process (l.data(), r.data(), wl.data(), wr.data(), 512);
    EXPECT_GT (std::abs (wl[100]) + std::abs (wl[400]), 0.0f);

    engine.reset();
    engine.process (l.data(), r.data(), wl.data(), wr.data(), 512);
    for (size_t i = 0; i < 512; ++i)
        ASSERT_EQ (wl[i], 0.0f);
}

TEST (ReverbEngine, RandomSettingsStayBounded)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        MorvantixReverb engine;
        engine.prepare (rate, 4096);
        juce::Random random (11);
        for (int block = 0; block < 60; ++block)
        {
            const int n = random.nextInt ({ 1, 4097 });
            engine.setGains (8.0f * random.nextFloat(), 8.0f * random.nextFloat());
            engine.setCoreSize (30.0f + 270.0f * random.nextFloat());
            engine.setDiffusion (0.3f + 0.4f * random.nextFloat());
            engine.setDecay (random.nextFloat());
            engine.setDamping (500.0f + 19500.0f * random.nextFloat(), -24.0f + 22.0f * random.nextFloat());
            engine.setEarlyReflections (0.5f + 9.5f * random.nextFloat(), static_cast<float> (rate) * 0.12f * random.nextFloat(), random.nextFloat());
            engine.setLevels (random.nextFloat(), random.nextFloat());
            std::vector<float> l (static_cast<size_t> (n)), r (static_cast<size_t> (n)), wl (static_cast<size_t> (n)), wr (static_cast<size_t> (n));
            for (int i = 0; i < n; ++i)
            {
                l[static_cast<size_t> (i)] = 2.0f * random.nextFloat() - 1.0f;
                r[static_cast<size_t> (i)] = 2.0f * random.nextFloat() - 1.0f;
            }
            engine.process (l.data(), r.data(), wl.data(), wr.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (std::abs (wl[static_cast<size_t> (i)]) <= 1.0001f && std::abs (wr[static_cast<size_t> (i)]) <= 1.0001f)
                    << rate << " block " << block << " sample " << i << " " << wl[static_cast<size_t> (i)] << " " << wr[static_cast<size_t> (i)];
        }
    }
}

TEST (ReverbEngine, SoundsTheSameAtEveryBlockSizeAndAfterAReset)
{
    // Drum-room settings with ramps still running when the hits start: the
    // host's blocks change nothing, and a reset starts the engine as a fresh
    // one.
    constexpr int length = 12000;
    std::vector<float> input (length, 0.0f);
    juce::Random random (3);
    for (int i = 0; i < length; ++i)
        input[(size_t) i] = (random.nextFloat() - 0.5f) * std::exp (-0.002f * (float) (i % 1500));

    auto render = [&] (MorvantixReverb& engine, const std::vector<int>& blocks)
    {
        engine.setGains (1.2f, 0.8f);
        engine.setCoreSize (110.0f);
        engine.setDiffusion (0.58f);
        engine.setDecay (0.25f);
        engine.setDamping (8000.0f, -6.0f);
        engine.setEarlyReflections (3.35f, 100.0f, 0.25f);
        engine.setLevels (0.7f, 0.5f);
        std::vector<float> out (2 * length), wl (length), wr (length);
        for (int start = 0, k = 0; start < length; ++k)
        {
            const int n = std::min (blocks[(size_t) k % blocks.size()], length - start);
            engine.process (input.data() + start, input.data() + start, wl.data(), wr.data(), n);
            std::copy (wl.begin(), wl.begin() + n, out.begin() + start);
            std::copy (wr.begin(), wr.begin() + n, out.begin() + length + start);
            start += n;
        }
        return out;
    };

    auto fresh = [] {
        auto engine = std::make_unique<MorvantixReverb>();
        engine->prepare (48000.0, 4096);
        return engine;
    };
    const auto expected = render (*fresh(), { 100 });
    for (const auto& blocks : std::vector<std::vector<int>> { { 1 }, { 7 }, { 64 }, { 512 }, { 4000, 2000, 4096 }, { 333, 17, 1, 250, 99 } })
    {
        auto engine = fresh();
        EXPECT_EQ (render (*engine, blocks), expected) << "blocks of " << blocks.front() << " first";
        engine->reset();
        EXPECT_EQ (render (*engine, blocks), expected) << "after a reset, blocks of " << blocks.front() << " first";
    }
}
