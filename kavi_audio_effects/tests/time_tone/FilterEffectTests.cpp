#include "TimeToneTestSupport.h"

#include "kavi_audio_effects/FilterFrequencyMapping.h"
#include "kavi_audio_effects/filter/FilterProcessor.h"
#include "kavi_audio_effects/xyfilter/XYFilterProcessor.h"

#include <gtest/gtest.h>

using namespace kavi;
using namespace kavi::timetone::test;

TEST (FilterEffect, Texts)
{
    filter::PluginProcessor f;
    EXPECT_EQ (valueOf (f, "filterType", "Ladder"), 3.0f);
    EXPECT_EQ (valueOf (f, "filterType", "ladder"), 2.0f);
    EXPECT_EQ (valueOf (f, "filterMode", "Band pass"), 1.0f);
    EXPECT_EQ (valueOf (f, "filterMode", "band pass"), 0.0f);
    EXPECT_NEAR (valueOf (f, "lfoDepth", "-50"), -0.5f, 1e-6f);
    EXPECT_EQ (textOf (f, "lfoDepth", -0.5f), "-50");
    EXPECT_EQ (valueOf (f, "lfoPolarState", "UNIPOLAR"), 1.0f);
    EXPECT_EQ (valueOf (f, "lfoPolarState", "Bipolar"), 0.0f);
    EXPECT_EQ (valueOf (f, "lfoSyncStart", "Free run"), 0.0f);
    EXPECT_EQ (valueOf (f, "lfoSyncStart", "sync"), 1.0f);
    EXPECT_EQ (valueOf (f, "active", "inactive"), 1.0f);
    EXPECT_EQ (textOf (f, "lfoRate", 11.0f), "1/8d note");
    EXPECT_EQ (textOf (f, "lfoShape", 5.0f), "Square");
    EXPECT_NEAR (param (f, "cutoff").getDefaultValue(), 0.820872f, 1e-5f);
    EXPECT_EQ (param (f, "cutoff").getCurrentValueAsText(), "10.00 Khz");
}

TEST (FilterEffect, LfoShapes)
{
    using filter::PluginProcessor;
    EXPECT_NEAR (PluginProcessor::lfoShapeValue (0, 0.9999999), 0.4475f, 2e-3f);
    EXPECT_NEAR (PluginProcessor::lfoShapeValue (1, 0.9999999), 0.8638f, 2e-3f);
    EXPECT_NEAR (PluginProcessor::lfoShapeValue (0, 0.25), 1.0f, 1e-3f);
    EXPECT_EQ (PluginProcessor::lfoShapeValue (2, 0.0), 0.5f);
    EXPECT_EQ (PluginProcessor::lfoShapeValue (2, 0.25), 1.0f);
    EXPECT_EQ (PluginProcessor::lfoShapeValue (2, 0.75), 0.0f);
    EXPECT_EQ (PluginProcessor::lfoShapeValue (4, 0.25), 0.75f);
    EXPECT_EQ (PluginProcessor::lfoShapeValue (5, 0.49), 1.0f);
    EXPECT_EQ (PluginProcessor::lfoShapeValue (5, 0.5), 0.0f);
}

TEST (FilterEffect, ControlUpdatesFollowTheControlPeriod)
{
    {
        filter::PluginProcessor f;
        f.prepareToPlay (44100.0, 512);
        auto block = noise (2, 512, 1);
        render (f, block, 512);
        EXPECT_EQ (f.getControlUpdateCount(), 3);
        EXPECT_EQ (f.getCarrySamples(), 88);
        render (f, block, 512);
        EXPECT_EQ (f.getControlUpdateCount(), 6);
        EXPECT_EQ (f.getCarrySamples(), 176);
    }
    {
        filter::PluginProcessor f;
        f.prepareToPlay (44100.0, 64);
        const int expected[] = { 1, 1, 1, 2, 2, 2, 3 };
        for (int b = 0; b < 7; ++b)
        {
            auto block = noise (2, 64, b);
            render (f, block, 64);
            EXPECT_EQ (f.getControlUpdateCount(), expected[b]) << b;
        }
        juce::AudioBuffer<float> empty (2, 0);
        juce::MidiBuffer midi;
        const int carry = f.getCarrySamples();
        f.processBlock (empty, midi);
        EXPECT_EQ (f.getCarrySamples(), carry);
    }
}

TEST (FilterEffect, LfoRateAndSyncStart)
{
    filter::PluginProcessor f;
    PlayHead head;
    f.setPlayHead (&head);
    f.prepareToPlay (44100.0, 200);
    auto block = noise (2, 200, 1);
    render (f, block, 200);
    EXPECT_NEAR (f.getLfoFrequency(), 8.0f / 3.0f, 1e-4f);

    // Realigned to the host's position at the block's start, then 200 samples on.
    head.playing = true;
    head.ppq = 3.1;
    render (f, block, 200);
    EXPECT_NEAR (f.getLfoPhase(), 0.1333 + 200.0 * (8.0 / 3.0) / 44100.0, 1e-3);

    head.numerator = 6;
    head.denominator = 8;
    render (f, block, 200);
    EXPECT_NEAR (f.getLfoFrequency(), 4.0f / 3.0f, 1e-4f);
}

