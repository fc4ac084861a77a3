// The engine is hosted in process through JUCE's VST2 hosting code, built
// against the FST headers behind our include shim. A tiny effect created from
// its main function shows that the hosting path builds, links and runs.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstring>

namespace
{
constexpr float outputLevel = 0.25f;

VstIntPtr dispatch (AEffect*, int opcode, int, VstIntPtr, void* ptr, float)
{
    if ((opcode == effGetEffectName || opcode == effGetProductString) && ptr != nullptr)
    {
        std::strcpy (static_cast<char*> (ptr), "Shim Probe");
        return 1;
    }
    if (opcode == effGetVstVersion)
        return 2400;
    return 0;
}

void processReplacing (AEffect*, float**, float** outputs, int frames)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < frames; ++i)
            outputs[channel][i] = outputLevel;
}

void setParameter (AEffect*, int, float) {}
float getParameter (AEffect*, int) { return 0.0f; }

AEffect* probeMain (audioMasterCallback)
{
    static AEffect effect {};
    effect.magic = 0x56737450; // 'VstP'
    effect.dispatcher = dispatch;
    effect.setParameter = setParameter;
    effect.getParameter = getParameter;
    effect.processReplacing = processReplacing;
    effect.numInputs = 0;
    effect.numOutputs = 2;
    effect.flags = effFlagsCanReplacing | effFlagsIsSynth;
    effect.uniqueID = 0x4b505242;
    effect.version = 1;
    return &effect;
}
} // namespace

TEST (Vst2Hosting, CreatesAndRunsAnEffectFromItsMainFunction)
{
    std::unique_ptr<juce::AudioPluginInstance> instance (
        juce::VSTPluginFormat::createCustomVSTFromMainCall (reinterpret_cast<void*> (&probeMain), 48000.0, 64));
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Shim Probe");
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);

    instance->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), outputLevel);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 63), outputLevel);
    instance->releaseResources();
}
