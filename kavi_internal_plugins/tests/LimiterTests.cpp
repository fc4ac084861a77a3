#include <gtest/gtest.h>

#include "kavi_internal_plugins/InternalPluginCatalogue.h"
#include "kavi_internal_plugins/LimiterAudioProcessor.h"

using kavi::LimiterAudioProcessor;

namespace
{
std::unique_ptr<LimiterAudioProcessor> makeLimiter (double rate = 44100.0, int block = 512)
{
    auto processor = kavi::getLimiterPluginType().factory();
    std::unique_ptr<LimiterAudioProcessor> limiter (dynamic_cast<LimiterAudioProcessor*> (processor.release()));
    limiter->prepareToPlay (rate, block);
    return limiter;
}
} // namespace

TEST (SoftClip, Shape)
{
    using kavi::dsp::softClip;
    EXPECT_FLOAT_EQ (softClip (1.0f), 0.8518518f);
    EXPECT_FLOAT_EQ (softClip (0.5f), 0.4814815f);
    EXPECT_FLOAT_EQ (softClip (1.5f), 0.99999994f);
    EXPECT_FLOAT_EQ (softClip (100.0f), 0.99999994f);
    EXPECT_FLOAT_EQ (softClip (-7.0f), -0.99999994f);
}

TEST (PeakLimiter, NewLimiterCoefficientsAndThreshold)
{
    kavi::dsp::PeakLimiter<float> limiter;
    limiter.setSampleRate (44100.0f);
    EXPECT_FLOAT_EQ (limiter.attackCoefficient, 0.0045248866f);
    EXPECT_FLOAT_EQ (limiter.releaseCoefficient, 0.00045341253f);
    limiter.setThresholdDecibels (-1.0f);
    EXPECT_FLOAT_EQ (limiter.threshold, 0.8912509f);
    EXPECT_FLOAT_EQ (limiter.inverseThreshold, 1.1220185f);
    limiter.setThresholdDecibels (-120.0f);
    EXPECT_EQ (limiter.threshold, 0.0f);
    EXPECT_EQ (limiter.inverseThreshold, 1.0f);
    EXPECT_EQ (kavi::dsp::PeakLimiter<float>::coefficientFor (0.0f, 44100.0f), 1.0f);
}

TEST (LimiterAudioProcessor, SilenceStaysSilent)
{
    auto limiter = makeLimiter();
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    limiter->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (limiter->getLimiter().getNumChannels(), 2);
}

TEST (LimiterAudioProcessor, ConstantFullScaleSettlesAtTheGainLaw)
{
    auto limiter = makeLimiter();
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 4096);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 4096);
    limiter->processBlock (buffer, midi);

    EXPECT_NEAR (buffer.getSample (0, 4095), 0.7337378f, 1e-5f);
    EXPECT_NEAR (buffer.getSample (1, 4095), 0.7337378f, 1e-5f);
    EXPECT_GT (buffer.getSample (0, 0), buffer.getSample (0, 4095));
}

TEST (LimiterAudioProcessor, ASinglePeakIsSoftClippedAndOutputStaysBounded)
{
    auto limiter = makeLimiter();
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, 4.0f);
    buffer.setSample (1, 20, -9.0f);
    limiter->processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 10), 0.99999994f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 20), -0.99999994f);
    EXPECT_EQ (buffer.getSample (0, 11), 0.0f);
}

TEST (LimiterAudioProcessor, ChannelCountAndBlockGrowthHandledInProcessing)
{
    auto limiter = makeLimiter (44100.0, 512);
    EXPECT_EQ (limiter->getPool().numSamples, 512u);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> mono (1, 4096);
    mono.clear();
    mono.setSample (0, 100, 0.5f);
    limiter->processBlock (mono, midi);
    EXPECT_EQ (limiter->getLimiter().getNumChannels(), 1);
    EXPECT_EQ (limiter->getPool().numSamples, 4096u);
    EXPECT_NE (mono.getSample (0, 100), 0.0f);

    juce::MemoryBlock state;
    limiter->getStateInformation (state);
    EXPECT_EQ (state.getSize(), 0u);
    limiter->setStateInformation ("abcd", 4);
}
