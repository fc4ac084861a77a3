#include "TimeToneTestSupport.h"

#include "kavi_audio_effects/reverb/ReverbProcessor.h"

#include <gtest/gtest.h>

using namespace kavi;
using namespace kavi::timetone::test;

TEST (ReverbEffect, DefaultsMapToEngineSettings)
{
    reverb::PluginProcessor r;
    r.prepareToPlay (44100.0, 256);
    auto buffer = noise (2, 256, 1);
    render (r, buffer, 256);
    const auto& e = r.getEngine();
    EXPECT_NEAR (e.core.size.getTargetValue(), 119.1f, 1e-3f);
    EXPECT_NEAR (e.core.loopGainTarget, 0.5476f, 1e-4f);
    EXPECT_NEAR (e.earlyReflector.feedbackTarget, 0.37f, 1e-6f);
    EXPECT_NEAR (e.diffusion, 0.516f, 1e-5f);
    EXPECT_NEAR (e.inputGainTarget, 3.625f, 2e-3f);
    EXPECT_NEAR (e.outputGainTarget, 0.508f, 1e-3f);
    EXPECT_NEAR (e.core.highShelfA.frequency, 12363.8f, 0.1f);
    EXPECT_NEAR (e.core.highShelfA.gainDb, -16.52f, 1e-3f);
    EXPECT_NEAR (e.lateLevel.getTargetValue(), 0.51f, 1e-6f);
    EXPECT_NEAR (e.earlyLevel.getTargetValue(), 0.65f, 1e-6f);
    // pre-delay 21.25 ms
    const float sizeScale = 0.33f * 9.5f + 0.5f;
    EXPECT_NEAR (e.earlyReflector.targetDelayL[0] - 1000.0f / 44100.0f * 44100.0f * sizeScale, 0.02125f * 44100.0f, 0.5f);
}

TEST (ReverbEffect, TextsAndLayout)
{
    reverb::PluginProcessor r;
    EXPECT_NEAR (valueOf (r, "roomSize", "50"), 0.5f, 1e-6f);
    EXPECT_NEAR (valueOf (r, "decay", "42.7"), 0.42f, 1e-6f);
    EXPECT_EQ (valueOf (r, "decay", "abc"), 0.0f);
    EXPECT_EQ (textOf (r, "mix", 0.4f), "40");
    EXPECT_EQ (valueOf (r, "active", "ACTIVE"), 1.0f);
    EXPECT_EQ (valueOf (r, "active", "Bypassed"), 0.0f);
    const auto& layout = r.getControlLayout();
    ASSERT_EQ (layout.size(), 12u);
    EXPECT_EQ (layout[0].name, "roomSize");
    EXPECT_EQ (layout[11].name, "active");
    EXPECT_EQ (layout[11].kind, 2);
}

TEST (ReverbEffect, MixZeroReturnsTheInputAndSwitchingOffSilencesTheTail)
{
    reverb::PluginProcessor r;
    setPlain (r, "mix", 0.0f);
    r.prepareToPlay (48000.0, 256);
    auto buffer = noise (2, 1024, 2);
    const auto input = buffer;
    render (r, buffer, 256);
    for (int i = 0; i < 1024; ++i)
        ASSERT_NEAR (buffer.getSample (1, i), input.getSample (1, i), 1e-6f);

    setPlain (r, "mix", 1.0f);
    render (r, buffer, 256);
    setPlain (r, "active", 0.0f);
    auto off = noise (2, 512, 3);
    render (r, off, 256); // fades out, then silences the engine once
    setPlain (r, "active", 1.0f);
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    render (r, silence, 256);
    EXPECT_EQ (silence.getMagnitude (0, 256), 0.0f); // no old tail
}
