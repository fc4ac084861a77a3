#include "TimeToneTestSupport.h"

#include "kavi_audio_effects/delay/DelayProcessor.h"

#include <gtest/gtest.h>

using namespace kavi;
using namespace kavi::timetone::test;
using kavi::delay::PluginProcessor;

TEST (DelayEffect, FreshTexts)
{
    PluginProcessor d;
    auto shown = [&d] (const char* id) { return param (d, id).getCurrentValueAsText(); };
    EXPECT_EQ (shown ("delayModel"), "Digital");
    EXPECT_EQ (shown ("delaySlewTime"), "25");
    EXPECT_EQ (param (d, "delaySlewTime").getLabel(), "%");
    EXPECT_EQ (shown ("delayTime"), "1/4t note");
    EXPECT_EQ (shown ("sync"), "Sync");
    EXPECT_EQ (shown ("delayOffset"), "0");
    EXPECT_EQ (param (d, "delayOffset").getLabel(), " msec");
    EXPECT_EQ (shown ("delayWidth"), "100");
    EXPECT_EQ (shown ("feedback"), "10");
    EXPECT_EQ (shown ("xfeedback"), "25");
    EXPECT_EQ (shown ("feedbackFXPosition"), "In Feedback");
    EXPECT_EQ (shown ("delayTone"), "24 bits");
    EXPECT_EQ (shown ("feedbackDrive"), "+0.00 dB");
    EXPECT_EQ (shown ("inputGain"), "+0.00 dB");
    EXPECT_EQ (shown ("mix"), "40");
    EXPECT_EQ (shown ("active"), "Active");
    EXPECT_EQ (shown ("trails"), "Input");
    EXPECT_EQ (shown ("pingPong"), "Straight");
    EXPECT_EQ (textOf (d, "inputGain", -60.0f), "-INF dB");
    EXPECT_EQ (textOf (d, "inputGain", 12.0f), "+12.00 dB");
    EXPECT_EQ (textOf (d, "feedback", 1.5f), "150");
    EXPECT_EQ (param (d, "feedbackFXPosition").getName (64), "FeedbackFXPosition");

    const juce::StringArray order { "delayModel", "feedbackFXPosition", "pingPong", "active", "trails", "delaySlewTime",
                                    "delayTime", "sync", "delayOffset", "delayWidth", "feedback", "xfeedback", "delayTone",
                                    "feedbackLowPass", "feedbackHighPass", "feedbackDrive", "inputGain", "mix" };
    const auto& params = d.getModProcessorParameters().getParameters();
    ASSERT_EQ (params.size(), 18u);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ (params[static_cast<size_t> (i)]->paramID, order[i]);
}

TEST (DelayEffect, TextsReadBack)
{
    PluginProcessor d;
    setPlain (d, "sync", 0.0f);
    EXPECT_EQ (textOf (d, "delayTime", 0.0f), "1 ms");
    EXPECT_EQ (textOf (d, "delayTime", 1.0f), "4000 ms");
    EXPECT_EQ (textOf (d, "delayTime", 0.5f), "1000.75 ms");
    EXPECT_NEAR (valueOf (d, "delayTime", "250 ms"), std::sqrt (249.0f / 3999.0f), 1e-5f);

    setPlain (d, "sync", 1.0f);
    EXPECT_NEAR (valueOf (d, "delayTime", "1/8d note"), 11.0f / 21.0f, 1e-6f);
    EXPECT_EQ (valueOf (d, "delayTime", "whenever"), 0.0f);

    EXPECT_EQ (valueOf (d, "feedbackFXPosition", "nowhere"), 1.0f);
    EXPECT_EQ (valueOf (d, "delayModel", "nothing"), 0.0f);
    for (const char* t : { "Pong", "Ping Pong", "PONGY" })
        EXPECT_EQ (valueOf (d, "pingPong", t), 1.0f) << t;
    EXPECT_EQ (valueOf (d, "pingPong", "Straight"), 0.0f);
    EXPECT_EQ (valueOf (d, "sync", "Free"), 0.0f);
    EXPECT_EQ (valueOf (d, "sync", "synced"), 1.0f);

    setPlain (d, "delayModel", 2.0f);
    EXPECT_EQ (textOf (d, "delayTone", 0.0f), "Really old");
    EXPECT_EQ (textOf (d, "delayTone", 1.0f), "Really new");
    EXPECT_EQ (textOf (d, "delayTone", 0.5f), "50%");
    EXPECT_NEAR (valueOf (d, "delayTone", "50%"), 0.5f, 1e-6f);
    setPlain (d, "delayModel", 1.0f);
    EXPECT_EQ (textOf (d, "delayTone", 1.0f), "4096 buckets");
    EXPECT_EQ (valueOf (d, "delayTone", "256 buckets"), 0.0f);
    setPlain (d, "delayModel", 0.0f);
    EXPECT_NEAR (valueOf (d, "delayTone", "16 bits"), 0.5f, 1e-6f);
}

