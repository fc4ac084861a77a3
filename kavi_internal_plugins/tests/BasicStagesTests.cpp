#include <gtest/gtest.h>

#include "kavi_internal_plugins/InternalPluginCatalogue.h"
#include "kavi_internal_plugins/MidiMessageTransmitter.h"
#include "kavi_internal_plugins/SimpleParameter.h"
#include "kavi_internal_plugins/UtilityStages.h"
#include "kavi_internal_plugins/tests/MessagePump.h"

#include <cmath>
#include <thread>
#include <vector>

using kavi::PluginType;

namespace
{
std::unique_ptr<juce::AudioPluginInstance> makeStage (PluginType type)
{
    auto processor = kavi::getPluginFormatType (type).factory();
    return std::unique_ptr<juce::AudioPluginInstance> (dynamic_cast<juce::AudioPluginInstance*> (processor.release()));
}

juce::AudioBuffer<float> constantBuffer (int channels, int samples, float value = 1.0f)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}

/** A basic instance with two parameters, for the state block. */
class TwoParameterStage : public kavi::BasicPluginInstance
{
public:
    TwoParameterStage() : kavi::BasicPluginInstance ({})
    {
        addHostedParameter (std::make_unique<kavi::SimpleParameter> ("a", 0.5f, [] (float) {}));
        addHostedParameter (std::make_unique<kavi::SimpleParameter> ("b", 1.0f, [] (float) {}));
    }
    const juce::String getName() const override { return "Two"; }
    void prepareToPlay (double, int) override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
};

float value (const juce::AudioProcessor& p, int index) { return p.getParameters()[index]->getValue(); }
} // namespace

TEST (BasicPluginInstance, StateIsTheBareParameterValues)
{
    TwoParameterStage stage;
    juce::MemoryBlock block;
    stage.getStateInformation (block);
    const uint8_t expected[] = { 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F };
    EXPECT_EQ (block, juce::MemoryBlock (expected, sizeof (expected)));

    const float quarter = 0.25f, eighth = 0.125f;
    uint8_t bytes[12] = {};
    std::memcpy (bytes, &quarter, 4);
    std::memcpy (bytes + 4, &eighth, 4);
    bytes[8] = 0xFF; // beyond the last parameter: ignored

    stage.setStateInformation (bytes, 12);
    EXPECT_EQ (value (stage, 0), 0.25f);
    EXPECT_EQ (value (stage, 1), 0.125f);

    stage.setStateInformation (bytes, 0);
    EXPECT_EQ (value (stage, 0), 0.25f);

    // A fragment shorter than a float sets the next parameter to 0.
    std::memcpy (bytes, &eighth, 4);
    stage.setStateInformation (bytes, 6);
    EXPECT_EQ (value (stage, 0), 0.125f);
    EXPECT_EQ (value (stage, 1), 0.0f);
}

TEST (BasicPluginInstance, SavedStateSizesAndDescriptionsOfTheStages)
{
    const std::vector<std::pair<PluginType, size_t>> cases { { PluginType::MidiInspector, 0 }, { PluginType::Limiter, 0 },
                                                             { PluginType::StereoPan, 4 }, { PluginType::Volume, 4 } };
    for (const auto& [type, size] : cases)
    {
        auto stage = makeStage (type);
        ASSERT_NE (stage, nullptr);
        juce::MemoryBlock block;
        stage->getStateInformation (block);
        EXPECT_EQ (block.getSize(), size);

        juce::PluginDescription description;
        stage->fillInPluginDescription (description);
        EXPECT_TRUE (description.isDuplicateOf (kavi::getPluginFormatType (type).description));
        EXPECT_EQ (description.category, kavi::getPluginFormatType (type).description.category);
        EXPECT_EQ (stage->getNumPrograms(), 1);
        EXPECT_FALSE (stage->hasEditor());
    }
}

