// What the delay, distortion, filter, XY filter and reverb effects share:
// stress renders, state round trips, layouts, on/off behaviour.

#include "TimeToneTestSupport.h"

#include "kavi_audio_effects/delay/DelayProcessor.h"
#include "kavi_audio_effects/distortion/DistortionProcessor.h"
#include "kavi_audio_effects/filter/FilterProcessor.h"
#include "kavi_audio_effects/reverb/ReverbProcessor.h"
#include "kavi_audio_effects/xyfilter/XYFilterProcessor.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kavi;
using namespace kavi::timetone::test;

namespace
{
struct EffectKind
{
    const char* name;
    std::function<std::unique_ptr<AudioEffectProcessor>()> make;
    bool oversampled;
};

const std::vector<EffectKind>& effectKinds()
{
    static const std::vector<EffectKind> kinds {
        { "kaviDelay", [] { return std::make_unique<delay::PluginProcessor>(); }, true },
        { "kaviDistortion", [] { return std::make_unique<distortion::PluginProcessor>(); }, true },
        { "kaviFilter", [] { return std::make_unique<filter::PluginProcessor>(); }, true },
        { "kaviXYFilter", [] { return std::make_unique<xyfilter::PluginProcessor>(); }, true },
        { "kaviReverb", [] { return std::make_unique<reverb::PluginProcessor>(); }, false },
    };
    return kinds;
}

void randomiseParameters (AudioEffectProcessor& effect, juce::Random& random, bool keepActive)
{
    for (auto* p : effect.getModProcessorParameters().getParameters())
    {
        if (keepActive && p->paramID == "active")
            continue;
        const auto& range = p->getNormalisableRange(); // stepped parameters take legal values
        p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (random.nextFloat()))));
        p->setModulation (random.nextFloat() - 0.5f);
    }
}
} // namespace

TEST (TimeToneEffects, NamesLayoutsAndBuses)
{
    for (const auto& kind : effectKinds())
    {
        auto effect = kind.make();
        EXPECT_EQ (effect->getName(), kind.name);
        EXPECT_EQ (effect->getModProcessorParameters().getValueTreeState().state.getType().toString(), kind.name);
        EXPECT_EQ (&effect->getControlLayout(), &effect->getControlLayout()) << kind.name;
        EXPECT_EQ (effect->getControlLayout().size(), effect->getModProcessorParameters().getParameters().size()) << kind.name;
        for (const auto& entry : effect->getControlLayout())
            EXPECT_NE (effect->getModProcessorParameters().getParameter (entry.name), nullptr) << kind.name << " " << entry.name;

        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_TRUE (effect->checkBusesLayoutSupported (stereo));
        juce::AudioProcessor::BusesLayout monoToStereo;
        monoToStereo.inputBuses.add (juce::AudioChannelSet::mono());
        monoToStereo.outputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_FALSE (effect->checkBusesLayoutSupported (monoToStereo));
    }
}

TEST (TimeToneEffects, StateRoundTripsIntoAFreshInstance)
{
    juce::Random random (21);
    for (const auto& kind : effectKinds())
    {
        auto source = kind.make();
        randomiseParameters (*source, random, false);
        juce::MemoryBlock block;
        source->getStateInformation (block);

        auto target = kind.make();
        target->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
        auto live = kind.make();
        live->setState (source->getState());
        for (auto* p : source->getModProcessorParameters().getParameters())
        {
            EXPECT_NEAR (target->getModProcessorParameters().getParameter (p->paramID)->getValue(), p->getValue(), 1e-6f)
                << kind.name << " " << p->paramID;
            EXPECT_NEAR (live->getModProcessorParameters().getParameter (p->paramID)->getValue(), p->getValue(), 1e-6f)
                << kind.name << " " << p->paramID;
        }

        const float before = target->getModProcessorParameters().getParameters()[0]->getValue();
        target->setStateInformation (nullptr, 0); // nothing readable: nothing changes
        EXPECT_EQ (target->getModProcessorParameters().getParameters()[0]->getValue(), before);
    }
}

TEST (TimeToneEffects, RandomParameterChangesStayFiniteAndBounded)
{
    for (const auto& kind : effectKinds())
        for (double rate : { 44100.0, 48000.0, 96000.0 })
            for (int blockSize : { 1, 64, 4096 })
            {
                auto effect = kind.make();
                effect->prepareToPlay (rate, blockSize);
                juce::Random random (blockSize + static_cast<int> (rate));
                const int length = blockSize == 1 ? 3000 : 4 * 4096;
                auto buffer = noise (2, length, 5);
                juce::MidiBuffer midi;
                for (int start = 0; start < length; start += blockSize)
                {
                    if (random.nextInt (blockSize == 1 ? 200 : 3) == 0)
                        randomiseParameters (*effect, random, true);
                    if (random.nextInt (blockSize == 1 ? 500 : 10) == 0)
                        effect->setBypassed (random.nextBool());
                    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, juce::jmin (blockSize, length - start));
                    effect->processBlock (block, midi);
                }
                EXPECT_TRUE (finiteAndBounded (buffer, 64.0f)) << kind.name << " " << rate << " " << blockSize;
            }
}

TEST (TimeToneEffects, FadedOutEffectLeavesBlocksUntouched)
{
    for (const auto& kind : effectKinds())
        for (bool useBypass : { false, true })
        {
            auto effect = kind.make();
            effect->prepareToPlay (48000.0, 256);
            auto warm = noise (2, 2048, 1);
            render (*effect, warm, 256);

            if (useBypass)
                effect->setBypassed (true);
            else
                setPlain (*effect, "active", 0.5f); // shows "Active", counts as off
            auto fade = noise (2, 256, 2);
            render (*effect, fade, 256);

            auto input = noise (2, 512, 3);
            auto output = input;
            render (*effect, output, 256);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << kind.name;
        }
}

TEST (TimeToneEffects, OversampledEffectsReportTheirLatency)
{
    for (const auto& kind : effectKinds())
    {
        auto effect = kind.make();
        effect->prepareToPlay (44100.0, 512);
        if (kind.oversampled)
            EXPECT_GT (effect->getLatencySamples(), 0) << kind.name;
        else
            EXPECT_EQ (effect->getLatencySamples(), 0) << kind.name;
    }
}

TEST (TimeToneEffects, MonoBlocksTouchOnlyTheirOneChannel)
{
    for (const auto& kind : effectKinds())
    {
        auto effect = kind.make();
        effect->prepareToPlay (48000.0, 128);
        auto buffer = noise (1, 1024, 4);
        render (*effect, buffer, 128);
        EXPECT_TRUE (finiteAndBounded (buffer, 64.0f)) << kind.name;
    }
}