TEST (DelayEffect, DelayTimeFollowsTempoAndSignature)
{
    struct Case { int division; float bpm; int denominator; float ms; };
    const Case cases[] = { { 12, 120, 4, 500.0f }, { 10, 120, 4, 333.3333f }, { 14, 120, 4, 750.0f },
                           { 0, 120, 4, 31.25f }, { 21, 120, 4, 4000.0f }, { 12, 120, 8, 1000.0f },
                           { 21, 60, 4, 8000.0f }, { 12, 0, 4, 500.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (PluginProcessor::delayTimeMs (static_cast<float> (c.division) / 21.0f, 1.0f, c.bpm, c.denominator), c.ms, 1e-2f)
            << c.division << " " << c.bpm << " " << c.denominator;
    EXPECT_NEAR (PluginProcessor::delayTimeMs (0.5f, 0.0f, 120.0f, 4), 1000.75f, 1e-3f);

    // a fresh effect at 120 beats per minute in 4/4
    PluginProcessor d;
    PlayHead head;
    d.setPlayHead (&head);
    d.prepareToPlay (48000.0, 64);
    auto buffer = noise (2, 64, 1);
    render (d, buffer, 64);
    EXPECT_NEAR (d.getSettings().delayTimeMs, 333.3333f, 1e-2f);
    setPlain (d, "sync", 0.0f);
    render (d, buffer, 64);
    EXPECT_NEAR (d.getSettings().delayTimeMs, 1000.75f, 1e-2f);
    setPlain (d, "sync", 1.0f);
    head.denominator = 8;
    render (d, buffer, 64);
    EXPECT_NEAR (d.getSettings().delayTimeMs, 666.6667f, 1e-2f);
}

TEST (DelayEffect, UpgradesTheOlderDivisionIndex)
{
    auto paramNode = [] (const char* id, double value)
    {
        juce::ValueTree node ("PARAM");
        node.setProperty ("id", id, nullptr);
        node.setProperty ("value", value, nullptr);
        return node;
    };
    juce::ValueTree old ("kaviDelay");
    old.appendChild (paramNode ("delayTime", 12.0), nullptr);
    PluginProcessor d;
    d.setState (ModdableParameterManager::StoredState::fromStoredData (old));
    EXPECT_NEAR (param (d, "delayTime").getValue(), 12.0f / 21.0f, 1e-6f);
    EXPECT_EQ (param (d, "delayTime").getCurrentValueAsText(), "1/4 note");

    juce::ValueTree current ("kaviDelay");
    current.appendChild (paramNode ("delayTime", 0.25), nullptr);
    current.appendChild (paramNode ("sync", 1.0), nullptr);
    d.setState (ModdableParameterManager::StoredState::fromStoredData (current));
    EXPECT_NEAR (param (d, "delayTime").getValue(), 0.25f, 1e-6f);
}

TEST (DelayEffect, RatePreparationRecomputesEngineSettings)
{
    PluginProcessor d;
    setPlain (d, "delayTone", 0.0f); // 8 bits, 11025 Hz
    d.prepareToPlay (44100.0, 128);
    auto buffer = noise (2, 128, 2);
    render (d, buffer, 128);
    EXPECT_NEAR (d.getEngine().digitalDelay.holdPeriod, 8.0f, 1e-4f);
    const auto targetAt44 = d.getEngine().delayBuffer.targetDelay[0];

    d.prepareToPlay (96000.0, 128); // nothing changed but the rate
    render (d, buffer, 128);
    EXPECT_NEAR (d.getEngine().digitalDelay.holdPeriod, 192000.0f / 11025.0f, 1e-3f);
    EXPECT_NEAR (d.getEngine().delayBuffer.targetDelay[0], targetAt44 * 192000.0 / 88200.0, 1e-2);
}

TEST (DelayEffect, TrailsClosesTheInputWithinOneSubBlock)
{
    PluginProcessor d;
    d.prepareToPlay (48000.0, 50);
    auto buffer = noise (2, 500, 3);
    render (d, buffer, 50);
    EXPECT_EQ (d.getTrailsGate(), 1.0f);
    setPlain (d, "trails", 1.0f);
    auto block = noise (2, 50, 4);
    render (d, block, 50);
    EXPECT_EQ (d.getTrailsGate(), 0.0f);

    // after a reset the gate is open until the trails value next changes
    d.reset();
    render (d, block, 50);
    EXPECT_EQ (d.getTrailsGate(), 1.0f);
}

TEST (DelayEffect, MixZeroIsTheInputThroughTheOversamplerOnly)
{
    PluginProcessor d;
    setPlain (d, "mix", 0.0f);
    d.prepareToPlay (48000.0, 256);
    auto buffer = noise (2, 4096, 5, 0.1f);
    auto reference = buffer;
    render (d, buffer, 256);

    auto oversampler = kavi::timetone::makeOversampler();
    oversampler->initProcessing (256);
    oversampler->reset();
    for (int start = 0; start < 4096; start += 256)
    {
        float* channels[2] = { reference.getWritePointer (0, start), reference.getWritePointer (1, start) };
        juce::dsp::AudioBlock<float> block (channels, 2, 256);
        oversampler->processSamplesUp (block);
        oversampler->processSamplesDown (block);
    }
    for (int i = 200; i < 4096; ++i) // once the on/off fade is over
        ASSERT_NEAR (buffer.getSample (0, i), reference.getSample (0, i), 1e-6f) << i;
}