TEST (SimpleParameter, NameTextAndCallback)
{
    float seen = -1.0f;
    kavi::SimpleParameter parameter ("StereoPan", 0.5f, [&seen] (float v) { seen = v; });
    EXPECT_EQ (seen, 0.5f); // called once while constructed
    EXPECT_EQ (parameter.getName (5), "Stere");
    EXPECT_EQ (parameter.getName (0), "");
    EXPECT_EQ (parameter.getValueForText (" 0.25"), 0.25f);
    EXPECT_EQ (parameter.getValueForText ("abc"), 0.0f);
    parameter.setValue (parameter.getValueForText ("1.5"));
    EXPECT_EQ (seen, 1.5f); // not clamped
    EXPECT_EQ (parameter.getValue(), 1.5f);
}

//==============================================================================
TEST (StereoPanPlugin, PanLawValues)
{
    using P = kavi::StereoPanPlugin;
    EXPECT_EQ (P::panLaw (0.0f), 1.0f);
    EXPECT_NEAR (P::panLaw (P::halfPi), -1.19e-7f, 1e-9f);
    EXPECT_FLOAT_EQ (P::panLaw (P::halfPi * 0.5f), 0.7014678f);
    EXPECT_FLOAT_EQ (P::panLaw (P::halfPi * 0.25f), 0.9223337f);
    EXPECT_FLOAT_EQ (P::panLaw (P::halfPi * 0.75f), 0.3738015f);
}

TEST (StereoPanPlugin, AtRestAndRamping)
{
    auto pan = makeStage (PluginType::StereoPan);
    pan->prepareToPlay (44100.0, 512);
    juce::MidiBuffer midi;

    auto centre = constantBuffer (2, 64);
    pan->processBlock (centre, midi);
    EXPECT_FLOAT_EQ (centre.getSample (0, 10), 0.7014678f);
    EXPECT_FLOAT_EQ (centre.getSample (1, 10), 0.7014678f);

    // Centre to full right: the angle moves over 440 samples, the first
    // sample already one step along.
    pan->getParameters()[0]->setValue (1.0f);
    auto ramp = constantBuffer (2, 512);
    pan->processBlock (ramp, midi);
    const float firstAngle = kavi::StereoPanPlugin::halfPi * 0.5f + (kavi::StereoPanPlugin::halfPi * 0.5f) / 440.0f;
    EXPECT_NEAR (ramp.getSample (0, 0), kavi::StereoPanPlugin::panLaw (firstAngle), 1e-6f);
    EXPECT_LT (ramp.getSample (0, 0), 0.7014678f);
    EXPECT_LT (ramp.getSample (0, 200), ramp.getSample (0, 100));
    EXPECT_NEAR (ramp.getSample (0, 439), -1.19e-7f, 1e-6f);
    EXPECT_FLOAT_EQ (ramp.getSample (1, 439), 1.0f);
    EXPECT_FLOAT_EQ (ramp.getSample (1, 511), 1.0f);

    // At rest on the right: the right channel is left alone.
    auto right = constantBuffer (2, 16, 0.3f);
    pan->processBlock (right, midi);
    EXPECT_EQ (right.getSample (1, 3), 0.3f);
    EXPECT_NEAR (right.getSample (0, 3), 0.0f, 1e-7f);
}

TEST (StereoPanPlugin, ValuesOutsideTheRangeAreClampedOnlyWhileRamping)
{
    auto pan = makeStage (PluginType::StereoPan);
    pan->prepareToPlay (1000.0, 64); // 10-step ramps
    juce::MidiBuffer midi;

    pan->getParameters()[0]->setValue (1.5f);
    auto ramp = constantBuffer (2, 64);
    pan->processBlock (ramp, midi);
    EXPECT_FLOAT_EQ (ramp.getSample (1, 9), 1.0f); // clamped to pi/2

    auto rest = constantBuffer (2, 4);
    pan->processBlock (rest, midi);
    const float theta = 1.5f * kavi::StereoPanPlugin::halfPi;
    EXPECT_FLOAT_EQ (rest.getSample (0, 0), kavi::StereoPanPlugin::panLaw (theta));
}

TEST (StereoPanPlugin, MonoAndEmptyBuffersPassUnchanged)
{
    auto pan = makeStage (PluginType::StereoPan);
    pan->prepareToPlay (44100.0, 64);
    juce::MidiBuffer midi;

    pan->getParameters()[0]->setValue (0.0f);
    auto mono = constantBuffer (1, 64, 0.5f);
    pan->processBlock (mono, midi);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (mono.getSample (0, i), 0.5f);

    juce::AudioBuffer<float> none (0, 64);
    pan->processBlock (none, midi);

    // The ramp went on meanwhile: 440 samples after the change it is over.
    for (int i = 0; i < 6; ++i)
        pan->processBlock (mono, midi);
    auto stereo = constantBuffer (2, 8);
    pan->processBlock (stereo, midi);
    EXPECT_EQ (stereo.getSample (0, 0), 1.0f);
}