TEST (FilterEffect, RatePreparationKeepsTheLfoSettings)
{
    filter::PluginProcessor f;
    setPlain (f, "lfoShape", 2.0f);
    setPlain (f, "lfoRate", 6.0f); // a 1/16 note: 8 Hz at 120 in 4/4
    f.prepareToPlay (44100.0, 200);
    auto block = noise (2, 200, 1);
    render (f, block, 200);
    EXPECT_EQ (f.getLfoShapeIndex(), 2);
    f.prepareToPlay (96000.0, 200);
    EXPECT_EQ (f.getLfoShapeIndex(), 2);
    EXPECT_NEAR (f.getLfoFrequency(), 8.0f, 1e-4f);
    render (f, block, 200);
    EXPECT_EQ (f.getLfoShapeIndex(), 2);
    EXPECT_NEAR (f.getLfoFrequency(), 8.0f, 1e-4f);
}

TEST (FilterEffect, DefaultsReachTheFilterAfterTheFirstChunk)
{
    filter::PluginProcessor f;
    f.prepareToPlay (44100.0, 200);
    auto block = noise (2, 200, 1);
    render (f, block, 200);
    const auto& ms20 = f.getFilter().ms20;
    EXPECT_EQ (f.getFilter().type, 2);
    EXPECT_NEAR (ms20.cutoff.getTargetValue(), 10000.0f, 1.0f);
    EXPECT_NEAR (ms20.resonance.getTargetValue(), 0.25f, 1e-6f);
}

//==============================================================================
TEST (XYFilterEffect, CutoffTexts)
{
    xyfilter::PluginProcessor x;
    const auto mid = plugins::FilterFrequencyMapping::toString (plugins::FilterFrequencyMapping::getFrequencyRange().convertFrom0to1 (0.5f));
    EXPECT_EQ (textOf (x, "cutoff", 0.5f), "Off");
    EXPECT_EQ (textOf (x, "cutoff", 0.25f), "LP: " + mid);
    EXPECT_EQ (textOf (x, "cutoff", 0.75f), "HP: " + mid);
    EXPECT_EQ (valueOf (x, "cutoff", "Off"), 0.5f);
    // a shown text reads back as the value it came from
    EXPECT_NEAR (valueOf (x, "cutoff", "LP: " + mid), 0.25f, 1e-3f);
    EXPECT_NEAR (valueOf (x, "cutoff", "HP: " + mid), 0.75f, 1e-3f);
    EXPECT_EQ (textOf (x, "filterType", 4.0f), "SVF");
    EXPECT_EQ (valueOf (x, "filterType", "svf"), 2.0f);
    const juce::StringArray order { "filterType", "cutoff", "inputDrive", "resonance", "mix", "active" };
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (x.getModProcessorParameters().getParameters()[static_cast<size_t> (i)]->paramID, order[i]);
}

TEST (XYFilterEffect, OneControlSweepsBothFilters)
{
    struct Case { float cutoff; float lowPassHz; float highPassHz; };
    const auto range = plugins::FilterFrequencyMapping::getFrequencyRange();
    const Case cases[] = { { 0.25f, range.convertFrom0to1 (0.5f), 20.0f },
                           { 0.5f, 22000.0f, 20.0f },
                           { 0.75f, 22000.0f, range.convertFrom0to1 (0.5f) } };
    for (const auto& c : cases)
    {
        xyfilter::PluginProcessor x;
        setPlain (x, "cutoff", c.cutoff);
        x.prepareToPlay (48000.0, 64);
        auto block = noise (2, 64, 1);
        render (x, block, 64);
        EXPECT_NEAR (x.getLowPassFilter().ms20.cutoff.getTargetValue(), c.lowPassHz, 0.05f) << c.cutoff;
        EXPECT_NEAR (x.getHighPassFilter().ms20.cutoff.getTargetValue(), c.highPassHz, 0.05f) << c.cutoff;
        EXPECT_EQ (x.getLowPassFilter().ms20.mode, 0);
        EXPECT_EQ (x.getHighPassFilter().ms20.mode, 2);
    }
}

TEST (FilterEffect, SquareLfoPeakMovesTheCutoffAChunkLater)
{
    filter::PluginProcessor f;
    setPlain (f, "filterType", 0.0f); // Acid
    setPlain (f, "cutoff", 0.5f);
    setPlain (f, "lfoShape", 5.0f);
    setPlain (f, "lfoRate", 21.0f); // "2 note": a 4 s cycle at 120 in 4/4
    setPlain (f, "lfoDepth", 1.0f);
    setPlain (f, "lfoPolarState", 0.0f); // bipolar
    f.prepareToPlay (44100.0, 200);
    auto block = noise (2, 200, 1, 0.1f);
    render (f, block, 200); // this chunk ran the LFO at the old settings (phase 0: high)
    render (f, block, 200);
    EXPECT_EQ (f.getFilter().acid.cutoff.getTargetValue(), 22000.0f);
    for (int b = 0; b < 450; ++b) // past the middle of the cycle: low
        render (f, block, 200);
    EXPECT_EQ (f.getFilter().acid.cutoff.getTargetValue(), 20.0f);
}