//==============================================================================
TEST (VolumePlugin, GainLaw)
{
    struct Case
    {
        float value, gain, tolerance;
    };
    for (const auto& c : { Case { 0.0f, 0.0f, 0.0f }, Case { 0.66048f, 0.999992f, 1e-5f }, Case { 0.5f, 0.66774f, 1e-4f },
                           Case { 0.75f, 1.21997f, 1e-4f }, Case { 1.0f, 2.0f, 1e-6f }, Case { -3.0f, 0.0f, 0.0f },
                           Case { 7.0f, 2.0f, 1e-6f } })
        EXPECT_NEAR (kavi::VolumePlugin::gainForValue (c.value), c.gain, c.tolerance) << c.value;
}

namespace
{
/** Runs a volume stage from unity to a new value in blocks of the given size
    over a buffer of ones, and returns the gains it applied. */
std::vector<float> fade (float newValue, int blockSize, int totalSamples)
{
    auto volume = makeStage (PluginType::Volume);
    volume->prepareToPlay (44100.0, blockSize);
    juce::MidiBuffer midi;

    // Settle the small fade from 1.0 to the default's gain first.
    volume->getParameters()[0]->setValue (kavi::VolumePlugin::defaultValue);
    for (int i = 0; i < 5; ++i)
    {
        auto settle = constantBuffer (1, 4096);
        volume->processBlock (settle, midi);
    }

    volume->getParameters()[0]->setValue (newValue);
    std::vector<float> gains;
    while ((int) gains.size() < totalSamples)
    {
        auto block = constantBuffer (2, blockSize);
        volume->processBlock (block, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            EXPECT_EQ (block.getSample (0, i), block.getSample (1, i));
            gains.push_back (block.getSample (0, i));
        }
    }
    return gains;
}
} // namespace

TEST (VolumePlugin, FadeEndsExactlyAtTheRequestAfter2205Samples)
{
    for (const int blockSize : { 4096, 512 })
    {
        const auto gains = fade (1.0f, blockSize, 4096);
        for (int i = 1; i < 2204; ++i)
            ASSERT_GT (gains[(size_t) i], gains[(size_t) i - 1]) << blockSize << " " << i;
        for (int i = 2204; i < 4096; ++i)
            ASSERT_EQ (gains[(size_t) i], 2.0f) << blockSize << " " << i;
        EXPECT_NEAR (gains[2203], 2.0f, 0.001f);
    }
}

TEST (VolumePlugin, ZeroClearsAfterTheFade)
{
    const auto gains = fade (0.0f, 512, 4096);
    EXPECT_GT (gains[2000], 0.0f);
    for (int i = 2204; i < 4096; ++i)
        ASSERT_EQ (gains[(size_t) i], 0.0f);
}

TEST (VolumePlugin, ANewRequestDuringAFadeStartsFromTheGainReached)
{
    auto volume = makeStage (PluginType::Volume);
    volume->prepareToPlay (44100.0, 1000);
    juce::MidiBuffer midi;
    auto* parameter = volume->getParameters()[0];

    parameter->setValue (1.0f); // 1.0 -> 2.0
    auto first = constantBuffer (1, 1000);
    volume->processBlock (first, midi);
    const float reached = first.getSample (0, 999);

    parameter->setValue (1.0f); // same request: the fade goes on
    auto second = constantBuffer (1, 1000);
    volume->processBlock (second, midi);
    EXPECT_NEAR (second.getSample (0, 0) - reached, first.getSample (0, 999) - first.getSample (0, 998), 1e-6f);

    parameter->setValue (0.0f); // new request: a fresh 2205-sample fade down
    auto third = constantBuffer (1, 2205);
    volume->processBlock (third, midi);
    EXPECT_LT (third.getSample (0, 0), second.getSample (0, 999));
    EXPECT_GT (third.getSample (0, 2203), 0.0f);
    EXPECT_EQ (third.getSample (0, 2204), 0.0f);
}

TEST (VolumePlugin, HandlesAnyChannelCount)
{
    auto volume = makeStage (PluginType::Volume);
    volume->prepareToPlay (44100.0, 64);
    juce::MidiBuffer midi;
    for (int channels : { 0, 1, 3 })
    {
        auto buffer = constantBuffer (channels, 64);
        volume->processBlock (buffer, midi);
    }
    SUCCEED();
}

//==============================================================================
namespace
{
struct InspectorFixture : ::testing::Test
{
    InspectorFixture()
    {
        inspector = makeStage (PluginType::MidiInspector);
        transmitter = dynamic_cast<kavi::MidiMessageTransmitter*> (inspector.get());
        bufferConnection = transmitter->onMidiBuffer.connect ([this] (const juce::MidiBuffer& b) { bufferSizes.push_back (b.getNumEvents()); });
        messageConnection = transmitter->onMidiMessage.connect ([this] (juce::MidiInput* input, const juce::MidiMessage& m) {
            EXPECT_EQ (input, nullptr);
            messages.push_back (m);
        });
    }

    void pump() { kavi::test::pumpFor (20); }

    std::unique_ptr<juce::AudioPluginInstance> inspector;
    kavi::MidiMessageTransmitter* transmitter = nullptr;
    std::vector<int> bufferSizes;
    std::vector<juce::MidiMessage> messages;
    kavi::ScopedConnection bufferConnection, messageConnection;
};
} // namespace

TEST_F (InspectorFixture, PassesEverythingThroughAndPublishesEachMessageOnce)
{
    ASSERT_NE (transmitter, nullptr);
    EXPECT_TRUE (inspector->isMidiEffect());
    EXPECT_TRUE (inspector->acceptsMidi());
    EXPECT_TRUE (inspector->producesMidi());

    auto audio = constantBuffer (2, 32, 0.4f);
    juce::MidiBuffer empty;
    inspector->processBlock (audio, empty);
    pump();
    EXPECT_TRUE (bufferSizes.empty());
    EXPECT_TRUE (messages.empty());

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 17);
    const auto before = midi;
    inspector->processBlock (audio, midi);
    juce::MidiBuffer second;
    second.addEvent (juce::MidiMessage::noteOff (1, 60), 3);
    inspector->processBlock (audio, second);

    EXPECT_EQ (bufferSizes, (std::vector<int> { 1, 1 })); // on the processing thread, at once
    EXPECT_TRUE (messages.empty());
    pump();
    ASSERT_EQ (messages.size(), 2u); // both blocks in one delivery
    EXPECT_EQ (messages[0].getRawDataSize(), 3);
    EXPECT_TRUE (messages[0].isNoteOn());
    EXPECT_EQ (messages[0].getTimeStamp(), 17.0);
    EXPECT_TRUE (messages[1].isNoteOff());

    EXPECT_EQ (audio.getSample (1, 31), 0.4f);
    EXPECT_EQ (midi.getNumEvents(), before.getNumEvents());
    EXPECT_EQ ((*midi.begin()).samplePosition, 17);
}

TEST_F (InspectorFixture, DropsWhatDoesNotFitWhileTheMessageThreadIsBlocked)
{
    juce::MidiBuffer midi;
    for (int i = 0; i < 600; ++i)
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), i);

    // The audio thread runs while this (the message) thread does not deliver.
    std::thread audioThread ([&] {
        juce::AudioBuffer<float> audio (0, 600);
        inspector->processBlock (audio, midi);
    });
    audioThread.join();

    EXPECT_EQ (bufferSizes, (std::vector<int> { 600 }));
    pump();
    ASSERT_EQ (messages.size(), 511u);
    for (int i = 0; i < 511; ++i)
        ASSERT_EQ (messages[(size_t) i].getControllerValue(), i % 128);

    // Room again once delivered.
    juce::AudioBuffer<float> audio (0, 8);
    juce::MidiBuffer one;
    one.addEvent (juce::MidiMessage::noteOn (2, 61, 0.5f), 0);
    inspector->processBlock (audio, one);
    pump();
    EXPECT_EQ (messages.size(), 512u);
}
